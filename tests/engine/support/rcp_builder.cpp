/*
 * Serialises Recomposer test files in two layouts: four-byte events for RCP, six-byte events for
 * G36. Track calls encode each event at once, block() puts the track header in front of them, and
 * build() writes the file header followed by the blocks in the order they were added. A track
 * copies the file's kind and mark flag when it is created, so rcfw() has to be called before
 * track().
 */
#include "rcp_builder.h"

#include <algorithm>
#include <cstring>

namespace vorla::test {

namespace {

// Text past limit is cut and no terminator is added; the rest of the field keeps the buffer's
// zeros. The caller ensures that at + limit lies inside b.
void put(Bytes& b, size_t at, const std::string& text, size_t limit) {
    std::memcpy(b.data() + at, text.data(), std::min(text.size(), limit));
}

}  // namespace

// RCP has one byte each for step and gate, so a step of 300 is stored as 44. G36 keeps 16 bits,
// low byte first: 300 becomes 2C 01.
RcpTrack& RcpTrack::ev(uint8_t command, uint16_t step, uint16_t gate, uint8_t velocity) {
    if (kind_ == RecomposerKind::Rcp) {
        events_.insert(events_.end(), {command, static_cast<uint8_t>(step), static_cast<uint8_t>(gate), velocity});
    } else {
        events_.insert(events_.end(), {command, velocity, static_cast<uint8_t>(step), static_cast<uint8_t>(step >> 8),
                                       static_cast<uint8_t>(gate), static_cast<uint8_t>(gate >> 8)});
    }
    return *this;
}

RcpTrack& RcpTrack::raw(std::initializer_list<uint8_t> bytes) {
    events_.insert(events_.end(), bytes);
    return *this;
}

size_t RcpTrack::eventCount() const { return events_.size() / (kind_ == RecomposerKind::Rcp ? 4 : 6); }

// In RCP the byte offset is split over gate (low) and velocity (high): index 60 gives 284, stored
// as 1C and 01.
RcpTrack& RcpTrack::sameMeasure(size_t index) {
    if (kind_ == RecomposerKind::Rcp) {
        size_t offset = 44 + 4 * index;  // from the block start
        return ev(0xFC, 0, static_cast<uint16_t>(offset & 0xFF), static_cast<uint8_t>(offset >> 8));
    }
    // Since 46 + 242 is 48 x 6, the marked form divides exactly and gives index + 48. Index 2 is
    // stored as 50 with the mark, as offset 58 without.
    size_t offset = 46 + 6 * index;
    // With the mark a reference counts events: block start + 6 x gate - 242.
    return ev(0xFC, 0, static_cast<uint16_t>(rcfw_ ? (offset + 242) / 6 : offset), 0);
}

Bytes RcpTrack::block() const {
    const bool rcp = kind_ == RecomposerKind::Rcp;
    const size_t head = rcp ? 44 : 46;
    Bytes b(head, 0);
    b.insert(b.end(), events_.begin(), events_.end());
    uint32_t length = blockLength_ >= 0 ? static_cast<uint32_t>(blockLength_) : static_cast<uint32_t>(b.size());
    b[0] = static_cast<uint8_t>(length);
    b[1] = static_cast<uint8_t>(length >> 8);
    if (!rcp) {
        b[2] = static_cast<uint8_t>(length >> 16);
        b[3] = static_cast<uint8_t>(length >> 24);
    }
    const size_t at = rcp ? 4 : 6;
    b[at] = channel_;
    b[at + 1] = keyShift_;
    b[at + 2] = stepShift_;
    b[at + 3] = mode_;
    return b;
}

RcpFile& RcpFile::userExclusive(size_t j, const Bytes& bytes) {
    exclusives_[j] = bytes;
    return *this;
}

RcpTrack& RcpFile::track() {
    tracks_.emplace_back(kind_, rcfw_);
    return tracks_.back();
}

Bytes RcpFile::build() const {
    const bool rcp = kind_ == RecomposerKind::Rcp;
    Bytes b(rcp ? 0x586 : 0xC98, 0);
    const uint8_t count = static_cast<uint8_t>(trackCount_ >= 0 ? trackCount_ : static_cast<int>(tracks_.size()));
    if (rcp) {
        put(b, 0, kRcpMagic, kRcpMagicLength);
        if (lineEnd_) {
            b[28] = '\r';
            b[29] = '\n';
        }
        put(b, 0x20, title_, 64);
        put(b, 0x60, memo_, 336);
        b[0x1C0] = static_cast<uint8_t>(timebase_);
        b[0x1E7] = static_cast<uint8_t>(timebase_ >> 8);
        b[0x1C1] = static_cast<uint8_t>(tempo_);
        b[0x1C2] = numerator_;
        b[0x1C3] = denominator_;
        put(b, 0x1C6, cm6_, 13);
        put(b, 0x1D6, gsd_, 13);
        b[0x1E6] = count;
    } else {
        put(b, 0, kG36Magic, kG36MagicLength);
        put(b, 0x20, title_, 64);
        put(b, 0xA0, memo_, 360);
        b[0x208] = count;
        b[0x20A] = static_cast<uint8_t>(timebase_);
        b[0x20B] = static_cast<uint8_t>(timebase_ >> 8);
        b[0x20C] = static_cast<uint8_t>(tempo_);
        b[0x20D] = static_cast<uint8_t>(tempo_ >> 8);
        b[0x20E] = numerator_;
        b[0x20F] = denominator_;
    }
    for (size_t j = 0; j < 8; ++j) {
        // The cap of 24 matters for the last slot: 0x41E + 48 x 7 + 24 is 0x586, exactly the end
        // of the RCP header.
        size_t at = (rcp ? 0x41E : 0xB2F) + 48 * j;
        std::copy_n(exclusives_[j].begin(), std::min<size_t>(exclusives_[j].size(), 24), b.begin() + at);
    }
    for (const RcpTrack& t : tracks_) {
        Bytes block = t.block();
        b.insert(b.end(), block.begin(), block.end());
    }
    if (rcfw_) {
        Bytes mark(34, 0);
        std::memcpy(mark.data(), "RCFW", 4);
        b.insert(b.end(), mark.begin(), mark.end());
    }
    return b;
}

}  // namespace vorla::test
