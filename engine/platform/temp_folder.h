// The engine's private temporary folder "~VORTMP~" and its "EXT" sub-folder.
// It lies in $XDG_RUNTIME_DIR when set, else in ${TMPDIR:-/tmp}/vorla95-<uid>; every folder
// is created 0700 and refused when it is a symlink or someone else's (a fresh mkdtemp name
// is taken instead), so another user cannot plant files or links in it.
#pragma once

#include <string>

namespace vorla {

class TempFolder {
public:
    // Creates the folder and "EXT" (an existing folder is fine). false when nothing could be
    // made; path() is then empty.
    bool create();
    // Empties (plain files and links only, sub-folders are not descended) and removes "EXT",
    // then the folder itself.
    void removeAll() noexcept;
    const std::string& path() const noexcept { return path_; }
    std::string extPath() const { return path_.empty() ? std::string() : path_ + "/EXT"; }

private:
    std::string path_;
};

}  // namespace vorla
