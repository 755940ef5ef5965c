// Songs named on the command line: a file, or an archive member written as the archive's path,
// "/" and the member's name ("PACK.LZH/SONG.RCP", the archive part ending at the first ".lzh/",
// any case). A member is extracted to the engine's temp folder for as long as the SongFile lives.
#pragma once

#include <cstdint>
#include <string>

#include "shared/file_io.h"

#include "tools/cli/cli_engine.h"

namespace vorla::cli {

class SongFile {
public:
    SongFile() = default;
    ~SongFile();  // deletes an extracted copy
    SongFile(const SongFile&) = delete;
    SongFile& operator=(const SongFile&) = delete;

    // false with error set (one line, UTF-8). A plain file is not checked here: the engine
    // reports on it when it reads it.
    bool open(Session& session, const std::string& name, std::string& error);

    const std::string& name() const noexcept { return name_; }  // as given
    const std::string& path() const noexcept { return path_; }  // what the engine reads
    bool fromArchive() const noexcept { return !member_.empty(); }
    // The text after the last "/": what a song is called when it has no title.
    std::string displayName() const;

private:
    void release() noexcept;

    std::string name_;
    std::string path_;
    std::string member_;
    bool extracted_ = false;
};

// "" when path names a readable regular file of at most maxBytes, else why not ("No such file
// or directory", "Permission denied", "not a regular file", ...). Never waits on a FIFO.
std::string fileProblem(const std::string& path, uint64_t maxBytes = kMaxSongFileBytes);

}  // namespace vorla::cli
