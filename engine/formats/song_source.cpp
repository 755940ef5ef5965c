#include "engine/formats/song_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace vorla {

std::optional<SongSource> decodeSongSource(const void* source) noexcept {
    if (!source) return std::nullopt;
    const auto* first = static_cast<const uint8_t*>(source);
    SongSource s;
    if (*first != 0) {
        s.isPath = true;
        try {
            s.path = static_cast<const char*>(source);
        } catch (...) {
            return std::nullopt;
        }
        return s;
    }
    VorMemorySource d;
    std::memcpy(&d, source, sizeof d);
    if (d.length < 0 || (d.length > 0 && !d.data)) return std::nullopt;
    s.data = static_cast<const uint8_t*>(d.data);
    s.length = static_cast<size_t>(d.length);
    return s;
}

bool readFileBytes(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return false;
    out.clear();
    uint8_t buffer[65536];
    while (out.size() < maxBytes) {
        size_t want = std::min(sizeof buffer, maxBytes - out.size());
        size_t got = std::fread(buffer, 1, want, f.get());
        out.insert(out.end(), buffer, buffer + got);
        if (got < want) return !std::ferror(f.get());
    }
    return true;
}

}  // namespace vorla
