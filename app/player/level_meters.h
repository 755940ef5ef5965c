// The level logic of the two meters of the player face: hits from note-ons, decay by the real
// elapsed milliseconds, and the segments a level lights. No drawing here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace vorla {

// One meter column or row: the level and the peak that falls more slowly.
struct MeterPair {
    int16_t level = 0;
    int16_t peak = 0;

    // A note-on's hit: a new peak lifts both, else it may lift the level.
    void hit(int h) noexcept;
    // elapsed milliseconds since the last decay.
    void decay(int64_t elapsed) noexcept;
    bool operator==(const MeterPair&) const = default;
};

// Segment index (0..15) of a value on a scale where full fills the meter.
int meterSegment(int value, int full) noexcept;

// Remembers the millisecond time of the last decay; the first call decays nothing.
class MeterClock {
public:
    int64_t elapsed(int64_t nowMs) noexcept;
    void reset() noexcept { last_.reset(); }

private:
    std::optional<int64_t> last_;
};

// The stereo meter: left and right, full at 22000.
class StereoLevels {
public:
    static constexpr int kFull = 22000;
    void noteOn(int leftByte, int rightByte, int velocity) noexcept;
    void tick(int64_t nowMs) noexcept;
    const MeterPair& left() const noexcept { return pairs_[0]; }
    const MeterPair& right() const noexcept { return pairs_[1]; }
    const std::array<MeterPair, 2>& pairs() const noexcept { return pairs_; }
    void clear() noexcept { pairs_ = {}; }

private:
    std::array<MeterPair, 2> pairs_{};
    MeterClock clock_;
};

// The channel meter: 16 columns, 32 when the song uses more than one port (odd ports feed
// columns 16 to 31), full at 17000.
class ChannelLevels {
public:
    static constexpr int kFull = 17000;
    void noteOn(int port, int channel, int levelByte, int velocity) noexcept;
    void tick(int64_t nowMs) noexcept;
    // True when the column count changed; the columns 16 to 31 are then cleared.
    bool setTwoPorts(bool twoPorts) noexcept;
    int columns() const noexcept { return twoPorts_ ? 32 : 16; }
    const MeterPair& column(int i) const noexcept { return pairs_[static_cast<size_t>(i & 31)]; }
    void clear() noexcept { pairs_ = {}; }

private:
    std::array<MeterPair, 32> pairs_{};
    bool twoPorts_ = false;
    MeterClock clock_;
};

}  // namespace vorla
