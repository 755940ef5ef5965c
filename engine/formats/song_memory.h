// The song block: one contiguous buffer holding the song image (or the file bytes before
// conversion), and the description the loader, sequencer, writer and probes read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vorla {

class SongMemory {
public:
    // false when the memory cannot be had; the old block is released either way.
    bool allocate(size_t size) noexcept;
    void release() noexcept;
    bool allocated() const noexcept { return data_ != nullptr; }
    uint8_t* start() noexcept { return data_.get(); }
    const uint8_t* start() const noexcept { return data_.get(); }
    size_t size() const noexcept { return size_; }

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0;
};

#pragma pack(push, 1)
// Copy of the 14-byte header chunk; numbers in host order after reading.
struct SongHeader {
    char magic[4];
    uint32_t length;
    uint16_t format;
    uint16_t tracks;
    uint16_t division;
};
#pragma pack(pop)
static_assert(sizeof(SongHeader) == 14);
static_assert(offsetof(SongHeader, length) == 4);
static_assert(offsetof(SongHeader, format) == 8);
static_assert(offsetof(SongHeader, tracks) == 10);
static_assert(offsetof(SongHeader, division) == 12);

struct SongDescription {
    size_t songOffset = 0;    // the "MThd" of the image: 0, or 128 after a 128-byte prefix
    int32_t imageLength = 0;  // bytes from the song pointer to the end of the image
    int32_t division = 0;     // ticks per quarter note, 1..1920
    SongHeader header{};
    // Read by vorUpdateMSTime on the program's display tick while the preparation thread loads.
    std::atomic<int32_t> loaded{0};   // 1 from the start of a load until the song is released
    std::atomic<int32_t> loading{0};  // 1 while a load is in progress
};

}  // namespace vorla
