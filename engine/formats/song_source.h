// The song source every loading and probing export takes: a NUL-terminated path (first byte
// not 0) or a VorMemorySource descriptor (first byte 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/vorla95.h"

namespace vorla {

struct SongSource {
    bool isPath = false;
    std::string path;               // the path's bytes (empty for a memory source)
    const uint8_t* data = nullptr;  // memory source: the caller's bytes
    size_t length = 0;
};

// nullopt for a null pointer or a descriptor with a negative length or no data. The path is
// copied: out of memory it throws std::bad_alloc (a path that cannot be held is no missing file).
std::optional<SongSource> decodeSongSource(const void* source);

// Reads at most maxBytes of a file (all of it by default). false when it cannot be opened or
// read, or is no regular file of at most kMaxSongFileBytes (shared/file_io.h). Throws
// std::bad_alloc when the bytes cannot be held.
bool readFileBytes(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes = SIZE_MAX);

}  // namespace vorla
