/*
 * Tests the player's frame as a real window and its docking arithmetic on plain rectangles. The
 * fixture tests write settings, open a frame on them, act by mouse or command, and destroy the
 * frame before they read the settings back, because closing is what stores position, width and
 * edge. The store outlives the frames of a test, so a case writes again whatever an earlier one
 * may have changed. The tests without a window call begin, moving and finish on a dock in that
 * order, and give the position functions a desktop of fixed size. A stored edge is 1 for top, 3
 * for bottom and -1 for floating.
 */
#include "app/player/windows/mp_frame.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>
#include <memory>
#include <optional>

#include "app/commands/command_ids.h"
#include "app/player/skin_fonts.h"
#include "app/player/windows/player_skin_view.h"
#include "app/settings/memory_settings_store.h"
#include "app/settings/program_settings.h"
#include "app/widgets/command_menus.h"
#include "tests/app/player/windows/support/recording_commands.h"

namespace vorla {
namespace {

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override { writeNumberSetting(store, kSettingCurrentVersion, 2511); }
    // The assignment builds the new frame before it destroys the old one. The tests therefore
    // reset the frame first; otherwise the new one would read the store before the old one had
    // written to it.
    CMpFrame& open() {
        frame = std::make_unique<CMpFrame>(store, &commands);
        frame->show();
        return *frame;
    }
    // The reference belongs to the current frame and ends with frame.reset().
    PlayerSkin& skin() { return frame->view()->skin(); }
    // Drags the face by an empty area so that the pointer ends at global.
    void dragTo(QPoint global) {
        PlayerSkinView* view = frame->view();
        // The point is taken from the current face, so the same drag works at the floating width
        // and at the docked one.
        const QPoint press(skin().partRect(kTitle).left() - 2, skin().partRect(kTitle).top() + 3);
        QTest::mousePress(view, Qt::LeftButton, {}, press);
        // The start is fixed in screen coordinates once, as the frame itself moves during the
        // drag.
        const QPoint start = view->mapToGlobal(press);
        for (int step = 1; step <= 4; ++step) {
            // Four equal steps, the last exactly at the target: a way of 200 pixels is reported at
            // 50, 100, 150 and 200.
            const QPoint at = start + (global - start) * step / 4;
            // The view may have moved with the step before, so the screen point is mapped into it
            // anew each time.
            QTest::mouseMove(view, view->mapFromGlobal(at));
        }
        QTest::mouseRelease(view, Qt::LeftButton, {}, view->mapFromGlobal(global));
    }
    QRect screen() const { return QGuiApplication::primaryScreen()->geometry(); }

    // Declared before the frame and so destroyed after it: a frame still open at the end of a test
    // can write its settings.
    MemorySettingsStore store;
    test::RecordingCommands commands;
    std::unique_ptr<CMpFrame> frame;
};

TEST_F(FrameTest, CreatedAsStored) {
    const QRect s = QGuiApplication::primaryScreen()->geometry();
    const struct {
        const char* what;
        std::optional<QPoint> stored;
        bool taskbar;
        bool topmost;
        QPoint expected;  // x -1: right edge at the screen's right edge
    } cases[] = {
        {"defaults: a tool window at 100, 100", std::nullopt, false, true, {100, 100}},
        {"stored position", QPoint(40, 70), false, false, {40, 70}},
        {"off screen to the right", QPoint(s.right() + 500, 70), false, true, {-1, 70}},
        {"off screen below and left", QPoint(-900, s.bottom() + 300), false, true, {0, -2}},
        {"a taskbar button: a normal window", QPoint(10, 10), true, true, {10, 10}},
        {"the int range's ends: far left and far below", QPoint(INT32_MIN, INT32_MAX), false, true, {0, -2}},
        {"the int range's ends: far right and far above", QPoint(INT32_MAX, INT32_MIN), false, true, {-1, 0}},
    };
    for (const auto& c : cases) {
        // A fresh store for each case, so that "defaults" really finds no position. It also drops
        // what SetUp wrote, which is why that setting follows again.
        store = MemorySettingsStore();
        writeNumberSetting(store, kSettingCurrentVersion, 2511);
        if (c.stored) {
            writeNumberSetting(store, kSettingPosX, c.stored->x());
            writeNumberSetting(store, kSettingPosY, c.stored->y());
        }
        writeNumberSetting(store, kSettingShowInTaskbar, c.taskbar);
        writeNumberSetting(store, kSettingShowTopmost, c.topmost);
        CMpFrame& f = open();
        EXPECT_EQ(f.windowTitle(), "Vorla[MIDI Player]") << c.what;
        // Qt::Tool is made of several bits that other window types share, so the whole type is
        // compared instead of testing a flag.
        EXPECT_EQ((f.windowFlags() & Qt::WindowType_Mask) == Qt::Tool, !c.taskbar) << c.what;
        EXPECT_EQ(bool(f.windowFlags() & Qt::WindowStaysOnTopHint), c.topmost) << c.what;
        EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint) << c.what;
        // -1 and -2 stand for "at the right edge" and "at the bottom edge", which depend on the
        // frame's size and are known only now. right() is the last column inside: on a screen 1280
        // wide it is 1279, and a frame of 300 belongs at 1279 + 1 - 300 = 980.
        const QPoint expected(c.expected.x() == -1 ? s.right() + 1 - f.width() : c.expected.x(),
                              c.expected.y() == -2 ? s.bottom() + 1 - f.height() : c.expected.y());
        EXPECT_EQ(f.pos(), expected) << c.what;
        EXPECT_EQ(f.size(), skin().size()) << c.what;
        frame.reset();
        // What is stored is the corrected position, not the one off the screen that was read.
        EXPECT_EQ(readNumberSetting(store, kSettingPosX), expected.x()) << c.what;
        EXPECT_EQ(readNumberSetting(store, kSettingDocked), -1) << c.what;
    }
}

