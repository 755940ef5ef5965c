/*
 * Drives the player's view with synthetic mouse, key, menu and drop events, then checks what
 * arrives at the recording commands, the skin, the frame and the settings store. The fixture holds
 * the store, commands and status block that a frame works with, and open() builds and shows a
 * frame over them. Settings that a case depends on are written before open(). Tests that loop over
 * settings or drops reset the frame after each case, so the next one starts with a new frame over
 * the same store.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <memory>

#include "app/commands/command_ids.h"
#include "app/commands/command_table.h"
#include "app/player/skin_fonts.h"
#include "app/player/windows/mp_frame.h"
#include "app/player/windows/player_skin_view.h"
#include "app/settings/memory_settings_store.h"
#include "app/settings/program_settings.h"
#include "app/widgets/command_menus.h"
#include "tests/app/player/windows/support/recording_commands.h"

namespace vorla {
namespace {

// The frame is declared last and therefore destroyed first, while the store, commands and status
// block it was given still exist.
class PlayerViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeNumberSetting(store, kSettingCurrentVersion, 2511);
        status.State = kStatePlaying;
        status.Speed = 100;
        status.Volume = 100;
        status.Tempo = 500000;
        status.SongLength = 100000;
    }
    // The skin gets the address of the status block, so tests can change status afterwards and the
    // skin works from the new values. Assigning over an existing frame would construct the new one
    // before destroying the old, which is why loops call frame.reset() first.
    CMpFrame& open() {
        frame = std::make_unique<CMpFrame>(store, &commands);
        frame->view()->skin().setStatusBlock(&status);
        frame->show();
        return *frame;
    }
    PlayerSkinView& view() { return *frame->view(); }
    PlayerSkin& skin() { return frame->view()->skin(); }
    // A point between two parts of the upper row: an empty area of the face.
    QPoint emptyArea() { return {skin().partRect(kTitle).left() - 2, skin().partRect(kTitle).top() + 3}; }

    MemorySettingsStore store;
    test::RecordingCommands commands;
    StatusBlock status{};
    std::unique_ptr<CMpFrame> frame;
};

TEST_F(PlayerViewTest, PressOnAnEmptyAreaMovesAndNearTheLeftEdgeSizes) {
    const struct {
        const char* what;
        bool nearLeft;
        QPoint drag;
        QPoint moved;  // of the frame's top-left
        // Sizing at the left edge leaves the right edge in place: a drag of (-20, 40) moves the
        // left edge 20 pixels out and makes the frame 20 wider, while the vertical 40 is ignored.
        // A drag of 50 inwards from the natural width changes nothing.
        int wider;
    } cases[] = {
        {"empty area: the frame moves", false, {30, 40}, {30, 40}, 0},
        {"5 pixels from the left edge: it sizes", true, {-20, 40}, {-20, 0}, 20},
        {"sizing never goes below the natural width", true, {50, 0}, {0, 0}, 0},
    };
    for (const auto& c : cases) {
        writeNumberSetting(store, kSettingWidth, 300);  // each case from the natural width
        CMpFrame& f = open();
        ASSERT_TRUE(skin().canChangeWidth());
        const QRect before = f.geometry();
        const QPoint press = c.nearLeft ? QPoint(5, 10) : emptyArea();
        QTest::mousePress(&view(), Qt::LeftButton, {}, press);
        // The target is worked out in global coordinates, because the frame itself may move under
        // the pointer during the drag.
        QTest::mouseMove(&view(), view().mapFromGlobal(view().mapToGlobal(press) + c.drag));
        // By now the frame may have moved, so mapping press through the view again would count the
        // drag twice. The release point is therefore built from the frame's position before the
        // drag, which relies on the view starting at the frame's top-left corner.
        QTest::mouseRelease(&view(), Qt::LeftButton, {}, view().mapFromGlobal(before.topLeft() + press + c.drag));
        EXPECT_EQ(f.geometry().topLeft() - before.topLeft(), c.moved) << c.what;
        EXPECT_EQ(f.width() - before.width(), c.wider) << c.what;
        EXPECT_EQ(skin().size().width(), f.width()) << c.what;
        EXPECT_TRUE(commands.keys.empty()) << c.what;
        frame.reset();
    }
}

TEST_F(PlayerViewTest, ButtonsPressTheirKeysOnlyWhenReleasedInside) {
    open();
    // The order follows the button indices 0 to 4, so keys[b] is the key expected from
    // buttonRect(b).
    const char keys[] = {'P', 'S', 'A', 'R', 'F'};
    for (int b = 0; b < 5; ++b) {
        commands.keys.clear();
        const QRect r = skin().buttonRect(b);
        QTest::mousePress(&view(), Qt::LeftButton, {}, r.center());
        EXPECT_EQ(skin().pressedButton(), b);
        QTest::mouseRelease(&view(), Qt::LeftButton, {}, r.center());
        EXPECT_EQ(commands.keys, std::string(1, keys[b])) << b;
        EXPECT_EQ(skin().pressedButton(), -1);

        commands.keys.clear();  // slid off and released outside: nothing
        QTest::mousePress(&view(), Qt::LeftButton, {}, r.center());
        QTest::mouseMove(&view(), QPoint(r.center().x(), r.bottom() + 8));
        EXPECT_EQ(skin().pressedButton(), -1) << "drawn raised outside";
        QTest::mouseMove(&view(), r.center());
        EXPECT_EQ(skin().pressedButton(), b) << "pressed again inside";
        QTest::mouseRelease(&view(), Qt::LeftButton, {}, QPoint(r.center().x(), r.bottom() + 8));
        EXPECT_TRUE(commands.keys.empty()) << b;
    }
    // A double click on a button acts twice.
    commands.keys.clear();
    const QPoint play = skin().buttonRect(0).center();
    QTest::mousePress(&view(), Qt::LeftButton, {}, play);
    QTest::mouseRelease(&view(), Qt::LeftButton, {}, play);
    QTest::mouseDClick(&view(), Qt::LeftButton, {}, play);
    // The first click gives one P and the double click must add another. Only the first two keys
    // are compared, so more would not fail the test.
    EXPECT_EQ(commands.keys.substr(0, 2), "PP");
}

TEST_F(PlayerViewTest, PowerButtonClosesAndItsRightClickMinimisesWithATaskbarButton) {
    for (bool taskbar : {false, true}) {
        writeNumberSetting(store, kSettingShowInTaskbar, taskbar ? 1 : 0);
        CMpFrame& f = open();
        const QPoint power = skin().buttonRect(static_cast<int>(SkinButton::Power)).center();
        QTest::mousePress(&view(), Qt::RightButton, {}, power);
        QTest::mouseRelease(&view(), Qt::RightButton, {}, power);
        // Without the taskbar button the right click must leave the frame as it is.
        EXPECT_EQ(f.isMinimized(), taskbar) << taskbar;
        // Brings the minimised frame back, so that the left click that follows acts on a normal
        // window in both rounds.
        f.showNormal();
        QTest::mouseClick(&view(), Qt::LeftButton, {}, power);
        EXPECT_FALSE(f.isVisible()) << taskbar;
        frame.reset();
    }
}

TEST_F(PlayerViewTest, SpeedAndVolumeClicksStopAtTheirLimits) {
    PlayerDesign design = defaultPlayerDesign(installedDefaultFontTable());
    design.parts[kVolume].show[kSideA] = 1007;
    // The design has to be in the store before open() builds the frame; the non-empty check on
    // gaugeBox below confirms that the volume box is there to be clicked.
    savePlayerDesign(store, design);
    const struct {
        int part;
        int now;
        Qt::MouseButton button;
        bool right;  // right half of the box
        // The expected values fit a step of 10 for the left button and 1 for the right, down in
        // the left half and up in the right half. Speed is held to 10..500 and volume to 0..100:
        // from 15, a left click would give 5 and sends 10. At a limit the value is still sent,
        // unchanged.
        int sent;
    } cases[] = {
        {kTempo, 15, Qt::LeftButton, false, 10},   {kTempo, 10, Qt::RightButton, false, 10},
        {kTempo, 495, Qt::LeftButton, true, 500},  {kTempo, 500, Qt::RightButton, true, 500},
        {kTempo, 100, Qt::RightButton, true, 101}, {kTempo, 100, Qt::LeftButton, false, 90},
        {kVolume, 5, Qt::LeftButton, false, 0},    {kVolume, 0, Qt::RightButton, false, 0},
        {kVolume, 95, Qt::LeftButton, true, 100},  {kVolume, 100, Qt::RightButton, true, 100},
        {kVolume, 50, Qt::RightButton, false, 49},
    };
    open();
    for (const auto& c : cases) {
        commands.speeds.clear();
        commands.volumes.clear();
        (c.part == kTempo ? status.Speed : status.Volume) = static_cast<uint16_t>(c.now);
        const QRect box = skin().gaugeBox(c.part);
        ASSERT_FALSE(box.isEmpty());
        // Two pixels in from the side keeps the click inside the box and clearly in one half.
        const QPoint at(c.right ? box.right() - 2 : box.left() + 2, box.center().y());
        QTest::mousePress(&view(), c.button, {}, at);
        QTest::mouseRelease(&view(), c.button, {}, at);
        const std::vector<int>& sent = c.part == kTempo ? commands.speeds : commands.volumes;
        EXPECT_EQ(sent, std::vector<int>{c.sent}) << c.part << " from " << c.now;
        // The recording commands do not write to status, so the new value must be shown as a
        // result of the click itself.
        EXPECT_EQ(c.part == kTempo ? skin().shownSpeed() : skin().shownVolume(), c.sent);
    }
    // Left of Tempo's box is no hit: the press moves the frame, the speed stays.
    commands.speeds.clear();
    const QPoint number(skin().partRect(kTempo).left() + 3, skin().partRect(kTempo).center().y());
    QTest::mouseClick(&view(), Qt::LeftButton, {}, number);
    EXPECT_TRUE(commands.speeds.empty());
}

TEST_F(PlayerViewTest, PositionBarSeeksAtItsEnds) {
    commands.loaded = true;
    open();
    const QRect bar = skin().partRect(kPosBar);
    skin().songLoaded(0);
    // The knob's centre travels from 6 pixels inside the left end over width - 12 pixels. A click
    // at either end lies outside that travel and is limited to 0 or 100000; the middle of the
    // travel gives 50000.
    const struct {
        int x;
        long seek;
    } cases[] = {{bar.left(), 0}, {bar.right(), 100000}, {bar.left() + 6 + (bar.width() - 12) / 2, 50000}};
    for (const auto& c : cases) {
        commands.seeks.clear();
        status.CurrentTime = c.seek < 50000 ? 90000 : 0;  // keep the knob away from the click
        // The knob takes its place from status on a tick, so the new time has to be ticked in
        // before the click.
        skin().tick(0);
        QTest::mouseClick(&view(), Qt::LeftButton, {}, QPoint(c.x, bar.center().y()));
        ASSERT_EQ(commands.seeks.size(), 1u) << c.x;
        // The tolerance is the time that one pixel of travel stands for: a bar 112 pixels wide
        // would allow 100000 / 100 = 1000 ms.
        EXPECT_NEAR(commands.seeks[0], c.seek, 100000 / (bar.width() - 12)) << c.x;
    }
    // A drag seeks only on release, and never beyond the bar.
    commands.seeks.clear();
    status.CurrentTime = 0;
    skin().tick(0);
    // At time 0 the knob's centre is 6 pixels from the bar's left end, so this press takes hold of
    // the knob instead of clicking beside it.
    const QPoint knob(bar.left() + 6, bar.center().y());
    QTest::mousePress(&view(), Qt::LeftButton, {}, knob);
    QTest::mouseMove(&view(), QPoint(bar.right() + 200, knob.y()));
    EXPECT_TRUE(commands.seeks.empty());
    // The pointer is 200 pixels past the bar, but the knob stops at the end of its travel, and the
    // release then seeks to exactly the song's length.
    EXPECT_EQ(skin().positionBar().knobLeft(), bar.width() - 12);
    QTest::mouseRelease(&view(), Qt::LeftButton, {}, QPoint(bar.right() + 200, knob.y()));
    EXPECT_EQ(commands.seeks, std::vector<long>{100000});
}

TEST_F(PlayerViewTest, MenuGreysWhatHasNoSong) {
    const struct {
        const char* what;
        bool entry;
        bool taskbar;
    } cases[] = {{"no song", false, false}, {"a song", true, false}, {"taskbar button", true, true}};
    for (const auto& c : cases) {
        commands.entry = c.entry;
        writeNumberSetting(store, kSettingShowInTaskbar, c.taskbar ? 1 : 0);
        open();
        std::unique_ptr<QMenu> menu(buildMenu(kMenuPlayer, nullptr));
        // The menu is built without knowing the player's state; this call sets what is enabled and
        // checked, so it must come before the checks.
        view().prepareMenu(*menu);
        EXPECT_EQ(menu->findChild<QMenu*>("menuButtons")->isEnabled(), c.entry) << c.what;
        // MenuCommands shows 32781 and 32786 to be the properties and document commands. Both
        // follow hasCurrentEntry(), as the buttons submenu does.
        EXPECT_EQ(menu->findChild<QAction*>("cmd32781")->isEnabled(), c.entry) << c.what;
        EXPECT_EQ(menu->findChild<QAction*>("cmd32786")->isEnabled(), c.entry) << c.what;
        // This entry is enabled and checked only while the taskbar button is off, whether or not
        // there is a song.
        EXPECT_EQ(menu->findChild<QAction*>("cmd32810")->isEnabled(), !c.taskbar) << c.what;
        EXPECT_EQ(menu->findChild<QAction*>("cmd32810")->isChecked(), !c.taskbar) << c.what;
        EXPECT_TRUE(menu->findChild<QAction*>("cmd32809")->isChecked()) << c.what;
        frame.reset();
    }
}

TEST_F(PlayerViewTest, MenuCommands) {
    commands.entry = true;
    open();
    const struct {
        int id;
        int speed;
    } speeds[] = {{32815, 25},  {32816, 50},  {32817, 75},  {32818, 100},
                  {32819, 200}, {32820, 300}, {32821, 400}, {32822, 500}};
    for (const auto& s : speeds) {
        commands.speeds.clear();
        view().runCommand(s.id);
        EXPECT_EQ(commands.speeds, std::vector<int>{s.speed}) << s.id;
    }
    // These ids run in the order P, A, S, R, F, which differs from the P, S, A, R, F of the button
    // indices.
    for (int id : {32791, 32792, 32793, 32794, 32795}) view().runCommand(id);
    EXPECT_EQ(commands.keys, "PASRF");
    for (int id : {32786, 32781, 32785}) view().runCommand(id);
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"showDocument", "showProperties", "showFileList"}));
    const int side = skin().side();
    view().runCommand(kCmdSwitchSide);
    // The sides are numbered 0 and 1, so 1 - side is the other one. The frame must take the new
    // side's size along with it.
    EXPECT_EQ(skin().side(), 1 - side);
    EXPECT_EQ(frame->size(), skin().size());
    view().runCommand(kCmdTopmost);
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowStaysOnTopHint);
    view().runCommand(kCmdDocking);
    EXPECT_FALSE(frame->dockState().registered());
    // Both choices are stored at once, not when the window goes.
    EXPECT_EQ(readNumberSetting(store, kSettingShowTopmost), 0);
    EXPECT_EQ(readNumberSetting(store, kSettingDock), 0);
    // Destroying the frame must not write the old topmost and docking choices back over the stored
    // ones. The side is checked only after the frame is gone.
    frame.reset();
    EXPECT_EQ(readNumberSetting(store, kSettingShowTopmost), 0);
    EXPECT_EQ(readNumberSetting(store, kSettingDock), 0);
    EXPECT_EQ(readNumberSetting(store, kSettingDispMode), 1 - side);
}

TEST_F(PlayerViewTest, KeysFromTheFrame) {
    open();
    // Letters work in either case and arrive as capitals; x and 1 belong to no button and send
    // nothing.
    for (const char* text : {"p", "S", "a", "R", "f", "x", "1"}) QTest::keyClick(frame.get(), text[0]);
    EXPECT_EQ(commands.keys, "PSARF");
    QTest::keyClick(frame.get(), Qt::Key_Space);
    QMenu* menu = view().findChild<QMenu*>("menu150");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // The popup is a child of the view, so it is closed here before the fixture destroys the
    // frame.
    menu->close();
}

TEST_F(PlayerViewTest, DroppedFiles) {
    const struct {
        const char* what;
        bool fromPlayList;
        std::vector<std::string> files;
        std::vector<int> playList;
        // A value of -1 means that nothing was started that way. The file list begins with one old
        // entry at index 0, so dropped files get the indices 1, 2 and 3. A single file starts as
        // file 1; three replace the play list and start at position 0; two joining {7} start at
        // position 1, the first new entry.
        int startedPosition;
        int startedFile;
    } cases[] = {
        {"one file: just that file", false, {"/m/a.mid"}, {7}, -1, 1},
        {"three files replace the play list", false, {"/m/a.mid", "/m/b.mid", "/m/c.rcp"}, {1, 2, 3}, 0, -1},
        {"playing from the play list: they join it", true, {"/m/a.mid", "/m/b.mid"}, {7, 1, 2}, 1, -1},
    };
    for (const auto& c : cases) {
        commands.fileList = {"/m/old.mid"};
        commands.playList = {7};
        commands.fromPlayList = c.fromPlayList;
        commands.startedPosition = commands.startedFile = -1;
        open();
        QMimeData mime;
        QList<QUrl> urls;
        for (const auto& f : c.files) urls.append(QUrl::fromLocalFile(QString::fromStdString(f)));
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(20, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&view(), &enter);
        // A refused drag would never lead to a drop, so the case stops here instead of sending one
        // anyway.
        ASSERT_TRUE(enter.isAccepted()) << c.what;
        QDropEvent drop(QPointF(20, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(&view(), &drop);
        EXPECT_EQ(commands.playList, c.playList) << c.what;
        EXPECT_EQ(commands.startedPosition, c.startedPosition) << c.what;
        EXPECT_EQ(commands.startedFile, c.startedFile) << c.what;
        // Dropping more than one file switches to playing from the play list; a single file leaves
        // that choice as it was.
        EXPECT_EQ(commands.fromPlayList, c.fromPlayList || c.files.size() > 1) << c.what;
        frame.reset();
    }
}

}  // namespace
}  // namespace vorla
