// The player window and the desktop's remote control as a person meets them in the installed
// program: under its own X display and window manager, on a private session bus for MPRIS, the
// capture devices as the ears. Each row starts the program with the settings and songs it needs,
// drives it with the pointer, the keys or MPRIS calls, and checks what the screen, the bus, the
// capture devices and the stored settings then show.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QUrl>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/commands/command_handlers.h"
#include "app/player/player_design.h"
#include "app/player/player_skin.h"
#include "app/settings/ini_settings_store.h"
#include "app/settings/memory_settings_store.h"
#include "app/settings/program_settings.h"
#include "app/shell/frame_layout.h"
#include "app/shell/window_placement.h"
#include "app/shell/windows/main_frame.h"
#include "tests/e2e/frame_probe.h"
#include "tests/e2e/program_fonts.h"
#include "tests/e2e/sanitizer_suppressions.h"
#include "tests/e2e/x_session.h"
#include "tests/engine/support/smf_builder.h"

namespace vorla::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr uint8_t kFirstNote = 0x3C;
constexpr uint8_t kSecondNote = 0x48;
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.vorla95");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");

int64_t monotonicMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// seconds of one note, eight a second; the velocity counts the notes from 1 (to 120, then again).
std::string oneNoteSong(uint8_t note, int lengthSeconds) {
    test::TrackBuilder track;
    for (int i = 0; i < lengthSeconds * 8; ++i) {
        const uint8_t velocity = static_cast<uint8_t>(1 + i % 120);
        track.event(i == 0 ? 0 : 60, {0x90, note, velocity}).event(60, {0x80, note, 0});
    }
    track.end(60);
    const test::Bytes bytes = test::smfFile(0, 480, {track});
    return std::string(bytes.begin(), bytes.end());
}

constexpr const char* kListHeader = "VORLA_FILE_LIST 3.1\r\nWIN32\r\nFTMIV\r\n";

std::string listItem(const std::string& path, const std::string& title) {
    return path + "\r\n" + title + "\r\nDefault\r\n-1:00\r\n100\r\n";
}

struct NoteOn {
    int64_t micros = 0;
    int note = 0;
    int velocity = 0;
};

// The note-ons every capture device got, in time order.
std::vector<NoteOn> capturedNotes(const std::string& folder, int64_t since = 0) {
    std::vector<NoteOn> notes;
    for (int device = 0; device < 4; ++device) {
        std::istringstream in(readAll(folder + "/device-" + std::to_string(device) + ".log"));
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            int64_t micros = 0;
            if (!(fields >> micros)) continue;
            std::vector<int> bytes;
            for (std::string byte; fields >> byte;) bytes.push_back(std::stoi(byte, nullptr, 16));
            if (micros >= since && bytes.size() == 3 && (bytes[0] & 0xF0) == 0x90 && bytes[2] > 0)
                notes.push_back({micros, bytes[1], bytes[2]});
        }
    }
    std::sort(notes.begin(), notes.end(), [](const NoteOn& a, const NoteOn& b) { return a.micros < b.micros; });
    return notes;
}

// The program installed once for every row, as a user has it.
std::string gProgram;
std::string gInstallRoot;