TEST_F(FrameTest, SizeLimitsFromTheFace) {
    PlayerDesign fixed = defaultPlayerDesign(installedDefaultFontTable());
    fixed.parts[kTitle].show[kSideA] = -1;  // no stretching part left on side A
    fixed.parts[kPosBar].show[kSideA] = -1;
    fixed.parts[kLevel].show[kSideA] = -1;
    fixed.parts[kLevel2].show[kSideA] = -1;
    const struct {
        const char* what;
        std::optional<PlayerDesign> design;
        bool stretchable;
    } cases[] = {{"the default face stretches", std::nullopt, true}, {"a face without Title", fixed, false}};
    // The default face has to come first: a design saved by a case stays in the store for the ones
    // after it.
    for (const auto& c : cases) {
        if (c.design) savePlayerDesign(store, *c.design);
        CMpFrame& f = open();
        EXPECT_EQ(skin().stretchable(), c.stretchable) << c.what;
        // The height is fixed by the face, as minimum and maximum are the same. The width may not
        // go below the natural one, and only a stretching face may go above it.
        EXPECT_EQ(f.minimumSize(), QSize(skin().naturalWidth(), skin().size().height())) << c.what;
        EXPECT_EQ(f.maximumHeight(), skin().size().height()) << c.what;
        EXPECT_EQ(f.maximumWidth() > skin().naturalWidth(), c.stretchable) << c.what;
        frame.reset();
    }
}

TEST_F(FrameTest, DocksAtAnEdgeAndFloatsAgainWithItsWidth) {
    const struct {
        const char* what;
        int pointerY;  // from the work area's top; negative: from its bottom
        DockEdge edge;
    } cases[] = {
        {"10 pixels below the top", 10, DockEdge::Top},
        {"10 pixels above the bottom", -10, DockEdge::Bottom},
        {"16 pixels inside: no dock", 16, DockEdge::None},
    };
    for (const auto& c : cases) {
        // Closing the frame stored the edge of the case before, so each case begins floating
        // again.
        writeNumberSetting(store, kSettingWidth, 300);
        writeNumberSetting(store, kSettingDocked, -1);
        CMpFrame& f = open();
        const QRect wa = f.workArea();
        // The width is asked of the frame and not assumed to be the stored 300, since the face's
        // natural width is a lower limit.
        const int floatingWidth = f.width();
        // A negative value counts from the last row inside the work area: with top 30 and height
        // 700 that is 729, and -10 gives 719.
        const int y = c.pointerY >= 0 ? wa.top() + c.pointerY : wa.top() + wa.height() - 1 + c.pointerY;
        dragTo(QPoint(wa.center().x(), y));
        EXPECT_EQ(f.docked(), c.edge != DockEdge::None) << c.what;
        if (c.edge != DockEdge::None) {
            EXPECT_EQ(f.geometry(), PlayerDock::dockedRect(c.edge, wa, skin().size().height())) << c.what;
            EXPECT_EQ(skin().size().width(), wa.width()) << c.what;
            // The middle is far from both edges, so the frame lets go and takes its earlier width,
            // and the face is laid out for it again.
            dragTo(wa.center());
            EXPECT_FALSE(f.docked()) << c.what;
            EXPECT_EQ(f.width(), floatingWidth) << c.what;
            EXPECT_EQ(skin().size().width(), floatingWidth) << c.what;
            dragTo(QPoint(wa.center().x(), y));  // and docked again, stored when it closes
        }
        frame.reset();
        EXPECT_EQ(readNumberSetting(store, kSettingDocked), static_cast<int>(c.edge)) << c.what;
        // While docked the frame is as wide as the work area, but the width stored must be the
        // floating one.
        EXPECT_EQ(readNumberSetting(store, kSettingWidth), floatingWidth) << c.what << ": a docked width was stored";
    }
}

