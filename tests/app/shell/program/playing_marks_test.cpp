// The song playing is marked where it plays from (the list draws that row bold) and named in the
// player's and the tray's tips; stopped, nothing is marked or named. The real program offscreen.
#include <gtest/gtest.h>

#include <QTest>

#include "app/control/vorla_view.h"
#include "app/library/song_library.h"
#include "app/library/windows/list_window.h"
#include "app/shell/program/program_windows.h"
#include "app/shell/windows/tray_icon.h"
#include "tests/app/shell/program/program_rig.h"

namespace vorla {
namespace {

using namespace program_test;

const QString kPlainTip = QStringLiteral("Vorla95 : MIDI Player");

TEST(PlayingMarks, TheSongPlayingIsMarkedInItsListAndNamedInTheTips) {
    ProgramRig rig;
    rig.settings("");
    ASSERT_TRUE(rig.start({rig.song("first.mid"), rig.song("second.mid")}));
    ProgramWindows& windows = *rig.app->windows();
    CVorlaView& view = *rig.app->view();
    SongLibrary& library = *rig.app->library();
    ASSERT_EQ(library.files().count(), 2);
    auto marks = [&] { return std::pair(windows.fileList().playingRow(), windows.playList().playingRow()); };
    EXPECT_EQ(marks(), std::pair(-1, -1));
    EXPECT_EQ(windows.tray().toolTip(), kPlainTip);

    // From the play list: its entry is marked, not the file list's row of the same song.
    view.selectAll();
    view.startPlayingFrom(1);
    ASSERT_TRUE(rig.playing());
    EXPECT_EQ(marks(), std::pair(-1, 1));
    const QString named = kPlainTip + QStringLiteral("\nsecond.mid");
    EXPECT_EQ(windows.tray().toolTip(), named);
    ASSERT_NE(rig.player(), nullptr);
    EXPECT_EQ(rig.player()->toolTip(), named);

    // Paused, it is still the song in play; stopped, nothing is.
    view.pause();
    EXPECT_EQ(marks(), std::pair(-1, 1));
    view.playerKey('P');
    ASSERT_TRUE(rig.playing());
    view.stop();
    EXPECT_EQ(marks(), std::pair(-1, -1));
    EXPECT_EQ(windows.tray().toolTip(), kPlainTip);
    EXPECT_EQ(rig.player()->toolTip(), kPlainTip);

    // From the file list: its row is marked while it waits its blank and while it plays.
    view.playFileSong(library.files().getItem(0));
    EXPECT_EQ(marks(), std::pair(0, -1));
    ASSERT_TRUE(rig.playing());
    EXPECT_EQ(marks(), std::pair(0, -1));
    EXPECT_EQ(windows.tray().toolTip(), kPlainTip + QStringLiteral("\nfirst.mid"));
    EXPECT_EQ(view.source(), SongSource::FileList);
}

}  // namespace
}  // namespace vorla
