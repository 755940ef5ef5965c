/*
 * Assembles MIDI file bytes from events the test spells out. TrackBuilder collects events behind
 * their encoded deltas, and the file functions wrap them in chunks whose lengths are the real byte
 * counts, high byte first. No end-of-track event is added or checked for, so a test that wants one
 * calls end().
 */
#include "smf_builder.h"

namespace vorla::test {

// Seven bits per byte, highest group first, with the top bit set on all but the last: 200 becomes
// 81 48. Four bytes hold 28 bits, so larger values lose their upper bits.
Bytes varLen(uint32_t value) {
    Bytes out;
    int n = value < 0x80 ? 1 : value < 0x4000 ? 2 : value < 0x200000 ? 3 : 4;
    for (int i = n - 1; i >= 0; --i) {
        uint8_t bits = static_cast<uint8_t>((value >> (7 * i)) & 0x7F);
        out.push_back(i > 0 ? static_cast<uint8_t>(bits | 0x80) : bits);
    }
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TrackBuilder& TrackBuilder::event(uint32_t delta, std::initializer_list<uint8_t> bytes) {
    Bytes d = varLen(delta);
    bytes_.insert(bytes_.end(), d.begin(), d.end());
    bytes_.insert(bytes_.end(), bytes);
    return *this;
}

TrackBuilder& TrackBuilder::raw(std::initializer_list<uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes);
    return *this;
}

TrackBuilder& TrackBuilder::raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

namespace {
void putU32(Bytes& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putU16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
}  // namespace

// trackCount goes into the header unchecked, while the chunks written follow tracks.
Bytes smfFileWithCount(uint16_t format, uint16_t trackCount, uint16_t division,
                       const std::vector<TrackBuilder>& tracks) {
    Bytes out = {'M', 'T', 'h', 'd'};
    putU32(out, 6);
    putU16(out, format);
    putU16(out, trackCount);
    putU16(out, division);
    for (const TrackBuilder& t : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        putU32(out, static_cast<uint32_t>(t.bytes().size()));
        out.insert(out.end(), t.bytes().begin(), t.bytes().end());
    }
    return out;
}

Bytes smfFile(uint16_t format, uint16_t division, const std::vector<TrackBuilder>& tracks) {
    return smfFileWithCount(format, static_cast<uint16_t>(tracks.size()), division, tracks);
}

// These twelve bytes put the division at offsets 12 and 13, where SequencerRig::division() reads
// it.
Bytes mergedImage(uint16_t division, const Bytes& events) {
    Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    putU16(out, division);
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    putU32(out, static_cast<uint32_t>(events.size()));
    out.insert(out.end(), events.begin(), events.end());
    return out;
}

}  // namespace vorla::test
