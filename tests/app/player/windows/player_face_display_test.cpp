/*
 * Checks that calls on a PlayerFaceDisplay reach the skin inside a CMpFrame, as texts, channel
 * levels and repaints. One test reads the skin's texts after each call; the other shows the frame
 * and watches the view's paint events through an event filter. Both build the store, then the
 * frame, then the display, so the display is destroyed before the view it refers to and the store
 * outlives them both.
 */
#include "app/player/windows/player_face_display.h"

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QTest>
#include <vector>

#include "app/library/song_item.h"
#include "app/player/windows/mp_frame.h"
#include "app/player/windows/player_skin_view.h"
#include "app/settings/memory_settings_store.h"
#include "app/settings/program_settings.h"
#include "shared/cp932.h"

namespace vorla {
namespace {

TEST(PlayerFaceDisplay, TheControllersUpdatesReachTheFace) {
    MemorySettingsStore store;
    writeNumberSetting(store, kSettingCurrentVersion, 2511);
    CMpFrame frame(store, nullptr);
    PlayerSkin& skin = frame.view()->skin();
    PlayerFaceDisplay display(*frame.view(), nullptr, nullptr);

    SongItem song("/music/SET.LZH/SONG01.MID", *cp932::fromUtf8("春の歌"));
    song.setTime(125);
    display.songChanged(&song);
    EXPECT_EQ(skin.displayText(kFileName), "SONG01.MID");
    EXPECT_EQ(skin.displayText(kTitle), QString::fromUtf8("春の歌"));
    EXPECT_EQ(skin.displayText(kSongNumber), "  1/  1");  // not from the play list

    StatusBlock status{};
    status.State = kStatePlaying;
    // Times in the status block are milliseconds: 125000 is 2:05 and 61000 is 1:01, the two halves
    // of the clock text expected after the tick.
    status.SongLength = 125000;
    status.CurrentTime = 61000;
    status.Tempo = 500000;
    status.Speed = 100;
    status.Volume = 100;
    status.Ports[1].Channels[9].Level = 100;
    status.Ports[1].Channels[9].LeftLevel = 100;
    display.songLoaded(song, status);
    display.noteOn(1, 9, 100);
    // The note on port 1, channel 9 shows in column 9 before any tick has run.
    EXPECT_EQ(skin.channelLevels().column(9).level, 10000);
    display.displayTick(status);
    EXPECT_EQ(skin.displayText(kTime), " 1:01/ 2:05");

    // Progress text borrows the title's place; refresh() puts the song's own title back.
    display.progressText(*cp932::fromUtf8("MIDIポート準備中..."));
    EXPECT_EQ(skin.displayText(kTitle), QString::fromUtf8("MIDIポート準備中..."));
    display.refresh();
    EXPECT_EQ(skin.displayText(kTitle), QString::fromUtf8("春の歌"));

    display.songChanged(nullptr);
    EXPECT_EQ(skin.displayText(kFileName), "");
    EXPECT_EQ(skin.displayText(kSongNumber), "  0/  0");
}

// The areas the face's window is asked to paint.
class PaintRecorder : public QObject {
public:
    std::vector<QRect> painted;

protected:
    // Returning false passes the event on, so the view still paints itself while it is being
    // watched.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted.push_back(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
};

TEST(PlayerFaceDisplay, ATickPaintsWhatChangedAndNothingWhileTheFaceIsHidden) {
    MemorySettingsStore store;
    writeNumberSetting(store, kSettingCurrentVersion, 2511);
    CMpFrame frame(store, nullptr);
    PlayerSkin& skin = frame.view()->skin();
    PlayerFaceDisplay display(*frame.view(), nullptr, nullptr);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    SongItem song("/music/LONG.MID", "");
    StatusBlock status{};
    status.State = kStatePlaying;
    status.SongLength = 3600000;  // an hour: a second more does not move the position knob
    status.CurrentTime = 65000;
    status.Tempo = 500000;
    status.Speed = 100;
    status.Volume = 100;
    status.Bar = 33;
    status.Beat = 1;
    display.songLoaded(song, status);
    display.displayTick(status);
    // Pending paints are delivered before the recorder is installed, so it sees only what later
    // ticks cause.
    QCoreApplication::processEvents();  // what the song's start asked to paint
    PaintRecorder recorder;
    frame.view()->installEventFilter(&recorder);

    display.displayTick(status);
    EXPECT_TRUE(recorder.painted.empty()) << "nothing changed, nothing painted";

    status.CurrentTime = 66000;  // the clock's second: the logo's pulse is where it was
    display.displayTick(status);
    // No event loop runs between the tick and this check, so a merely queued repaint would fail
    // it. The assertion also guards the access to painted[0] below.
    ASSERT_EQ(recorder.painted.size(), 1u) << "painted at once, in the tick";
    EXPECT_TRUE(skin.partRect(kTime).contains(recorder.painted[0])) << "the clock, nothing else";
    EXPECT_TRUE(skin.displayText(kTime).startsWith(" 1:06/"));

    recorder.painted.clear();
    frame.hide();
    status.CurrentTime = 67000;
    display.displayTick(status);
    EXPECT_TRUE(recorder.painted.empty());
    EXPECT_TRUE(skin.displayText(kTime).startsWith(" 1:06/")) << "not drawn while hidden";
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // The status still says 67000 from the hidden tick; this tick draws it although the time has
    // not changed since.
    display.displayTick(status);
    EXPECT_TRUE(skin.displayText(kTime).startsWith(" 1:07/")) << "the first tick on the screen catches up";
}

}  // namespace
}  // namespace vorla
