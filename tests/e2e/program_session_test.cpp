// One session with the installed program, as a user has it: installed into a fresh prefix, started
// for the first time under its own X display and window manager with a list of two songs, the
// MIDI port quick setup answered, the play list filled and its first entry double-clicked, pause
// and next pressed on the player window, Ctrl+Q. The capture devices stand in for the MIDI ports.
// Where a control is on the screen comes from the program's own layout code (the main frame and
// the player face built here with the same fonts), never from fixed coordinates.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/commands/command_handlers.h"
#include "app/player/player_skin.h"
#include "app/settings/ini_settings_store.h"
#include "app/settings/memory_settings_store.h"
#include "app/settings/program_settings.h"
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

constexpr uint8_t kFirstNote = 0x3C;   // the first song plays only this note
constexpr uint8_t kSecondNote = 0x48;  // the second only this one
constexpr int kChosenDevice = 2;       // the quick setup's answer for port 1: "Capture 2"

// One minute of one note, eight times a second (120 ticks of 480 at 120 beats a minute). The
// velocity counts the notes, 1 to 120 and again, so the log tells where in the song a note is.
std::string oneNoteSong(uint8_t note) {
    test::TrackBuilder track;
    for (int i = 0; i < 480; ++i) {
        const uint8_t velocity = static_cast<uint8_t>(1 + i % 120);
        track.event(i == 0 ? 0 : 60, {0x90, note, velocity}).event(60, {0x80, note, 0});
    }
    track.end(60);
    const test::Bytes bytes = test::smfFile(0, 480, {track});
    return std::string(bytes.begin(), bytes.end());
}

std::string listItem(const std::string& path, const std::string& title, const std::string& time) {
    return path + "\r\n" + title + "\r\nDefault\r\n" + time + "\r\n100\r\n";
}

constexpr const char* kListHeader = "VORLA_FILE_LIST 3.1\r\nWIN32\r\nFTMIV\r\n";

int64_t monotonicMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// What a capture device was sent: per line the monotonic time in microseconds and the bytes.

struct NoteOn {
    int64_t micros = 0;
    int velocity = 0;
};

// The note-ons of note, at or after since.
std::vector<NoteOn> noteOns(const std::vector<Captured>& lines, uint8_t note, int64_t since = 0) {
    std::vector<NoteOn> notes;
    for (const Captured& c : lines)
        if (c.micros >= since && c.bytes.size() == 3 && (c.bytes[0] & 0xF0) == 0x90 && c.bytes[1] == note &&
            c.bytes[2] > 0)
            notes.push_back({c.micros, c.bytes[2]});
    return notes;
}

struct Point {
    int x = 0;
    int y = 0;
};

// Screen points of the main frame's controls: the program's own CMainFrame, built with nothing
// stored (as at a first start), given the size of the program's window and laid out unseen.
struct MainFramePoints {
    Point selectAll;     // "全選択"
    Point showPlayer;    // "MIDI Player"
    Point firstPlayRow;  // a few pixels into the play list's first row
};

std::optional<MainFramePoints> mainFramePoints(const ScreenRect& window) {
    test::FrameProbe probed(window.width, window.height);
    CMainFrame& probe = probed.frame();
    if (probe.width() != window.width || probe.height() != window.height) return std::nullopt;
    auto centre = [&](const char* name) -> std::optional<Point> {
        const QWidget* w = probe.findChild<QWidget*>(QString::fromLatin1(name));
        if (!w) return std::nullopt;
        const QPoint p = w->mapTo(&probe, w->rect().center());
        return Point{window.x + p.x(), window.y + p.y()};
    };
    const auto selectAll = centre("ctl1027"), showPlayer = centre("ctl1032");
    if (!selectAll || !showPlayer) return std::nullopt;
    // The play list frame as the frame lays it out; its list starts inside the sunken edge.
    const QWidget* client = probe.centralWidget();
    const LayoutRect plays = probe.currentLayout().playList;
    const int edge = static_cast<QFrame&>(probed.playFrame()).frameWidth();
    const QPoint row = client->mapTo(&probe, QPoint(plays.x + plays.width / 4, plays.y + edge + 4));
    return MainFramePoints{*selectAll, *showPlayer, Point{window.x + row.x(), window.y + row.y()}};
}

