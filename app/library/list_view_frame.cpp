/*
 * Computes column borders, mouse hits and horizontal scrolling in pixels, with the scroll offset
 * subtracted from each position; layout() must run before apply(), which relies on the range and
 * page width it sets.
 */
#include "app/library/list_view_frame.h"

#include <algorithm>

namespace vorla {

// With widths 80 and 100 and offset 30, column 1 ends at 150; column -1 gives the left edge, -30.
int columnBorder(const std::vector<int>& widths, int column, int offset) noexcept {
    int x = -offset;
    for (int i = 0; i <= column && i < static_cast<int>(widths.size()); ++i) x += widths[i];
    return x;
}

int borderZoneAt(const std::vector<int>& widths, int offset, int x) noexcept {
    int border = -offset;
    for (int i = 0; i < static_cast<int>(widths.size()); ++i) {
        border += widths[i];
        // Where narrow columns make the zones overlap, the leftmost border wins.
        if (x >= border - kBorderZoneHalf && x < border + kBorderZoneHalf) return i;
    }
    return -1;
}

int titleCellAt(const std::vector<int>& widths, int offset, int x) noexcept {
    int left = -offset;
    for (int i = 0; i < static_cast<int>(widths.size()); ++i) {
        if (x >= left && x < left + widths[i]) return i;
        left += widths[i];
    }
    return -1;
}

ColumnResize beginResize(const std::vector<int>& widths, int column, int offset) noexcept {
    ColumnResize resize;
    resize.column = column;
    resize.line = columnBorder(widths, column, offset);
    // A column out of range counts as 0 wide, so left equals line.
    resize.left = resize.line - (column >= 0 && column < static_cast<int>(widths.size()) ? widths[column] : 0);
    return resize;
}

int HorizontalScroll::clamp(int x) const noexcept { return std::clamp(x, 0, largest_); }

void HorizontalScroll::layout(int total, int visible) noexcept {
    visible_ = std::max(0, visible);
    if (total > visible_) {
        if (!shown_) offset_ = 0;
        shown_ = true;
        largest_ = total - visible_;
        // A total of 500 with 300 visible allows offsets up to 200; widening to 400 visible pulls
        // an offset of 150 back to 100.
        offset_ = clamp(offset_);
    } else {
        shown_ = false;
        largest_ = 0;
        offset_ = 0;
    }
}

int HorizontalScroll::apply(ScrollAction action, int thumb) noexcept {
    int x = offset_;
    switch (action) {
    case ScrollAction::LineLeft: x -= kScrollLine; break;
    case ScrollAction::LineRight: x += kScrollLine; break;
    case ScrollAction::PageLeft: x -= visible_; break;
    case ScrollAction::PageRight: x += visible_; break;
    case ScrollAction::Thumb: x = thumb; break;
    case ScrollAction::LeftEnd: x = 0; break;
    case ScrollAction::RightEnd: x = largest_; break;
    }
    offset_ = clamp(x);
    return offset_;
}

}  // namespace vorla
