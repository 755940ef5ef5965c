// Builds small Standard MIDI Files byte by byte for tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vorla::test {

using Bytes = std::vector<uint8_t>;

// A variable-length number.
Bytes varLen(uint32_t value);
// The parts one after another.
Bytes cat(std::initializer_list<Bytes> parts);

// One track chunk's events: append(delta, bytes...) writes the delta then the bytes as given.
class TrackBuilder {
public:
    TrackBuilder& event(uint32_t delta, std::initializer_list<uint8_t> bytes);
    TrackBuilder& raw(std::initializer_list<uint8_t> bytes);
    TrackBuilder& raw(const Bytes& bytes);
    TrackBuilder& end(uint32_t delta = 0) { return event(delta, {0xFF, 0x2F, 0x00}); }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// "MThd" with the given numbers, then one "MTrk" chunk per track.
Bytes smfFile(uint16_t format, uint16_t division, const std::vector<TrackBuilder>& tracks);
// The same with a header track count that differs from the chunks given.
Bytes smfFileWithCount(uint16_t format, uint16_t trackCount, uint16_t division,
                       const std::vector<TrackBuilder>& tracks);
// An image as the merge writes it: header (format 0, 1 track), "MTrk", length, the events.
Bytes mergedImage(uint16_t division, const Bytes& events);

}  // namespace vorla::test
