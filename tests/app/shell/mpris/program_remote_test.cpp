// What the desktop sees of the real program: every change reaches it as it happens, with no
// polling behind it. The changes come from where a user makes them: the lists, the player
// face's speed gauge, the transport. The real program offscreen on a private session bus.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/library/song_library.h"
#include "app/library/windows/list_window.h"
#include "app/shell/mpris/desktop_remote.h"
#include "tests/app/shell/mpris/support/mpris_client.h"
#include "tests/app/shell/program/program_rig.h"

namespace vorla {
namespace {

using namespace program_test;

TEST(ProgramRemote, ChangesReachTheDesktopAsTheyHappen) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus: run under dbus-run-session";
    ProgramRig rig;
    rig.settings("");
    ASSERT_TRUE(rig.start({}));
    ASSERT_TRUE(rig.app->windows()->desktopRemote().service().registered());
    SongLibrary& library = *rig.app->library();
    library.plays().addIndex(rig.addSong("a.mid", noteRun(40, 480)));  // twenty seconds each
    const int second = rig.addSong("b.mid", noteRun(40, 480));

    test::Client client;
    test::SignalListener listener;
    ASSERT_TRUE(listener.listen(client.bus()));
    const QString player = test::kPlayerInterface;
    auto announced = [&](const char* key) {
        return QTest::qWaitFor(
            [&] {
                return std::any_of(listener.changedKeys.begin(), listener.changedKeys.end(),
                                   [&](const QStringList& keys) { return keys.contains(QString::fromLatin1(key)); });
            },
            20000);
    };

    rig.app->windows()->playList().startPlayingWanted(0);
    ASSERT_TRUE(rig.playing());
    EXPECT_TRUE(announced("PlaybackStatus"));
    EXPECT_EQ(client.property(player, QStringLiteral("CanGoNext")).toBool(), false);

    // A second song joins the play list: there is a next one now.
    listener.changedKeys.clear();
    library.plays().addIndex(second);
    EXPECT_TRUE(announced("CanGoNext"));

    // The face's speed gauge (through the controller, like every transport change).
    listener.changedKeys.clear();
    ASSERT_TRUE(rig.app->view()->setSpeed(150));
    EXPECT_TRUE(announced("Rate"));
    EXPECT_DOUBLE_EQ(client.property(player, QStringLiteral("Rate")).toDouble(), 1.5);

    // Stopped from the program's own button.
    listener.changedKeys.clear();
    rig.app->view()->playerKey(kKeyStop);
    EXPECT_TRUE(announced("PlaybackStatus"));
    EXPECT_EQ(client.property(player, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
}

}  // namespace
}  // namespace vorla
