/*
 * Turns a caller's source pointer into a path or a view of memory, and reads a path's file into a
 * vector. A memory source is not copied, so the caller's bytes must outlive the SongSource.
 */
#include "engine/formats/song_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "shared/file_io.h"

namespace vorla {

std::optional<SongSource> decodeSongSource(const void* source) {
    if (!source) return std::nullopt;
    const auto* first = static_cast<const uint8_t*>(source);
    SongSource s;
    if (*first != 0) {
        s.isPath = true;
        s.path = static_cast<const char*>(source);
        return s;
    }
    VorMemorySource d;
    // Copied out because source may not be aligned for the struct; all sizeof d bytes must be
    // readable.
    std::memcpy(&d, source, sizeof d);
    if (d.length < 0 || (d.length > 0 && !d.data)) return std::nullopt;
    s.data = static_cast<const uint8_t*>(d.data);
    s.length = static_cast<size_t>(d.length);
    return s;
}

bool readFileBytes(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes) {
    out.clear();
    off_t length = 0;
    OpenProblem problem = OpenProblem::None;
    int fd = openRegularForReading(path, kMaxSongFileBytes, length, problem);
    if (fd < 0) return false;
    const size_t want = std::min(static_cast<size_t>(length), maxBytes);
    // fd has no owning object, so a throwing resize must close it here.
    try {
        out.resize(want);
    } catch (...) {
        ::close(fd);
        throw;
    }
    bool ok = true;
    // The file may have shrunk since it was measured: what is there is read.
    size_t got = 0;
    while (ok && got < want) {
        ssize_t n = ::read(fd, out.data() + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // Drops the unfilled tail: want 4000 and got 3000 leaves 3000 bytes; a read error leaves none.
    out.resize(ok ? got : 0);
    return ok;
}

}  // namespace vorla
