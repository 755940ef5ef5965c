// The geometry of a list frame: where the column borders and title cells lie under the
// horizontal offset, how the resize line follows the pointer, and the shared horizontal scroll
// state (offset kept between 0 and the largest offset). Pixels throughout; columns by index.
#pragma once

#include <vector>

namespace vorla {

inline constexpr int kBorderZoneHalf = 4;  // a border zone is border - 4 .. border + 4 (exclusive)
inline constexpr int kScrollLine = 5;

// The right border of column i: -offset + the widths up to and including column i.
int columnBorder(const std::vector<int>& widths, int column, int offset) noexcept;
// The first column whose border zone holds x; -1 when none.
int borderZoneAt(const std::vector<int>& widths, int offset, int x) noexcept;
// The column whose title cell holds x; -1 left of the first and right of the last.
int titleCellAt(const std::vector<int>& widths, int offset, int x) noexcept;

// A column being resized.
struct ColumnResize {
    int column = -1;
    int left = 0;  // the column's left edge
    int line = 0;  // x of the resize line
    // The pointer moved to x: left of the column's left edge the line stays.
    void follow(int x) noexcept {
        if (x >= left) line = x;
    }
    int width() const noexcept { return line - left; }
};
// Starts resizing column at a press: the line begins on the border itself.
ColumnResize beginResize(const std::vector<int>& widths, int column, int offset) noexcept;

inline int titleStripHeight(int fontHeight) noexcept { return fontHeight + 5; }
inline int minimumFrameHeight(int barHeight, int stripHeight) noexcept { return barHeight + stripHeight + 24; }

enum class ScrollAction { LineLeft, LineRight, PageLeft, PageRight, Thumb, LeftEnd, RightEnd };

class HorizontalScroll {
public:
    // The frame was laid out: total width of the columns and the width visible. Shows the bar
    // when the columns are wider than what is visible (from position 0 when it was hidden) and
    // keeps the offset within the new largest offset; otherwise hides it and unscrolls.
    void layout(int total, int visible) noexcept;
    // The offset a bar action leads to (thumb: the thumb's position), kept in range; stored.
    int apply(ScrollAction action, int thumb = 0) noexcept;
    int offset() const noexcept { return offset_; }
    int largest() const noexcept { return largest_; }
    int visible() const noexcept { return visible_; }
    bool shown() const noexcept { return shown_; }

private:
    int clamp(int x) const noexcept;
    int offset_ = 0;
    int largest_ = 0;
    int visible_ = 0;
    bool shown_ = false;
};

}  // namespace vorla
