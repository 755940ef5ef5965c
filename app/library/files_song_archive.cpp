/*
 * Reduces the status results of the shared ArchiveAccess to the optionals and bool of SongArchive,
 * so callers learn that an operation failed but not why.
 */
#include "app/library/files_song_archive.h"

namespace vorla {

std::optional<std::vector<std::string>> FilesSongArchive::listMembers(const std::string& archive) {
    std::vector<std::string> names;
    // Names gathered before a failure are dropped with it.
    if (access_.listSongs(archive, names) != archive::Status::ok) return std::nullopt;
    return names;
}

std::optional<std::string> FilesSongArchive::extract(const std::string& archive, const std::string& member) {
    archive::Extracted extracted = access_.extractOwnCopy(archive, member);
    if (!extracted.ok()) return std::nullopt;
    // Returning a member of a local would copy it without the move.
    return std::move(extracted.path);
}

bool FilesSongArchive::extractEach(const std::string& archive, const TakeExtracted& take) {
    return access_.extractEachSong(archive, take) == archive::Status::ok;
}

}  // namespace vorla