// One run of the program: its own scratch home, X display, session bus and capture folder.
class PlayerJourney : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "dbus-daemon"})
            if (findTool(tool).empty()) return;
        std::string pattern = (fs::temp_directory_path() / "vorla-player-e2e-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        gInstallRoot = pattern;
        Process install({VORLA_CMAKE_COMMAND, "--install", VORLA_BINARY_DIR, "--prefix", "/usr/local"},
                        {"DESTDIR=" + gInstallRoot + "/dest"}, gInstallRoot + "/install.log");
        if (install.wait(seconds(300)) == 0 && fs::exists(gInstallRoot + "/dest/usr/local/bin/vorla95"))
            gProgram = gInstallRoot + "/dest/usr/local/bin/vorla95";
        else
            std::cerr << readAll(gInstallRoot + "/install.log");
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        if (!gInstallRoot.empty()) fs::remove_all(gInstallRoot, ignored);
    }

    void SetUp() override {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "dbus-daemon"})
            if (findTool(tool).empty())
                GTEST_SKIP() << tool
                             << " is not installed (scripts/bootstrap installs xvfb openbox xdotool x11-utils dbus)";
        ASSERT_FALSE(gProgram.empty()) << "the program could not be installed";
        std::string pattern = (fs::temp_directory_path() / "vorla-player-row-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        for (const char* dir : {"config/PeltoSounds", "data", "capture", "songs", "home"})
            fs::create_directories(root_ + "/" + dir);
        for (const char* dir : {"run", "probe-run"}) {
            fs::create_directories(root_ + "/" + dir);
            fs::permissions(root_ + "/" + dir, fs::perms::owner_all);
        }
        x_ = std::make_unique<XSession>(root_);
        ASSERT_TRUE(x_->ready()) << "Xvfb or openbox did not start";
        ASSERT_TRUE(startBus()) << "no private session bus: " << readAll(root_ + "/dbus.log");
        // Stored settings: no first start (no quick setup), the defaults otherwise.
        settings().writeNumber("Settings", "CurrentVersion", 2511);
    }

    void TearDown() override {
        if (program_ && program_->running() && HasFailure()) std::cerr << log();
        program_.reset();
        gui_.reset();
        QDBusConnection::disconnectFromBus(busName());
        bus_.reset();
        store_.reset();
        x_.reset();
        std::error_code ignored;
        if (!root_.empty()) {
            if (!HasFailure())
                fs::remove_all(root_, ignored);
            else
                std::cerr << "the row's files are kept in " << root_ << "\n";
        }
    }

    // The settings file the program reads at start (written when the program starts).
    SettingsStore& settings() {
        if (!store_) store_ = std::make_unique<IniSettingsStore>(settingsPath());
        return *store_;
    }
    std::string settingsPath() const { return root_ + "/config/PeltoSounds/Vorla - Vorla95 MIDI Player.ini"; }

    std::string song(const std::string& name, uint8_t note, int lengthSeconds) {
        const std::string path = root_ + "/songs/" + name;
        writeFile(path, oneNoteSong(note, lengthSeconds));
        return path;
    }
    std::string list(const std::string& name, const std::vector<std::string>& songs) {
        std::string text = kListHeader;
        for (const std::string& s : songs) text += listItem(s, fs::path(s).stem().string());
        const std::string path = root_ + "/songs/" + name;
        writeFile(path, text);
        return path;
    }

    std::vector<std::string> environment() const {
        std::vector<std::string> env{x_->displayVariable(),
                                     "QT_QPA_PLATFORM=xcb",
                                     "HOME=" + root_ + "/home",
                                     "XDG_CONFIG_HOME=" + root_ + "/config",
                                     "XDG_DATA_HOME=" + root_ + "/data",
                                     "XDG_RUNTIME_DIR=" + root_ + "/run",
                                     "DBUS_SESSION_BUS_ADDRESS=" + busAddress_,
                                     "VORLA_MIDI_CAPTURE=" + root_ + "/capture"};
#if defined(__SANITIZE_THREAD__)
        // The program reads the test programs' one list of the uninstrumented libraries.
        env.push_back(std::string("TSAN_OPTIONS=suppressions=") + VORLA_SOURCE_DIR + "/tests/tsan.supp");
#endif
#if defined(__SANITIZE_ADDRESS__)
        writeFile(root_ + "/lsan.supp", kDbusBuffer);
        env.push_back("LSAN_OPTIONS=suppressions=" + root_ + "/lsan.supp");
#endif
        return env;
    }

    bool start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
               const std::vector<std::string>& unset = {}) {
        if (store_) {
            store_->flush();
            store_.reset();
        }
        std::vector<std::string> command{gProgram};
        command.insert(command.end(), args.begin(), args.end());
        std::vector<std::string> env = environment();
        // Left out: what unset names and what extraEnv gives again.
        std::erase_if(env, [&](const std::string& v) {
            const std::string name = v.substr(0, v.find('='));
            return std::find(unset.begin(), unset.end(), name) != unset.end() ||
                   std::any_of(extraEnv.begin(), extraEnv.end(),
                               [&](const std::string& e) { return e.substr(0, e.find('=')) == name; });
        });
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<std::string> left{"LD_LIBRARY_PATH", "SESSION_MANAGER"};
        left.insert(left.end(), unset.begin(), unset.end());
        program_ = std::make_unique<Process>(command, env, root_ + "/program.log", left);
        return program_->started();
    }
    std::string log() const { return "\n--- program output ---\n" + readAll(root_ + "/program.log"); }
    // Waits for the program to end by itself; its status.
    std::optional<int> ended(milliseconds limit = seconds(60)) { return program_->wait(limit); }

    std::vector<NoteOn> notes(int64_t since = 0) const { return capturedNotes(root_ + "/capture", since); }
    bool waitForNotes(uint8_t note, size_t count, int64_t since = 0, milliseconds limit = seconds(60)) const {
        return waitUntil(
            [&] {
                size_t n = 0;
                for (const NoteOn& on : notes(since)) n += on.note == note;
                return n >= count;
            },
            limit);
    }

    // ---- the session bus, as a desktop's player widget uses it

    bool startBus() {
        const std::string config = root_ + "/bus.conf";
        writeFile(config,
                  "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                  "<busconfig><type>session</type><listen>unix:dir=" +
                      root_ +
                      "/run</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                      "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                      "<allow own=\"*\"/></policy></busconfig>\n");
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        bus_ = std::make_unique<Process>(std::vector<std::string>{findTool("dbus-daemon"), "--config-file=" + config,
                                                                  "--nofork", "--nopidfile", "--print-address=3"},
                                         std::vector<std::string>{}, root_ + "/dbus.log", std::vector<std::string>{},
                                         fds[1]);
        close(fds[1]);
        std::string address;
        pollfd p{fds[0], POLLIN, 0};
        char buffer[512];
        while (address.find('\n') == std::string::npos && poll(&p, 1, 30000) > 0) {
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            address.append(buffer, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (address.find('\n') == std::string::npos) return false;
        busAddress_ = address.substr(0, address.find('\n'));
        return true;
    }

    QString busName() const { return QStringLiteral("player-e2e-%1").arg(QString::fromStdString(root_)); }
    QDBusConnection bus() { return QDBusConnection::connectToBus(QString::fromStdString(busAddress_), busName()); }
    bool serviceUp() {
        QDBusConnection c = bus();
        return c.isConnected() && c.interface()->isServiceRegistered(kService);
    }
    // A method call; the reply (an error reply when refused or when the program does not answer).
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& args = {},
                      int timeoutMs = 25000) {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, interface, method);
        m.setArguments(args);
        return bus().call(m, QDBus::Block, timeoutMs);
    }
    QVariant property(const QString& name, const QString& interface = kPlayer) {
        const QDBusMessage reply =
            call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments().front().value<QDBusVariant>().variant();
    }
    QString status() { return property(QStringLiteral("PlaybackStatus")).toString(); }
    QString trackId() {
        const QDBusArgument arg = property(QStringLiteral("Metadata")).value<QDBusArgument>();
        QVariantMap metadata;
        arg >> metadata;
        return metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
    }
    bool waitForStatus(const QString& wanted, milliseconds limit = seconds(60)) {
        return waitUntil([&] { return status() == wanted; }, limit, milliseconds(100));
    }

    // ---- this process on the same display, for the program's own layouts and the screen's pixels

    QApplication& gui() {
        if (!gui_) {
            setenv("DISPLAY", x_->display().c_str(), 1);
            setenv("XDG_RUNTIME_DIR", (root_ + "/probe-run").c_str(), 1);
            static int argc = 3;
            static char name[] = "e2e", platform[] = "-platform", xcb[] = "xcb";
            static char* argv[] = {name, platform, xcb, nullptr};
            gui_ = std::make_unique<QApplication>(argc, argv);
            useProgramFonts();
        }
        return *gui_;
    }
    QImage grab(const ScreenRect& r) {
        gui();
        return QGuiApplication::primaryScreen()->grabWindow(0, r.x, r.y, r.width, r.height).toImage();
    }
    // "全選択", then a double click on the play list's first entry, as a person starts a list.
    // A busy machine may part the two clicks by more than the double-click time: then it is
    // made again.
    bool playTheList(uint8_t firstNote) {
        return startTheList([&] { return waitForNotes(firstNote, 3, 0, seconds(20)); });
    }
    // The same, until started() says the list has started.
    bool startTheList(const std::function<bool()>& started) {
        const auto frame = x_->findWindow("^Vorla \\[FILE LIST\\]", seconds(60));
        if (!frame || !x_->activate(*frame)) return false;
        const auto rect = x_->windowRect(*frame);
        if (!rect) return false;
        gui();
        test::FrameProbe probed(rect->width, rect->height);
        CMainFrame& probe = probed.frame();
        const QWidget* selectAll = probe.findChild<QWidget*>(QStringLiteral("ctl1027"));
        if (!selectAll || probe.size() != QSize(rect->width, rect->height)) return false;
        const QPoint all = selectAll->mapTo(&probe, selectAll->rect().center());
        const LayoutRect plays = probe.currentLayout().playList;
        const QPoint row = probe.centralWidget()->mapTo(
            &probe,
            QPoint(plays.x + plays.width / 4, plays.y + static_cast<QFrame&>(probed.playFrame()).frameWidth() + 4));
        if (!x_->click(rect->x + all.x(), rect->y + all.y())) return false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!x_->click(rect->x + row.x(), rect->y + row.y(), 2)) return false;
            if (started()) return true;
        }
        return false;
    }

    // The names of the visible windows, for failure messages.
    std::string visibleWindows() {
        std::string names;
        const auto ids =
            runTool({findTool("xdotool"), "search", "--onlyvisible", "--name", "."}, {x_->displayVariable()});
        std::istringstream each(ids.value_or(""));
        for (std::string id; each >> id;)
            names +=
                "\n  " + runTool({findTool("xdotool"), "getwindowname", id}, {x_->displayVariable()}).value_or("?");
        return "\n--- windows ---" + names;
    }

    std::string xprop(const std::vector<std::string>& args) {
        std::vector<std::string> command{findTool("xprop")};
        command.insert(command.end(), args.begin(), args.end());
        return runTool(command, {x_->displayVariable()}).value_or("");
    }
    bool xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> command{findTool("xdotool")};
        command.insert(command.end(), args.begin(), args.end());
        return runTool(command, {x_->displayVariable()}).has_value();
    }

    std::string root_;
    std::string busAddress_;
    std::unique_ptr<XSession> x_;
    std::unique_ptr<Process> bus_;
    std::unique_ptr<Process> program_;
    std::unique_ptr<IniSettingsStore> store_;
    std::unique_ptr<QApplication> gui_;  // on this row's display: it goes before the display does
};

