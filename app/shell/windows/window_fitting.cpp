/*
 * Reads the window's frame and the screens' work areas through Qt, has placementOnScreen work out
 * the fitted rectangle, and applies it to the client area. fitOnWorkArea makes one attempt and
 * reports whether the frame was known; fitOnWorkAreaWhenFramed repeats it from a timer until it
 * succeeds, the window is hidden or the time runs out.
 */
#include "app/shell/windows/window_fitting.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace vorla {
namespace {

constexpr int kFramingTime = 5000;  // milliseconds the window manager's frame is waited for
constexpr int kFramingPoll = 50;    // milliseconds

}  // namespace

std::vector<ScreenArea> workAreas() {
    std::vector<ScreenArea> areas;
    QList<QScreen*> screens = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    for (const QScreen* screen : screens) {
        const QRect r = screen->availableGeometry();
        // QRect::right() is left + width - 1, so the edges are summed to give exclusive ones: an
        // area 1920 wide at 0 ends at 1920, not 1919.
        areas.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    }
    return areas;
}

FrameMargins frameMargins(const QWidget& window) {
    const QRect outer = window.frameGeometry(), inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

bool fitOnWorkArea(QWidget& window) {
    const FrameMargins margins = frameMargins(window);
    if (margins.top == 0 && margins.left == 0) return false;  // not framed yet
    // True also ends the polling: a maximized, minimized or full-screen window is left as it is.
    if (window.isMaximized() || window.isMinimized() || window.isFullScreen()) return true;
    const QRect g = window.geometry();
    const WindowPlacement now{g.left(), g.top(), g.left() + g.width(), g.top() + g.height(), kShowNormal};
    const WindowPlacement fitted = placementOnScreen(now, workAreas(), margins);
    if (fitted.left != now.left || fitted.top != now.top || fitted.right != now.right || fitted.bottom != now.bottom)
        window.setGeometry(fitted.left, fitted.top, fitted.right - fitted.left, fitted.bottom - fitted.top);
    return true;
}

void fitOnWorkAreaWhenFramed(QWidget& window) {
    auto* framing = new QTimer(&window);
    framing->setInterval(kFramingPoll);
    // The tests run in order, so polls counts only ticks that found a visible window without its
    // frame; at 50 ms each, the 100th (100 * 50 = 5000) gives up.
    QObject::connect(framing, &QTimer::timeout, &window,
                     [w = QPointer<QWidget>(&window), framing, polls = 0]() mutable {
                         if (!w || !w->isVisible() || fitOnWorkArea(*w) || ++polls * kFramingPoll >= kFramingTime)
                             framing->deleteLater();
                     });
    framing->start();
}

}  // namespace vorla
