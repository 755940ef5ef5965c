// The geometry of the player frame: docking to the top or bottom edge of the work area while it
// is moved, the floating width it returns to, the size limits from the face, and keeping it on
// the desktop. No window here: the frame feeds rectangles and the pointer in.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>

namespace vorla {

enum class DockEdge : int { None = -1, Top = 1, Bottom = 3 };

struct FaceLimits {
    int minWidth = 0;  // the face's natural width
    int height = 0;    // the face height
    bool stretchable = false;
};

class PlayerDock {
public:
    static constexpr int kEdgeBand = 16;

    // Docking is possible only while registered (docking on and no taskbar button).
    void setRegistered(bool on) noexcept { registered_ = on; }
    bool registered() const noexcept { return registered_; }
    bool docked() const noexcept { return docked_; }
    bool pending() const noexcept { return pending_; }
    DockEdge edge() const noexcept { return docked_ ? edge_ : DockEdge::None; }
    int floatingWidth() const noexcept { return floatingWidth_; }
    const QRect& workArea() const noexcept { return workArea_; }

    static QRect dockedRect(DockEdge edge, const QRect& workArea, int faceHeight);

    // A move or size starts: the work area now and the face's width.
    void begin(const QRect& workArea, int faceWidth, int minWidth);
    // The rectangle to take for a move proposing proposed with the pointer at pointer.
    QRect moving(const QRect& proposed, QPoint pointer, int faceWidth, int faceHeight);
    // The move or size ends: the rectangle the frame takes. old is where it is now.
    QRect finish(const QRect& old, const FaceLimits& face);
    // Docks at once at edge (a stored edge at creation).
    QRect dockAt(DockEdge edge, const QRect& workArea, int faceWidth, int faceHeight);
    // The work area changed while docked: the new docked rectangle.
    QRect workAreaChanged(const QRect& workArea, int faceHeight);
    // Leaves a docked position (docking turned off): floating, centred on the pointer.
    QRect undock(QPoint pointer, const FaceLimits& face);

private:
    bool registered_ = false;
    bool docked_ = false;
    bool pending_ = false;
    DockEdge edge_ = DockEdge::Top;
    int floatingWidth_ = 0;
    QRect workArea_;
    QRect dockedRect_;
};

inline constexpr int kUnlimitedWidth = (1 << 24) - 1;  // as Qt's widgets count "no limit"

// Minimum and maximum size of the frame for the face.
QSize minimumFrameSize(const FaceLimits& face) noexcept;
QSize maximumFrameSize(const FaceLimits& face, bool docked) noexcept;

// A frame lying wholly outside the desktop on a side is brought back to that edge. Counted in
// 64 bits: a frame anywhere in the int range never overflows.
QPoint keepOnScreen(const QRect& frame, const QRect& desktop) noexcept;
// Where a frame of this size stored at (x, y) is placed: any stored numbers, however far off,
// give a position near the desktop (the frame then kept on it as above), so nothing that
// follows counts with a coordinate at the end of the int range.
QPoint storedPosition(int64_t x, int64_t y, QSize size, const QRect& desktop) noexcept;

}  // namespace vorla