std::string describe(const ScreenRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

const char* const kPlayerWindow = "^Vorla\\[MIDI Player\\]$";

// ---- MPRIS at the ends of the 64-bit range

TEST_F(PlayerJourney, MprisSeekAndSetPositionAtTheEndsOfTheRange) {
    const std::string first = song("first.mid", kFirstNote, 60), second = song("second.mid", kSecondNote, 60);
    const std::string songs = list("two.mls", {first, second});
    ASSERT_TRUE(start({songs}));
    ASSERT_TRUE(playTheList(kFirstNote)) << "the list did not play" << log();
    ASSERT_TRUE(waitUntil([&] { return serviceUp(); }, seconds(30))) << log();
    const QString id = trackId();

    struct Row {
        const char* what;
        QString method;
        QVariantList args;
    };
    const std::vector<Row> refused{
        {"SetPosition far past the end",
         QStringLiteral("SetPosition"),
         {QVariant::fromValue(QDBusObjectPath(id)), QVariant::fromValue<qlonglong>(INT64_MAX)}},
        {"SetPosition before the start",
         QStringLiteral("SetPosition"),
         {QVariant::fromValue(QDBusObjectPath(id)), QVariant::fromValue<qlonglong>(INT64_MIN)}},
    };
    for (const Row& r : refused) {
        const QDBusMessage reply = call(kPlayer, r.method, r.args);
        EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << r.what << ": " << reply.errorMessage().toStdString();
        EXPECT_EQ(trackId(), id) << r.what << ": the song changed";
    }
    // Seek back by the whole range: the song starts again from its first note.
    const int64_t rewound = monotonicMicros();
    call(kPlayer, QStringLiteral("Seek"), {QVariant::fromValue<qlonglong>(INT64_MIN)});
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto n = notes(rewound);
            return !n.empty() && n.front().velocity <= 2;
        },
        seconds(30)))
        << "Seek(INT64_MIN) did not go back to the start" << log();
    // Seek forward by the whole range: past the end, so the next song.
    const int64_t skipped = monotonicMicros();
    call(kPlayer, QStringLiteral("Seek"), {QVariant::fromValue<qlonglong>(INT64_MAX)});
    ASSERT_TRUE(waitForNotes(kSecondNote, 3, skipped)) << "Seek(INT64_MAX) did not go to the next song" << log();
    EXPECT_TRUE(program_->running()) << log();
    call(kRoot, QStringLiteral("Quit"));
    EXPECT_EQ(ended(), 0) << log();
}

