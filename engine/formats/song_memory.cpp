#include "engine/formats/song_memory.h"

#include <new>

namespace vorla {

bool SongMemory::allocate(size_t size) noexcept {
    release();
    // A zero-length file still gets a block, so "allocated" means "a song is held".
    data_.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]());  // zero-filled: bytes after an image are 0
    if (!data_) return false;
    size_ = size;
    return true;
}

void SongMemory::release() noexcept {
    data_.reset();
    size_ = 0;
}

}  // namespace vorla
