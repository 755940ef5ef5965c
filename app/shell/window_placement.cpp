/*
 * Turns a window placement into a line of five comma-separated numbers and back, and fits a
 * placement onto the available screens. Parsing checks only the form and ranges of the text;
 * whether the window would be visible is settled separately by placementOnScreen, which needs the
 * current screen areas and frame margins.
 */
#include "app/shell/window_placement.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

namespace vorla {

std::string formatPlacement(const WindowPlacement& placement) {
    // A hidden window is written as normal, so the stored text does not bring it back invisible.
    const uint32_t state = placement.showState == kShowHidden ? kShowNormal : placement.showState;
    char text[80];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%u", placement.left, placement.top, placement.right, placement.bottom,
                  state);
    return text;
}

std::optional<WindowPlacement> parsePlacement(std::string_view text) {
    int64_t values[5];
    size_t at = 0;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != ',') return std::nullopt;
            // Spaces are skipped before a number but not after it: "1, 2,3,4,1" parses, "1
            // ,2,3,4,1" does not.
            ++at;
        }
        while (at < text.size() && text[at] == ' ') ++at;
        const char* begin = text.data() + at;
        const char* end = text.data() + text.size();
        // from_chars accepts a minus sign but no plus sign, so a plus is stepped over here.
        if (begin < end && *begin == '+') ++begin;
        const auto [next, error] = std::from_chars(begin, end, values[i]);
        if (error != std::errc() || next == begin) return std::nullopt;
        at = static_cast<size_t>(next - text.data());
    }
    if (at != text.size()) return std::nullopt;
    // The values were read as 64-bit, so they must fit an int before the casts below.
    for (int i = 0; i < 4; ++i) {
        if (values[i] < std::numeric_limits<int>::min() || values[i] > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    if (values[4] < 0 || values[4] > 10) return std::nullopt;  // the show states a window has
    WindowPlacement placement{static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                              static_cast<int>(values[3]), static_cast<uint32_t>(values[4])};
    if (placement.right < placement.left || placement.bottom < placement.top) return std::nullopt;
    return placement;
}

WindowPlacement placementOnScreen(const WindowPlacement& placement, const std::vector<ScreenArea>& areas,
                                  const FrameMargins& frame) {
    WindowPlacement placed = placement;
    if (placed.showState == kShowHidden) placed.showState = kShowNormal;
    if (areas.empty()) return placed;
    // The outer rectangle, frame included.
    const int64_t left = int64_t{placement.left} - frame.left, top = int64_t{placement.top} - frame.top;
    const int64_t right = int64_t{placement.right} + frame.right, bottom = int64_t{placement.bottom} + frame.bottom;
    const auto overlap = [&](const ScreenArea& a) {
        const int64_t w = std::min<int64_t>(right, a.right) - std::max<int64_t>(left, a.left);
        const int64_t h = std::min<int64_t>(bottom, a.bottom) - std::max<int64_t>(top, a.top);
        // Both sides must be positive; two negative ones would multiply to a false overlap.
        return w > 0 && h > 0 ? w * h : 0;
    };
    // The strict comparison keeps the earlier area on a tie, and the first one when the window
    // touches none.
    const ScreenArea* best = &areas.front();
    for (const ScreenArea& a : areas)
        if (overlap(a) > overlap(*best)) best = &a;
    const ScreenArea& a = *best;
    const int64_t frameW = int64_t{frame.left} + frame.right, frameH = int64_t{frame.top} + frame.bottom;
    const int64_t areaW = std::max<int64_t>(int64_t{a.right} - a.left, 1),
                  areaH = std::max<int64_t>(int64_t{a.bottom} - a.top, 1);
    // Size is limited before position, so the upper bound for x and y does not fall below the
    // lower one. With an area of 0..1920, side margins of 8 and a placement of 1800..2200, the
    // outer width is 416 and x moves from 1792 to 1504.
    const int64_t width = std::clamp<int64_t>(right - left, 1, areaW);
    const int64_t height = std::clamp<int64_t>(bottom - top, 1, areaH);
    const int64_t x = std::clamp<int64_t>(left, a.left, int64_t{a.right} - width);
    const int64_t y = std::clamp<int64_t>(top, a.top, int64_t{a.bottom} - height);
    // Back to coordinates without the frame: the example gives 1512..1912. At least one pixel
    // remains inside even if the frame fills the area.
    placed.left = static_cast<int>(x + frame.left);
    placed.top = static_cast<int>(y + frame.top);
    placed.right = static_cast<int>(x + std::max<int64_t>(width - frameW, 1) + frame.left);
    placed.bottom = static_cast<int>(y + std::max<int64_t>(height - frameH, 1) + frame.top);
    return placed;
}

}  // namespace vorla
