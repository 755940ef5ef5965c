/*
 * Works out where the player frame goes while the user drags it. begin latches the work area and
 * the floating width, moving answers each proposed rectangle, and finish turns the outcome into
 * the docked state. During a drag pending_ says whether the frame sits at an edge right now, while
 * docked_ keeps the state from before the drag until finish, so the two can differ meanwhile.
 */
#include "app/player/player_dock.h"

#include <algorithm>

namespace vorla {

QRect PlayerDock::dockedRect(DockEdge edge, const QRect& wa, int faceHeight) {
    // QRect::bottom() is one less than top plus height, so the lower edge is computed from the
    // height. An edge other than Bottom, None included, gives the top.
    const int top = edge == DockEdge::Bottom ? wa.top() + wa.height() - faceHeight : wa.top();
    return QRect(wa.left(), top, wa.width(), faceHeight);
}

void PlayerDock::begin(const QRect& workArea, int faceWidth, int minWidth) {
    workArea_ = workArea;
    floatingWidth_ = docked_ ? std::max(floatingWidth_, minWidth) : faceWidth;
}

QRect PlayerDock::moving(const QRect& proposed, QPoint pointer, int faceWidth, int faceHeight) {
    if (!registered_) return proposed;
    const int y = pointer.y();
    // With a work area from row 0 and 1000 high, rows 16 to 983 are inside. A pointer beyond the
    // work area counts as being at the edge.
    const bool inside = y - workArea_.top() >= kEdgeBand && workArea_.top() + workArea_.height() - 1 - y >= kEdgeBand;
    if (inside) {
        if (!docked_ && !pending_) return proposed;
        pending_ = false;
        return QRect(pointer.x() - floatingWidth_ / 2, pointer.y() - faceHeight / 2, floatingWidth_, faceHeight);
    }
    // A docked frame stays put at the edges until it has been pulled inside once. That clears
    // pending_, after which either edge can take it.
    if (docked_ && pending_) return dockedRect_;
    edge_ = y - workArea_.top() >= workArea_.height() / 2 ? DockEdge::Bottom : DockEdge::Top;
    dockedRect_ = dockedRect(edge_, workArea_, faceHeight);
    // A docked face is as wide as the work area, so its width must not replace the remembered
    // floating one.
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
    QPoint p = frame.topLeft();
    if (frame.left() > desktop.right()) p.setX(desktop.right() + 1 - frame.width());
    if (frame.top() > desktop.bottom()) p.setY(desktop.bottom() + 1 - frame.height());
    if (frame.right() < desktop.left()) p.setX(desktop.left());
    if (frame.bottom() < desktop.top()) p.setY(desktop.top());
    return p;
}

}  // namespace vorla