// ---- MPRIS says what the player does, and does what it says

TEST_F(PlayerJourney, MprisSaysWhatIsPossibleAndDoesWhatItSays) {
    const std::string first = song("first.mid", kFirstNote, 60), second = song("second.mid", kSecondNote, 60);
    ASSERT_TRUE(start({list("two.mls", {first, second})}));
    ASSERT_TRUE(playTheList(kFirstNote)) << "the list did not play" << log();
    ASSERT_TRUE(waitUntil([&] { return serviceUp(); }, seconds(30))) << log();
    auto can = [&](const char* name) { return property(QString::fromLatin1(name)).toBool(); };
    auto refused = [&](const QString& method, const QVariantList& args = {}) {
        return call(kPlayer, method, args).type() == QDBusMessage::ErrorMessage;
    };
    auto quietFor = [&](milliseconds quiet) {
        const int64_t since = monotonicMicros();
        return waitUntil([&] { return monotonicMicros() - since >= quiet.count() * 1000; }, quiet + seconds(1)) &&
               notes(since).empty();
    };

    // Playing the first of two: everything but Previous.
    ASSERT_TRUE(waitForStatus(QStringLiteral("Playing"))) << log();
    EXPECT_TRUE(can("CanPlay")) << "a desktop widget asks CanPlay before it shows the song";
    EXPECT_TRUE(can("CanPause"));
    EXPECT_TRUE(can("CanSeek"));
    EXPECT_TRUE(can("CanGoNext"));
    EXPECT_FALSE(can("CanGoPrevious"));
    EXPECT_TRUE(refused(QStringLiteral("Previous")));

    // A seek while paused stays paused, and Play resumes at the new place.
    call(kPlayer, QStringLiteral("Pause"));
    ASSERT_TRUE(waitForStatus(QStringLiteral("Paused"))) << log();
    call(kPlayer, QStringLiteral("Seek"), {QVariant::fromValue<qlonglong>(10'000'000)});
    EXPECT_EQ(status(), QStringLiteral("Paused"));
    EXPECT_TRUE(quietFor(milliseconds(1500))) << "the seek started the song";
    EXPECT_EQ(status(), QStringLiteral("Paused"));
    const int64_t resumed = monotonicMicros();
    call(kPlayer, QStringLiteral("Play"));
    ASSERT_TRUE(waitForNotes(kFirstNote, 1, resumed)) << log();
    EXPECT_GT(notes(resumed).front().velocity, 60) << "it did not resume at 10 s";
    EXPECT_EQ(status(), QStringLiteral("Playing"));

    // Next, and Pause at once, in the blank before the second song: refused, not ignored.
    call(kPlayer, QStringLiteral("Next"));
    const bool pauseRefused = refused(QStringLiteral("Pause"));
    EXPECT_TRUE(pauseRefused || waitForStatus(QStringLiteral("Paused"), seconds(5)))
        << "Pause in the blank before a song was taken and then not done";
    if (pauseRefused) {
        ASSERT_TRUE(waitForNotes(kSecondNote, 3)) << log();
    }

    // The last entry, no Repeat: no Next, and a refused Next changes nothing.
    ASSERT_TRUE(waitForStatus(QStringLiteral("Playing"))) << log();
    ASSERT_TRUE(waitUntil([&] { return !can("CanGoNext"); }, seconds(10))) << "CanGoNext on the last entry";
    EXPECT_TRUE(can("CanGoPrevious"));
    const QString last = trackId();
    EXPECT_TRUE(refused(QStringLiteral("Next")));
    EXPECT_EQ(trackId(), last);

    // Stop rewinds: Play then starts the song again from its first note.
    call(kPlayer, QStringLiteral("Stop"));
    ASSERT_TRUE(waitForStatus(QStringLiteral("Stopped"))) << log();
    EXPECT_FALSE(can("CanPause"));
    EXPECT_TRUE(can("CanPlay"));
    const int64_t again = monotonicMicros();
    call(kPlayer, QStringLiteral("Play"));
    ASSERT_TRUE(waitForNotes(kSecondNote, 1, again)) << log();
    EXPECT_EQ(notes(again).front().velocity, 1) << "Play after Stop did not start the song again";

    call(kRoot, QStringLiteral("Quit"));
    EXPECT_EQ(ended(), 0) << log();
}

