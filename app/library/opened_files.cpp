/*
 * Splits a set of opened paths into one list file and the songs, then adds the songs to the
 * library's file list. A path is judged by its first bytes and not by its extension, while
 * archives are told by ".lzh".
 */
#include "app/library/opened_files.h"

#include <unistd.h>

#include <cstdint>

#include "app/library/list_file.h"
#include "app/library/song_item.h"
#include "app/library/song_library.h"
#include "shared/file_io.h"
#include "shared/path_lookup.h"

namespace vorla {
namespace {

bool startsAsListFile(const std::string& path) {
    // Only a regular file is looked into: a FIFO would hold the program until written to.
    off_t length = 0;
    OpenProblem problem = OpenProblem::None;
    const int fd = openRegularForReading(path, UINT64_MAX, length, problem);
    // A path that cannot be opened counts as a song, so joinSongs gets to try it.
    if (fd < 0) return false;
    char start[kListMagic.size()] = {};
    const ssize_t got = ::pread(fd, start, sizeof start, 0);
    ::close(fd);
    // A file shorter than the magic is compared with just the bytes that were read.
    return got > 0 && isListFileStart(std::string_view(start, static_cast<size_t>(got)));
}

}  // namespace

OpenedFiles sortOpenedFiles(const std::vector<std::string>& paths) {
    OpenedFiles opened;
    for (const std::string& path : paths) {
        if (!startsAsListFile(path))
            opened.songs.push_back(path);
        else if (!opened.listFile)
            opened.listFile = path;
    }
    return opened;
}

std::vector<int> joinSongs(SongLibrary& library, const std::vector<std::string>& songs) {
    std::vector<int> indices;
    for (const std::string& path : songs) {
        if (!hasExtension(path, ".lzh")) {
            // addSong returns the existing index for a path already listed, so a song named twice
            // gives its index twice.
            if (const int index = library.files().addSong(path, path); index >= 0) indices.push_back(index);
            continue;
        }
        if (!library.archiveAvailable()) continue;
        const std::vector<int> members = library.addArchiveSongs(path);
        indices.insert(indices.end(), members.begin(), members.end());
    }
    return indices;
}

}  // namespace vorla
