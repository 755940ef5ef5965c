/*
 * Resolves a song name from the command line to a path the engine can read. A plain name is used
 * unchanged; an archive member is extracted through the session's temp folder, and path_ then
 * names the copy until the object is reopened or destroyed. fileProblem explains why a file cannot
 * be read, and open uses it to check the archive first.
 */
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
    // Must precede the assignment to path_, the only record of where an earlier copy lies.
    release();
    name_ = name;
    path_ = name;
    member_.clear();
    std::string archive;
    std::string member;
    if (!splitArchivePath(name, archive, member)) return true;
    // An archive is no song: any size will do, but it must be a regular file.
    if (std::string problem = fileProblem(archive, UINT64_MAX); !problem.empty()) {
        error = archive + ": " + problem;
        return false;
    }
    std::string temp;
    if (!session.requireTempFolder(temp, error)) {
        error = name + ": " + error;
        return false;
    }
    member_ = member;
    if (!extractSongMember(session, archive, member, path_, error)) {
        error = name + ": " + error;
        return false;
    }
    // Set only after a successful extraction, so release ignores the path of a failed one.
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

std::string fileProblem(const std::string& path, uint64_t maxBytes) {
    off_t length = 0;
    OpenProblem problem = OpenProblem::None;
    int fd = openRegularForReading(path, maxBytes, length, problem);
    if (fd < 0) {
        // A folder opens as well; it is named as the system names it.
        if (problem == OpenProblem::NotRegular) {
            struct stat st {};
            if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
        }
        return openProblemText(problem, errno);
    }
    std::string result;
    char byte;
    // Opening can succeed where reading fails, so one byte is tried. An empty file returns 0 and
    // is no problem here.
    if (::read(fd, &byte, 1) < 0) result = std::strerror(errno);
    ::close(fd);
    return result;
}

}  // namespace vorla::cli
