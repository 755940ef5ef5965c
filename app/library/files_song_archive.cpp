#include "app/library/files_song_archive.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

namespace vorla {

std::optional<std::vector<std::string>> FilesSongArchive::listMembers(const std::string& archive) {
    std::vector<std::string> names;
    if (access_.listSongs(archive, names) != archive::Status::ok) return std::nullopt;
    return names;
}

std::optional<std::string> FilesSongArchive::extract(const std::string& archive, const std::string& member) {
    std::lock_guard lock(mutex_);
    archive::Extracted extracted = access_.extractSong(archive, member);
    if (!extracted.ok()) return std::nullopt;
    const size_t slash = extracted.path.rfind('/');
    std::string unique =
        (slash == std::string::npos ? std::string() : extracted.path.substr(0, slash + 1)) + "~probe-XXXXXX";
    int fd = ::mkstemp(unique.data());
    if (fd < 0) {
        access_.releaseSong(extracted.path);
        return std::nullopt;
    }
    ::close(fd);
    if (std::rename(extracted.path.c_str(), unique.c_str()) != 0) {
        ::unlink(unique.c_str());
        access_.releaseSong(extracted.path);
        return std::nullopt;
    }
    return unique;
}

bool FilesSongArchive::extractEach(const std::string& archive, const TakeExtracted& take) {
    return access_.extractEachSong(archive, take) == archive::Status::ok;
}

}  // namespace vorla
