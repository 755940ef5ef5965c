// The docked player on a real X server: the program's main starts Xvfb and openbox on a display
// of their own, the frame docks at the top edge from its stored edge, reserves it with
// _NET_WM_STRUT_PARTIAL, and gives it back when dragged into the middle.
#include <gtest/gtest.h>
#include <qguiapplication_platform.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/player/windows/mp_frame.h"
#include "app/player/windows/player_skin_view.h"
#include "app/settings/memory_settings_store.h"
#include "app/settings/program_settings.h"

extern char** environ;

// Qt's X11 platform opens a D-Bus connection whose buffer libdbus keeps until the process ends;
// LeakSanitizer would call that ours. And its own threads (the xcb event queue, D-Bus) hand
// events over through Qt's futex-based locks, which ThreadSanitizer cannot see in an
// uninstrumented Qt (and glib, whose wake-ups the D-Bus thread uses). Both are read only when the program
// runs under the sanitizer.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
extern "C" __attribute__((used, visibility("default"))) const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so\nrace:libQt6Gui.so\nrace:libQt6XcbQpa.so\nrace:libQt6DBus.so\nrace:libglib-2."
           "0.so\n";
}

namespace {

std::string g_skipReason;
pid_t g_xvfb = 0;
pid_t g_wm = 0;

bool onPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string all = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= all.size()) {
        const size_t end = all.find(':', start);
        const std::string dir = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

pid_t spawn(std::vector<std::string> args, posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

// Starts Xvfb on a free display (it writes the number to a pipe) and openbox on it; waits until
// the window manager has announced itself.
bool startDisplay() {
    if (!onPath("Xvfb") || !onPath("openbox")) {
        g_skipReason = "Xvfb or openbox is not installed (scripts/bootstrap)";
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    g_xvfb = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                   &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!g_xvfb || number.empty()) {
        g_skipReason = "Xvfb did not start";
        return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    g_wm = spawn({"openbox", "--sm-disable"});
    // The window manager is ready when the root window names it.
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        g_skipReason = "cannot connect to Xvfb";
        return false;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const char* name = "_NET_SUPPORTING_WM_CHECK";
    auto* atomReply = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t check = atomReply ? atomReply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(atomReply);
    bool ready = false;
    for (int i = 0; i < 300 && !ready; ++i) {  // up to 30 s on a busy machine
        auto* reply = xcb_get_property_reply(x, xcb_get_property(x, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
        ready = reply && xcb_get_property_value_length(reply) > 0;
        std::free(reply);
        if (!ready) usleep(100000);
    }
    xcb_disconnect(x);
    if (!ready) g_skipReason = "openbox did not start";
    return ready;
}

void stopDisplay() {
    for (pid_t pid : {g_wm, g_xvfb}) {
        if (pid <= 0) continue;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

std::vector<uint32_t> strut(QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    const char* name = "_NET_WM_STRUT_PARTIAL";
    auto* a = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = a ? a->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(a);
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(window->winId()), atom, XCB_ATOM_CARDINAL, 0, 12), nullptr);
    std::vector<uint32_t> values;
    if (reply && xcb_get_property_value_length(reply) == 48) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(v, v + 12);
    }
    std::free(reply);
    return values;
}

// Waits for a condition with a generous limit, letting Qt handle the server's events.
template <class F>
bool waitFor(F condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 20000) return false;
        QTest::qWait(20);
    }
    return true;
}

}  // namespace

namespace vorla {
namespace {

TEST(PlayerDockX11, StoredEdgeDocksAndReservesItUntilDraggedAway) {
    if (!g_skipReason.empty()) GTEST_SKIP() << g_skipReason;
    MemorySettingsStore store;
    writeNumberSetting(store, kSettingCurrentVersion, 2511);
    writeNumberSetting(store, kSettingDocked, 1);
    auto frame = std::make_unique<CMpFrame>(store, nullptr);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int height = frame->view()->skin().size().height();
    ASSERT_TRUE(waitFor([&] { return frame->geometry() == QRect(0, 0, screen.width(), height); }))
        << "at " << frame->geometry().x() << "," << frame->geometry().y() << " " << frame->width();
    const std::vector<uint32_t> reserved = strut(frame.get());
    ASSERT_EQ(reserved.size(), 12u);
    EXPECT_EQ(reserved[2], static_cast<uint32_t>(height));  // top
    EXPECT_EQ(reserved[8], 0u);                             // top start x
    EXPECT_EQ(reserved[9], static_cast<uint32_t>(screen.width() - 1));
    // The window manager takes the edge out of the work area; the dock stays where it is.
    EXPECT_TRUE(waitFor([&] { return QGuiApplication::primaryScreen()->availableGeometry().top() == height; }));
    EXPECT_EQ(frame->workArea().top(), 0);
    EXPECT_EQ(frame->geometry().topLeft(), QPoint(0, 0));

    // Dragged into the middle it floats and gives the edge back.
    PlayerSkinView* view = frame->view();
    const QPoint press(view->skin().partRect(kTitle).left() - 2, 4);
    QTest::mousePress(view, Qt::LeftButton, {}, press);
    const QPoint middle = screen.center();
    for (int step = 1; step <= 4; ++step) {
        const QPoint at = view->mapToGlobal(press) + (middle - view->mapToGlobal(press)) * step / 4;
        QTest::mouseMove(view, view->mapFromGlobal(at));
    }
    QTest::mouseRelease(view, Qt::LeftButton, {}, view->mapFromGlobal(middle));
    EXPECT_FALSE(frame->docked());
    EXPECT_TRUE(strut(frame.get()).empty());
    EXPECT_TRUE(waitFor([&] { return frame->geometry().contains(middle); }));
    EXPECT_TRUE(waitFor([&] { return QGuiApplication::primaryScreen()->availableGeometry().top() == 0; }));
    frame.reset();
    EXPECT_EQ(readNumberSetting(store, kSettingDocked), -1);
}

}  // namespace
}  // namespace vorla

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery) needs no display.
    const bool listing = GTEST_FLAG_GET(list_tests);
    int result = 0;
    if (!listing && startDisplay()) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    } else {
        if (g_skipReason.empty() && !listing) g_skipReason = "no X display could be started";
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    stopDisplay();
    return result;
}
