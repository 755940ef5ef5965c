// The MPRIS service as a desktop player widget sees it: a client on its own bus connection calls
// the service's methods and reads its properties and signals.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <vector>

#include "app/shell/mpris/mpris_service.h"
#include "shared/cp932.h"
#include "tests/app/shell/mpris/support/mpris_client.h"

namespace vorla {
namespace {

// A player whose state the test sets, recording what it is asked.
class RecordingPlayer final : public RemotePlayer {
public:
    RemoteStatus state = RemoteStatus::Stopped;
    RemoteTrack song;
    int64_t position = 0;
    int volume = 100;
    int speed = 100;
    std::vector<std::string> calls;

    RemoteStatus status() const override { return state; }
    RemoteTrack track() const override { return song; }
    int64_t positionUs() const override { return position; }
    int volumePercent() const override { return volume; }
    int speedPercent() const override { return speed; }
    // Tests clear these to make an action impossible. The service gets no notice of that; it finds
    // out when it next asks the player.
    bool hasNext = true, hasPrevious = true, seekable = true;
    bool canGoNext() const override { return hasNext; }
    bool canGoPrevious() const override { return hasPrevious; }
    bool canPlay() const override { return song.present; }
    // False in Stopped alone: a paused player still counts as able to pause, which is why Pause
    // while paused is accepted below and not refused.
    bool canPause() const override { return state != RemoteStatus::Stopped; }
    bool canSeek() const override { return seekable && song.lengthUs > 0; }
    void play() override {
        calls.push_back("play");
        state = RemoteStatus::Playing;
    }
    void pause() override {
        calls.push_back("pause");
        state = RemoteStatus::Paused;
    }
    void playPause() override {
        calls.push_back("playPause");
        state = state == RemoteStatus::Playing ? RemoteStatus::Paused : RemoteStatus::Playing;
    }
    void stop() override {
        calls.push_back("stop");
        state = RemoteStatus::Stopped;
    }
    // Next and Previous are recorded but leave song, state and position as they were, so the tests
    // can count on no visible change after them.
    void next() override { calls.push_back("next"); }
    void previous() override { calls.push_back("previous"); }
    void seekTo(int64_t us) override {
        // The target is kept as plain microseconds, so a seek to 30 s is recorded as "seek
        // 30000000". The position then moves too, since a later relative Seek starts from it.
        calls.push_back("seek " + std::to_string(us));
        position = us;
    }
    void setVolumePercent(int percent) override {
        calls.push_back("volume " + std::to_string(percent));
        volume = percent;
    }
    void setSpeedPercent(int percent) override {
        calls.push_back("speed " + std::to_string(percent));
        speed = percent;
    }
    void openFile(const std::string& path) override { calls.push_back("open " + path); }
    void raise() override { calls.push_back("raise"); }
    void quit() override { calls.push_back("quit"); }
};

using test::Client;
using test::SignalListener;
const QString kPlayer = test::kPlayerInterface;
const QString kRoot = test::kRootInterface;

struct Fixture : ::testing::Test {
    // The service is built on this player, so the player has to be declared first; members are
    // destroyed in reverse order, which also takes the service down before it.
    RecordingPlayer player;
    MprisService service{player};
    Client client;
    SignalListener listener;
    void SetUp() override {
        ASSERT_TRUE(listener.listen(client.bus()));
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus: run under dbus-run-session";
        // Song number 7 gives the track id /org/vorla95/song/7 that the tests use. The title is
        // CP932 bytes turned into UTF-8, the path has a character outside ASCII to show the URL
        // encoding, and the length is 95 s in microseconds.
        player.song = {true, 7, cp932::toUtf8("\x83\x65\x83\x58\x83\x67\x82\xcc\x8b\xc8"), "/music/曲.mid", 95'000'000};
        ASSERT_TRUE(service.registerOnSessionBus());
    }
};

TEST_F(Fixture, StatusAndMetadataShowTheCurrentSongWithItsJapaneseTitle) {
    EXPECT_EQ(client.property(kPlayer, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    // The map inside the property's variant arrives still marshalled as a QDBusArgument, so it has
    // to be streamed out into a QVariantMap before its keys can be read.
    const QDBusArgument arg = client.property(kPlayer, QStringLiteral("Metadata")).value<QDBusArgument>();
    QVariantMap metadata;
    arg >> metadata;
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("テストの曲"));
    EXPECT_EQ(metadata.value(QStringLiteral("mpris:length")).toLongLong(), 95'000'000);
    // 曲 is the UTF-8 bytes E6 9B B2, each percent-encoded; the slashes of the path stay.
    EXPECT_EQ(metadata.value(QStringLiteral("xesam:url")).toString(), QStringLiteral("file:///music/%E6%9B%B2.mid"));
    EXPECT_EQ(client.property(kRoot, QStringLiteral("Identity")).toString(), QStringLiteral("Vorla95"));
    EXPECT_EQ(client.property(kRoot, QStringLiteral("DesktopEntry")).toString(), QStringLiteral("vorla95"));
}

TEST_F(Fixture, MethodsReachThePlayerAndChangesAreSignalled) {
    struct Case {
        const char* method;
        std::string call;
        const char* status;
    };
    // The rows run in order on one player and each status builds on the row before: from Stopped
    // to Playing, Paused, Playing, Paused, then two rows that leave it Paused, then Stopped. That
    // is five status changes in seven calls.
    const std::vector<Case> cases{
        {"Play", "play", "Playing"},          {"Pause", "pause", "Paused"}, {"PlayPause", "playPause", "Playing"},
        {"PlayPause", "playPause", "Paused"}, {"Next", "next", "Paused"},   {"Previous", "previous", "Paused"},
        {"Stop", "stop", "Stopped"},
    };
    for (const Case& c : cases) {
        player.calls.clear();
        client.call(kPlayer, QString::fromLatin1(c.method));
        // The client's call returns after the reply has come, so the player has been reached by
        // now and needs no wait. Comparing with a one-element list also catches a call made twice.
        ASSERT_EQ(player.calls, std::vector<std::string>{c.call}) << c.method;
        EXPECT_EQ(client.property(kPlayer, QStringLiteral("PlaybackStatus")).toString(), QString::fromLatin1(c.status))
            << c.method;
    }
    // Listeners hear each status change once; Next and Previous changed nothing that shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.changedKeys.size() >= 5; }, 10000));
    // Waits on past the fifth signal so that a surplus one has time to arrive; the wait above ends
    // at five and could not show it.
    QTest::qWait(50);
    EXPECT_EQ(listener.changedKeys.size(), 5u);
    for (const QStringList& keys : listener.changedKeys) EXPECT_TRUE(keys.contains(QStringLiteral("PlaybackStatus")));

    // Another song: its metadata is announced and so is the position it starts at.
    player.song.serial = 8;
    player.position = 0;
    // The player is a plain object that tells nobody of its changes, so refresh() is what makes
    // the service look at it and announce the difference.
    service.refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !listener.seeks.empty(); }, 10000));
    // The wait above is for the seek alone, so this relies on the metadata change being sent ahead
    // of the seek and on the bus keeping one sender's order.
    EXPECT_TRUE(listener.changedKeys.back().contains(QStringLiteral("Metadata")));
    EXPECT_EQ(listener.seeks.back(), 0);
}

