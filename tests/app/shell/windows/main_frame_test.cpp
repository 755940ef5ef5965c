// The main frame on real widgets: its menus and accelerators, the closing rules with and without
// a player frame, the placement it stores and restores, the splitter's drag and limits, and the
// button bars following the controller.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <set>

#include "app/commands/command_handlers.h"
#include "app/commands/command_ids.h"
#include "app/control/playback_state.h"
#include "app/settings/memory_settings_store.h"
#include "app/settings/program_settings.h"
#include "app/shell/windows/button_bars.h"
#include "app/shell/windows/main_frame.h"
#include "app/shell/windows/tray_icon.h"
#include "app/widgets/command_menus.h"

namespace vorla {
namespace {

// The controller's side as the frame sees it: its commands record that they ran and are enabled
// while in enabled; it answers the states.
class RecordedController final : public PlaybackState {
public:
    std::vector<int> commands;
    std::set<int> enabled;
    bool showsStop = false;
    int state = 0;
    CommandHandlers handlers;
    // Registers two functions for an id: one logs the command, the other looks the id up in
    // enabled when it is asked. A test can therefore change enabled later without registering
    // again. Both capture this, so the controller must stay where it is once it has recorded
    // commands.
    void record(std::initializer_list<int> ids) {
        for (int id : ids)
            handlers.add(
                id, [this, id] { commands.push_back(id); }, [this, id] { return enabled.count(id) != 0; });
    }
    bool playButtonShowsStop() const override { return showsStop; }
    int statusState() const override { return state; }
};

TEST(MainFrameTest, MenusCarryEveryCommandWithItsId) {
    MemorySettingsStore settings;
    RecordedController controller;
    controller.record({kCmdDocuments, kCmdNext});
    bool opened = false;
    // This handler is registered without a rule for greying and sets a flag of its own, so opening
    // a file never appears in the controller's log.
    controller.handlers.add(kCmdFileOpen, [&] { opened = true; });
    CMainFrame frame(settings, controller.handlers);
    frame.setController(&controller);
    const int ids[] = {kCmdFileNew,
                       kCmdFileOpen,
                       kCmdFileSave,
                       kCmdFileSaveAs,
                       kCmdAddFiles,
                       kCmdAddFolder,
                       kCmdExit,
                       57635,
                       32803,
                       57634,
                       32801,
                       57637,
                       32802,
                       32782,
                       32784,
                       32781,
                       32804,
                       32805,
                       32807,
                       32808,
                       57636,
                       32813,
                       kCmdPlay,
                       kCmdPause,
                       kCmdStop,
                       kCmdPrevious,
                       kCmdNext,
                       kCmdDocuments,
                       kCmdSongProperties,
                       kCmdShowPlayer,
                       kCmdClosePlayer,
                       kCmdMidiSettings,
                       kCmdPortQuickSetup,
                       kCmdPlayerDesign,
                       kCmdOtherSettings,
                       kCmdHelpContents,
                       kCmdVersionBox};
    for (int id : ids) {
        QAction* action = commandAction(&frame, id);
        // A missing action ends the test here, before the null pointer is used in the next checks.
        ASSERT_NE(action, nullptr) << id;
        EXPECT_EQ(action->data().toInt(), id);
        EXPECT_FALSE(action->text().isEmpty()) << id;
    }
    EXPECT_EQ(commandAction(&frame, kCmdExit)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_EQ(commandAction(&frame, kCmdFileOpen)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(commandAction(&frame, 57634)->shortcuts().size(), 2);
    EXPECT_EQ(commandAction(&frame, 32813)->statusTip(),
              QStringLiteral("ファイルリストのファイルを選択した際にプレイリストに追加されなくなります"));

    // Each item runs its own handler; the rules grey the items.
    EXPECT_FALSE(commandAction(&frame, kCmdDocuments)->isEnabled());
    // Changing the set does not touch the actions by itself; refreshCommands asks the handlers
    // again and the item turns enabled.
    controller.enabled = {kCmdDocuments, kCmdNext};
    frame.refreshCommands();
    EXPECT_TRUE(commandAction(&frame, kCmdDocuments)->isEnabled());
    commandAction(&frame, kCmdFileOpen)->trigger();
    commandAction(&frame, kCmdNext)->trigger();
    EXPECT_TRUE(opened);
    // Only the Next command is logged: opening ran the other handler, and the documents item was
    // enabled but not triggered.
    EXPECT_EQ(controller.commands, std::vector<int>{kCmdNext});

    frame.setDocumentName(QStringLiteral("songs.mls"));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Vorla [FILE LIST] - songs.mls"));
    frame.setRecentFiles({QStringLiteral("/a/one.mls"), QStringLiteral("/b/two.mid")});
    // Two names take the ids kCmdRecentFirst and kCmdRecentFirst + 1. The action for a third
    // exists as well but stays hidden, so callers must look at its visibility, not at whether it
    // is there.
    EXPECT_TRUE(commandAction(&frame, kCmdRecentFirst + 1)->isVisible());
    EXPECT_FALSE(commandAction(&frame, kCmdRecentFirst + 2)->isVisible());
}

TEST(MainFrameTest, ButtonBarsFollowTheController) {
    MemorySettingsStore settings;
    RecordedController controller;
    controller.record({kCtlPlayButton, kCtlPauseButton, kCtlSelectAll, kCtlShuffle, kCtlShowPlayer, kCtlStartPlaying});
    controller.enabled = {kCtlPlayButton, kCtlSelectAll};
    CMainFrame frame(settings, controller.handlers);
    frame.setController(&controller);
    // The buttons are found by object name, made of "ctl" and the control's number; renaming one
    // in the frame makes the lookup return null.
    auto* play = frame.findChild<QPushButton*>(QStringLiteral("ctl1090"));
    auto* pause = frame.findChild<QPushButton*>(QStringLiteral("ctl1091"));
    auto* start = frame.findChild<QPushButton*>(QStringLiteral("ctl1033"));
    ASSERT_TRUE(play && pause && start);
    for (const char* name : {"ctl1027", "ctl1031", "ctl1032"})
        ASSERT_NE(frame.findChild<QPushButton*>(QString::fromLatin1(name)), nullptr) << name;
    // The test has not called refreshCommands yet, so the bars must already be up to date once the
    // frame is built and has its controller.
    EXPECT_TRUE(play->isEnabled());
    EXPECT_FALSE(pause->isEnabled());
    EXPECT_FALSE(start->isEnabled());
    EXPECT_EQ(play->text(), QStringLiteral(" Play"));
    EXPECT_EQ(play->property("picture").toInt(), kPicturePlay);

    // The play button takes its text and picture from playButtonShowsStop, while its enabled state
    // comes from the handlers. Both sources are changed before the one refresh, which has to pick
    // up both.
    controller.showsStop = true;
    controller.enabled.insert(kCtlPauseButton);
    frame.refreshCommands();
    EXPECT_EQ(play->text(), QStringLiteral(" Stop"));
    EXPECT_EQ(play->property("picture").toInt(), kPictureStop);
    EXPECT_TRUE(pause->isEnabled());
    QTest::mouseClick(play, Qt::LeftButton);
    QTest::mouseClick(frame.findChild<QPushButton*>(QStringLiteral("ctl1027")), Qt::LeftButton);
    // The play button sends the same command while it reads Stop; what that command then does is
    // left to the controller.
    EXPECT_EQ(controller.commands, (std::vector<int>{kCtlPlayButton, kCtlSelectAll}));
}

TEST(MainFrameTest, ClosingRules) {
    MemorySettingsStore settings;
    CommandHandlers commands;
    CMainFrame frame(settings, commands);
    QSignalSpy closed(&frame, &CMainFrame::frameClosed);
    frame.showAtStart(false);
    // The player deletes itself when it is closed, so the test never deletes it and must not use
    // this pointer after the close below.
    auto* player = new QWidget;
    player->setAttribute(Qt::WA_DeleteOnClose);
    player->show();
    frame.setPlayerFrame(player);

    // With the player open, closing the file list only hides it.
    EXPECT_FALSE(frame.close());
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(closed.count(), 0);
    // Hiding is not the end of the program, so the placement is not stored yet.
    EXPECT_FALSE(settings.contains("File List", "WindowPos"));
    // Closing the player afterwards ends the program.
    player->close();
    // Qt deletes a widget with WA_DeleteOnClose through the event loop, so the frame may learn of
    // the closed player only when events run. The wait runs them for up to ten seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 10000));
    EXPECT_TRUE(settings.contains("File List", "WindowPos"));
    // The frame is hidden at this moment, so the final 1 cannot come from its present visibility.
    EXPECT_EQ(readTextSetting(settings, kSettingWindowPos).back(), '1');  // stored as shown
}

TEST(MainFrameTest, ExitClosesThePlayerFirst) {
    struct Case {
        const char* name;
        bool withPlayer;
    };
    for (const Case c : {Case{"no player", false}, Case{"player open", true}}) {
        MemorySettingsStore settings;
        CommandHandlers commands;
        CMainFrame frame(settings, commands);
        QSignalSpy closed(&frame, &CMainFrame::frameClosed);
        frame.showAtStart(false);
        // A QPointer turns null when its widget is destroyed, which lets the last check ask
        // whether the player is gone without touching freed memory. Without a player it is null
        // from the start.
        QPointer<QWidget> player;
        if (c.withPlayer) {
            player = new QWidget;
            player->setAttribute(Qt::WA_DeleteOnClose);
            player->show();
            frame.setPlayerFrame(player);
        }
        frame.activateWindow();
        // Shortcuts reach a window only while it is active, so the key press has to wait for the
        // activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame)) << c.name;
        QTest::keyClick(&frame, Qt::Key_Q, Qt::ControlModifier);
        // One key press must end the program in both cases, including the one where closing the
        // frame by itself would merely hide it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 10000)) << c.name;
        EXPECT_TRUE(player.isNull()) << c.name;
    }
}

TEST(MainFrameTest, PlacementRoundTripAndMalformedText) {
    MemorySettingsStore settings;
    {
        // The inner scope destroys the first frame before the text is read and a second frame is
        // built on the same settings.
        CommandHandlers commands;
        CMainFrame frame(settings, commands);
        frame.showAtStart(false);
        frame.setGeometry(40, 50, 500, 360);
        frame.close();
    }
    const std::string stored = readTextSetting(settings, kSettingWindowPos);
    // The text holds left, top, right, bottom and the shown flag. The right edge is 40 + 500 = 540
    // and the bottom edge is 50 + 360 = 410, so storing width and height instead would break the
    // reading side.
    EXPECT_EQ(stored, "40,50,540,410,1");
    {
        CommandHandlers commands;
        CMainFrame frame(settings, commands);
        frame.showAtStart(false);
        EXPECT_EQ(frame.geometry(), QRect(40, 50, 500, 360));
        frame.close();
    }
    // A text that does not parse leaves the current placement, and is replaced at the end.
    writeTextSetting(settings, kSettingWindowPos, "40,50,oops");
    CommandHandlers commands;
    CMainFrame frame(settings, commands);
    // Taken before showAtStart, which is the call that has to ignore the bad text. Only the size
    // is compared afterwards, because a window system may choose the position of a window it
    // shows.
    const QRect before = frame.geometry();
    frame.showAtStart(false);
    EXPECT_EQ(frame.geometry().size(), before.size());
    // Start-up option M: shown hidden.
    CommandHandlers hiddenCommands;
    CMainFrame hidden(settings, hiddenCommands);
    hidden.showAtStart(true);
    EXPECT_FALSE(hidden.isVisible());
}

TEST(MainFrameTest, SplitterDragStaysWithinTheLimits) {
    MemorySettingsStore settings;
    // The separator is stored before the frame is built, so the 120 seen below comes from the
    // settings.
    writeNumberSetting(settings, kSettingSeparator, 120);
    CommandHandlers commands;
    CMainFrame frame(settings, commands);
    // Two frames standing for the lists' frames, with minimum heights of their own.
    auto* files = new QFrame;
    auto* plays = new QFrame;
    files->setProperty("minimum", 40);
    plays->setProperty("minimum", 60);
    // The frame learns the minimum heights only through this function, which reads the property
    // set on each widget. The test can so use plain frames in place of real lists and still fix
    // the limits at 40 and 60.
    frame.setListFrames(files, plays, [](QWidget* w) { return w->property("minimum").toInt(); });
    frame.showAtStart(false);
    frame.resize(600, 500);
    // The layout follows the resize once its events are handled; reading it earlier could give the
    // old sizes.
    QApplication::processEvents();
    FrameLayout layout = frame.currentLayout();
    EXPECT_EQ(layout.separator, 120);
    auto* bar = frame.findChild<SplitterBar*>(QStringLiteral("splitter"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry().top(), 120);
    // The upper list begins 4 pixels from the edge and ends at the separator, so its height is 120
    // - 4 = 116.
    EXPECT_EQ(files->geometry(), QRect(4, 4, layout.fileList.width, 116));

    // With the separator at 44 the upper list, starting at 4, is exactly its minimum of 40 high.
    const int low = 40 + 4;
    const int clientHeight = frame.centralWidget()->height();
    // At this separator the lower list starts 4 pixels below it, and with its minimum height of 60
    // it ends 4 pixels above the bottom of the client area.
    const int high = clientHeight - 60 - 8;
    struct Case {
        const char* name;
        int targetY;  // in the bar's parent, where the bar's top is dragged
        int expected;
    };
    const Case cases[] = {
        {"inside", 200, 200}, {"above the lower limit", 2, low}, {"below the upper limit", 2000, high}};
    for (const Case& c : cases) {
        const QPoint grab(10, 1);
        // The cases share one frame, so a drag starts where the previous one ended: at 120, then
        // 200, then 44.
        const int startTop = bar->geometry().top();
        QTest::mousePress(bar, Qt::LeftButton, {}, grab);
        // Positions are relative to the bar and it was grabbed at y = 1, hence the added 1. The
        // first case moves the pointer to 200 - 120 + 1 = 81, which brings the bar's top from 120
        // to 200.
        QTest::mouseMove(bar, QPoint(10, c.targetY - startTop + 1));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(10, c.targetY - startTop + 1));
        EXPECT_EQ(frame.separator(), c.expected) << c.name;
        EXPECT_EQ(bar->geometry().top(), c.expected) << c.name;
        EXPECT_EQ(plays->geometry().top(), c.expected + 4) << c.name;
    }
    // A frame too low for both lists: the lower limit wins.
    frame.setSeparator(300);
    // With a client height of 60 or less the upper limit would be -8 or lower, below the lower
    // limit of 44. The two limits cross, and clamping must end on the lower one.
    frame.resize(600, 60);
    QApplication::processEvents();
    EXPECT_GE(frame.currentLayout().separator, low);
}

TEST(TrayIconTest, MenuGreyRulesAndClicks) {
    RecordedController controller;
    // Play, pause and stop get no handler here, so their enabled state in the menu can only follow
    // the player's state.
    controller.record({kCmdShowPlayer, kCmdNext});
    TrayIcon tray(controller.handlers);
    tray.setController(&controller);
    QMenu* menu = tray.menu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    // Separators become a dash, so one string comparison covers the texts, their order and the
    // grouping.
    for (QAction* action : menu->actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts.join(QLatin1Char('|')),
              QStringLiteral("MIDI Playerを表示|File Listを表示|-|PLAY|PAUSE|STOP|REW|FF|-|DOCﾌｧｲﾙを表示|"
                             "MIDIﾌｧｲﾙのﾌﾟﾛﾊﾟﾃｨ|-|MIDI Playerを閉じる"));
    EXPECT_EQ(menu->defaultAction(), commandAction(menu, kCmdShowPlayer));
    struct Case {
        int state;
        bool play, pause, stop;
    };
    for (const Case c : {Case{3, false, true, true}, Case{2, true, false, false}, Case{0, true, false, false}}) {
        controller.state = c.state;
        // The menu does not watch the state; updateMenu reads it again, and without this call the
        // items would keep the previous case's values.
        tray.updateMenu();
        EXPECT_EQ(commandAction(menu, kCmdPlay)->isEnabled(), c.play) << c.state;
        EXPECT_EQ(commandAction(menu, kCmdPause)->isEnabled(), c.pause) << c.state;
        EXPECT_EQ(commandAction(menu, kCmdStop)->isEnabled(), c.stop) << c.state;
    }
    // Activating the icon runs the same command as the menu's default item, so the log starts with
    // kCmdShowPlayer.
    tray.activate();
    commandAction(menu, kCmdNext)->trigger();
    EXPECT_EQ(controller.commands, (std::vector<int>{kCmdShowPlayer, kCmdNext}));
    // Offscreen there is no tray: the icon is not shown, the setting stays on, nothing breaks.
    tray.setShown(true);
    // The wish to show the icon and its presence in the tray are kept apart: shown answers for the
    // first, visibleInTray for the second.
    EXPECT_TRUE(tray.shown());
    tray.setShown(false);
    EXPECT_FALSE(tray.visibleInTray());
}

}  // namespace
}  // namespace vorla
