#include "shared/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace vorla {

bool writeAll(int fd, const void* data, size_t size) noexcept {
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, void* out, size_t size) noexcept {
    auto* p = static_cast<char*>(out);
    while (size > 0) {
        ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int openRegularForReading(const std::string& path, uint64_t maxBytes, off_t& length, OpenProblem& problem,
                          int extraFlags) noexcept {
    length = 0;
    problem = OpenProblem::CannotOpen;
    // O_NONBLOCK: opening a FIFO without a writer (or some devices) would otherwise wait forever,
    // and a signal would only restart the wait.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | extraFlags);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = OpenProblem::NotRegular;
    } else if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes) {
        problem = OpenProblem::TooLarge;
    } else {
        int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
            problem = OpenProblem::None;
            length = st.st_size;
            return fd;
        }
    }
    int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
}

std::string openProblemText(OpenProblem problem, int savedErrno) {
    switch (problem) {
    case OpenProblem::None: return {};
    case OpenProblem::NotRegular: return "not a regular file";
    case OpenProblem::TooLarge:
        return "larger than the " + std::to_string(kMaxSongFileBytes >> 20) + " MiB a song file may have";
    case OpenProblem::CannotOpen: break;
    }
    return std::strerror(savedErrno);
}

namespace {

// The process's umask, read without changing it (umask() would, for every thread at once).
mode_t currentUmask() noexcept {
    mode_t mask = 022;
    if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        }
        std::fclose(f);
    }
    return mask;
}

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void syncFolder(const std::string& path) noexcept {
    int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);  // some file systems cannot sync a folder; the rename stands either way
    ::close(dir);
}

std::string failure(const std::string& path, int savedErrno) { return path + ": " + std::strerror(savedErrno); }

}  // namespace

FileReplacement::~FileReplacement() { abandon(); }

void FileReplacement::abandon() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!direct_ && !temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    direct_ = false;
}

bool FileReplacement::begin(const std::string& path, mode_t newFileMode, std::string& error) {
    abandon();
    path_ = path;
    if (path.empty() || path.size() >= PATH_MAX) {
        error = path + ": " + std::strerror(ENAMETOOLONG);
        return false;
    }
    struct stat link {};
    struct stat st {};
    const bool exists = ::lstat(path.c_str(), &link) == 0;
    const bool reachable = exists && ::stat(path.c_str(), &st) == 0;
    if (reachable && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            error = failure(path, EISDIR);
            return false;
        }
        if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
            error = path + ": not a regular file, a character device or a pipe; not replaced";
            return false;
        }
        // Written in place: replacing /dev/null or a pipe by a file would lose the output and
        // break the system. A FIFO nobody reads is an error rather than a wait forever.
        fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat opened {};
        if (fd_ < 0 || ::fstat(fd_, &opened) != 0 || S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode)) {
            int saved = fd_ < 0 ? errno : EINVAL;
            if (saved == ENXIO) {
                error = path + ": a pipe with no reader";
            } else {
                error = failure(path, saved);
            }
            abandon();
            return false;
        }
        int flags = ::fcntl(fd_, F_GETFL);
        if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
        direct_ = true;
        return true;
    }
    if (reachable) {
        finalMode_ = st.st_mode & 07777;
        if (S_ISLNK(link.st_mode)) {
            // The file a link points to is replaced; the link stays.
            if (char* resolved = ::realpath(path.c_str(), nullptr)) {
                path_ = resolved;
                std::free(resolved);
            }
        }
    } else {
        // A new file (or a dangling link, which is replaced, never written through).
        finalMode_ = newFileMode & ~currentUmask() & 07777;
    }
    // A name only these temporaries have, so that a later sweep never takes a user's file for one.
    temporary_ = path_ + std::string(kTemporaryMark) + "XXXXXX";
    // mkostemp creates the name exclusively (a link planted there is never followed), mode 0600.
    removeStaleTemporaries(path_);
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        int saved = errno;
        temporary_.clear();
        error = failure(path, saved);
        return false;
    }
    // Held while the temporary lives: a sweep by a later save tells it from one left by a kill.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    return true;
}

