// The desktop's media keys on the real controller: MPRIS calls on the session bus play, pause,
// resume, seek and skip the play list through the engine into the capture devices.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <algorithm>

#include "app/shell/mpris/desktop_remote.h"
#include "shared/cp932.h"
#include "tests/app/control/support/controller_rig.h"
#include "tests/app/shell/mpris/support/mpris_client.h"

namespace vorla {
namespace {

using test::Bytes;
using test::ControllerRig;
using test::TrackBuilder;

// A song of eight notes of half a second each, its first track named by title (CP932).
Bytes namedSong(const std::string& title, uint8_t firstNote) {
    TrackBuilder track;
    Bytes name{0xFF, 0x03, static_cast<uint8_t>(title.size())};
    name.insert(name.end(), title.begin(), title.end());
    track.raw(test::cat({test::varLen(0), name}));
    track.event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    for (int i = 0; i < 8; ++i) {
        const uint8_t note = static_cast<uint8_t>(firstNote + i);
        track.event(0, {0x90, note, 100});
        track.event(480, {0x80, note, 0});
    }
    track.end();
    return test::smfFile(0, 480, {track});
}

bool heardNote(uint64_t since, uint8_t from, uint8_t to) {
    for (const test::Note& n : test::noteOnsSince(since)) {
        if (n.note >= from && n.note <= to) return true;
    }
    return false;
}

TEST(DesktopRemote, MediaKeysDriveThePlayListThroughTheEngine) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus: run under dbus-run-session";
    ControllerRig rig;
    const std::string title = "\x83\x65\x83\x58\x83\x67\x82\xcc\x8b\xc8";  // テストの曲
    const std::string a = test::writeSong("remote-a.mid", namedSong(title, 60));
    const std::string b = test::writeSong("remote-b.mid", namedSong("B", 80));
    rig.playList({a, b});
    rig.library->files().getItem(0)->setTitle(title);

    DesktopRemote remote(*rig.view, {});
    ASSERT_TRUE(remote.start());
    test::Client client;
    test::SignalListener listener;
    ASSERT_TRUE(listener.listen(client.bus()));
    const QString player = test::kPlayerInterface;
    auto status = [&] { return client.property(player, QStringLiteral("PlaybackStatus")).toString(); };

    // Play: the first song sounds, and the desktop sees its Japanese title.
    uint64_t since = test::monotonicMicros();
    client.call(player, QStringLiteral("PlayPause"));
    ASSERT_TRUE(ControllerRig::waitFor([&] { return heardNote(since, 60, 67); }));
    QVariantMap metadata;
    client.property(player, QStringLiteral("Metadata")).value<QDBusArgument>() >> metadata;
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("テストの曲"));
    EXPECT_GT(metadata.value(QStringLiteral("mpris:length")).toLongLong(), 3'000'000);
    EXPECT_EQ(status(), QStringLiteral("Playing"));

    // Pause and resume reach the engine.
    client.call(player, QStringLiteral("Pause"));
    ASSERT_TRUE(ControllerRig::waitFor([&] { return rig.view->statusState() == kStatePaused; }));
    EXPECT_EQ(status(), QStringLiteral("Paused"));
    since = test::monotonicMicros();
    client.call(player, QStringLiteral("PlayPause"));
    ASSERT_TRUE(ControllerRig::waitFor([&] { return rig.view->statusState() == kStatePlaying; }));
    EXPECT_EQ(status(), QStringLiteral("Playing"));

    // SetPosition moves within the song and is announced.
    listener.seeks.clear();
    const QDBusObjectPath track = metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>();
    client.call(player, QStringLiteral("SetPosition"),
                {QVariant::fromValue(track), QVariant::fromValue<qlonglong>(2'000'000)});
    ASSERT_TRUE(ControllerRig::waitFor([&] { return !listener.seeks.empty(); }));
    EXPECT_GE(listener.seeks.front(), 2'000'000);
    EXPECT_LT(listener.seeks.front(), 3'500'000);

    // Next: the second song's notes arrive.
    since = test::monotonicMicros();
    client.call(player, QStringLiteral("Next"));
    ASSERT_TRUE(ControllerRig::waitFor([&] { return heardNote(since, 80, 87); }));
    client.call(player, QStringLiteral("Stop"));
    ASSERT_TRUE(ControllerRig::waitFor([&] { return rig.view->statusState() != kStatePlaying; }));
}

}  // namespace
}  // namespace vorla
