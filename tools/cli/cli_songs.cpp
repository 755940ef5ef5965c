#include "tools/cli/cli_songs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/cli/cli_archive.h"

namespace vorla::cli {

SongFile::~SongFile() { release(); }

bool SongFile::open(Session& session, const std::string& name, std::string& error) {
    release();
    name_ = name;
    path_ = name;
    member_.clear();
    std::string archive;
    std::string member;
    if (!splitArchivePath(name, archive, member)) return true;
    if (std::string problem = fileProblem(archive); !problem.empty()) {
        error = archive + ": " + problem;
        return false;
    }
    member_ = member;
    if (!extractSongMember(session, archive, member, path_, error)) {
        error = name + ": " + error;
        return false;
    }
    extracted_ = true;
    return true;
}

std::string SongFile::displayName() const {
    auto slash = name_.rfind('/');
    return slash == std::string::npos ? name_ : name_.substr(slash + 1);
}

void SongFile::release() noexcept {
    if (extracted_) releaseSongMember(path_);
    extracted_ = false;
}

std::string fileProblem(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    struct stat st {};
    std::string problem;
    if (::fstat(fd, &st) != 0) {
        problem = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        problem = std::strerror(EISDIR);
    } else {
        char byte;
        if (::read(fd, &byte, 1) < 0) problem = std::strerror(errno);
    }
    ::close(fd);
    return problem;
}

}  // namespace vorla::cli