// ---- a display interval below 55 ms

TEST_F(PlayerJourney, ADisplayIntervalBelow55MsIsTheRateTheTimeChangesOnTheScreen) {
    // The time in thousandths, so that every refresh shows a new picture of it.
    writeNumberSetting(settings(), kSettingTimer, 10);
    settings().writeText(std::string(kPlayerSection) + "/Time", "Style2", "3");
    const std::string one = song("one.mid", kFirstNote, 60);
    ASSERT_TRUE(start({one}));  // one song: the player alone, playing
    const auto player = x_->findWindow(kPlayerWindow, seconds(60));
    ASSERT_TRUE(player) << log();
    ASSERT_TRUE(waitForNotes(kFirstNote, 3)) << log();
    const auto window = x_->windowRect(*player);
    ASSERT_TRUE(window);

    // Where the time is, from the program's own face with the same settings.
    gui();
    MemorySettingsStore same;
    same.writeText(std::string(kPlayerSection) + "/Time", "Style2", "3");
    PlayerSkin face;
    face.create(same);
    face.resizeToWidth(window->width);
    ASSERT_EQ(face.size(), QSize(window->width, window->height)) << "not the default face";
    const QRect time = face.partRect(kTime);
    const ScreenRect shown{window->x + time.x(), window->y + time.y(), time.width(), time.height()};

    // Count the different pictures of the time over two seconds of playing.
    QImage last = grab(shown);
    int changes = 0;
    const int64_t begin = monotonicMicros();
    while (monotonicMicros() - begin < 2'000'000) {
        const QImage now = grab(shown);
        if (now != last) ++changes;
        last = now;
    }
    const double perSecond = changes / ((monotonicMicros() - begin) / 1e6);
    // A 55 ms timer cannot show more than 18 a second.
    EXPECT_GT(perSecond, 25.0) << "the time changed " << perSecond << " times a second with a 10 ms interval";
    call(kRoot, QStringLiteral("Quit"));
    EXPECT_EQ(ended(), 0) << log();
}

// ---- the player's place among the windows

