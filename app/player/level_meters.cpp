/*
 * Raises meter levels on note-ons and lets them fall with time. Each tick takes the milliseconds
 * since the previous tick from the clock and decays the pairs by that amount, so the fall does not
 * depend on how often tick runs. hit and decay both keep a level at or below its peak.
 */
#include "app/player/level_meters.h"

#include <algorithm>

namespace vorla {

void MeterPair::hit(int h) noexcept {
    const auto v = static_cast<int16_t>(std::clamp(h, 0, 32767));
    if (v > peak) {
        peak = level = v;
    } else if (v > level) {
        level = v;
    }
}

void MeterPair::decay(int64_t e) noexcept {
    if (e <= 0) return;
    if (e >= 10000) {
        level = peak = 0;
        return;
    }
    const auto fall = [e](int16_t value, int64_t step, int64_t zeroAt) -> int16_t {
        // At zeroAt even 32767 is nearly gone (32767 - 40 * 819 = 7), so the rest is dropped.
        if (e >= zeroAt) return 0;
        return static_cast<int16_t>(std::max<int64_t>(0, value - step * e));
    };
    level = fall(level, 40, 819);
    peak = fall(peak, 6, 5461);
}

int meterSegment(int value, int full) noexcept {
    // full must not be 0. 11000 of 22000 gives 8; a full-scale value gives 16 and is clamped to
    // 15.
    return std::clamp(static_cast<int>(static_cast<int64_t>(std::max(value, 0)) * 16 / full), 0, 15);
}

int64_t MeterClock::elapsed(int64_t nowMs) noexcept {
    const int64_t e = last_ ? nowMs - *last_ : 0;
    // A time that steps back counts as 0 but still becomes the new reference.
    last_ = nowMs;
    return std::max<int64_t>(e, 0);
}

void StereoLevels::noteOn(int leftByte, int rightByte, int velocity) noexcept {
    pairs_[0].hit(leftByte * velocity);
    pairs_[1].hit(rightByte * velocity);
}

void StereoLevels::tick(int64_t nowMs) noexcept {
    const int64_t e = clock_.elapsed(nowMs);
    for (MeterPair& p : pairs_) p.decay(e);
}

void ChannelLevels::noteOn(int port, int channel, int levelByte, int velocity) noexcept {
    // Port 1, channel 3 is column 19 with two ports, otherwise column 3.
    const int column = (channel & 15) + (twoPorts_ && (port & 1) ? 16 : 0);
    pairs_[static_cast<size_t>(column)].hit(levelByte * velocity);
}

void ChannelLevels::tick(int64_t nowMs) noexcept {
    const int64_t e = clock_.elapsed(nowMs);
    for (MeterPair& p : pairs_) p.decay(e);
}

bool ChannelLevels::setTwoPorts(bool twoPorts) noexcept {
    if (twoPorts == twoPorts_) return false;
    twoPorts_ = twoPorts;
    std::fill(pairs_.begin() + 16, pairs_.end(), MeterPair{});
    return true;
}

}  // namespace vorla
