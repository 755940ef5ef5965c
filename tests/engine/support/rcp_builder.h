// Builds small Recomposer files (RCP and G36) byte by byte for tests: a header with the fields
// the engine reads, then one block per track with its events.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/formats/recomposer_track.h"

namespace vorla::test {

using Bytes = std::vector<uint8_t>;

class RcpTrack {
public:
    RcpTrack(RecomposerKind kind, bool rcfw) : kind_(kind), rcfw_(rcfw) {}

    RcpTrack& channel(uint8_t c) {
        channel_ = c;
        return *this;
    }
    RcpTrack& keyShift(uint8_t k) {
        keyShift_ = k;
        return *this;
    }
    RcpTrack& stepShift(uint8_t s) {
        stepShift_ = s;
        return *this;
    }
    RcpTrack& mode(uint8_t m) {
        mode_ = m;
        return *this;
    }
    // The block length field; by default the real length.
    RcpTrack& blockLength(uint32_t length) {
        blockLength_ = length;
        return *this;
    }

    // One event: RCP [command, step, gate, velocity], G36 [command, velocity, step, gate].
    RcpTrack& ev(uint8_t command, uint16_t step = 0, uint16_t gate = 0, uint8_t velocity = 0);
    RcpTrack& note(uint8_t key, uint16_t step, uint16_t gate, uint8_t velocity = 100) {
        return ev(key, step, gate, velocity);
    }
    // Raw bytes appended to the event area (a G36 0xF7 with five data bytes, a cut event).
    RcpTrack& raw(std::initializer_list<uint8_t> bytes);
    // A same-measure reference (0xFC) to event number index of this track.
    RcpTrack& sameMeasure(size_t index);
    RcpTrack& end() { return ev(0xFE); }
    size_t eventCount() const;

    Bytes block() const;

private:
    RecomposerKind kind_;
    bool rcfw_;
    uint8_t channel_ = 0;
    uint8_t keyShift_ = 0;
    uint8_t stepShift_ = 0;
    uint8_t mode_ = 0;
    int64_t blockLength_ = -1;
    Bytes events_;
};

class RcpFile {
public:
    explicit RcpFile(RecomposerKind kind = RecomposerKind::Rcp) : kind_(kind) {}

    RcpFile& timebase(uint16_t t) {
        timebase_ = t;
        return *this;
    }
    RcpFile& tempo(uint16_t t) {
        tempo_ = t;
        return *this;
    }
    RcpFile& signature(uint8_t numerator, uint8_t denominator) {
        numerator_ = numerator;
        denominator_ = denominator;
        return *this;
    }
    // The header's track count; by default the number of tracks given.
    RcpFile& trackCount(uint8_t n) {
        trackCount_ = n;
        return *this;
    }
    RcpFile& title(const std::string& t) {
        title_ = t;
        return *this;
    }
    RcpFile& memo(const std::string& m) {
        memo_ = m;
        return *this;
    }
    RcpFile& cm6(const std::string& name) {
        cm6_ = name;
        return *this;
    }
    RcpFile& gsd(const std::string& name) {
        gsd_ = name;
        return *this;
    }
    // Template j (0..7), up to 24 bytes.
    RcpFile& userExclusive(size_t j, const Bytes& bytes);
    // G36: the "RCFW" mark 34 bytes before the end (set before adding tracks).
    RcpFile& rcfw() {
        rcfw_ = true;
        return *this;
    }
    // RCP: the two bytes after the magic are CR LF unless this is called.
    RcpFile& noLineEnd() {
        lineEnd_ = false;
        return *this;
    }

    // A new track of this file's kind.
    RcpTrack& track();
    Bytes build() const;

private:
    RecomposerKind kind_;
    uint16_t timebase_ = 48;
    uint16_t tempo_ = 120;
    uint8_t numerator_ = 4;
    uint8_t denominator_ = 4;
    int trackCount_ = -1;
    std::string title_;
    std::string memo_;
    std::string cm6_;
    std::string gsd_;
    Bytes exclusives_[8];
    bool rcfw_ = false;
    bool lineEnd_ = true;
    std::deque<RcpTrack> tracks_;  // references from track() stay valid
};

}  // namespace vorla::test
