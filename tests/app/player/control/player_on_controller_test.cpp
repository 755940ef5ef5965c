// The player window on the real controller: the engine plays a song into the capture devices,
// the controller's display tick and note-ons reach the face through PlayerFaceDisplay, and the
// face's bar, gauge, buttons and drops reach the engine through ControllerPlayerCommands.
#include <gtest/gtest.h>

#include <QTest>

#include "app/player/windows/controller_player_commands.h"
#include "app/player/windows/mp_frame.h"
#include "app/player/windows/player_face_display.h"
#include "app/player/windows/player_skin_view.h"
#include "shared/status_access.h"
#include "tests/app/control/support/controller_rig.h"

namespace vorla {
namespace {

struct PlayerRig {
    test::ControllerRig rig;
    ControllerPlayerCommands commands{*rig.view, *rig.library, rig.commands,
                                      [this](ListKind list, const std::vector<std::string>& paths) {
                                          for (const auto& path : paths) {
                                              const int index = rig.addSong(path);
                                              if (list == ListKind::Plays && index >= 0)
                                                  rig.library->plays().addIndex(index);
                                          }
                                      }};
    CMpFrame frame{rig.settings, &commands};
    PlayerFaceDisplay face{*frame.view(), rig.view.get(), rig.library.get()};

    PlayerRig() {
        rig.windows.faceOverride = &face;
        frame.show();
    }
    PlayerSkinView& view() { return *frame.view(); }
    PlayerSkin& skin() { return frame.view()->skin(); }
    int state() { return rig.view->statusState(); }
};

TEST(PlayerOnController, TheFaceFollowsTheSongAndDrivesTheEngine) {
    PlayerRig p;
    // 40 quarter notes at 120 bpm: 20 s.
    const std::string first = test::writeSong("FIRST.MID", test::noteSong(60, 40, 480, 90));
    const std::string second = test::writeSong("SECOND.MID", test::noteSong(62, 8, 480, 90));
    p.rig.playList({first});
    p.rig.view->selectEntry(0, true);
    ASSERT_TRUE(test::ControllerRig::waitFor([&] { return p.state() == kStatePlaying; })) << p.state();
    EXPECT_EQ(p.skin().displayText(kFileName), "FIRST.MID");
    EXPECT_EQ(p.skin().displayText(kSongNumber), "  1/  1");
    // Note-ons light the meters; the display ticks move the time.
    ASSERT_TRUE(test::ControllerRig::waitFor([&] { return p.skin().channelLevels().column(0).peak > 0; }));
    ASSERT_TRUE(test::ControllerRig::waitFor([&] { return p.skin().displayText(kTime) != " 0:00/ 0:20"; }))
        << p.skin().displayText(kTime).toStdString();
    EXPECT_TRUE(p.skin().displayText(kTime).endsWith("/ 0:20")) << p.skin().displayText(kTime).toStdString();

    // A click on the bar's right end seeks near the end at once.
    const QRect bar = p.skin().partRect(kPosBar);
    QTest::mouseClick(&p.view(), Qt::LeftButton, {}, QPoint(bar.right() - 1, bar.center().y()));
    EXPECT_TRUE(test::ControllerRig::waitFor([&] { return p.rig.currentTime() >= 15000; })) << p.rig.currentTime();

    // The speed box's right half raises the engine's speed by 10.
    const QRect box = p.skin().gaugeBox(kTempo);
    QTest::mouseClick(&p.view(), Qt::LeftButton, {}, QPoint(box.right() - 2, box.center().y()));
    EXPECT_EQ(VOR_STATUS_GET(p.rig.view->statusBlock(), Speed), 110);

    // STOP on the strip stops the song; a drop while the song came from the play list joins it
    // and takes the new entry.
    QTest::mouseClick(&p.view(), Qt::LeftButton, {}, p.skin().buttonRect(static_cast<int>(SkinButton::Stop)).center());
    ASSERT_TRUE(test::ControllerRig::waitFor([&] { return p.state() != kStatePlaying; })) << p.state();
    dropFiles(p.commands, {second});
    EXPECT_EQ(p.rig.library->plays().count(), 2);
    ASSERT_TRUE(test::ControllerRig::waitFor([&] { return p.rig.view->currentSong() == p.rig.entry(1); }));
    EXPECT_TRUE(test::ControllerRig::waitFor([&] { return p.skin().displayText(kFileName) == "SECOND.MID"; }));
    EXPECT_TRUE(test::ControllerRig::waitFor([&] { return p.skin().displayText(kSongNumber) == "  2/  2"; }));
}

}  // namespace
}  // namespace vorla
