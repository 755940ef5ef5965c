// Any bytes through the length probe, as a memory source: -1 or a length, never out of bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/formats/song_probe.h"
#include "shared/vorla95.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > INT32_MAX) return 0;
    // An exact-size copy, so a read past the end is caught.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    VorMemorySource source{};
    source.data = copy.get();
    source.length = static_cast<int32_t>(size);
    if (vorla::probeFileLength(&source) < -1) std::abort();
    return 0;
}
