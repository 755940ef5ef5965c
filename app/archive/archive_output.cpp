/*
 * Writes archive members into a folder held open by descriptor and deletes files from it. Once
 * open() or openChild() has succeeded, files are reached relative to that descriptor, so renaming
 * the folder's path does not redirect later work. Both kinds of store create a new file with
 * createFresh() and fill it with writeMember(); store() then renames it to its final name, while
 * storeOwn() hands the fresh name back. Before opening, and after a failed one, the methods do
 * nothing and report failure.
 */
#include "app/archive/archive_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "app/archive/archive_names.h"
#include "shared/file_io.h"

namespace vorla::archive {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// A member being written under store, until it is complete.
constexpr std::string_view kPartPrefix = ".vorla-part-";

// A name no file of this process has had: prefix, the process, a running count, the attempt.
std::string freshName(std::string_view prefix, unsigned attempt) {
    // Atomic, because several threads may store at once. The first name made in process 4711 ends
    // in "4711-0-0".
    static std::atomic<unsigned> counter{0};
    return std::string(prefix) + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(attempt);
}

// Creates a new file under a fresh name (never an existing entry, never through a link); name
// receives it. -1 when none could be made.
int createFresh(int folder, std::string_view prefix, std::string& name) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        name = freshName(prefix, attempt);
        const int out = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a name already taken is worth another try, such as one left by an earlier process
        // with the same id. Other errors would come back each time, so they end the loop at once.
        if (out >= 0 || errno != EEXIST) return out;
    }
    return -1;
}

// Writes the reader's current member into out and closes it.
Status writeMember(int out, Reader& reader, int64_t mtime) {
    Status status = reader.read([out](const char* data, size_t size) { return writeAll(out, data, size); });
    if (status == Status::ok && mtime >= 0) {
        // Set after the data, since each write would move the modification time again. UTIME_OMIT
        // leaves the access time alone.
        const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(mtime), 0}};
        futimens(out, times);  // a copy without its stamp is still the member's data
    }
    // Some file systems report a failed write only on close, so its result counts too, but it does
    // not cover up an earlier error.
    if (close(out) != 0 && status == Status::ok) status = Status::writeFailed;
    return status;
}

}  // namespace

OutputFolder::~OutputFolder() {
    if (fd_ >= 0) close(fd_);
}

bool OutputFolder::open(const std::string& path) {
    // An object opens one folder in its life; a second call fails and keeps the first descriptor,
    // which the destructor closes.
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
    const int out = createFresh(fd_, kPartPrefix, part);
    if (out < 0) return Status::writeFailed;
    Status status = writeMember(out, reader, mtime);
    if (status == Status::ok) {
        std::string final(name);
        // Both names are in the same folder, so the rename replaces an existing file in one step
        // and readers see either the old file or the whole new one. A folder under the final name
        // makes it fail, and the part file is then deleted.
        if (renameat(fd_, part.c_str(), fd_, final.c_str()) != 0) status = Status::writeFailed;
    }
    if (status != Status::ok) unlinkat(fd_, part.c_str(), 0);
    return status;
}

Status OutputFolder::storeOwn(std::string_view prefix, Reader& reader, int64_t mtime, std::string& name) {
    name.clear();
    if (fd_ < 0) return Status::writeFailed;
    // The prefix begins the file name, so it must not hold a "/" that would lead into another
    // folder.
    if (!isWritableName(prefix)) return Status::refusedName;
    std::string own;
    const int out = createFresh(fd_, prefix, own);
    if (out < 0) return Status::writeFailed;
    const Status status = writeMember(out, reader, mtime);
    if (status != Status::ok) {
        unlinkat(fd_, own.c_str(), 0);
        return status;
    }
    // Set only on success; after a failure the caller's name stays empty.
    name = std::move(own);
    return status;
}

void OutputFolder::removeFiles() noexcept {
    if (fd_ < 0) return;
    // fdopendir takes over the descriptor it is given and closedir closes it, so it gets a
    // duplicate and fd_ stays open.
    int fd = dup(fd_);
    if (fd < 0) return;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return;
    }
    // The duplicate shares its read position with fd_. Without this, a second call would begin at
    // the end and find nothing.
    rewinddir(dir);
    std::vector<std::string> names;
    try {
        while (dirent* entry = readdir(dir)) {
            struct stat st {};
            // "." and ".." are folders and drop out here. A link to a folder is not followed, so
            // it counts as a file and is collected.
            if (fstatat(fd_, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)) {
                names.emplace_back(entry->d_name);
            }
        }
    } catch (...) {
        // Out of memory: delete what was collected.
    }
    closedir(dir);
    // Deleted only after the listing is finished, so that the folder does not change while readdir
    // is going through it.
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
    // A descriptor of -1 on either side gives false, so two unopened folders never count as the
    // same one.
    if (fd_ < 0 || fstat(fd_, &a) != 0 || fstat(dirfd, &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace vorla::archive
