#include "app/player/windows/player_face_display.h"

#include <gtest/gtest.h>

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
    status.SongLength = 125000;
    status.CurrentTime = 61000;
    status.Tempo = 500000;
    status.Speed = 100;
    status.Volume = 100;
    status.Ports[1].Channels[9].Level = 100;
    status.Ports[1].Channels[9].LeftLevel = 100;
    display.songLoaded(song, status);
    display.noteOn(1, 9, 100);
    EXPECT_EQ(skin.channelLevels().column(9).level, 10000);
    display.displayTick(status);
    EXPECT_EQ(skin.displayText(kTime), " 1:01/ 2:05");

    display.progressText(*cp932::fromUtf8("MIDIポート準備中..."));
    EXPECT_EQ(skin.displayText(kTitle), QString::fromUtf8("MIDIポート準備中..."));
    display.refresh();
    EXPECT_EQ(skin.displayText(kTitle), QString::fromUtf8("春の歌"));

    display.songChanged(nullptr);
    EXPECT_EQ(skin.displayText(kFileName), "");
    EXPECT_EQ(skin.displayText(kSongNumber), "  0/  0");
}

}  // namespace
}  // namespace vorla
