// Bounds-checked reading of file data. Every read of song bytes goes through this, so a
// truncated file is told apart from a bad value and never read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vorla {

class ByteReader {
public:
    ByteReader() noexcept = default;
    ByteReader(const uint8_t* data, size_t size) noexcept : data_(data), size_(size) {}

    size_t size() const noexcept { return size_; }
    size_t position() const noexcept { return pos_; }
    size_t remaining() const noexcept { return size_ - pos_; }
    bool atEnd() const noexcept { return pos_ >= size_; }
    const uint8_t* data() const noexcept { return data_; }
    const uint8_t* current() const noexcept { return data_ + pos_; }

    bool seek(size_t pos) noexcept {
        if (pos > size_) return false;
        pos_ = pos;
        return true;
    }
    bool skip(size_t n) noexcept {
        if (n > remaining()) return false;
        pos_ += n;
        return true;
    }
    std::optional<uint8_t> peek() const noexcept {
        if (atEnd()) return std::nullopt;
        return data_[pos_];
    }
    std::optional<uint8_t> u8() noexcept {
        if (atEnd()) return std::nullopt;
        return data_[pos_++];
    }
    std::optional<uint16_t> u16be() noexcept {
        if (remaining() < 2) return std::nullopt;
        uint16_t v = static_cast<uint16_t>(data_[pos_] << 8 | data_[pos_ + 1]);
        pos_ += 2;
        return v;
    }
    std::optional<uint32_t> u32be() noexcept {
        if (remaining() < 4) return std::nullopt;
        uint32_t v = uint32_t{data_[pos_]} << 24 | uint32_t{data_[pos_ + 1]} << 16 | uint32_t{data_[pos_ + 2]} << 8 |
                     uint32_t{data_[pos_ + 3]};
        pos_ += 4;
        return v;
    }
    std::optional<uint16_t> u16le() noexcept {
        if (remaining() < 2) return std::nullopt;
        uint16_t v = static_cast<uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    // A variable-length number: up to four bytes of 7 bits each, most significant first; the
    // fourth byte ends it whatever its top bit. nullopt when the data ends first.
    std::optional<uint32_t> varLen() noexcept {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            auto b = u8();
            if (!b) return std::nullopt;
            value = value << 7 | (*b & 0x7Fu);
            if ((*b & 0x80u) == 0) break;
        }
        return value;
    }
    bool matches(const char* text, size_t n) const noexcept {
        if (remaining() < n) return false;
        for (size_t i = 0; i < n; ++i) {
            if (data_[pos_ + i] != static_cast<uint8_t>(text[i])) return false;
        }
        return true;
    }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
};

// Bytes a variable-length number takes when written (1..4).
constexpr size_t varLenSize(uint32_t value) noexcept {
    return value < 0x80 ? 1 : value < 0x4000 ? 2 : value < 0x200000 ? 3 : 4;
}

}  // namespace vorla