TEST_F(PlayerJourney, ThePlayerHasNoTaskbarButtonAndDialogsStandAboveIt) {
    writeNumberSetting(settings(), kSettingStartupOption1, 0x20);  // the player beside the file list
    ASSERT_TRUE(start({}));
    const auto player = x_->findWindow(kPlayerWindow, seconds(60));
    const auto frame = x_->findWindow("^Vorla \\[FILE LIST\\]", seconds(60));
    ASSERT_TRUE(player && frame) << log();
    EXPECT_TRUE(waitUntil(
        [&] {
            return xprop({"-id", *player, "_NET_WM_STATE"}).find("_NET_WM_STATE_SKIP_TASKBAR") != std::string::npos;
        },
        seconds(10)))
        << "the player has a taskbar button: " << xprop({"-id", *player, "_NET_WM_STATE"});

    // The open dialog (Ctrl+O on the file list) over the always-on-top player.
    ASSERT_TRUE(x_->activate(*frame));
    ASSERT_TRUE(x_->key("ctrl+o"));
    const auto dialog = x_->findWindow("^開く$", seconds(30));
    ASSERT_TRUE(dialog) << "the open dialog did not come" << visibleWindows() << log();
    // Bottom to top, as the window manager stacks them.
    auto stackingIndex = [&](const std::string& window) {
        const std::string stacking = xprop({"-root", "_NET_CLIENT_LIST_STACKING"});
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(window));
        const size_t at = stacking.find(hex);
        return at == std::string::npos ? -1
                                       : static_cast<int>(std::count(stacking.begin(), stacking.begin() + at, ','));
    };
    EXPECT_TRUE(waitUntil([&] { return stackingIndex(*dialog) > stackingIndex(*player); }, seconds(10)))
        << "the dialog is under the player: " << xprop({"-root", "_NET_CLIENT_LIST_STACKING"});
    ASSERT_TRUE(x_->activate(*dialog));
    ASSERT_TRUE(x_->key("Escape"));
    ASSERT_TRUE(waitUntil([&] { return !x_->windowShown("^開く$"); }, seconds(30)));
    call(kRoot, QStringLiteral("Quit"));
    EXPECT_EQ(ended(), 0) << log();
}

// ---- the text viewer beside a docked player

TEST_F(PlayerJourney, TheTextViewerOpensInsideTheWorkAreaBelowADockedPlayer) {
    writeNumberSetting(settings(), kSettingDocked, 1);  // docked at the top
    // A large viewer font: thirty lines of it are taller than the screen.
    settings().writeText("Settings", "ViewerFont_Name", "DejaVu Sans Mono");
    settings().writeNumber("Settings", "ViewerFont_Height", -32);
    const std::string one = song("one.mid", kFirstNote, 60);
    std::string text;
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + " of the song's notes\n";
    writeFile(root_ + "/songs/one.txt", text);
    ASSERT_TRUE(start({one}));
    const auto player = x_->findWindow(kPlayerWindow, seconds(60));
    ASSERT_TRUE(player) << log();
    ASSERT_TRUE(waitForNotes(kFirstNote, 3)) << log();
    // The work area the window manager gives, the docked player's edge left out.
    ScreenRect area;
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::string workArea = xprop({"-root", "_NET_WORKAREA"});
            const size_t at = workArea.find('=');
            return at != std::string::npos &&
                   std::sscanf(workArea.c_str() + at + 1, " %d, %d, %d, %d", &area.x, &area.y, &area.width,
                               &area.height) == 4 &&
                   area.y > 0;
        },
        seconds(30)))
        << "the docked player reserves no edge: " << xprop({"-root", "_NET_WORKAREA"});

    // The player's menu (the space bar), "DOCﾌｧｲﾙ表示(&D)".
    ASSERT_TRUE(x_->activate(*player));
    ASSERT_TRUE(x_->key("space"));
    ASSERT_TRUE(waitUntil([&] { return x_->key("d") && x_->windowShown("^one\\.txt$"); }, seconds(30)))
        << "no text viewer" << visibleWindows() << log();
    const auto viewer = x_->findWindow("^one\\.txt$", seconds(10));
    ASSERT_TRUE(viewer);
    std::string seen;
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto r = x_->windowRect(*viewer);
            const std::string extents = xprop({"-id", *viewer, "_NET_FRAME_EXTENTS"});
            int left = 0, right = 0, top = 0, bottom = 0;
            const size_t at = extents.find('=');
            if (!r || at == std::string::npos) return false;
            std::sscanf(extents.c_str() + at + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom);
            const ScreenRect outer{r->x - left, r->y - top, r->width + left + right, r->height + top + bottom};
            seen = describe(outer) + " in " + describe(area);
            return outer.x >= area.x && outer.y >= area.y && outer.x + outer.width <= area.x + area.width &&
                   outer.y + outer.height <= area.y + area.height;
        },
        seconds(30)))
        << "the viewer is not inside the work area: " << seen;
    call(kRoot, QStringLiteral("Quit"));
    EXPECT_EQ(ended(), 0) << log();
}

// ---- docking the player and taking it back

