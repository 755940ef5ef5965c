// What the player window asks of the playback controller: the player keys, the engine calls of
// the position bar and the gauges, the menu's commands and the lists' side of dropped files.
// The controller implements it; tests give a recording one.
#pragma once

#include <string>
#include <vector>

namespace vorla {

class PlayerCommands {
public:
    virtual ~PlayerCommands() = default;

    // 'P' play, 'S' stop, 'A' pause (toggle), 'R' rewind, 'F' fast forward.
    virtual void playerKey(char key) = 0;
    // The transport: false when the controller refused the change (it is busy loading a song),
    // so the face keeps showing what plays.
    virtual bool seek(long ms) = 0;          // vorSeek
    virtual bool setSpeed(int percent) = 0;  // vorRapid, 10..500
    // vorSetVolume, also kept as the current entry's volume (0..100) and shown in the lists.
    virtual bool setVolume(int percent) = 0;
    virtual bool hasCurrentEntry() const = 0;
    virtual bool songLoaded() const = 0;
    virtual void showDocument() = 0;    // the current song's text file in the viewer
    virtual void showProperties() = 0;  // the song file's properties
    virtual void showFileList() = 0;

    // ---- dropped files ----
    virtual bool playingFromPlayList() const = 0;
    // Adds the files to the play list by its rules; the number of entries it grew by.
    virtual int addToPlayList(const std::vector<std::string>& paths) = 0;
    // Adds the files to the file list; the file-list indices of the new entries.
    virtual std::vector<int> addToFileList(const std::vector<std::string>& paths) = 0;
    virtual int playListSize() const = 0;
    virtual void replacePlayList(const std::vector<int>& fileIndices) = 0;
    virtual void setPlayingFromPlayList(bool on) = 0;
    // Starts the play-list entry at position (from 0) or the file-list entry as the current
    // one, at once when the engine plays or the controller is between songs.
    virtual void startPlayListEntry(int position) = 0;
    virtual void startFileEntry(int fileIndex) = 0;
};

// Dropped files: with the current song from the play list they join the play list and the first
// new one starts; otherwise they join the file list, and several replace the play list (its
// first starts) while a single one starts by itself.
void dropFiles(PlayerCommands& commands, const std::vector<std::string>& paths);

}  // namespace vorla