TEST_F(Fixture, SeekingKeepsInsideTheSongAndAnnouncesTheNewPosition) {
    const QDBusObjectPath id(QStringLiteral("/org/vorla95/song/7"));
    struct Case {
        QVariantList args;
        const char* method;
        std::vector<std::string> calls;
        qlonglong seeked;  // the position announced, -1 for none
    };
    // Each row starts from the position the one before left: 0, then 30 s, still 30 s after the
    // two ignored calls, 35 s after the Seek by 5 s. The song is 95 s long, so -60 s from 35 s
    // gives -25 s and is held at 0, while +200 s from 0 runs past the end and becomes Next, which
    // leaves the position at 0.
    const std::vector<Case> cases{
        {{QVariant::fromValue(id), QVariant::fromValue<qlonglong>(30'000'000)},
         "SetPosition",
         {"seek 30000000"},
         30'000'000},
        {{QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/vorla95/song/6"))),
          QVariant::fromValue<qlonglong>(1)},
         "SetPosition",
         {},
         -1},  // another song's id
        {{QVariant::fromValue(id), QVariant::fromValue<qlonglong>(96'000'000)}, "SetPosition", {}, -1},  // past the end
        {{QVariant::fromValue<qlonglong>(5'000'000)}, "Seek", {"seek 35000000"}, 35'000'000},
        // From 35 s the ends of the 64-bit range saturate: past the end is the next song.
        {{QVariant::fromValue<qlonglong>(INT64_MAX)}, "Seek", {"next"}, -1},
        {{QVariant::fromValue<qlonglong>(-60'000'000)}, "Seek", {"seek 0"}, 0},
        {{QVariant::fromValue<qlonglong>(200'000'000)}, "Seek", {"next"}, -1},
        {{QVariant::fromValue<qlonglong>(INT64_MIN)}, "Seek", {"seek 0"}, 0},
        {{QVariant::fromValue(id), QVariant::fromValue<qlonglong>(INT64_MAX)}, "SetPosition", {}, -1},
        {{QVariant::fromValue(id), QVariant::fromValue<qlonglong>(INT64_MIN)}, "SetPosition", {}, -1},
    };
    for (const Case& c : cases) {
        player.calls.clear();
        listener.seeks.clear();
        client.call(kPlayer, QString::fromLatin1(c.method), c.args);
        EXPECT_EQ(player.calls, c.calls) << c.method << " " << c.args.last().toLongLong();
        if (c.seeked >= 0) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !listener.seeks.empty(); }, 10000)) << c.method;
            EXPECT_EQ(listener.seeks.front(), c.seeked);
        } else {
            // Absence cannot be waited for, so a stray signal gets a short time to arrive before
            // the list is checked.
            QTest::qWait(20);
            EXPECT_TRUE(listener.seeks.empty()) << c.method;
        }
    }
}

