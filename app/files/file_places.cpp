/*
 * Turns the mount table's text, a few known folders and whatever the user types into paths the
 * dialog can open, and lists a folder through the POSIX directory calls. filePlaces relies on
 * mountPoints, which cuts the table into lines and decodes each mount point before it is compared
 * with anything. No state is kept between calls. A folder that cannot be examined or read shows up
 * as a fallback path, an omitted place or an empty list.
 */
#include "app/files/file_places.h"

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

namespace vorla {
namespace {

namespace fs = std::filesystem;

// The error_code overload makes a missing or unreadable path count as no folder instead of
// throwing. Links are followed, so a link to a folder passes.
bool isFolder(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

FolderEntry::Kind kindOf(mode_t mode) noexcept {
    if (S_ISREG(mode)) return FolderEntry::Kind::File;
    if (S_ISDIR(mode)) return FolderEntry::Kind::Folder;
    return FolderEntry::Kind::Other;
}

bool isOctal(char c) noexcept { return c >= '0' && c <= '7'; }

std::string unescapeMountField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // An escape needs three octal digits after the backslash; one cut short is copied as it
        // stands. "\040" gives 0<<6 | 4<<3 | 0 = 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) &&
            isOctal(field[i + 3])) {
            out.push_back(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// Strictly below folder: "/media" and "/media/" fail the size test, "/mediaX/a" fails the slash
// test. The size test also keeps the index in range.
bool under(const std::string& path, std::string_view folder) {
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

std::vector<std::string> mountPoints(std::string_view mounts) {
    std::vector<std::string> points;
    while (!mounts.empty()) {
        const size_t end = mounts.find('\n');
        std::string_view line = mounts.substr(0, end);
        // Moves past the line before it is examined, so the continue below cannot loop forever. A
        // last line without a newline leaves nothing over.
        mounts = end == std::string_view::npos ? std::string_view() : mounts.substr(end + 1);
        // device mount-point type options ...
        const size_t first = line.find(' ');
        if (first == std::string_view::npos) continue;
        line.remove_prefix(first + 1);
        const std::string_view point = line.substr(0, line.find(' '));
        if (!point.empty()) points.push_back(unescapeMountField(point));
    }
    return points;
}

std::vector<FilePlace> filePlaces(const std::string& home, const std::string& music, std::string_view mounts) {
    std::vector<FilePlace> places;
    if (!home.empty()) places.push_back({"ホームフォルダ (" + home + ")", home});
    if (isFolder(music) && music != home) places.push_back({"ミュージック (" + music + ")", music});
    for (const std::string& point : mountPoints(mounts)) {
        if (!under(point, "/media") && !under(point, "/run/media")) continue;
        bool known = false;
        // Compares the exact text, so a mount point listed twice, or equal to home or music, is
        // offered once.
        for (const FilePlace& place : places) known = known || place.path == point;
        if (!known) places.push_back({fs::path(point).filename().string() + " (" + point + ")", point});
    }
    places.push_back({"/", "/"});
    return places;
}

std::string addFilesStartFolder(const std::string& remembered, const std::string& home, const std::string& music) {
    if (isFolder(remembered)) return remembered;
    if (isFolder(music)) return music;
    return home;
}

std::string typedPath(std::string_view text, const std::string& current, const std::string& home) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    if (text.empty()) return current;
    fs::path path;
    if (text == "~")
        path = home;
    else if (text.size() >= 2 && text[0] == '~' && text[1] == '/')
        path = fs::path(home) / std::string(text.substr(2));
    else if (text.front() == '/')
        path = std::string(text);
    else
        path = fs::path(current) / std::string(text);
    // Works on the text alone: "../c/" typed in "/a/b" becomes "/a/c/", then "/a/c". The path need
    // not exist, and ".." after a link drops the link's name rather than going to its target's
    // parent.
    std::string normal = path.lexically_normal().string();
    // The size test keeps the root "/" from becoming empty.
    if (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

std::vector<FolderEntry> readFolder(const std::string& folder) {
    std::vector<FolderEntry> entries;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) return entries;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        // The reference holds for this pass only, since the next emplace_back may move the
        // entries.
        FolderEntry& added = entries.emplace_back(FolderEntry{std::string(name)});
        struct stat st {};
        switch (entry->d_type) {
        case DT_REG: added.kind = FolderEntry::Kind::File; break;
        case DT_DIR: added.kind = FolderEntry::Kind::Folder; break;
        case DT_LNK:
            added.linked = true;
            // stat follows the link; when it fails the entry stays listed, with its kind still
            // Other.
            if (::stat((prefix + added.name).c_str(), &st) == 0) added.kind = kindOf(st.st_mode);
            break;
        case DT_UNKNOWN:  // a file system that does not tell: asked of the entry itself
            // lstat comes first because stat would hide that the entry is a link. For a link the
            // second call overwrites st with the target's record, so linked must be set before it.
            if (::lstat((prefix + added.name).c_str(), &st) != 0) break;
            added.linked = S_ISLNK(st.st_mode);
            if (added.linked && ::stat((prefix + added.name).c_str(), &st) != 0) break;
            added.kind = kindOf(st.st_mode);
            break;
        default: break;
        }
    }
    return entries;
}

}  // namespace vorla
