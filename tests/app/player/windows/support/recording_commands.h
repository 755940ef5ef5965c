// PlayerCommands for tests: records every call; the lists behind drops are plain vectors.
#pragma once

#include <string>
#include <vector>

#include "app/player/player_commands.h"

namespace vorla::test {

// Nothing is played: tests set entry, loaded and fromPlayList to choose what the player is told,
// then read back what it asked for. Seek, speed and volume requests report success, so the caller
// carries on as if they had worked.
class RecordingCommands final : public PlayerCommands {
public:
    std::string keys;
    std::vector<long> seeks;
    std::vector<int> speeds;
    std::vector<int> volumes;
    std::vector<std::string> calls;  // the other commands by name
    bool entry = false;
    bool loaded = false;
    bool fromPlayList = false;
    std::vector<std::string> fileList;
    // Holds indices into fileList. They are not checked against it, so a test may seed a number
    // such as 7 that has no file behind it.
    std::vector<int> playList;
    int startedPosition = -1;
    int startedFile = -1;

    void playerKey(char key) override { keys += key; }
    bool seek(long ms) override {
        seeks.push_back(ms);
        return true;
    }
    bool setSpeed(int percent) override {
        speeds.push_back(percent);
        return true;
    }
    bool setVolume(int percent) override {
        volumes.push_back(percent);
        return true;
    }
    bool hasCurrentEntry() const override { return entry; }
    bool songLoaded() const override { return loaded; }
    void showDocument() override { calls.push_back("showDocument"); }
    void showProperties() override { calls.push_back("showProperties"); }
    void showFileList() override { calls.push_back("showFileList"); }
    bool playingFromPlayList() const override { return fromPlayList; }
    // Appends to both lists. With one file already there, the first path gets index 2 - 1 = 1.
    // Repeated paths are added again and counted.
    int addToPlayList(const std::vector<std::string>& paths) override {
        for (const auto& p : paths) {
            fileList.push_back(p);
            playList.push_back(static_cast<int>(fileList.size()) - 1);
        }
        return static_cast<int>(paths.size());
    }
    // Leaves the play list alone and returns the new indices in the order of the paths, for use
    // with replacePlayList or startFileEntry.
    std::vector<int> addToFileList(const std::vector<std::string>& paths) override {
        std::vector<int> added;
        for (const auto& p : paths) {
            fileList.push_back(p);
            added.push_back(static_cast<int>(fileList.size()) - 1);
        }
        return added;
    }
    int playListSize() const override { return static_cast<int>(playList.size()); }
    void replacePlayList(const std::vector<int>& indices) override { playList = indices; }
    void setPlayingFromPlayList(bool on) override { fromPlayList = on; }
    // Takes a position in playList, whereas startFileEntry takes an index in fileList.
    void startPlayListEntry(int position) override { startedPosition = position; }
    void startFileEntry(int index) override { startedFile = index; }
};

}  // namespace vorla::test