TEST_F(Fixture, AnActionNotPossibleNowIsRefusedAndDoesNothing) {
    const QDBusObjectPath id(QStringLiteral("/org/vorla95/song/7"));
    struct Case {
        const char* what;
        std::function<void(RecordingPlayer&)> set;
        const char* method;
        QVariantList args;
        // True when the reply must be a D-Bus error. An action without effect, such as Pause while
        // paused, is answered normally but reaches the player no more than a refused one.
        bool refused;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases{
        {"Next on the last entry", [](RecordingPlayer& p) { p.hasNext = false; }, "Next", {}, true, {}},
        {"Next with one to go", [](RecordingPlayer&) {}, "Next", {}, false, {"next"}},
        {"Previous on the first entry", [](RecordingPlayer& p) { p.hasPrevious = false; }, "Previous", {}, true, {}},
        {"Pause while nothing plays", [](RecordingPlayer&) {}, "Pause", {}, true, {}},
        {"Pause while paused: no effect",
         [](RecordingPlayer& p) { p.state = RemoteStatus::Paused; },
         "Pause",
         {},
         false,
         {}},
        {"Play without a song", [](RecordingPlayer& p) { p.song.present = false; }, "Play", {}, true, {}},
        {"Play while playing: no effect",
         [](RecordingPlayer& p) { p.state = RemoteStatus::Playing; },
         "Play",
         {},
         false,
         {}},
        {"Seek in a song not loaded",
         [](RecordingPlayer& p) { p.seekable = false; },
         "Seek",
         {QVariant::fromValue<qlonglong>(1'000'000)},
         true,
         {}},
        {"SetPosition in a song not loaded",
         [](RecordingPlayer& p) { p.seekable = false; },
         "SetPosition",
         {QVariant::fromValue(id), QVariant::fromValue<qlonglong>(1'000'000)},
         true,
         {}},
        {"OpenUri of a web address",
         [](RecordingPlayer&) {},
         "OpenUri",
         {QStringLiteral("https://example.org/a.mid")},
         true,
         {}},
        {"Stop is always possible", [](RecordingPlayer& p) { p.song.present = false; }, "Stop", {}, false, {"stop"}},
    };
    for (const Case& c : cases) {
        // Each field a row may change is put back first, because the rows share one player and an
        // earlier one may have left it without a song or a next entry. After the row's own change
        // refresh() is not called, so the service has to judge by what the player answers at the
        // time of the call.
        player.state = RemoteStatus::Stopped;
        player.song.present = true;
        player.hasNext = player.hasPrevious = player.seekable = true;
        c.set(player);
        player.calls.clear();
        const QDBusMessage reply = client.call(kPlayer, QString::fromLatin1(c.method), c.args);
        EXPECT_EQ(reply.type() == QDBusMessage::ErrorMessage, c.refused) << c.what;
        EXPECT_EQ(player.calls, c.calls) << c.what;
    }
    // The properties say the same beforehand.
    player.state = RemoteStatus::Stopped;
    player.song.present = true;
    player.hasNext = false;
    player.seekable = false;
    // Brings the service up to date with the fields just set. Stopped makes CanPause false, while
    // CanPlay stays true because it rests on the song being present and not on the status.
    service.refresh();
    EXPECT_FALSE(client.property(kPlayer, QStringLiteral("CanGoNext")).toBool());
    EXPECT_FALSE(client.property(kPlayer, QStringLiteral("CanPause")).toBool());
    EXPECT_FALSE(client.property(kPlayer, QStringLiteral("CanSeek")).toBool());
    EXPECT_TRUE(client.property(kPlayer, QStringLiteral("CanPlay")).toBool());
}

TEST_F(Fixture, RateAndVolumeAreKeptInTheirRanges) {
    struct Case {
        const char* property;
        double value;
        std::string call;
    };
    // Rate is a factor and Volume a share of one, both passed on as percent: 1.5 becomes 150 and
    // 0.42 becomes 42. Rate is held to 10..500, so 9.0 gives 500 and 0.01, which would be 1, gives
    // 10; Volume is held to 0..100. A Rate of 0 is a pause and not the slowest speed.
    const std::vector<Case> cases{
        {"Rate", 1.5, "speed 150"},   {"Rate", 9.0, "speed 500"},    {"Rate", 0.01, "speed 10"},
        {"Rate", 0.0, "pause"},       {"Volume", 0.42, "volume 42"}, {"Volume", 2.0, "volume 100"},
        {"Volume", -1.0, "volume 0"},
    };
    for (const Case& c : cases) {
        player.calls.clear();
        client.setProperty(kPlayer, QString::fromLatin1(c.property), c.value);
        EXPECT_EQ(player.calls, std::vector<std::string>{c.call}) << c.property << " " << c.value;
    }
}

}  // namespace
}  // namespace vorla
