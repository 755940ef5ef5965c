/*
 * Decides which list takes a set of dropped paths and which entry starts.
 */
#include "app/player/player_commands.h"

namespace vorla {

void dropFiles(PlayerCommands& commands, const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    if (commands.playingFromPlayList()) {
        // Read before adding: positions count from 0, so the old size is the position of the first
        // new entry.
        const int before = commands.playListSize();
        if (commands.addToPlayList(paths) > 0) commands.startPlayListEntry(before);
        return;
    }
    const std::vector<int> added = commands.addToFileList(paths);
    if (added.size() > 1) {
        commands.replacePlayList(added);
        commands.setPlayingFromPlayList(true);
        commands.startPlayListEntry(0);
    } else if (added.size() == 1) {
        commands.startFileEntry(added.front());
    }
}

}  // namespace vorla
