// Reading and writing whole files safely: whole-buffer reads and writes retried when a signal
// interrupts them, opening a file to read without hanging on a pipe or a device, and replacing
// a file in one step so a failure or a crash never leaves half a file under its name.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorla {

// Writes all size bytes. false on an error (errno tells which) or a write that made no progress.
bool writeAll(int fd, const void* data, size_t size) noexcept;
// Reads exactly size bytes. false on an error or when the file ends first.
bool readAll(int fd, void* out, size_t size) noexcept;

// No song, archive or companion file is anywhere near this size (the largest collections hold
// songs of a few hundred KiB); a larger file is refused before anything is read, so a sparse
// file or a device cannot make a reader take gigabytes of memory.
inline constexpr uint64_t kMaxSongFileBytes = 64ull << 20;

enum class OpenProblem {
    None,
    CannotOpen,  // errno from open or fstat
    NotRegular,  // a folder, a pipe, a device or a socket
    TooLarge,    // more than the limit given
};

// Opens path for reading without blocking (a FIFO with no writer, a device), then checks that it
// is a regular file of at most maxBytes; the descriptor is blocking again once returned. -1 with
// problem set (and errno for CannotOpen) otherwise. length receives the file's size.
int openRegularForReading(const std::string& path, uint64_t maxBytes, off_t& length, OpenProblem& problem,
                          int extraFlags = 0) noexcept;
// A short English reason for a problem ("not a regular file", ...); errno's text for CannotOpen.
std::string openProblemText(OpenProblem problem, int savedErrno);

// Writes a file in one step. A regular file (or a new name) is written to a fresh temporary
// beside it (unique name, O_EXCL|O_NOFOLLOW, mode 0600), which commit() flushes to the disk,
// gives its final mode and renames over the name, then flushes the folder. A link at the name is
// followed and the file it points to replaced. An existing character device or FIFO (/dev/null,
// /dev/stdout on a pipe) is written to directly and never replaced; a folder, a block device or
// a socket is refused.
class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement();  // abandons an uncommitted temporary
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // newFileMode: the mode of a file that did not exist before (the umask applies); a file
    // replaced keeps its own. false with error set to "PATH: reason".
    bool begin(const std::string& path, mode_t newFileMode, std::string& error);
    // Writes to the process's standard output as it stands (a command's "-o -"); errors name it
    // "standard output".
    bool beginStandardOutput(std::string& error);
    int fd() const noexcept { return fd_; }
    // What to write to by name (the temporary, or the device itself); it may be rewritten by
    // name, commit() reads it again by name.
    const std::string& writePath() const noexcept { return direct_ ? path_ : temporary_; }
    // True when the output is a device or FIFO written in place: it cannot be seeked.
    bool direct() const noexcept { return direct_; }
    bool commit(std::string& error);
    // Closes and removes the temporary; nothing is left under the name's folder.
    void abandon() noexcept;

private:
    std::string path_;  // the name given, or the file a link at it points to
    std::string temporary_;
    int fd_ = -1;
    bool direct_ = false;
    mode_t finalMode_ = 0600;
};

// What a FileReplacement temporary's name has between the file's name and mkstemp's six
// characters.
inline constexpr std::string_view kTemporaryMark = ".vorla-part-";

// Removes what saves of path left when they were killed: NAME.vorla-part-XXXXXX temporaries
// beside it that no living writer holds (FileReplacement keeps its own locked), and those names
// with ".lock" after them (the settings writer's) whose temporary is gone. Only regular files of
// this user with exactly these names are touched.
// FileReplacement::begin runs it; the program runs it at start for its settings and list.
void removeStaleTemporaries(const std::string& path) noexcept;

// A whole buffer written through FileReplacement. false with error set.
bool replaceFile(const std::string& path, std::string_view data, mode_t newFileMode, std::string& error);

}  // namespace vorla
