/*
 * Turns a window move into docked or floating rectangles. begin records the work area and the
 * width to return to, moving switches between the two shapes as the pointer enters and leaves the
 * edge bands, and finish settles the result. During a move pending_ says whether the frame would
 * dock, while docked_ still holds the state settled before it. The free functions limit the
 * frame's size and position.
 */
#include "app/player/player_dock.h"

#include <algorithm>
#include <limits>

namespace vorla {

QRect PlayerDock::dockedRect(DockEdge edge, const QRect& wa, int faceHeight) {
    const int top = edge == DockEdge::Bottom ? wa.top() + wa.height() - faceHeight : wa.top();
    return QRect(wa.left(), top, wa.width(), faceHeight);
}

// A docked frame is as wide as the work area, so the remembered floating width is kept instead of
// its present one.
void PlayerDock::begin(const QRect& workArea, int faceWidth, int minWidth) {
    workArea_ = workArea;
    floatingWidth_ = docked_ ? std::max(floatingWidth_, minWidth) : faceWidth;
}

QRect PlayerDock::moving(const QRect& proposed, QPoint pointer, int faceWidth, int faceHeight) {
    if (!registered_) return proposed;
    const int y = pointer.y();
    // With a work area from 0 to 1079 the pointer is inside at y 16 to 1063; a pointer beyond
    // either edge counts as in the band.
    const bool inside = y - workArea_.top() >= kEdgeBand && workArea_.top() + workArea_.height() - 1 - y >= kEdgeBand;
    if (inside) {
        if (!docked_ && !pending_) return proposed;
        pending_ = false;
        // A frame torn off its edge stays centred on the pointer for the whole move, since docked_
        // remains true until finish.
        return QRect(pointer.x() - floatingWidth_ / 2, pointer.y() - faceHeight / 2, floatingWidth_, faceHeight);
    }
    if (docked_ && pending_) return dockedRect_;
    edge_ = y - workArea_.top() >= workArea_.height() / 2 ? DockEdge::Bottom : DockEdge::Top;
    dockedRect_ = dockedRect(edge_, workArea_, faceHeight);
    // Saved only when coming from floating; a docked frame keeps the width that begin preserved.
    if (!docked_) floatingWidth_ = faceWidth;
    pending_ = true;
    return dockedRect_;
}

QRect PlayerDock::finish(const QRect& old, const FaceLimits& face) {
    if (pending_) {
        docked_ = true;
        return dockedRect_;
    }
    docked_ = false;
    const int width = face.stretchable ? std::max(floatingWidth_, face.minWidth) : face.minWidth;
    return QRect(old.topLeft(), QSize(width, old.height()));
}

QRect PlayerDock::dockAt(DockEdge edge, const QRect& workArea, int faceWidth, int faceHeight) {
    workArea_ = workArea;
    floatingWidth_ = faceWidth;
    edge_ = edge == DockEdge::Bottom ? DockEdge::Bottom : DockEdge::Top;
    dockedRect_ = dockedRect(edge_, workArea_, faceHeight);
    pending_ = true;
    docked_ = true;
    return dockedRect_;
}

QRect PlayerDock::workAreaChanged(const QRect& workArea, int faceHeight) {
    workArea_ = workArea;
    dockedRect_ = dockedRect(edge_, workArea_, faceHeight);
    return dockedRect_;
}

QRect PlayerDock::undock(QPoint pointer, const FaceLimits& face) {
    // Clearing pending_ as well keeps a later finish from docking the frame again.
    docked_ = pending_ = false;
    const int width = face.stretchable ? std::max(floatingWidth_, face.minWidth) : face.minWidth;
    return QRect(pointer.x() - width / 2, pointer.y() - face.height / 2, width, face.height);
}

QSize minimumFrameSize(const FaceLimits& face) noexcept { return {face.minWidth, face.height}; }

QSize maximumFrameSize(const FaceLimits& face, bool docked) noexcept {
    // Docked, the frame is as wide as the work area: the user cannot size it there, the dock does.
    return {face.stretchable || docked ? kUnlimitedWidth : face.minWidth, face.height};
}

QPoint keepOnScreen(const QRect& frame, const QRect& desktop) noexcept {
    // QRect keeps its corners, so its edges are exact; only sizes made from them may overflow.
    const int64_t left = frame.left(), top = frame.top();
    const int64_t width = int64_t{frame.right()} - left + 1, height = int64_t{frame.bottom()} - top + 1;
    const int64_t dLeft = desktop.left(), dTop = desktop.top();
    const int64_t dRight = int64_t{desktop.right()} + 1, dBottom = int64_t{desktop.bottom()} + 1;  // exclusive
    int64_t x = left, y = top;
    // A frame still partly on the desktop stays put. With the right edge at 1920, a frame 400 wide
    // at 2000 moves to 1520, while one at 1900 is left alone.
    if (left >= dRight) x = dRight - width;
    if (top >= dBottom) y = dBottom - height;
    if (left + width <= dLeft) x = dLeft;
    if (top + height <= dTop) y = dTop;
    const auto toInt = [](int64_t v) {
        return static_cast<int>(
            std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    return {toInt(x), toInt(y)};
}

QPoint storedPosition(int64_t x, int64_t y, QSize size, const QRect& desktop) noexcept {
    const int64_t w = std::max(size.width(), 1), h = std::max(size.height(), 1);
    // One frame size beyond each edge is still "wholly outside": keepOnScreen brings it back.
    const int64_t cx = std::clamp<int64_t>(x, int64_t{desktop.left()} - w, int64_t{desktop.right()} + 1);
    const int64_t cy = std::clamp<int64_t>(y, int64_t{desktop.top()} - h, int64_t{desktop.bottom()} + 1);
    return keepOnScreen(QRect(static_cast<int>(cx), static_cast<int>(cy), static_cast<int>(w), static_cast<int>(h)),
                        desktop);
}

}  // namespace vorla
