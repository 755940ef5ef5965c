/*
 * Tells an X11 window manager, through window properties and client messages, to keep a screen
 * edge free for a window or to give the window extra states. Requests go out on the connection Qt
 * already holds, so nothing here opens or closes one. Without an xcb platform that connection is
 * null, and the public functions then return false. A true result means the requests were sent,
 * not that the window manager honoured them.
 */
#include "app/player/windows/x11_strut.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(VORLA_HAVE_XCB) && QT_CONFIG(xcb)
#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace vorla {
namespace {

xcb_connection_t* connection() {
    // The build may include xcb while the program runs on another platform, so the check is made
    // at run time.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    // The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE comes back only
    // when the request fails. Each call waits for the server's reply, which the caller must free.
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
    // winId() creates the native window if there is none yet, so this also works before the first
    // show.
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
    uint32_t values[12] = {};
    if (top) {
        // QRect::bottom() is the last row inside, hence the + 1: a bar on rows 0 to 39 of a screen
        // starting at 0 gives 40, or 60 at a ratio of 1.5. Slots 0 to 3 are the left, right, top
        // and bottom depths; 8 and 9 hold the top edge's horizontal span.
        values[2] = px(rect.bottom() + 1 - screen.top());
        values[8] = px(rect.left());
        values[9] = px(rect.right());
    } else {
        // Measured up from the screen's last row: with bottom() 1079 and the bar starting at 1040,
        // the depth is 40.
        values[3] = px(screen.bottom() + 1 - rect.top());
        values[10] = px(rect.left());
        values[11] = px(rect.right());
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, partial, XCB_ATOM_CARDINAL, 32, 12, values);
    // The older property is just the four depths, so the first four values of the same array
    // serve.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, strut, XCB_ATOM_CARDINAL, 32, 4, values);
    xcb_flush(c);
    return true;
}

namespace {

// Adds the states to the window: into _NET_WM_STATE while it is unmapped (Qt keeps what it
// finds there when it maps the window), else by the client message the window manager takes.
bool addStates(QWidget* window, std::initializer_list<const char*> names) {
    xcb_connection_t* c = connection();
    if (!c || !window) return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = atom(c, "_NET_WM_STATE");
    std::vector<xcb_atom_t> atoms;
    for (const char* name : names) atoms.push_back(atom(c, name));
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    // A failed query counts as unmapped and takes the property path.
    const bool mapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(attributes);
    if (!mapped) {
        std::vector<xcb_atom_t> present;
        if (xcb_get_property_reply_t* reply =
                xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr)) {
            if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
                const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
                present.assign(data, data + xcb_get_property_value_length(reply) / 4);
            }
            std::free(reply);
        }
        // The write below replaces the whole list, so states already present are kept and only
        // absent ones appended.
        for (xcb_atom_t a : atoms)
            if (std::find(present.begin(), present.end(), a) == present.end()) present.push_back(a);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(present.size()), present.data());
    } else {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        // One message carries two states; an odd last one travels with 0 in the second slot.
        for (size_t i = 0; i < atoms.size(); i += 2) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = id;
            event.type = state;
            event.data.data32[0] = 1;  // add
            event.data.data32[1] = atoms[i];
            event.data.data32[2] = i + 1 < atoms.size() ? atoms[i + 1] : 0;
            event.data.data32[3] = 1;  // from an application
            xcb_send_event(c, 0, screen->root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&event));
        }
    }
    // xcb buffers requests, so without the flush they could wait until something else sends them.
    xcb_flush(c);
    return true;
}

}  // namespace

bool skipTaskbar(QWidget* window) {
    return addStates(window, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
}
bool keepAbove(QWidget* window) { return addStates(window, {"_NET_WM_STATE_ABOVE"}); }

}  // namespace vorla

#else  // no xcb: the window system has no edge reservation we can reach

namespace vorla {
bool edgeReservationAvailable() { return false; }
bool reserveScreenEdge(QWidget*, bool, const QRect&, const QRect&) { return false; }
bool skipTaskbar(QWidget*) { return false; }
bool keepAbove(QWidget*) { return false; }
}  // namespace vorla

#endif
