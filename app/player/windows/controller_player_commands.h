// PlayerCommands over the playback controller: the player keys through its dispatcher, the
// bar and the gauges through its transport (refused while it is busy), the menu's documents,
// properties and file list through the program's commands, and dropped files into the library.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/library/song_library.h"
#include "app/player/player_commands.h"

namespace vorla {

class CVorlaView;
class CommandHandlers;

class ControllerPlayerCommands final : public PlayerCommands {
public:
    // Adds dropped paths to a list by the lists' own drop rules (list files, archives, songs the
    // engine can read); the program passes the list windows' drop handling.
    using DropHandler = std::function<void(ListKind list, const std::vector<std::string>& paths)>;

    // Everything stays the caller's. program holds the main frame's commands
    // (32786 documents, 32812 the current song's properties, 32785 the file list).
    ControllerPlayerCommands(CVorlaView& controller, SongLibrary& library, const CommandHandlers& program,
                             DropHandler drop);

    void playerKey(char key) override;
    bool seek(long ms) override;
    bool setSpeed(int percent) override;
    bool setVolume(int percent) override;
    bool hasCurrentEntry() const override;
    bool songLoaded() const override;
    void showDocument() override;
    void showProperties() override;
    void showFileList() override;
    bool playingFromPlayList() const override;
    int addToPlayList(const std::vector<std::string>& paths) override;
    std::vector<int> addToFileList(const std::vector<std::string>& paths) override;
    int playListSize() const override;
    void replacePlayList(const std::vector<int>& fileIndices) override;
    void setPlayingFromPlayList(bool on) override;
    void startPlayListEntry(int position) override;
    void startFileEntry(int fileIndex) override;

private:
    // Play at once when the engine plays or the controller is in a blank between songs.
    bool playAtOnce() const;

    CVorlaView& controller_;
    SongLibrary& library_;
    const CommandHandlers& program_;
    DropHandler drop_;
};

}  // namespace vorla
