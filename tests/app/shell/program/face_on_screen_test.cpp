// The player's face draws nothing while its window is hidden or minimised, and shows where the
// song stands as soon as it is back, also when the display timer came to rest meanwhile. The
// real program offscreen, on the real engine and the capture devices.
#include <gtest/gtest.h>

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

TEST(FaceOnScreen, AHiddenFaceDrawsNothingAndCatchesUpWhenShown) {
    ProgramRig rig;
    rig.settings("");
    ASSERT_TRUE(rig.start({}));
    rig.app->library()->plays().addIndex(rig.addSong("long.mid", noteRun(40, 480)));  // twenty seconds
    CVorlaView& view = *rig.app->view();
    rig.app->windows()->commands().run(kCmdShowPlayer);
    auto* frame = static_cast<CMpFrame*>(rig.player());
    ASSERT_NE(frame, nullptr);
    PlayerSkin& skin = frame->view()->skin();
    const auto rests = [&] { return QTest::qWaitFor([&] { return view.displayTimerInterval() == 0; }, 30000); };

    rig.app->windows()->playList().startPlayingWanted(0);
    ASSERT_TRUE(rig.playing());
    view.playerKey(kKeyPause);
    ASSERT_EQ(view.statusState(), kStatePaused);
    ASSERT_TRUE(rests());

    frame->hide();
    ASSERT_TRUE(view.seek(7000));
    EXPECT_TRUE(rests()) << "the tick of a hidden face moves nothing";
    EXPECT_NE(skin.displayText(kTime), QStringLiteral(" 0:07/ 0:20")) << "nothing drawn while hidden";

    frame->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return skin.displayText(kTime) == QStringLiteral(" 0:07/ 0:20"); }, 20000))
        << skin.displayText(kTime).toStdString();
    EXPECT_TRUE(rests());
}

}  // namespace
}  // namespace vorla
