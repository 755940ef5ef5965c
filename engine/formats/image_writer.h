// Growable byte buffer in which merged and converted images are built: blocks of 32 KiB, so
// nothing is copied while writing. The block table grows as the image does, up to the size a
// song file may have (kMaxSongFileBytes); an image that would need more, or a block that cannot
// be allocated, marks the writer failed, and the commit then fails with error 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/formats/song_memory.h"
#include "shared/file_io.h"

namespace vorla {

class ImageWriter {
public:
    static constexpr size_t kBlockSize = 32768;
    static constexpr size_t kMaxBlocks = kMaxSongFileBytes / kBlockSize;
    static constexpr size_t kCapacity = kBlockSize * kMaxBlocks;

    // Frees every block; position and block count become 0, the failed mark is cleared.
    void reset() noexcept;
    // Stores the byte at pos, allocating blocks up to it. false (and failed()) past kCapacity.
    bool put(size_t pos, uint8_t byte) noexcept;
    // Reads back a byte already written (0 for a position never written).
    uint8_t get(size_t pos) const noexcept;
    void append(uint8_t byte) noexcept;
    void append(const uint8_t* bytes, size_t count) noexcept;
    // Appends a variable-length number (values below 2^28).
    void appendNumber(uint32_t value) noexcept;
    void appendU32be(uint32_t value) noexcept;
    void putU32be(size_t pos, uint32_t value) noexcept;

    size_t position() const noexcept { return position_; }
    // Moves the write position (forward to leave room for a length filled in later).
    void setPosition(size_t pos) noexcept { position_ = pos; }
    size_t blockCount() const noexcept { return blockCount_; }
    bool failed() const noexcept { return failed_; }

    // Allocates the song block with blockCount x 32768 bytes and copies the blocks into it.
    // false when the writer failed or the block cannot be had (error 1 for the caller).
    bool commit(SongMemory& song) noexcept;

private:
    bool ensureBlock(size_t index) noexcept;

    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
    size_t position_ = 0;
    size_t blockCount_ = 0;
    bool failed_ = false;
};

}  // namespace vorla
