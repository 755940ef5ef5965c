// Where the add-files dialog starts and the places its drive combo offers. Linux has no drives:
// a user keeps songs in the home folder, its Music folder and on removable media the desktop
// mounts under /media or /run/media.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorla {

struct FilePlace {
    std::string label;  // UTF-8, as the combo shows it
    std::string path;
    bool operator==(const FilePlace&) const = default;
};

// home, music (when it is a folder), every mount point under /media or /run/media named in
// mounts (the text of /proc/self/mounts), then "/".
std::vector<FilePlace> filePlaces(const std::string& home, const std::string& music, std::string_view mounts);

// The mount points of the text of /proc/self/mounts ("\040" and the other octal escapes
// decoded), in their order.
std::vector<std::string> mountPoints(std::string_view mounts);

// The folder the dialog opens: the remembered one while it is a folder, else the Music folder
// when there is one, else the home folder.
std::string addFilesStartFolder(const std::string& remembered, const std::string& home, const std::string& music);

// A path the user typed, relative to the current folder; "~" and "~/..." are the home folder.
std::string typedPath(std::string_view text, const std::string& current, const std::string& home);

// An entry of a folder: a link is what it points to (linked tells it apart; a dangling one is
// Other).
struct FolderEntry {
    enum class Kind { File, Folder, Other };
    std::string name;
    Kind kind = Kind::Other;
    bool linked = false;
};
// The entries of a folder but "." and "..", in the order the system gives them; none when it
// cannot be read. The kinds come from the folder itself where it knows them (no look at each
// file), which keeps a folder of thousands of songs quick to list.
std::vector<FolderEntry> readFolder(const std::string& folder);

// True for a name the listing leaves out unless hidden entries are shown.
inline bool isHiddenName(std::string_view name) noexcept { return !name.empty() && name.front() == '.'; }

}  // namespace vorla
