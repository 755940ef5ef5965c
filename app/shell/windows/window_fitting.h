// Keeping a top-level window wholly on a screen's work area, its frame and title bar included.
// The frame's size is known only once the window manager has framed the window, so a window
// just shown is fitted again when that has happened.
#pragma once

#include <vector>

#include "app/shell/window_placement.h"

class QWidget;

namespace vorla {

// The work areas of the screens, the primary first.
std::vector<ScreenArea> workAreas();
// The window manager's frame around window (all 0 before it is framed).
FrameMargins frameMargins(const QWidget& window);
// Moves (and if need be shrinks) a shown, normal window so that it lies wholly on a work area;
// false when its frame is not known yet (nothing is done then).
bool fitOnWorkArea(QWidget& window);
// After window was shown: fits it once its frame is known (looked for over a few seconds).
void fitOnWorkAreaWhenFramed(QWidget& window);

}  // namespace vorla