TEST_F(PlayerJourney, DockedAtTheTopAndDraggedBackItFloatsWithItsWidthAfterARestartToo) {
    writeNumberSetting(settings(), kSettingStartupOption1, 0x20);  // the player beside the file list
    ASSERT_TRUE(start({}));
    auto player = x_->findWindow(kPlayerWindow, seconds(60));
    ASSERT_TRUE(player) << log();
    const auto floating = x_->windowRect(*player);
    ASSERT_TRUE(floating);
    ASSERT_LT(floating->width, 1024) << "the player starts as wide as the screen";

    // The face is the window's caption: pressed on an empty place left of its title.
    gui();
    MemorySettingsStore nothingStored;
    PlayerSkin face;
    face.create(nothingStored);
    face.resizeToWidth(floating->width);
    const QPoint grip(face.partRect(kTitle).left() - 2, face.partRect(kTitle).top() + 3);
    auto drag = [&](const ScreenRect& from, QPoint to) {
        const QPoint start(from.x + grip.x(), from.y + grip.y());
        if (!xdotool({"mousemove", std::to_string(start.x()), std::to_string(start.y()), "mousedown", "1"}))
            return false;
        for (int step = 1; step <= 8; ++step) {
            const QPoint at = start + (to - start) * step / 8;
            if (!xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "sleep", "0.05"})) return false;
        }
        return xdotool({"mouseup", "1"});
    };
    std::string seen;
    auto settlesAt = [&](const std::function<bool(const ScreenRect&)>& wanted) {
        return waitUntil(
            [&] {
                const auto r = x_->windowRect(*player);
                if (r) seen = describe(*r);
                return r && wanted(*r);
            },
            seconds(30));
    };

    // To the top edge: docked, as wide as the screen.
    ASSERT_TRUE(drag(*floating, QPoint(512, 5)));
    ASSERT_TRUE(settlesAt([](const ScreenRect& r) { return r.y == 0 && r.width == 1024; }))
        << "not docked at the top: " << seen << log();

    // Docked when the program ends: the width stored is still the floating one, and the next
    // start docks again.
    call(kRoot, QStringLiteral("Quit"));
    ASSERT_EQ(ended(), 0) << log();
    EXPECT_EQ(readNumberSetting(settings(), kSettingWidth), floating->width) << "the docked width was stored";
    EXPECT_EQ(readNumberSetting(settings(), kSettingDocked), 1);
    ASSERT_TRUE(start({}));
    player = x_->findWindow(kPlayerWindow, seconds(60));
    ASSERT_TRUE(player) << log();
    ASSERT_TRUE(settlesAt([](const ScreenRect& r) { return r.y == 0 && r.width == 1024; }))
        << "not docked after the restart: " << seen << log();

    // Back to the middle: floating again, with the width it had.
    ASSERT_TRUE(drag(*x_->windowRect(*player), QPoint(512, 400)));
    ASSERT_TRUE(settlesAt([&](const ScreenRect& r) { return r.y > 100 && r.width == floating->width; }))
        << "undocked, the player did not take back its width " << floating->width << ": " << seen << log();

    // Stored as floating: the next start shows it so.
    call(kRoot, QStringLiteral("Quit"));
    ASSERT_EQ(ended(), 0) << log();
    EXPECT_EQ(readNumberSetting(settings(), kSettingWidth), floating->width);
    EXPECT_EQ(readNumberSetting(settings(), kSettingDocked), -1);
    ASSERT_TRUE(start({}));
    player = x_->findWindow(kPlayerWindow, seconds(60));
    ASSERT_TRUE(player) << log();
    ASSERT_TRUE(settlesAt([&](const ScreenRect& r) { return r.width == floating->width && r.y > 100; }))
        << "after a restart: " << seen << log();
    call(kRoot, QStringLiteral("Quit"));
    EXPECT_EQ(ended(), 0) << log();
}

// ---- the mode of a song in a home folder whose name says "xg"

TEST_F(PlayerJourney, TheHomeFolderSNameChoosesNoMode) {
    const std::string home = root_ + "/home/xg-fan";  // the user's name, not the song's
    fs::create_directories(home + "/music");
    const std::string known = home + "/music/known.mid", added = home + "/music/added.mid";
    writeFile(known, oneNoteSong(kFirstNote, 10));
    writeFile(added, oneNoteSong(kSecondNote, 10));
    const std::string songs = home + "/music/songs.mls";
    writeFile(songs, std::string(kListHeader) + listItem(known, "known"));
    ASSERT_TRUE(start({songs}, {"HOME=" + home}));
    ASSERT_TRUE(x_->findWindow("^Vorla \\[FILE LIST\\] - songs\\.mls$", seconds(60))) << log();
    ASSERT_TRUE(waitUntil([&] { return serviceUp(); }, seconds(30))) << log();
    // A song handed over by the desktop joins the list, its mode chosen as it enters.
    call(kPlayer, QStringLiteral("OpenUri"), {QUrl::fromLocalFile(QString::fromStdString(added)).toString()});
    ASSERT_TRUE(waitForNotes(kSecondNote, 3)) << log();
    call(kRoot, QStringLiteral("Quit"));
    ASSERT_EQ(ended(), 0) << log();
    // The list, saved as the program ends: the added song got the top mode, not "XG".
    const std::string saved = readAll(songs);
    const size_t at = saved.find(added + "\r\n");
    ASSERT_NE(at, std::string::npos) << saved;
    std::istringstream item(saved.substr(at));
    std::string path, title, mode;
    std::getline(item, path);
    std::getline(item, title);
    std::getline(item, mode);
    EXPECT_EQ(mode, "Default\r") << "the home folder's name chose the mode";
}