// The centre of a button of the player face, on the screen: the default face (nothing stored)
// stretched to the player window's width, the face filling the window.
std::optional<Point> playerButton(const ScreenRect& window, SkinButton button) {
    MemorySettingsStore nothingStored;
    PlayerSkin skin;
    skin.create(nothingStored);
    skin.resizeToWidth(window.width);
    if (skin.size() != QSize(window.width, window.height)) return std::nullopt;
    const QRect r = skin.buttonRect(static_cast<int>(button));
    if (r.isEmpty()) return std::nullopt;
    return Point{window.x + r.center().x(), window.y + r.center().y()};
}

TEST(InstalledProgramSession, FirstStartPlaysPausesSkipsAndEndsWithItsFilesWritten) {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"})
        if (findTool(tool).empty())
            GTEST_SKIP() << tool << " is not installed (scripts/bootstrap installs xvfb openbox xdotool x11-utils)";

    std::string pattern = (fs::temp_directory_path() / "vorla-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string scratch = pattern;
    struct Cleanup {
        std::string folder;
        ~Cleanup() {
            std::error_code ignored;
            if (!::testing::Test::HasFailure())
                fs::remove_all(folder, ignored);
            else
                std::cerr << "the session's files are kept in " << folder << "\n";
        }
    } cleanup{scratch};
    for (const char* dir : {"config", "data", "capture", "songs"}) fs::create_directories(scratch + "/" + dir);
    fs::create_directories(scratch + "/run");
    fs::permissions(scratch + "/run", fs::perms::owner_all);

    // The installed program, nothing of the build tree.
    const std::string installLog = scratch + "/install.log";
    {
        Process install({VORLA_CMAKE_COMMAND, "--install", VORLA_BINARY_DIR, "--prefix", "/usr/local"},
                        {"DESTDIR=" + scratch + "/dest"}, installLog);
        ASSERT_EQ(install.wait(seconds(120)), 0) << readAll(installLog);
    }
    const std::string program = scratch + "/dest/usr/local/bin/vorla95";
    ASSERT_TRUE(fs::exists(program)) << readAll(installLog);

    // Two songs told apart by their notes, in a list whose times are not known yet.
    const std::string first = scratch + "/songs/first.mid", second = scratch + "/songs/second.mid";
    writeFile(first, oneNoteSong(kFirstNote));
    writeFile(second, oneNoteSong(kSecondNote));
    const std::string list = scratch + "/songs/two songs.mls";
    writeFile(list, std::string(kListHeader) + listItem(first, "First", "-1:00") + listItem(second, "Second", "-1:00"));

    XSession x(scratch);
    ASSERT_TRUE(x.ready()) << "Xvfb or openbox did not start: " << readAll(scratch + "/xvfb.log")
                           << readAll(scratch + "/openbox.log");

    const std::string capture = scratch + "/capture";
    const std::string programLog = scratch + "/program.log";
    std::vector<std::string> environment{x.displayVariable(),
                                         "QT_QPA_PLATFORM=xcb",
                                         "XDG_CONFIG_HOME=" + scratch + "/config",
                                         "XDG_DATA_HOME=" + scratch + "/data",
                                         "XDG_RUNTIME_DIR=" + scratch + "/run",
                                         "VORLA_MIDI_CAPTURE=" + capture};
    // The program of a sanitizer build is under the sanitizer too, on the same Qt: the same
    // reports are not its own.
#if defined(__SANITIZE_THREAD__)
    environment.push_back(std::string("TSAN_OPTIONS=suppressions=") + VORLA_SOURCE_DIR + "/tests/tsan.supp");
#endif
#if defined(__SANITIZE_ADDRESS__)
    writeFile(scratch + "/lsan.supp", kDbusBuffer);
    environment.push_back("LSAN_OPTIONS=suppressions=" + scratch + "/lsan.supp");
#endif
    Process vorla({program, list}, environment, programLog,
                  {"LD_LIBRARY_PATH", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"});
    ASSERT_TRUE(vorla.started());
    auto log = [&] { return "\n--- program output ---\n" + readAll(programLog); };

    // This test process draws the layouts with the program's fonts on the same display.
    setenv("DISPLAY", x.display().c_str(), 1);
    fs::create_directories(scratch + "/probe-run");
    fs::permissions(scratch + "/probe-run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (scratch + "/probe-run").c_str(), 1);
    int argc = 3;
    char name[] = "e2e", platform[] = "-platform", xcb[] = "xcb";
    char* argv[] = {name, platform, xcb, nullptr};
    QApplication application(argc, argv);
    useProgramFonts();

    // First start: the quick setup comes before any other window; port 1 goes to Capture 2
    // (the mapper, Capture 0, Capture 1, Capture 2 in its list).
    const auto setup = x.findWindow("MIDIポート簡易設定", seconds(60));
    ASSERT_TRUE(setup) << "the MIDI port quick setup did not appear" << log();
    ASSERT_TRUE(x.activate(*setup));
    ASSERT_TRUE(x.key("Down Down Down"));
    ASSERT_TRUE(x.key("Return"));
    ASSERT_TRUE(waitUntil([&] { return !x.windowShown("MIDIポート簡易設定"); }, seconds(30))) << log();

    const auto frame = x.findWindow("^Vorla \\[FILE LIST\\] - two songs\\.mls$", seconds(60));
    ASSERT_TRUE(frame) << "the file-list window did not appear with the list" << log();
    ASSERT_TRUE(x.activate(*frame));
    const auto frameRect = x.windowRect(*frame);
    ASSERT_TRUE(frameRect);
    const auto points = mainFramePoints(*frameRect);
    ASSERT_TRUE(points) << "the main frame's layout could not be had at " << frameRect->width << "x"
                        << frameRect->height;

    // "全選択" puts both songs into the play list; a double click on the first entry plays it.
    ASSERT_TRUE(x.click(points->selectAll.x, points->selectAll.y));
    // A busy machine may part the two clicks by more than the double-click time: then they
    // are two clicks, and the double click is made again (once more it only starts the entry
    // again).
    auto firstSongPlays = [&] { return noteOns(readCapture(capture, kChosenDevice), kFirstNote).size() >= 3; };
    bool played = false;
    for (int attempt = 0; attempt < 3 && !played; ++attempt) {
        ASSERT_TRUE(x.click(points->firstPlayRow.x, points->firstPlayRow.y, 2));
        played = waitUntil(firstSongPlays, seconds(20));
    }
    ASSERT_TRUE(played) << "the first song's notes did not reach Capture " << kChosenDevice << log();
    EXPECT_TRUE(noteOns(readCapture(capture, 0), kFirstNote).empty()) << "the quick setup's answer was not used";

    ASSERT_TRUE(x.click(points->showPlayer.x, points->showPlayer.y));
    const auto player = x.findWindow("^Vorla\\[MIDI Player\\]$", seconds(30));
    ASSERT_TRUE(player) << "the player window did not appear" << log();
    const auto playerRect = x.windowRect(*player);
    ASSERT_TRUE(playerRect);
    const auto pauseButton = playerButton(*playerRect, SkinButton::Pause);
    const auto nextButton = playerButton(*playerRect, SkinButton::FastForward);
    ASSERT_TRUE(pauseButton && nextButton) << "the player window (" << playerRect->width << "x" << playerRect->height
                                           << ") is not the default player face";
    auto pause = [&] { return x.click(pauseButton->x, pauseButton->y); };
    auto next = [&] { return x.click(nextButton->x, nextButton->y); };

    // Pause: the notes stop. Eight notes a second, so a second and a half without one is paused.
    ASSERT_TRUE(pause());
    NoteOn lastBeforePause;
    ASSERT_TRUE(waitUntil(
        [&] {
            lastBeforePause = noteOns(readCapture(capture, kChosenDevice), kFirstNote).back();
            return monotonicMicros() - lastBeforePause.micros >= 1500000;
        },
        seconds(60)))
        << "the notes went on after pause" << log();

    // Pause again resumes where the song stopped, not from its start.
    const int64_t resumed = monotonicMicros();
    ASSERT_TRUE(pause());
    ASSERT_TRUE(waitUntil([&] { return !noteOns(readCapture(capture, kChosenDevice), kFirstNote, resumed).empty(); },
                          seconds(60)))
        << "pause did not resume" << log();
    EXPECT_EQ(noteOns(readCapture(capture, kChosenDevice), kFirstNote, resumed).front().velocity,
              lastBeforePause.velocity % 120 + 1);

    // Next plays the other song from its start, and the first one no more.
    ASSERT_TRUE(next());
    ASSERT_TRUE(
        waitUntil([&] { return noteOns(readCapture(capture, kChosenDevice), kSecondNote).size() >= 3; }, seconds(60)))
        << "next did not play the second song" << log();
    const auto captured = readCapture(capture, kChosenDevice);
    const NoteOn secondStarts = noteOns(captured, kSecondNote).front();
    EXPECT_EQ(secondStarts.velocity, 1);
    EXPECT_TRUE(noteOns(captured, kFirstNote, secondStarts.micros).empty())
        << "the first song went on beside the second";

    // Ctrl+Q on the file-list window ends the program.
    ASSERT_TRUE(x.activate(*frame));
    ASSERT_TRUE(x.key("ctrl+q"));
    const std::optional<int> status = vorla.wait(seconds(60));
    ASSERT_TRUE(status) << "the program did not end after Ctrl+Q" << log();
    EXPECT_EQ(*status, 0) << log();

    // The first start saved the empty list where the program keeps its data.
    EXPECT_TRUE(fs::is_regular_file(scratch + "/data/Vorla95/Default.mls"));

    // The settings: the quick setup's port, the list to load next time with its play list, the
    // places of the file-list window and of the (floating) player.
    const std::string settingsFile = scratch + "/config/PeltoSounds/Vorla - Vorla95 MIDI Player.ini";
    ASSERT_TRUE(fs::exists(settingsFile)) << log();
    IniSettingsStore stored(settingsFile);
    EXPECT_EQ(stored.readNumber("MidiMode/Default/Port1", "DeviceID", -1), kChosenDevice);
    EXPECT_EQ(readTextSetting(stored, kSettingFilename), fs::path(list).lexically_normal().string());
    EXPECT_EQ(stored.readText("Selected Files", "FILE0000", ""), "0,1");
    const auto placement = parsePlacement(readTextSetting(stored, kSettingWindowPos));
    ASSERT_TRUE(placement) << readTextSetting(stored, kSettingWindowPos);
    EXPECT_EQ(placement->showState, kShowNormal);
    EXPECT_EQ(placement->right - placement->left, frameRect->width);
    EXPECT_EQ(readNumberSetting(stored, kSettingPosX), playerRect->x);
    EXPECT_EQ(readNumberSetting(stored, kSettingPosY), playerRect->y);
    EXPECT_EQ(readNumberSetting(stored, kSettingDocked), -1);

    // The list file: saved again at the end, with the lengths the program measured.
    EXPECT_EQ(readAll(list),
              std::string(kListHeader) + listItem(first, "First", "1:00") + listItem(second, "Second", "1:00"));
}

}  // namespace
}  // namespace vorla::e2e
