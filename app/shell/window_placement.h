// The main frame's placement as stored in File List/WindowPos: "%d,%d,%d,%d,%u", the normal
// rectangle's left, top, right, bottom (device-independent pixels, right and bottom exclusive)
// and the show state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorla {

enum ShowState : uint32_t {
    kShowHidden = 0,
    kShowNormal = 1,
    kShowMinimized = 2,
    kShowMaximized = 3,
};

struct WindowPlacement {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    uint32_t showState = kShowNormal;
    bool operator==(const WindowPlacement&) const = default;
};

// A screen's work area (right and bottom exclusive) and the window manager's frame around a
// window's client area.
struct ScreenArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
struct FrameMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A stored placement as it is restored: its rectangle on the work area it overlaps most (the
// first area when it overlaps none), no larger than that area less the frame and moved in so the
// frame, title bar included, lies wholly on it; a hidden show state is shown normally. Counted in
// 64 bits, so any stored numbers are safe. Without areas the placement is kept, shown.
WindowPlacement placementOnScreen(const WindowPlacement& placement, const std::vector<ScreenArea>& areas,
                                  const FrameMargins& frame);

// A hidden frame is stored as shown normally, so the next start shows it.
std::string formatPlacement(const WindowPlacement& placement);
// Exactly five decimal numbers separated by commas (blanks allowed before each, as the C
// library's reading allows), the rectangle not inverted and each number in range; nothing else.
std::optional<WindowPlacement> parsePlacement(std::string_view text);

}  // namespace vorla
