// A song's related files and its documents: the files named like the song beside it, or every
// member of its archive, as the properties window lists them; the ".doc" and ".txt" files among
// them that the DOC command opens; and reading one of them for the text viewer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorla {

namespace archive {
class ArchiveAccess;
}

struct RelatedFiles {
    bool archiveUnreadable = false;  // an archive member whose archive cannot be opened
    std::vector<std::string> names;  // file or member names, without the folder
};

// The related files of the song at songPath (a file, or "<archive>/<member>"): every member of
// the archive, or the song folder's regular files named like the song (sameNameFiles). archives
// may be null (then an archive member's archive cannot be opened).
RelatedFiles relatedFiles(const std::string& songPath, const archive::ArchiveAccess* archives);

// The documents the DOC command opens among the related names: the song's name with its
// extension replaced by ".doc" (case ignored); else the same with ".txt"; else every name whose
// last four characters are exactly ".doc" or ".txt". songName is the song's file or member name.
std::vector<std::string> documentsToOpen(const std::vector<std::string>& names, std::string_view songName);

struct RelatedText {
    std::string title;  // the file's path; for an archive member "<archive>/<name>"
    std::string bytes;  // the file as it is on disk
};

// A document larger than this is no text for a viewer.
inline constexpr std::uintmax_t kMaxRelatedTextBytes = 16u * 1024 * 1024;

// Reads the related file name of the song at songPath; an archive member is extracted first and
// its copy released after reading. nullopt when it cannot be read (or extracted), or is larger
// than kMaxRelatedTextBytes.
std::optional<RelatedText> readRelatedFile(const std::string& songPath, const std::string& name,
                                           archive::ArchiveAccess* archives);

}  // namespace vorla
