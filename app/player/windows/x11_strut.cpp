/*
 * Publishes the strip a docked window covers as two window properties on the X server, or deletes
 * them again. Both public functions depend on connection(), which yields null unless Qt runs on
 * its xcb platform, and a build without xcb gets stubs that return false. Atoms are looked up by
 * name on each call, and a flush ends either path so the requests leave at once.
 */
#include "app/player/windows/x11_strut.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(VORLA_HAVE_XCB) && QT_CONFIG(xcb)
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace vorla {
namespace {

xcb_connection_t* connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    // Waits for the server's answer, a round trip per name. The reply is malloc'ed by xcb and
    // belongs to the caller, hence the free below.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    std::free(reply);
    return a;
}

}  // namespace

bool edgeReservationAvailable() { return connection() != nullptr; }

bool reserveScreenEdge(QWidget* window, bool top, const QRect& rect, const QRect& screen) {
    xcb_connection_t* c = connection();
    if (!c || !window) return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t partial = atom(c, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t strut = atom(c, "_NET_WM_STRUT");
    if (rect.isEmpty()) {
        xcb_delete_property(c, id, partial);
        xcb_delete_property(c, id, strut);
        xcb_flush(c);
        return true;
    }
    // Device pixels: the window manager counts them, the frame's geometry is logical.
    const qreal dpr = window->devicePixelRatioF();
    const auto px = [dpr](int v) { return static_cast<uint32_t>(v * dpr + 0.5); };
    // Order: left, right, top, bottom, then a start and end pair for each side in the same order.
    // Sides not reserved stay zero.
    uint32_t values[12] = {};
    if (top) {
        // QRect::bottom() is the last row inside, hence the + 1: rows 0 to 39 on a screen starting
        // at 0 give 40, or 60 at a ratio of 1.5.
        values[2] = px(rect.bottom() + 1 - screen.top());
        values[8] = px(rect.left());
        values[9] = px(rect.right());
    } else {
        values[3] = px(screen.bottom() + 1 - rect.top());
        values[10] = px(rect.left());
        values[11] = px(rect.right());
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, partial, XCB_ATOM_CARDINAL, 32, 12, values);
    // The older property takes just the first four of the same numbers.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, strut, XCB_ATOM_CARDINAL, 32, 4, values);
    xcb_flush(c);
    return true;
}

}  // namespace vorla

#else  // no xcb: the window system has no edge reservation we can reach

namespace vorla {
bool edgeReservationAvailable() { return false; }
bool reserveScreenEdge(QWidget*, bool, const QRect&, const QRect&) { return false; }
}  // namespace vorla

#endif