bool FileReplacement::beginStandardOutput(std::string& error) {
    abandon();
    path_ = "standard output";
    fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) {
        error = failure(path_, errno);
        return false;
    }
    direct_ = true;
    return true;
}

bool FileReplacement::commit(std::string& error) {
    if (fd_ < 0) {
        error = path_ + ": not open";
        return false;
    }
    if (direct_) {
        // A device or pipe may not support fsync; what it accepted is all there is to check.
        bool ok = ::fsync(fd_) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP;
        int saved = errno;
        if (::close(fd_) != 0 && ok) {
            ok = false;
            saved = errno;
        }
        fd_ = -1;
        direct_ = false;
        if (!ok) error = failure(path_, saved);
        return ok;
    }
    int saved = 0;
    bool ok = ::close(fd_) == 0;
    if (!ok) saved = errno;
    fd_ = -1;
    if (ok) {
        // Opened again by name: a writer may have replaced the temporary by name meanwhile.
        int again = ::open(temporary_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        ok = again >= 0 && ::fchmod(again, finalMode_) == 0 && ::fsync(again) == 0;
        if (!ok) saved = errno;
        if (again >= 0) ::close(again);
    }
    if (ok && ::rename(temporary_.c_str(), path_.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        abandon();
        error = failure(path_, saved);
        return false;
    }
    temporary_.clear();
    syncFolder(path_);
    return true;
}

bool replaceFile(const std::string& path, std::string_view data, mode_t newFileMode, std::string& error) {
    FileReplacement file;
    if (!file.begin(path, newFileMode, error)) return false;
    if (!writeAll(file.fd(), data.data(), data.size())) {
        error = failure(path, errno ? errno : EIO);
        return false;
    }
    return file.commit(error);
}

namespace {

// NAME + kTemporaryMark + six letters or digits (as mkstemp makes them), or that with ".lock"
// after it (the settings writer's lock beside its temporary).
bool isTemporaryName(std::string_view entry, std::string_view name, bool& lock) {
    if (entry.size() < name.size() + kTemporaryMark.size() + 6 || entry.substr(0, name.size()) != name ||
        entry.substr(name.size(), kTemporaryMark.size()) != kTemporaryMark)
        return false;
    std::string_view rest = entry.substr(name.size() + kTemporaryMark.size());
    lock = rest.size() == 11 && rest.substr(6) == ".lock";
    if (rest.size() != 6 && !lock) return false;
    for (char c : rest.substr(0, 6)) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

void removeStaleTemporariesOf(const std::string& path);

}  // namespace

void removeStaleTemporaries(const std::string& path) noexcept {
    try {
        removeStaleTemporariesOf(path);
    } catch (...) {
        // Out of memory for a listing: the temporaries wait for the next save.
    }
}

namespace {

void removeStaleTemporariesOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> stale;
    std::vector<std::string> locks;
    while (const dirent* entry = ::readdir(dir)) {
        bool lock = false;
        if (!isTemporaryName(entry->d_name, name, lock)) continue;
        const std::string full = folder + "/" + entry->d_name;
        struct stat facts {};
        if (::lstat(full.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_uid != ::geteuid()) continue;
        if (lock) {
            locks.push_back(full);
            continue;
        }
        // A writer that is alive holds its temporary locked; one that was killed does not.
        const int fd = ::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) stale.push_back(full);
        ::close(fd);
    }
    ::closedir(dir);
    for (const std::string& file : stale) ::unlink(file.c_str());
    // A lock beside a temporary that is gone (now, or long ago) was left by the same kill.
    for (const std::string& file : locks) {
        const std::string temporary = file.substr(0, file.size() - 5);
        if (::access(temporary.c_str(), F_OK) != 0) ::unlink(file.c_str());
    }
}

}  // namespace

}  // namespace vorla
