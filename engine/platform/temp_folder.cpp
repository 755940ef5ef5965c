#include "engine/platform/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vorla {
namespace {

// A folder we may use: a real directory (not a link), ours, not writable by others.
bool isPrivateFolder(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool makePrivateFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return isPrivateFolder(path);
}

std::string freshFolder(const std::string& parent, const char* stem) {
    std::string pattern = parent + "/" + stem + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) return {};
    return buffer.data();
}

std::string privateBase() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && isPrivateFolder(runtime)) return runtime;
    const char* tmp = std::getenv("TMPDIR");
    std::string root = (tmp && *tmp) ? tmp : "/tmp";
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::string base = root + "/vorla95-" + std::to_string(geteuid());
    if (makePrivateFolder(base)) return base;
    return freshFolder(root, "vorla95-");
}

void emptyFolder(const std::string& path) noexcept {
    DIR* dir = opendir(path.c_str());
    if (!dir) return;
    int fd = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        struct stat st {};
        if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(st.st_mode)) unlinkat(fd, entry->d_name, 0);
    }
    closedir(dir);
}

}  // namespace

bool TempFolder::create() {
    path_.clear();
    std::string base = privateBase();
    if (base.empty()) return false;
    std::string folder = base + "/~VORTMP~";
    if (!makePrivateFolder(folder)) folder = freshFolder(base, "~VORTMP~");
    if (folder.empty()) return false;
    path_ = folder;
    std::string ext = folder + "/EXT";
    if (!makePrivateFolder(ext)) {
        // Something else stands in the way of EXT; it is not ours to delete.
        return false;
    }
    return true;
}

void TempFolder::removeAll() noexcept {
    if (path_.empty()) return;
    std::string ext = extPath();
    if (isPrivateFolder(ext)) {
        emptyFolder(ext);
        rmdir(ext.c_str());
    }
    if (isPrivateFolder(path_)) {
        emptyFolder(path_);
        rmdir(path_.c_str());
    }
}

}  // namespace vorla
