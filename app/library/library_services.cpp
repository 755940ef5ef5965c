/*
 * Gives a song a readable file, extracting archive members on demand, and ties each extracted
 * file's deletion to the one RealFile that owns it.
 */
#include "app/library/library_services.h"

#include <unistd.h>

#include "app/library/song_item.h"

namespace vorla {

RealFile::RealFile(RealFile&& other) noexcept : path_(std::move(other.path_)), temporary_(other.temporary_) {
    // The source gives up the deletion, whatever path the move leaves in it.
    other.temporary_ = false;
}

RealFile& RealFile::operator=(RealFile&& other) noexcept {
    if (this != &other) {
        // The file held so far goes first, while path_ still names it.
        remove();
        path_ = std::move(other.path_);
        temporary_ = other.temporary_;
        other.temporary_ = false;
    }
    return *this;
}

RealFile::~RealFile() { remove(); }

void RealFile::remove() noexcept {
    if (temporary_ && !path_.empty()) ::unlink(path_.c_str());
    temporary_ = false;
}

std::optional<RealFile> getRealFile(const std::string& path, SongArchive* archive) {
    auto member = splitArchivePath(path);
    // A plain path is returned without checking that the file exists.
    if (!member) return RealFile(path, false);
    if (!archive || !archive->available()) return std::nullopt;
    auto extracted = archive->extract(member->archive, member->member);
    if (!extracted) return std::nullopt;
    return RealFile(std::move(*extracted), true);
}

}  // namespace vorla
