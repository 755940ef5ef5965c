/*
 * Finds the files that accompany a song, picks the documents among them and reads one into memory.
 * splitArchivePath decides the route: for an archive member the names come from the archive and
 * the bytes from an extracted copy, otherwise both come from the song's folder. A name from
 * relatedFiles has to go to readRelatedFile with the same song path, which is split again to find
 * where the name belongs.
 */
#include "app/files/song_documents.h"

#include <filesystem>
#include <fstream>

#include "app/archive/archive_access.h"
#include "app/files/song_properties.h"
#include "app/library/song_item.h"
#include "shared/path_lookup.h"

namespace vorla {
namespace {

// name with its extension (from its last '.') replaced by ext.
std::string withExtension(std::string_view name, std::string_view ext) {
    // "a.b.mid" with ".doc" gives "a.b.doc"; a name without a dot just gets ext appended.
    const size_t dot = name.rfind('.');
    std::string result(name.substr(0, dot == std::string_view::npos ? name.size() : dot));
    result += ext;
    return result;
}

std::optional<std::string> readWholeFile(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (error || size > kMaxRelatedTextBytes) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // A short read counts as failure. An empty file succeeds with an empty string, which differs
    // from nullopt.
    if (static_cast<std::uintmax_t>(in.gcount()) != size) return std::nullopt;
    return bytes;
}

}  // namespace

RelatedFiles relatedFiles(const std::string& songPath, const archive::ArchiveAccess* archives) {
    RelatedFiles related;
    if (std::optional<ArchiveMember> member = splitArchivePath(songPath)) {
        if (!archives || archives->listMembers(member->archive, related.names) != archive::Status::ok) {
            // Drops whatever a failed listing left behind, so archiveUnreadable always comes with
            // no names.
            related.names.clear();
            related.archiveUnreadable = true;
        }
        return related;
    }
    related.names = sameNameFiles(SongFolder(songPath), displayName(songPath));
    return related;
}

std::vector<std::string> documentsToOpen(const std::vector<std::string>& names, std::string_view songName) {
    // All names are tried for ".doc" before any for ".txt": for "a.mid", the names "a.txt" and
    // "a.doc" yield just "a.doc".
    for (std::string_view ext : {".doc", ".txt"}) {
        const std::string wanted = withExtension(songName, ext);
        for (const std::string& name : names) {
            if (namesEqualIgnoringCase(name, wanted)) return {name};
        }
    }
    std::vector<std::string> documents;
    for (const std::string& name : names) {
        // Without this the unsigned subtraction below would wrap and substr would throw.
        if (name.size() < 4) continue;
        const std::string_view last = std::string_view(name).substr(name.size() - 4);
        if (last == ".doc" || last == ".txt") documents.push_back(name);
    }
    return documents;
}

std::optional<RelatedText> readRelatedFile(const std::string& songPath, const std::string& name,
                                           archive::ArchiveAccess* archives) {
    RelatedText text;
    std::optional<std::string> bytes;
    if (std::optional<ArchiveMember> member = splitArchivePath(songPath)) {
        if (!archives) return std::nullopt;
        archive::Extracted extracted = archives->extractOwnCopy(member->archive, name);
        if (!extracted.ok()) return std::nullopt;
        bytes = readWholeFile(extracted.path);
        // Released before bytes is checked, so a failed read gives the copy back too.
        archives->releaseSong(extracted.path);
        text.title = joinArchivePath(member->archive, name);
    } else {
        const std::string folder = SongFolder(songPath);
        // An empty folder leaves the bare name; a leading "/" would point at the root.
        text.title = folder.empty() ? name : folder + "/" + name;
        bytes = readWholeFile(text.title);
    }
    if (!bytes) return std::nullopt;
    text.bytes = std::move(*bytes);
    return text;
}

}  // namespace vorla
