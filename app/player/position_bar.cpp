/*
 * Converts playback times into a knob position along the bar, and mouse positions back into times
 * to seek to. Position updates move the knob until a press grabs it; from then on the mouse moves
 * it, until the release returns the time reached.
 */
#include "app/player/position_bar.h"

#include <algorithm>
#include <cstdint>

namespace vorla {

void PositionBarState::setWidth(int width) noexcept {
    width_ = std::max(width, 0);
    if (!dragging_) placeKnob();
    // A drag skips placeKnob, so this clamp keeps a held knob inside a narrowed bar.
    knobLeft_ = clampKnob(knobLeft_);
}

void PositionBarState::setLength(long lengthMs) noexcept {
    length_ = std::max(lengthMs, 0L);
    if (!dragging_) placeKnob();
}

void PositionBarState::setPosition(long positionMs) noexcept {
    if (dragging_) return;
    position_ = std::max(positionMs, 0L);
    placeKnob();
}

int PositionBarState::clampKnob(int x) const noexcept { return std::clamp(x, 0, travel()); }

long PositionBarState::timeAt(int x) const noexcept {
    if (travel() == 0) return 0;
    return static_cast<long>(static_cast<int64_t>(x) * length_ / travel());
}

void PositionBarState::placeKnob() noexcept {
    knobLeft_ = length_ > 0 ? clampKnob(static_cast<int>(static_cast<int64_t>(travel()) * position_ / length_)) : 0;
}

std::optional<long> PositionBarState::press(int x, bool loaded) noexcept {
    if (!loaded) return std::nullopt;
    if (x >= knobLeft_ && x < knobLeft_ + kKnobWidth) {
        dragging_ = true;
        grab_ = x - knobLeft_;
        return std::nullopt;
    }
    // The knob centres on the press, and the time follows its clamped place: width 300 leaves 288
    // of travel, so x = 150 gives 144, half the length.
    knobLeft_ = clampKnob(x - kKnobWidth / 2);
    position_ = timeAt(knobLeft_);
    return position_;
}

void PositionBarState::move(int x) noexcept {
    if (!dragging_) return;
    knobLeft_ = clampKnob(x - grab_);
    position_ = timeAt(knobLeft_);
}

std::optional<long> PositionBarState::release(int x) noexcept {
    if (!dragging_) return std::nullopt;
    // move does nothing once dragging_ is false, so the last x is taken first.
    move(x);
    dragging_ = false;
    return position_;
}

}  // namespace vorla
