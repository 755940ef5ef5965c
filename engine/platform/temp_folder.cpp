#include "engine/platform/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vorla {
namespace {

constexpr char kProcessPrefix[] = "vorla95.";
constexpr char kFolderName[] = "~VORTMP~";
// The folders inside a process folder go no deeper than ~VORTMP~/EXT; a removal descends no
// further than that, whatever it finds.
constexpr int kRemoveDepth = 3;

// A folder we may use: a real directory (not a link), ours, not writable by others.
bool isPrivateStat(const struct stat& st) {
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool isPrivateFolder(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return false;
    return isPrivateStat(st);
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

// Removes what the open folder dir holds (links are removed, never followed), then the entry
// name in parent. Depth-limited; never throws.
void removeTree(int parent, const char* name, int depth) noexcept {
    int dir = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
        if (DIR* listing = fdopendir(dir)) {
            while (dirent* entry = readdir(listing)) {
                if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
                struct stat st {};
                if (fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
                if (S_ISDIR(st.st_mode)) {
                    if (depth > 1) removeTree(dir, entry->d_name, depth - 1);
                } else {
                    unlinkat(dir, entry->d_name, 0);
                }
            }
            closedir(listing);  // closes dir too
        } else {
            close(dir);
        }
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

// Folders of processes that died: a private "vorla95.*" folder whose lock can be taken. A live
// owner holds its lock until it exits (the kernel drops it even on SIGKILL).
void removeDeadFolders(const std::string& base) noexcept {
    int baseFd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (baseFd < 0) return;
    DIR* listing = fdopendir(baseFd);
    if (!listing) {
        close(baseFd);
        return;
    }
    while (dirent* entry = readdir(listing)) {
        if (std::strncmp(entry->d_name, kProcessPrefix, sizeof kProcessPrefix - 1) != 0) continue;
        int folder = openat(baseFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) continue;
        struct stat st {};
        if (fstat(folder, &st) == 0 && isPrivateStat(st) && flock(folder, LOCK_EX | LOCK_NB) == 0) {
            // Held while removing, so a process that just made this folder and has not locked it
            // yet fails to lock it and makes another.
            removeTree(baseFd, entry->d_name, kRemoveDepth);
        }
        close(folder);
    }
    closedir(listing);
}

}  // namespace

TempFolder::~TempFolder() {
    if (lockFd_ >= 0) close(lockFd_);
}

bool TempFolder::create() {
    path_.clear();
    processFolder_.clear();
    if (lockFd_ >= 0) close(lockFd_);
    lockFd_ = -1;
    std::string base = privateBase();
    if (base.empty()) return false;
    removeDeadFolders(base);
    // A new folder can lose a race with another process's clean-up between mkdtemp and its
    // lock; it is then gone or locked by the cleaner, and a fresh one is made.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string folder = freshFolder(base, kProcessPrefix);
        if (folder.empty()) return false;
        int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (fstat(fd, &st) != 0 || !isPrivateStat(st) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            continue;
        }
        if (mkdirat(fd, kFolderName, 0700) != 0 ||
            mkdirat(fd, (std::string(kFolderName) + "/EXT").c_str(), 0700) != 0) {
            // Removed under us (ENOENT) or otherwise unusable: start again elsewhere.
            const bool removed = errno == ENOENT;
            if (!removed) removeTree(AT_FDCWD, folder.c_str(), kRemoveDepth);
            close(fd);
            continue;
        }
        lockFd_ = fd;
        owner_ = getpid();
        processFolder_ = folder;
        path_ = folder + "/" + kFolderName;
        return true;
    }
    return false;
}

void TempFolder::removeAll() noexcept {
    if (processFolder_.empty() || getpid() != owner_) return;
    if (isPrivateFolder(processFolder_)) removeTree(AT_FDCWD, processFolder_.c_str(), kRemoveDepth);
    processFolder_.clear();
    path_.clear();
    if (lockFd_ >= 0) close(lockFd_);
    lockFd_ = -1;
}

}  // namespace vorla