// ---- the built-in synth without an audio device

TEST_F(PlayerJourney, WithoutAnAudioDeviceTheBoxIsThePrograms) {
    // No capture devices: the built-in synth (or nothing) is all there is, and this machine has
    // no sound card for it.
    const std::string one = song("one.mid", kFirstNote, 10);
    ASSERT_TRUE(start({one}, {"VORLA_AUDIO_DRIVER=alsa"}, {"VORLA_MIDI_CAPTURE"}));
    const auto box = x_->findWindow("^(Vorla95|libvorla95\\.so|VORLA95\\.DLL)$", seconds(60));
    ASSERT_TRUE(box) << "no box said the device cannot be used" << visibleWindows() << log();
    EXPECT_TRUE(x_->windowShown("^Vorla95$")) << "the box does not name the program" << visibleWindows();
    ASSERT_TRUE(x_->activate(*box));
    ASSERT_TRUE(x_->key("Return"));
    ASSERT_TRUE(waitUntil([&] { return !x_->windowShown("^(Vorla95|libvorla95\\.so)$"); }, seconds(30)));
    EXPECT_TRUE(program_->running()) << log();
}

// ---- quitting while a box raised by the song's preparation is open

TEST_F(PlayerJourney, QuittingWhileAPreparationBoxIsOpenEndsTheProgram) {
    const struct {
        const char* what;
        bool signal;  // the session ending (SIGTERM), else the desktop's Quit
    } rows[] = {{"the desktop's Quit", false}, {"the session ending", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A listed song that is gone: its preparation fails and says so in a box, which waits.
        const std::string gone = song("gone.mid", kFirstNote, 10);
        const std::string songs = list("gone.mls", {gone});
        fs::remove(gone);
        ASSERT_TRUE(start({songs}));
        ASSERT_TRUE(waitUntil([&] { return serviceUp(); }, seconds(60))) << log();
        const char* const boxName = "^(Vorla95|libvorla95\\.so)$";
        ASSERT_TRUE(startTheList([&] { return x_->findWindow(boxName, seconds(20)).has_value(); }))
            << "the preparation's box did not appear" << visibleWindows() << log();
        if (row.signal)
            ::kill(program_->pid(), SIGTERM);
        else
            call(kRoot, QStringLiteral("Quit"), {}, 5000);  // its reply may not come: the program ends
        const std::optional<int> status = ended(seconds(60));
        ASSERT_TRUE(status) << "the program hangs while the box is open" << log();
        EXPECT_EQ(*status, 0) << log();
        EXPECT_FALSE(x_->windowShown(boxName));
    }
}

// ---- stored placements at the ends of the range

TEST_F(PlayerJourney, ExtremeStoredPlacementsComeBackWhollyOnTheScreen) {
    const struct {
        const char* what;
        const char* windowPos;
    } rows[] = {
        {"a placement far up and left", "-5000,-5000,-4400,-4580,1"},
        {"the same, stored hidden", "-5000,-5000,-4400,-4580,0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        writeNumberSetting(settings(), kSettingPosX, INT32_MIN);
        writeNumberSetting(settings(), kSettingPosY, INT32_MAX);
        writeTextSetting(settings(), kSettingWindowPos, row.windowPos);
        writeNumberSetting(settings(), kSettingStartupOption1, 0x20);  // the player beside the file list
        ASSERT_TRUE(start({}));
        const auto frame = x_->findWindow("^Vorla \\[FILE LIST\\]", seconds(60));
        ASSERT_TRUE(frame) << "the file-list window is not shown" << log();
        const auto player = x_->findWindow(kPlayerWindow, seconds(60));
        ASSERT_TRUE(player) << "the player window is not shown" << log();
        // Both wholly on the 1024x768 screen, the file list's title bar too.
        const auto inside = [](const ScreenRect& r) {
            return r.x >= 0 && r.y >= 0 && r.x + r.width <= 1024 && r.y + r.height <= 768;
        };
        std::string seen;
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto f = x_->windowRect(*frame), p = x_->windowRect(*player);
                const std::string extents = xprop({"-id", *frame, "_NET_FRAME_EXTENTS"});
                const size_t at = extents.find('=');
                int left = 0, right = 0, top = 0, bottom = 0;
                if (at != std::string::npos)
                    std::sscanf(extents.c_str() + at + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom);
                if (!f || !p) return false;
                const ScreenRect outer{f->x - left, f->y - top, f->width + left + right, f->height + top + bottom};
                seen = "file list " + describe(outer) + ", player " + describe(*p);
                return inside(*p) && inside(outer);
            },
            seconds(30)))
            << seen << log();
        ASSERT_TRUE(x_->activate(*frame));
        ASSERT_TRUE(x_->key("ctrl+q"));
        ASSERT_EQ(ended(), 0) << log();
    }
}

}  // namespace
}  // namespace vorla::e2e
