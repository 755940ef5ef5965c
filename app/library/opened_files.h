// Files opened together (several on the command line, or handed over by a later start of the
// program): the first list file among them opens as the document, and the songs join the file
// list in the order they were named.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vorla {

class SongLibrary;

struct OpenedFiles {
    std::optional<std::string> listFile;  // the first list file (told by its first bytes)
    std::vector<std::string> songs;       // every other file but further list files, in order
};

OpenedFiles sortOpenedFiles(const std::vector<std::string>& paths);

// Adds the songs to the file list in order (an archive adds its members, with archive support).
// The file-list indices of the songs added or already there, in order; files the engine cannot
// read are left out.
std::vector<int> joinSongs(SongLibrary& library, const std::vector<std::string>& songs);

}  // namespace vorla
