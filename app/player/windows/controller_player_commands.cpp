/*
 * Carries out what the player face asks for by passing each request to one of three places.
 * Playback requests and questions go to the controller, document, properties and file-list
 * requests run commands of the main frame, and list changes reach the library directly or through
 * the drop handler. No state of its own is kept, so each answer is read fresh from the controller
 * or the library.
 */
#include "app/player/windows/controller_player_commands.h"

#include <algorithm>
#include <cstdint>

#include "app/commands/command_handlers.h"
#include "app/commands/command_ids.h"
#include "app/control/view_hooks.h"
#include "app/control/vorla_view.h"
#include "app/library/song_item.h"

namespace vorla {

ControllerPlayerCommands::ControllerPlayerCommands(CVorlaView& controller, SongLibrary& library,
                                                   const CommandHandlers& program, DropHandler drop)
    : controller_(controller), library_(library), program_(program), drop_(std::move(drop)) {}

void ControllerPlayerCommands::playerKey(char key) { controller_.playerKey(key); }

bool ControllerPlayerCommands::seek(long ms) {
    // A negative time becomes 0 and one above INT32_MAX becomes INT32_MAX, so the narrowing cast
    // cannot change the sign.
    return controller_.seek(static_cast<int32_t>(std::clamp<long>(ms, 0, INT32_MAX)));
}

bool ControllerPlayerCommands::setSpeed(int percent) { return controller_.setSpeed(percent); }

bool ControllerPlayerCommands::setVolume(int percent) { return controller_.setVolume(percent); }

bool ControllerPlayerCommands::hasCurrentEntry() const { return controller_.currentSong() != nullptr; }

bool ControllerPlayerCommands::songLoaded() const { return controller_.songLoaded(); }

void ControllerPlayerCommands::showDocument() { program_.run(kCmdDocuments); }

void ControllerPlayerCommands::showProperties() { program_.run(kCmdSongProperties); }

void ControllerPlayerCommands::showFileList() { program_.run(kCmdShowFileList); }

bool ControllerPlayerCommands::playingFromPlayList() const {
    return controller_.currentSong() && controller_.source() == SongSource::PlayList;
}

int ControllerPlayerCommands::addToPlayList(const std::vector<std::string>& paths) {
    const int before = library_.plays().count();
    if (drop_) drop_(ListKind::Plays, paths);
    // The result is the growth of the list, not the number of paths: 10 entries before and 12
    // after give 2. Without a drop handler it is 0.
    return std::max(0, library_.plays().count() - before);
}

std::vector<int> ControllerPlayerCommands::addToFileList(const std::vector<std::string>& paths) {
    // New songs are appended; a path already in the list names its old entry.
    const int before = library_.files().count();
    if (drop_) drop_(ListKind::Files, paths);
    std::vector<int> added;
    // Indices from the old count upward are the new entries: a list growing from 10 to 12 yields
    // 10 and 11.
    for (int i = before; i < library_.files().count(); ++i) added.push_back(i);
    return added;
}

int ControllerPlayerCommands::playListSize() const { return library_.plays().count(); }

void ControllerPlayerCommands::replacePlayList(const std::vector<int>& fileIndices) {
    PlayList& plays = library_.plays();
    plays.deleteAllItems();
    for (int index : fileIndices) plays.addIndex(index);
}

// Starting a play-list entry marks the controller as playing from the play list.
void ControllerPlayerCommands::setPlayingFromPlayList(bool) {}

bool ControllerPlayerCommands::playAtOnce() const {
    return controller_.statusState() == kStatePlaying || controller_.pendingAction() != PendingAction::None;
}

void ControllerPlayerCommands::startPlayListEntry(int position) { controller_.selectEntry(position, playAtOnce()); }

void ControllerPlayerCommands::startFileEntry(int fileIndex) {
    // Read before makeCurrent and selectEntry, which may change the state this answer depends on.
    // A file entry has no play-list position, hence the -1 below.
    const bool play = playAtOnce();
    SongItem* song = library_.files().getItem(fileIndex);
    if (!song) return;
    controller_.makeCurrent(song);
    controller_.selectEntry(-1, play);
}

}  // namespace vorla
