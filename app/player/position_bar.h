// The position bar's knob: where it sits for a position, and the press, drag and release that
// seek. Coordinates are relative to the bar's left edge; times are milliseconds.
#pragma once

#include <optional>

namespace vorla {

class PositionBarState {
public:
    static constexpr int kKnobWidth = 12;

    void setWidth(int width) noexcept;
    void setLength(long lengthMs) noexcept;
    // Ignored while the knob is dragged: the user's hand wins over the song.
    void setPosition(long positionMs) noexcept;

    // x of a press; loaded says a song is there. Returns the time to seek to at once (a press
    // beside the knob); a press on the knob starts a drag and seeks nothing yet.
    std::optional<long> press(int x, bool loaded) noexcept;
    void move(int x) noexcept;
    // Ends a drag; the time to seek to, nothing when no drag was under way.
    std::optional<long> release(int x) noexcept;

    int knobLeft() const noexcept { return knobLeft_; }
    long position() const noexcept { return position_; }
    long length() const noexcept { return length_; }
    bool dragging() const noexcept { return dragging_; }
    int width() const noexcept { return width_; }

private:
    int travel() const noexcept { return width_ > kKnobWidth ? width_ - kKnobWidth : 0; }
    int clampKnob(int x) const noexcept;
    long timeAt(int x) const noexcept;
    void placeKnob() noexcept;

    int width_ = 0;
    long length_ = 0;
    long position_ = 0;
    int knobLeft_ = 0;
    bool dragging_ = false;
    int grab_ = 0;
};

}  // namespace vorla
