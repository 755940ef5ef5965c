/*
 * Builds a song image in separately allocated, zero-filled blocks, then copies them into one
 * stretch of SongMemory. Writes at the end and at a given position both go through ensureBlock,
 * which adds blocks on demand. When a block cannot be had, failed_ is set and later writes do
 * nothing until reset().
 */
#include "engine/formats/image_writer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/formats/byte_reader.h"

namespace vorla {

void ImageWriter::reset() noexcept {
    blocks_.clear();
    blocks_.shrink_to_fit();
    position_ = 0;
    blockCount_ = 0;
    failed_ = false;
}

bool ImageWriter::ensureBlock(size_t index) noexcept {
    if (index >= kMaxBlocks) {
        failed_ = true;
        return false;
    }
    if (index < blockCount_) return true;
    try {
        // The table doubles, so a large image costs few reallocations of the table itself.
        if (blocks_.capacity() <= index) blocks_.reserve(std::min(kMaxBlocks, std::max<size_t>(2 * index, 32)));
        // Blocks skipped by a jump in position are allocated too; the trailing () zeroes them, so
        // bytes not yet written read as 0.
        while (blockCount_ <= index) {
            std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kBlockSize]());
            if (!block) {
                failed_ = true;
                return false;
            }
            blocks_.push_back(std::move(block));
            ++blockCount_;
        }
    } catch (const std::bad_alloc&) {
        failed_ = true;
        return false;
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

void ImageWriter::append(const uint8_t* bytes, size_t count) noexcept {
    while (count > 0 && !failed_) {
        size_t index = position_ / kBlockSize;
        if (!ensureBlock(index)) return;
        size_t offset = position_ % kBlockSize;
        // Stops at the block's end: with 10 bytes left, an append of 25 copies 10, then 15 into
        // the next block.
        size_t n = std::min(count, kBlockSize - offset);
        std::memcpy(blocks_[index].get() + offset, bytes, n);
        position_ += n;
        bytes += n;
        count -= n;
    }
}

void ImageWriter::appendNumber(uint32_t value) noexcept {
    // Keeps the 28 bits that four 7-bit groups can hold. 200 takes two bytes: 0x81 (1 with the
    // continuation bit), then 0x48.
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
    // putU32be leaves position_ alone, so it moves here, once all four bytes are stored.
    if (!failed_) position_ += 4;
}

void ImageWriter::putU32be(size_t pos, uint32_t value) noexcept {
    for (int i = 0; i < 4; ++i) put(pos + static_cast<size_t>(i), static_cast<uint8_t>(value >> (24 - 8 * i)));
}

// The old song is released even if this fails. The size passed on counts whole blocks, not
// position_.
bool ImageWriter::commit(SongMemory& song) noexcept {
    song.release();
    if (failed_) return false;
    if (!song.allocate(blockCount_ * kBlockSize)) return false;
    for (size_t i = 0; i < blockCount_; ++i) {
        std::memcpy(song.start() + i * kBlockSize, blocks_[i].get(), kBlockSize);
    }
    return true;
}

}  // namespace vorla
