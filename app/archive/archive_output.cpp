#include "app/archive/archive_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "app/archive/archive_names.h"
#include "shared/file_io.h"

namespace vorla::archive {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string partName(unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    return ".vorla-part-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(attempt);
}

}  // namespace

OutputFolder::~OutputFolder() {
    if (fd_ >= 0) close(fd_);
}

bool OutputFolder::open(const std::string& path) {
    if (fd_ >= 0 || path.empty()) return false;
    fd_ = ::open(path.c_str(), kFolderFlags);
    return fd_ >= 0;
}

bool OutputFolder::openChild(const OutputFolder& parent, const char* name) {
    if (fd_ >= 0 || parent.fd_ < 0) return false;
    fd_ = openat(parent.fd_, name, kFolderFlags);
    return fd_ >= 0;
}

Status OutputFolder::store(std::string_view name, Reader& reader, int64_t mtime) {
    if (fd_ < 0) return Status::writeFailed;
    if (!isWritableName(name)) return Status::refusedName;
    std::string part;
    int out = -1;
    for (unsigned attempt = 0; attempt < 100 && out < 0; ++attempt) {
        part = partName(attempt);
        out = openat(fd_, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) return Status::writeFailed;
    Status status = reader.read([out](const char* data, size_t size) { return writeAll(out, data, size); });
    if (status == Status::ok && mtime >= 0) {
        const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(mtime), 0}};
        futimens(out, times);  // a copy without its stamp is still the member's data
    }
    if (close(out) != 0 && status == Status::ok) status = Status::writeFailed;
    if (status == Status::ok) {
        std::string final(name);
        if (renameat(fd_, part.c_str(), fd_, final.c_str()) != 0) status = Status::writeFailed;
    }
    if (status != Status::ok) unlinkat(fd_, part.c_str(), 0);
    return status;
}

void OutputFolder::removeFiles() noexcept {
    if (fd_ < 0) return;
    int fd = dup(fd_);
    if (fd < 0) return;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return;
    }
    rewinddir(dir);
    std::vector<std::string> names;
    try {
        while (dirent* entry = readdir(dir)) {
            struct stat st {};
            if (fstatat(fd_, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
                names.emplace_back(entry->d_name);
            }
        }
    } catch (...) {
        // Out of memory: delete what was collected.
    }
    closedir(dir);
    for (const std::string& name : names) unlinkat(fd_, name.c_str(), 0);
}

bool OutputFolder::removeFile(std::string_view name) noexcept {
    if (fd_ < 0 || !isWritableName(name)) return false;
    try {
        std::string file(name);
        struct stat st {};
        if (fstatat(fd_, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) return false;
        return unlinkat(fd_, file.c_str(), 0) == 0;
    } catch (...) {
        return false;
    }
}

bool OutputFolder::isFolder(int dirfd) const noexcept {
    struct stat a {
    }, b{};
    if (fd_ < 0 || fstat(fd_, &a) != 0 || fstat(dirfd, &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace vorla::archive
