// Files dropped on a list (or pasted from a file manager), path by path in order: a list file is
// opened instead and ends the drop; an archive adds its members (with archive support); any
// other file is added as a song when the engine can read it. Dropped on the play list, each song
// that is added or already in the file list is also appended to the play list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/library/song_library.h"

namespace vorla {

struct DropOutcome {
    // The list file to open as the document (the paths after it were ignored).
    std::optional<std::string> listFile;
};

DropOutcome dropPaths(SongLibrary& library, ListKind target, const std::vector<std::string>& paths);

}  // namespace vorla
