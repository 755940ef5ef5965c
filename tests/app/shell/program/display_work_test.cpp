// What the program does while a song plays and while nothing does: the display timer runs only
// while there is something to show or to wait for, and rests (no wake-ups) once the player's face
// has come to rest; every change a user can make while it rests is still shown. The real program
// offscreen, on the real engine and the capture devices.
#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QTest>

#include "app/commands/command_ids.h"
#include "app/library/song_library.h"
#include "app/library/windows/list_window.h"
#include "app/player/windows/mp_frame.h"
#include "app/player/windows/player_skin_view.h"
#include "tests/app/shell/program/program_rig.h"

namespace vorla {
namespace {

using namespace program_test;

// Counts the queued calls (the events that wake the user-interface thread for it) an object gets.
class QueuedCalls final : public QObject {
public:
    explicit QueuedCalls(QObject& watched) { watched.installEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MetaCall) ++count;
        return false;
    }
};

// The paints a widget gets and the tip changes it hears of.
class PaintsAndTips final : public QObject {
public:
    explicit PaintsAndTips(QWidget& watched) { watched.installEventFilter(this); }
    int paints = 0;
    QRegion painted;
    int tips = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        if (event->type() == QEvent::ToolTipChange) ++tips;
        return false;
    }
};

class DisplayWorkTest : public testing::Test {
protected:
    void SetUp() override {
        rig_.settings("");
        ASSERT_TRUE(rig_.start({}));
        // Eighth notes, four a second: twenty seconds.
        rig_.app->library()->plays().addIndex(rig_.addSong("long.mid", noteRun(80, 240)));
    }
    CVorlaView& view() const { return *rig_.app->view(); }
    void showPlayer() const {
        rig_.app->windows()->commands().run(kCmdShowPlayer);
        ASSERT_NE(rig_.player(), nullptr);
    }
    PlayerSkin& skin() const { return static_cast<CMpFrame*>(rig_.player())->view()->skin(); }
    // The meters of a stopped song fall for a few seconds; the timer rests after that.
    bool rests() const {
        return QTest::qWaitFor([&] { return view().displayTimerInterval() == 0; }, 30000);
    }
    bool faceShows(const QString& time) const {
        return QTest::qWaitFor([&] { return skin().displayText(kTime) == time; }, 20000);
    }

    ProgramRig rig_;
};

TEST_F(DisplayWorkTest, TheTimerRunsWhileSomethingMovesAndChangesMadeAtRestAreShown) {
    // Nothing current: no ticks, with or without the player.
    EXPECT_TRUE(rests());
    showPlayer();
    EXPECT_TRUE(rests());

    rig_.app->windows()->playList().startPlayingWanted(0);
    ASSERT_TRUE(rig_.playing());
    EXPECT_EQ(view().displayTimerInterval(), view().displayInterval());
    QTest::qWait(300);
    EXPECT_EQ(view().displayTimerInterval(), view().displayInterval());  // still, while it plays

    // Paused: the time stands, the meters fall, then nothing more to show.
    view().playerKey(kKeyPause);
    ASSERT_EQ(view().statusState(), kStatePaused);
    EXPECT_TRUE(rests());
    // A seek while paused is shown although the timer rested.
    ASSERT_TRUE(view().seek(7000));
    EXPECT_TRUE(faceShows(QStringLiteral(" 0:07/ 0:20")));
    EXPECT_TRUE(rests());
    // Played again, it ticks again and the time moves on.
    view().playerKey(kKeyPlay);
    ASSERT_TRUE(rig_.playing());
    EXPECT_EQ(view().displayTimerInterval(), view().displayInterval());
    EXPECT_TRUE(faceShows(QStringLiteral(" 0:08/ 0:20")));

    // Stopped: the same; a seek, the speed and the volume set while it rests are all shown.
    view().playerKey(kKeyStop);
    EXPECT_TRUE(rests());
    ASSERT_TRUE(view().seek(12000));
    EXPECT_TRUE(faceShows(QStringLiteral(" 0:12/ 0:20")));
    EXPECT_TRUE(rests());
    ASSERT_TRUE(view().setSpeed(200));
    EXPECT_TRUE(QTest::qWaitFor([&] { return skin().displayText(kTempo).contains(QStringLiteral("240")); }, 20000))
        << skin().displayText(kTempo).toStdString();
    EXPECT_TRUE(rests());

    // A player opened on a stopped song shows where it stands, then rests.
    rig_.app->windows()->commands().run(kCmdClosePlayer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig_.player() == nullptr; }, 20000));
    ASSERT_TRUE(view().seek(3000));
    EXPECT_TRUE(rests());
    showPlayer();
    EXPECT_TRUE(faceShows(QStringLiteral(" 0:03/ 0:20"))) << skin().displayText(kTime).toStdString();
    EXPECT_TRUE(rests());
}

