// Reserving a screen edge for the docked player as panels do (_NET_WM_STRUT_PARTIAL and
// _NET_WM_STRUT), through the xcb connection Qt already holds. Elsewhere (Wayland, offscreen)
// it does nothing and says so.
#pragma once

#include <QRect>

class QWidget;

namespace vorla {

// True when the window system offers edge reservation (X11).
bool edgeReservationAvailable();
// Reserves height pixels at the top (top = true) or bottom of the screen over the frame's
// horizontal span; an empty rect releases the reservation. False where not available.
bool reserveScreenEdge(QWidget* window, bool top, const QRect& rect, const QRect& screen);

// Asks the window manager to keep window out of the taskbar and the pager (a tool window that
// should have no button), or above the other windows (a dialog over an always-on-top player);
// before the window is mapped, or at once when it is. False where not available.
bool skipTaskbar(QWidget* window);
bool keepAbove(QWidget* window);

}  // namespace vorla