TEST_F(FrameTest, StoredEdgeAndTheTaskbarButton) {
    const struct {
        const char* what;
        int64_t docked;
        bool taskbar;
        bool dockOn;
        DockEdge edge;
    } cases[] = {
        {"a stored top edge", 1, false, true, DockEdge::Top},
        {"a stored bottom edge", 3, false, true, DockEdge::Bottom},
        {"docking off: ignored", 1, false, false, DockEdge::None},
        {"a taskbar button: ignored", 1, true, true, DockEdge::None},
        {"not an edge", 2, false, true, DockEdge::None},
    };
    // All three settings are written each time, because the frame's closing and the earlier cases
    // leave their own values behind.
    for (const auto& c : cases) {
        writeNumberSetting(store, kSettingDocked, c.docked);
        writeNumberSetting(store, kSettingShowInTaskbar, c.taskbar);
        writeNumberSetting(store, kSettingDock, c.dockOn);
        CMpFrame& f = open();
        EXPECT_EQ(f.dockState().edge(), c.edge) << c.what;
        if (c.edge != DockEdge::None) {
            EXPECT_EQ(f.geometry(), PlayerDock::dockedRect(c.edge, f.workArea(), skin().size().height())) << c.what;
        }
        // With a taskbar button a drag to the edge never docks.
        if (c.taskbar) {
            // 5 pixels inside the edge is near enough to dock a frame without the button, so only
            // the button can be what prevents it.
            dragTo(QPoint(f.workArea().center().x(), f.workArea().top() + 5));
            EXPECT_FALSE(f.docked()) << c.what;
        }
        frame.reset();
    }
}

TEST_F(FrameTest, MinimisingNeedsATaskbarButton) {
    for (bool taskbar : {false, true}) {
        writeNumberSetting(store, kSettingShowInTaskbar, taskbar);
        CMpFrame& f = open();
        // Without the button the command leaves the frame unminimised.
        f.view()->runCommand(kCmdMinimise);
        EXPECT_EQ(f.isMinimized(), taskbar) << taskbar;
        frame.reset();
    }
}

TEST_F(FrameTest, ClosingWhileTheMainFrameIsHiddenClosesIt) {
    for (bool hidden : {false, true}) {
        int closes = 0;
        CMpFrame& f = open();
        // The first hook tells whether the main frame is hidden, the second closes it. The second
        // may be called only when the first says true.
        f.setMainFrameHooks([hidden] { return hidden; }, [&closes] { ++closes; });
        int closedSignals = 0;
        QObject::connect(&f, &CMpFrame::closed, [&closedSignals] { ++closedSignals; });
        f.view()->runCommand(kCmdClose);
        // Closing hides the frame but does not delete it, so f can still be asked here.
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(closedSignals, 1);
        EXPECT_EQ(closes, hidden ? 1 : 0) << hidden;
        // The frame goes while the counters captured by its hooks and its signal still exist.
        frame.reset();
    }
}