TEST_F(DisplayWorkTest, NoteOnsReachAnOpenFaceWithItsTicksAndNothingWithoutOne) {
    EngineMessages& messages = view().engineMessages();
    int notes = 0;
    QObject::connect(&messages, &EngineMessages::noteOn, &view(), [&] { ++notes; });
    auto playFor = [&](int ms) {
        notes = 0;
        QueuedCalls calls(messages);
        QTest::qWait(ms);
        return calls.count;
    };

    // Playing opens the player; closed, the song plays on and no note-on is delivered.
    rig_.app->windows()->playList().startPlayingWanted(0);
    ASSERT_TRUE(rig_.playing());
    rig_.app->windows()->commands().run(kCmdClosePlayer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig_.player() == nullptr; }, 20000));
    EXPECT_EQ(playFor(1500), 0);
    EXPECT_EQ(notes, 0);

    // Open: they reach the meters, taken by the display ticks, never waking the thread on
    // their own.
    showPlayer();
    EXPECT_EQ(playFor(1500), 0);
    EXPECT_GT(notes, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return skin().channelLevels().column(0).level > 0; }, 20000));
    view().playerKey(kKeyStop);
}

TEST_F(DisplayWorkTest, WhatStaysTheSameIsNeitherRepaintedNorSetAgain) {
    LibraryListWindow& files = rig_.app->windows()->fileList();
    LibraryListWindow& plays = rig_.app->windows()->playList();
    ASSERT_TRUE(plays.isVisible());
    rig_.app->windows()->playList().startPlayingWanted(0);
    ASSERT_TRUE(rig_.playing());
    ASSERT_EQ(plays.playingRow(), 0);
    QTest::qWait(200);  // what starting it repaints
    PaintsAndTips fileRows(*files.viewport());
    PaintsAndTips playRows(*plays.viewport());
    PaintsAndTips player(*rig_.player());

    // The buttons are read again (a list took the focus): the song in play is the same.
    view().setFocusedList(FocusedList::Files);
    view().setFocusedList(FocusedList::Plays);
    QTest::qWait(200);
    EXPECT_EQ(fileRows.paints, 0);
    EXPECT_EQ(playRows.paints, 0);
    EXPECT_EQ(player.tips, 0);

    // Stopped: the row that loses its mark is repainted, only it; the tip changes once.
    view().playerKey(kKeyStop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return playRows.paints > 0; }, 20000));
    QTest::qWait(100);
    EXPECT_EQ(playRows.painted.boundingRect(), QRect(0, 0, plays.viewport()->width(), plays.rowHeight()));
    EXPECT_EQ(fileRows.paints, 0);
    EXPECT_EQ(player.tips, 1);
    EXPECT_EQ(plays.playingRow(), -1);
}

TEST_F(DisplayWorkTest, WithNoFaceToSeeTheTickSleepsTillTheSongsEndAndTheNextSongFollows) {
    PlaybackOptions options = view().options();
    options.repeat = true;
    view().setOptions(options);
    rig_.app->library()->plays().addIndex(rig_.addSong("short.mid", noteRun(64, 240)));  // 16 seconds
    rig_.app->windows()->playList().startPlayingWanted(1);
    ASSERT_TRUE(rig_.playing());
    // Minimised, the face cannot be seen: the same as closed; restored, it ticks again.
    rig_.player()->showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view().displayTimerInterval() == 1000; }, 20000))
        << view().displayTimerInterval();
    rig_.player()->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view().displayTimerInterval() == view().displayInterval(); }, 20000))
        << view().displayTimerInterval();
    rig_.app->windows()->commands().run(kCmdClosePlayer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig_.player() == nullptr; }, 20000));
    // Mid-song nothing is shown: a tick a second at most, not one per display interval.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view().displayTimerInterval() == 1000; }, 20000))
        << view().displayTimerInterval();
    // Reopened, the face ticks at the display interval again.
    showPlayer();
    EXPECT_EQ(view().displayTimerInterval(), view().displayInterval());
    rig_.app->windows()->commands().run(kCmdClosePlayer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig_.player() == nullptr; }, 20000));
    // The end is still seen: continuous play goes on to the first entry (repeating).
    ASSERT_TRUE(QTest::qWaitFor([&] { return view().playListPosition() == 0 && view().playingNow(); }, 60000));
    view().playerKey(kKeyStop);
}

}  // namespace
}  // namespace vorla
