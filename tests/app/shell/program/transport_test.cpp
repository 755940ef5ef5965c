// Every transport change reaches the engine through the controller on the real program: the
// player face's gauges and bar, the speed commands and the desktop remote are refused while the
// controller prepares a song, as the controller's own commands are, and work once it is ready.
#include <gtest/gtest.h>

#include <QTest>

#include "app/commands/command_ids.h"
#include "app/library/song_item.h"
#include "app/library/song_library.h"
#include "app/library/windows/list_window.h"
#include "app/player/player_skin.h"
#include "app/player/windows/controller_player_commands.h"
#include "app/player/windows/mp_frame.h"
#include "app/player/windows/player_skin_view.h"
#include "app/shell/mpris/desktop_remote.h"
#include "app/shell/mpris/mpris_adaptors.h"
#include "shared/status_access.h"
#include "tests/app/shell/program/program_rig.h"

namespace vorla {
namespace {

using namespace program_test;

class TransportTest : public testing::Test {
protected:
    void SetUp() override {
        rig_.settings("");
        ASSERT_TRUE(rig_.start({}));
        rig_.app->library()->plays().addIndex(rig_.addSong("long.mid", noteRun(40, 480)));
        rig_.app->windows()->commands().run(kCmdShowPlayer);
        ASSERT_NE(rig_.player(), nullptr);
    }
    CVorlaView& view() const { return *rig_.app->view(); }
    PlayerSkinView& face() const { return *static_cast<CMpFrame*>(rig_.player())->view(); }
    ViewRemotePlayer& remote() const { return rig_.app->windows()->desktopRemote().player(); }
    int engineSpeed() const { return VOR_STATUS_GET(view().statusBlock(), Speed); }
    SongItem& song() const { return *rig_.app->library()->files().getItem(0); }

    // The changes a user makes: the right halves of the speed and volume boxes, a click near the
    // bar's end, the 3x speed command, and the remote's seek, speed and volume.
    void changeEverything() {
        const QRect tempo = face().skin().gaugeBox(kTempo);
        ASSERT_FALSE(tempo.isEmpty());
        QTest::mouseClick(&face(), Qt::LeftButton, {}, QPoint(tempo.right() - 2, tempo.center().y()));
        const QRect volume = face().skin().gaugeBox(kVolume);
        if (!volume.isEmpty())
            QTest::mouseClick(&face(), Qt::LeftButton, {}, QPoint(volume.left() + 2, volume.center().y()));
        const QRect bar = face().skin().partRect(kPosBar);
        QTest::mouseClick(&face(), Qt::LeftButton, {}, QPoint(bar.right() - 1, bar.center().y()));
        face().runCommand(32820);  // "3倍速" of the player's menu
        remote().seekTo(15'000'000);
        remote().setSpeedPercent(250);
        remote().setVolumePercent(30);
    }

    ProgramRig rig_;
};

TEST_F(TransportTest, RefusedWhileASongIsPreparedTakenOnceItPlays) {
    // The engine's progress texts come while the song loads, with the controller busy.
    bool changedWhileBusy = false;
    const QMetaObject::Connection during =
        QObject::connect(&view().engineMessages(), &EngineMessages::progressText, &view(), [&] {
            if (changedWhileBusy) return;
            changedWhileBusy = true;
            ASSERT_TRUE(view().busy());
            ASSERT_TRUE(view().preparing());
            changeEverything();
        });
    rig_.app->windows()->playList().startPlayingWanted(0);  // a double click on it
    ASSERT_TRUE(rig_.playing());
    QObject::disconnect(during);
    ASSERT_TRUE(changedWhileBusy);
    EXPECT_EQ(engineSpeed(), 100);
    EXPECT_EQ(song().volume(), 100);
    EXPECT_EQ(VOR_STATUS_GET(view().statusBlock(), Volume), 100);
    EXPECT_LT(view().currentTime(), 10000u);
    EXPECT_TRUE(view().songLoaded());

    // Playing, the same changes reach the engine; the remote's come last.
    changeEverything();
    EXPECT_EQ(engineSpeed(), 250);
    EXPECT_EQ(song().volume(), 30);
    EXPECT_GE(view().currentTime(), 15000u);
    view().playerKey(kKeyStop);
}

TEST_F(TransportTest, TheFaceAndTheRemoteAgreeWhetherASongIsLoaded) {
    ControllerPlayerCommands& commands = rig_.app->windows()->playerCommands();
    // The face's bar takes a click only on a loaded song; the remote reports a position only then.
    auto agree = [&](bool loaded) {
        EXPECT_EQ(commands.songLoaded(), loaded);
        EXPECT_EQ(view().songLoaded(), loaded);
        if (!loaded) {
            EXPECT_EQ(remote().positionUs(), 0);
        }
    };
    agree(false);  // nothing current
    bool seenWhileBusy = false;
    const QMetaObject::Connection during =
        QObject::connect(&view().engineMessages(), &EngineMessages::progressText, &view(), [&] {
            seenWhileBusy = true;
            agree(false);  // current, but still loading
        });
    rig_.app->windows()->playList().startPlayingWanted(0);  // a double click on it
    ASSERT_TRUE(rig_.playing());
    QObject::disconnect(during);
    EXPECT_TRUE(seenWhileBusy);
    agree(true);
    EXPECT_EQ(remote().track().lengthUs, 20'000'000);
    view().playerKey(kKeyStop);
    agree(true);  // stopped, still loaded
    view().makeCurrent(nullptr);
    agree(false);
}

// A seek from the desktop while paused leaves the engine stopped at the new place, and the
// desktop is told the song is still paused there; once the player's own buttons change the
// transport, the desktop is told what the program does.
TEST_F(TransportTest, AfterASeekWhilePausedTheDesktopFollowsThePlayersOwnButtons) {
    MprisPlayerAdaptor* mpris = rig_.app->windows()->desktopRemote().service().findChild<MprisPlayerAdaptor*>();
    ASSERT_NE(mpris, nullptr);
    auto press = [&](SkinButton button) {
        QTest::mouseClick(&face(), Qt::LeftButton, {}, face().skin().buttonRect(static_cast<int>(button)).center());
    };
    struct Case {
        const char* what;
        std::vector<SkinButton> buttons;  // pressed on the player's face after the seek
        std::string status;               // what the desktop is told then
    };
    const std::vector<Case> cases{
        {"no button", {}, "Paused"},
        {"STOP", {SkinButton::Stop}, "Stopped"},
        {"PLAY", {SkinButton::Play}, "Playing"},
        {"PLAY, then STOP", {SkinButton::Play, SkinButton::Stop}, "Stopped"},
    };
    rig_.app->windows()->playList().startPlayingWanted(0);
    ASSERT_TRUE(rig_.playing());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (mpris->playbackStatus() != QStringLiteral("Playing")) {
            mpris->Play();
            ASSERT_TRUE(rig_.playing());
        }
        mpris->Pause();
        ASSERT_EQ(view().statusState(), kStatePaused);
        mpris->Seek(2'000'000);
        ASSERT_EQ(view().statusState(), kStateStopped);
        ASSERT_EQ(mpris->playbackStatus().toStdString(), "Paused");
        for (SkinButton button : c.buttons) press(button);
        EXPECT_EQ(mpris->playbackStatus().toStdString(), c.status);
    }
    view().playerKey(kKeyStop);
}

}  // namespace
}  // namespace vorla