TEST(DockGeometry, MovesNearTheEdges) {
    const QRect wa(0, 30, 1000, 700);  // a panel above
    PlayerDock dock;
    // A dock that is not registered returns each proposed rectangle unchanged, as the last check
    // shows.
    dock.setRegistered(true);
    dock.begin(wa, 400, 300);
    const QRect proposed(100, 200, 400, 40);
    EXPECT_EQ(dock.moving(proposed, {300, 220}, 400, 40), proposed);
    // The work area begins at 30, so 45 is 15 pixels inside and still docks, while 46 is one too
    // many. Docked, the frame takes the full width of 1000.
    EXPECT_EQ(dock.moving(proposed, {300, 45}, 400, 40), QRect(0, 30, 1000, 40));  // 15 inside: docks
    EXPECT_TRUE(dock.pending());
    // Leaving the edge centres the frame on the pointer: 300 - 400 / 2 = 100 and 46 - 40 / 2 = 26.
    EXPECT_EQ(dock.moving(proposed, {300, 46}, 400, 40), QRect(100, 26, 400, 40));  // out again, on the pointer
    EXPECT_FALSE(dock.pending());
    // The area ends at 30 + 700 = 730, so a frame 40 high docks at 690.
    EXPECT_EQ(dock.moving(proposed, {300, 720}, 400, 40), QRect(0, 690, 1000, 40));
    // With a dock pending, finish keeps the docked rectangle and not the proposed one.
    EXPECT_EQ(dock.finish(proposed, {300, 40, true}), QRect(0, 690, 1000, 40));
    EXPECT_EQ(dock.edge(), DockEdge::Bottom);
    // Docked, the floating width is kept; out in the middle the frame takes it again.
    dock.begin(wa, 1000, 300);
    // This drag began at the docked width of 1000, which must not replace the 400 remembered from
    // before.
    EXPECT_EQ(dock.floatingWidth(), 400);
    // The pointer is again the centre, now with the remembered width: 500 - 200 = 300 and 300 - 20
    // = 280.
    EXPECT_EQ(dock.moving(proposed, {500, 300}, 1000, 40), QRect(300, 280, 400, 40));
    // A stretching face keeps its 400, although its natural width is 300.
    EXPECT_EQ(dock.finish(QRect(300, 280, 400, 40), {300, 40, true}), QRect(300, 280, 400, 40));
    EXPECT_EQ(dock.finish(QRect(300, 280, 400, 40), {450, 40, false}).width(), 450);  // fixed face: natural
    PlayerDock off;                                                                   // not registered: never docks
    EXPECT_EQ(off.moving(proposed, {300, 31}, 400, 40), proposed);
}

TEST(DockGeometry, KeepOnScreen) {
    const QRect desktop(0, 0, 1280, 1024);
    const struct {
        QRect frame;
        QPoint expected;
    } cases[] = {
        {{2000, 100, 300, 40}, {980, 100}}, {{100, 1100, 300, 40}, {100, 984}},    {{-400, 100, 300, 40}, {0, 100}},
        {{100, -50, 300, 40}, {100, 0}},    {{1200, 1000, 300, 40}, {1200, 1000}},  // partly on the desktop: stays
    };
    // A frame wholly outside is moved just far enough to be fully visible: from x 2000 to 1280 -
    // 300 = 980, from y 1100 to 1024 - 40 = 984.
    for (const auto& c : cases) EXPECT_EQ(keepOnScreen(c.frame, desktop), c.expected) << c.frame.x();

    // A frame at the ends of the int range, as a hand-edited setting gives it.
    // (Corners, not a size: adding the size would overflow already.)
    EXPECT_EQ(keepOnScreen(QRect(QPoint(INT32_MIN, INT32_MAX - 39), QPoint(INT32_MIN + 299, INT32_MAX)), desktop),
              QPoint(0, 984));
    // The corners again make a frame of 300 by 40, here far right and far above, so x becomes 1280
    // - 300 = 980 and y 0.
    EXPECT_EQ(keepOnScreen(QRect(QPoint(INT32_MAX - 299, INT32_MIN), QPoint(INT32_MAX, INT32_MIN + 39)), desktop),
              QPoint(980, 0));
}

TEST(DockGeometry, StoredPosition) {
    const QRect desktop(0, 0, 1280, 1024);
    const QSize size(300, 40);
    const struct {
        // The values are 64 bits wide and must be limited, not cut to 32: INT64_MAX cut down would
        // be -1, near the top, where 984 at the bottom is expected.
        int64_t x, y;
        QPoint expected;
    } cases[] = {
        {100, 100, {100, 100}},                                              // on the desktop
        {1200, 1000, {1200, 1000}},                                          // partly on it: stays
        {INT32_MIN, INT32_MAX, {0, 984}},                                    // the ends of the int range
        {INT32_MAX, INT32_MIN, {980, 0}}, {INT64_MIN, INT64_MAX, {0, 984}},  // beyond them, as a settings file may hold
        {-301, 1024, {0, 984}},                                              // just wholly outside
    };
    // In the last case the frame covers the columns -301 to -2 and begins in row 1024, the first
    // below the desktop, so both coordinates are corrected.
    for (const auto& c : cases) EXPECT_EQ(storedPosition(c.x, c.y, size, desktop), c.expected) << c.x << "," << c.y;
}

}  // namespace
}  // namespace vorla
