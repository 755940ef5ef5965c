// A small staging buffer in front of an ImageWriter. The merge and the Recomposer converter
// write events of a few bytes each; gathering them here and handing the writer whole runs
// spares its block bookkeeping on every byte. Positions are those of the image as if every
// byte had gone to the writer at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/formats/byte_reader.h"
#include "engine/formats/image_writer.h"
#include "engine/formats/smf_event.h"

namespace vorla {

class ImageBuffer {
public:
    static constexpr size_t kSize = 8192;

    explicit ImageBuffer(ImageWriter& writer) noexcept : w_(writer) {}
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;

    size_t position() const noexcept { return w_.position() + used_; }
    // Hands the gathered bytes to the writer; failed() tells whether they all fitted.
    void flush() noexcept {
        if (used_ == 0) return;
        w_.append(bytes_, used_);
        used_ = 0;
    }
    bool failed() const noexcept { return w_.failed(); }

    void append(uint8_t byte) noexcept {
        if (used_ == kSize) flush();
        bytes_[used_++] = byte;
    }
    void append(const uint8_t* bytes, size_t count) noexcept {
        if (count > kSize - used_) {
            flush();
            if (count > kSize) {
                w_.append(bytes, count);
                return;
            }
        }
        std::memcpy(bytes_ + used_, bytes, count);
        used_ += count;
    }
    // A variable-length number (values below 2^28), as ImageWriter::appendNumber writes it.
    void appendNumber(uint32_t value) noexcept { used_ = static_cast<size_t>(putNumber(room(4), value) - bytes_); }

    // Room for count bytes (at most kSize) at the end of the buffer, to be filled directly and
    // then kept with advance().
    uint8_t* room(size_t count) noexcept {
        if (kSize - used_ < count) flush();
        return bytes_ + used_;
    }
    void advance(uint8_t* end) noexcept { used_ = static_cast<size_t>(end - bytes_); }
    // Writes a variable-length number (below 2^28) at out; returns the byte after it.
    static uint8_t* putNumber(uint8_t* out, uint32_t value) noexcept {
        value &= 0x0FFFFFFF;
        if (value < 0x80) {
            *out = static_cast<uint8_t>(value);
            return out + 1;
        }
        const size_t n = varLenSize(value);
        for (size_t i = 0; i < n; ++i) {
            const auto bits = static_cast<uint8_t>((value >> (7 * (n - 1 - i))) & 0x7F);
            out[i] = i + 1 < n ? static_cast<uint8_t>(bits | 0x80) : bits;
        }
        return out + n;
    }
    // Leaves count bytes to be filled in later (a chunk length), as the writer's setPosition.
    void leaveRoom(size_t count) noexcept {
        flush();
        w_.setPosition(w_.position() + count);
    }
    // Stores a byte at a position already passed, in the buffer or in the writer.
    void put(size_t pos, uint8_t byte) noexcept {
        const size_t flushed = w_.position();
        if (pos >= flushed && pos - flushed < used_) {
            bytes_[pos - flushed] = byte;
        } else {
            w_.put(pos, byte);
        }
    }
    void putU32be(size_t pos, uint32_t value) noexcept {
        for (size_t i = 0; i < 4; ++i) put(pos + i, static_cast<uint8_t>(value >> (24 - 8 * i)));
    }

private:
    ImageWriter& w_;
    size_t used_ = 0;
    uint8_t bytes_[kSize];
};

// The header chunk of an image: "MThd", length 6, format, track count, division.
inline void appendSmfHeader(ImageBuffer& out, uint16_t format, uint16_t tracks, uint16_t division) noexcept {
    out.append(reinterpret_cast<const uint8_t*>(kSmfMagic), kChunkMagicLength);
    const uint8_t fields[] = {0,
                              0,
                              0,
                              6,
                              static_cast<uint8_t>(format >> 8),
                              static_cast<uint8_t>(format),
                              static_cast<uint8_t>(tracks >> 8),
                              static_cast<uint8_t>(tracks),
                              static_cast<uint8_t>(division >> 8),
                              static_cast<uint8_t>(division)};
    out.append(fields, sizeof fields);
}

// A track chunk's magic and room for its length; returns where the length goes.
inline size_t beginTrackChunk(ImageBuffer& out) noexcept {
    out.append(reinterpret_cast<const uint8_t*>(kTrackMagic), kChunkMagicLength);
    const size_t lengthAt = out.position();
    out.leaveRoom(4);
    return lengthAt;
}

}  // namespace vorla
