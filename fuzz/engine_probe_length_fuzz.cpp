// Any bytes through the length probe, as a memory source: -1 or a length, never out of bounds.
#include <cstdint>
#include <cstdlib>

#include "engine/formats/song_probe.h"
#include "exact_memory_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!ExactMemorySource::fits(size)) return 0;
    ExactMemorySource source(data, size);
    if (vorla::probeFileLength(source.get()) < -1) std::abort();
    return 0;
}
