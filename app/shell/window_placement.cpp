/*
 * Converts a window placement to one line of text and back; the parser refuses the whole text at
 * the first thing that does not fit, so a caller gets a complete placement or nothing.
 */
#include "app/shell/window_placement.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace vorla {

std::string formatPlacement(const WindowPlacement& placement) {
    const uint32_t state = placement.showState == kShowHidden ? kShowNormal : placement.showState;
    // The longest text needs 59 bytes: four ints of 11 characters, a 10-digit state, four commas
    // and the terminator.
    char text[80];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%u", placement.left, placement.top, placement.right, placement.bottom,
                  state);
    return text;
}

std::optional<WindowPlacement> parsePlacement(std::string_view text) {
    // Read as 64-bit so that the range checks below see the real number before it is narrowed.
    int64_t values[5];
    size_t at = 0;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            if (at >= text.size() || text[at] != ',') return std::nullopt;
            ++at;
        }
        while (at < text.size() && text[at] == ' ') ++at;
        const char* begin = text.data() + at;
        const char* end = text.data() + text.size();
        // std::from_chars accepts a minus sign but no plus sign, so a plus is stepped over here.
        if (begin < end && *begin == '+') ++begin;
        const auto [next, error] = std::from_chars(begin, end, values[i]);
        if (error != std::errc() || next == begin) return std::nullopt;
        at = static_cast<size_t>(next - text.data());
    }
    if (at != text.size()) return std::nullopt;
    for (int i = 0; i < 4; ++i) {
        if (values[i] < std::numeric_limits<int>::min() || values[i] > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    if (values[4] < 0 || values[4] > 10) return std::nullopt;  // the show states a window has
    WindowPlacement placement{static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                              static_cast<int>(values[3]), static_cast<uint32_t>(values[4])};
    // Equal edges pass, so a width or height of 0 is possible.
    if (placement.right < placement.left || placement.bottom < placement.top) return std::nullopt;
    return placement;
}

}  // namespace vorla
