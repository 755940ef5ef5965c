/*
 * Builds an image whose length is not known beforehand in blocks of kBlockSize, allocated as
 * positions are reached, then copies them into one SongMemory. Writes get their block from
 * ensureBlock. Running out of blocks or memory sets failed_, which stops further writes until
 * reset(), so a caller can write on and check once at the end.
 */
#include "engine/formats/image_writer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/formats/byte_reader.h"

namespace vorla {

void ImageWriter::reset() noexcept {
    for (auto& block : blocks_) block.reset();
    position_ = 0;
    blockCount_ = 0;
    failed_ = false;
}

bool ImageWriter::ensureBlock(size_t index) noexcept {
    if (index >= kMaxBlocks) {
        failed_ = true;
        return false;
    }
    // Blocks are added without gaps, so each index below blockCount_ has memory. They start
    // zeroed, so skipped bytes read as 0.
    while (blockCount_ <= index) {
        blocks_[blockCount_].reset(new (std::nothrow) uint8_t[kBlockSize]());
        if (!blocks_[blockCount_]) {
            failed_ = true;
            return false;
        }
        ++blockCount_;
    }
    return true;
}

bool ImageWriter::put(size_t pos, uint8_t byte) noexcept {
    if (failed_ || !ensureBlock(pos / kBlockSize)) return false;
    blocks_[pos / kBlockSize][pos % kBlockSize] = byte;
    return true;
}

uint8_t ImageWriter::get(size_t pos) const noexcept {
    size_t index = pos / kBlockSize;
    if (index >= blockCount_) return 0;
    return blocks_[index][pos % kBlockSize];
}

void ImageWriter::append(uint8_t byte) noexcept {
    if (put(position_, byte)) ++position_;
}

// Copies up to the end of each block in turn: 10 bytes with 4 left in the block go in as 4 and
// then 6.
void ImageWriter::append(const uint8_t* bytes, size_t count) noexcept {
    while (count > 0 && !failed_) {
        size_t index = position_ / kBlockSize;
        if (!ensureBlock(index)) return;
        size_t offset = position_ % kBlockSize;
        size_t n = std::min(count, kBlockSize - offset);
        std::memcpy(blocks_[index].get() + offset, bytes, n);
        position_ += n;
        bytes += n;
        count -= n;
    }
}

void ImageWriter::appendNumber(uint32_t value) noexcept {
    // Keeps 28 bits, the most that four bytes of 7 can hold. For example, 200 is written as 0x81
    // 0x48.
    value &= 0x0FFFFFFF;
    uint8_t buffer[4];
    size_t n = varLenSize(value);
    for (size_t i = 0; i < n; ++i) {
        uint8_t bits = static_cast<uint8_t>((value >> (7 * (n - 1 - i))) & 0x7F);
        buffer[i] = i + 1 < n ? static_cast<uint8_t>(bits | 0x80) : bits;
    }
    append(buffer, n);
}

void ImageWriter::appendU32be(uint32_t value) noexcept {
    putU32be(position_, value);
    if (!failed_) position_ += 4;
}

void ImageWriter::putU32be(size_t pos, uint32_t value) noexcept {
    // Goes byte by byte because the four may straddle two blocks.
    for (int i = 0; i < 4; ++i) put(pos + static_cast<size_t>(i), static_cast<uint8_t>(value >> (24 - 8 * i)));
}

bool ImageWriter::commit(SongMemory& song) noexcept {
    // The old song is given up first, so it is gone even when this returns false. The new size is
    // whole blocks, with zeros after the last byte written.
    song.release();
    if (failed_) return false;
    if (!song.allocate(blockCount_ * kBlockSize)) return false;
    for (size_t i = 0; i < blockCount_; ++i) {
        std::memcpy(song.start() + i * kBlockSize, blocks_[i].get(), kBlockSize);
    }
    return true;
}

}  // namespace vorla
