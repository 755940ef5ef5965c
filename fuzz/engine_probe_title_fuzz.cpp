// Any bytes through the title probe, as a memory source, with outputs of exactly the documented
// sizes: the answer is 0..3, every text is NUL-terminated inside its buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/formats/song_probe.h"
#include "exact_memory_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!ExactMemorySource::fits(size)) return 0;
    ExactMemorySource source(data, size);
    std::unique_ptr<char[]> title(new char[256]);
    std::unique_ptr<char[]> memo(new char[361]);
    vorla::FileInformation info;
    // The first byte chooses which outputs are given.
    const uint8_t mask = size ? data[0] : 7;
    int32_t kind = vorla::probeFileTitle(source.get(), (mask & 1) ? title.get() : nullptr,
                                         (mask & 2) ? memo.get() : nullptr, (mask & 4) ? &info : nullptr);
    if (kind < 0 || kind > 3) std::abort();
    if ((mask & 1) && !std::memchr(title.get(), 0, 256)) std::abort();
    if ((mask & 2) && !std::memchr(memo.get(), 0, 361)) std::abort();
    if ((mask & 4) && (!std::memchr(info.Kind, 0, sizeof info.Kind) || info.Zero != 0)) std::abort();
    return 0;
}
