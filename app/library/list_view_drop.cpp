/*
 * Sorts dropped paths by extension and passes them to the library in order, up to the first list
 * file, which is handed back to the caller unopened.
 */
#include "app/library/list_view_drop.h"

#include "app/library/song_item.h"
#include "shared/path_lookup.h"

namespace vorla {

namespace {

// The archive's members into the file list; the file-list indices of those added or already
// there, in member order.
std::vector<int> addMembers(SongLibrary& library, const std::string& archive) {
    std::vector<int> indices;
    if (!library.archiveAvailable()) return indices;
    library.addArchiveSongs(archive);
    // Looking up each member by its joined path finds those just added as well as those there
    // before. Without a listing the result is empty.
    const auto members = library.archive()->listMembers(archive);
    for (const std::string& member : members.value_or(std::vector<std::string>{})) {
        if (const int index = library.files().findPath(joinArchivePath(archive, member)); index >= 0)
            indices.push_back(index);
    }
    return indices;
}

}  // namespace

DropOutcome dropPaths(SongLibrary& library, ListKind target, const std::vector<std::string>& paths) {
    DropOutcome outcome;
    for (const std::string& path : paths) {
        if (hasExtension(path, ".mls")) {
            outcome.listFile = path;
            // Earlier paths keep their effect: of a.mid, b.mls and c.mid, the first goes to the
            // library, the second is returned and the third is never looked at.
            break;
        }
        if (hasExtension(path, ".lzh")) {
            if (target == ListKind::Files) {
                library.addArchiveSongs(path);
            } else {
                for (const int index : addMembers(library, path)) library.plays().addIndex(index);
            }
        } else if (const int index = library.files().addSong(path, path); index >= 0 && target == ListKind::Plays) {
            // addSong runs for both targets because it stands in the condition; only this append
            // depends on the target.
            library.plays().addIndex(index);
        }
    }
    return outcome;
}

}  // namespace vorla
