/*
 * Runs an installed copy of the program on a private X display and steers it from outside with
 * keys and clicks, as a user would. The constructor makes a scratch folder, installs into it,
 * starts the display and then the test's own Qt application; a step that fails leaves its reason
 * in failure_ and the later members unset, so that must be looked at first. Click positions come
 * from laying out the same widgets inside the test process and adding the real window's position.
 * What was played is read back from the MIDI capture files in the scratch folder, where the
 * program's settings, songs and logs also live.
 */
#include "tests/e2e/program_driver.h"

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/commands/command_handlers.h"
#include "app/commands/command_table.h"
#include "app/library/list_columns.h"
#include "app/library/windows/list_frame.h"
#include "app/library/windows/list_window.h"
#include "app/settings/memory_settings_store.h"
#include "app/shell/windows/main_frame.h"
#include "app/widgets/command_menus.h"
#include "tests/e2e/frame_probe.h"
#include "tests/e2e/program_fonts.h"
#include "tests/e2e/sanitizer_suppressions.h"
#include "tests/engine/support/smf_builder.h"

namespace vorla::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr const char* kListHeader = "VORLA_FILE_LIST 3.1\r\nWIN32\r\nFTMIV\r\n";

// The test process draws the program's layouts on the program's display, with its fonts; the
// application goes before the display does.
std::unique_ptr<QApplication> layoutApplication(const std::string& display, const std::string& runtime) {
    // Qt's xcb platform connects while QApplication is being constructed, so both variables have
    // to be set before that.
    setenv("DISPLAY", display.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // outlast this function.
    static int argc = 3;
    static char name[] = "e2e", platform[] = "-platform", xcb[] = "xcb";
    static char* argv[] = {name, platform, xcb, nullptr};
    auto application = std::make_unique<QApplication>(argc, argv);
    useProgramFonts();
    return application;
}

}  // namespace

// Whole microseconds, with the remainder cut off: 2 s and 5,000,999 ns give 2005000. Changes to
// the wall clock do not move it.
int64_t monotonicMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Repeats a single pitch so that the captured notes tell which song is playing. Each note is
// released after 60 ticks and the next begins 60 ticks later, so starts are 120 ticks apart.
std::string oneNoteSong(uint8_t note, int count) {
    test::TrackBuilder track;
    for (int i = 0; i < count; ++i) {
        // Velocity runs from 1 to 120 and then starts over: i = 119 gives 120, i = 120 gives 1. It
        // must not reach 0, because MIDI reads a note-on with velocity 0 as a note-off and notes()
        // drops it.
        const uint8_t velocity = static_cast<uint8_t>(1 + i % 120);
        track.event(i == 0 ? 0 : 60, {0x90, note, velocity}).event(60, {0x80, note, 0});
    }
    track.end(60);
    const test::Bytes bytes = test::smfFile(0, 480, {track});
    return std::string(bytes.begin(), bytes.end());
}

// Each song takes five CRLF-ended lines after the header: its path, the file name without folder
// and extension, and three fixed values. "/tmp/a.mid" thus gets the second line "a".
std::string listFileOf(const std::vector<std::string>& songs) {
    std::string text = kListHeader;
    for (const std::string& song : songs)
        text += song + "\r\n" + fs::path(song).stem().string() + "\r\nDefault\r\n-1:00\r\n100\r\n";
    return text;
}

std::string emptyListFile() { return kListHeader; }

// Aims 20 pixels in from the left edge and at the middle of the row: with origin y 100 and row
// height 16, row 2 gives 100 + 32 + 8 = 140. Rows count from 0 at the top of the visible area, and
// the range is not checked.
Point FramePoints::fileRow(int row) const {
    return {fileOrigin.x + 20, fileOrigin.y + row * rowHeight + rowHeight / 2};
}

Point FramePoints::playRow(int row) const {
    return {playOrigin.x + 20, playOrigin.y + row * playRowHeight + playRowHeight / 2};
}

// An empty result means that each tool was found; otherwise the first missing one is named.
std::string ProgramDriver::skipReason() {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"})
        if (findTool(tool).empty())
            return std::string(tool) + " is not installed (scripts/bootstrap installs xvfb openbox xdotool x11-utils)";
    return {};
}

ProgramDriver::ProgramDriver() {
    // mkdtemp overwrites the six X in place, hence the writable string. root_ is set only after it
    // succeeds, which is how the destructor knows whether there is a folder to deal with.
    std::string pattern = (fs::temp_directory_path() / "vorla-journey-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        failure_ = "no scratch folder";
        return;
    }
    root_ = pattern;
    for (const char* dir : {"home", "config", "data", "capture", "songs", "run", "probe-run"})
        fs::create_directories(at(dir));
    // The XDG rules want a runtime folder open to its owner alone. The program and the test
    // process get one each.
    fs::permissions(at("run"), fs::perms::owner_all);
    fs::permissions(at("probe-run"), fs::perms::owner_all);

    // The installed program, nothing of the build tree.
    const std::string installLog = at("install.log");
    {
        // DESTDIR is put in front of the prefix, so the files land under dest/usr/local while the
        // install itself still works with /usr/local.
        Process install({VORLA_CMAKE_COMMAND, "--install", VORLA_BINARY_DIR, "--prefix", "/usr/local"},
                        {"DESTDIR=" + at("dest")}, installLog);
        // An empty optional also differs from 0, so an install that yields no exit status counts
        // as failed too.
        if (install.wait(seconds(120)) != 0) {
            failure_ = "cmake --install failed: " + readAll(installLog);
            return;
        }
    }
    program_ = at("dest/usr/local/bin/vorla95");
    if (!fs::exists(program_)) {
        failure_ = "the program was not installed: " + readAll(installLog);
        return;
    }
    x_ = std::make_unique<XSession>(root_);
    if (!x_->ready()) {
        failure_ = "Xvfb or openbox did not start: " + readAll(at("xvfb.log")) + readAll(at("openbox.log"));
        return;
    }
    // Comes after the ready() check because constructing the application needs a display that
    // answers.
    application_ = layoutApplication(x_->display(), at("probe-run"));
#if defined(__SANITIZE_ADDRESS__)
    writeFile(at("lsan.supp"), kDbusBuffer);
#endif
}

ProgramDriver::~ProgramDriver() {
    // Clients go before their server: first the program, then the test's own application, and the
    // display last. A Qt application that loses its X connection takes its process down with it.
    process_.reset();
    application_.reset();
    x_.reset();
    if (root_.empty()) return;
    // With an error_code remove_all reports trouble instead of throwing, which a destructor must
    // not do.
    std::error_code ignored;
    if (!::testing::Test::HasFailure())
        fs::remove_all(root_, ignored);
    else
        std::cerr << "the session's files are kept in " << root_ << "\n";
}

// Points the home, config, data and runtime folders into the scratch folder, so a run does not
// pick up the settings of the user who starts the test. It reads x_, so the display must exist.
std::vector<std::string> ProgramDriver::environment() const {
    std::vector<std::string> env{x_->displayVariable(),
                                 "QT_QPA_PLATFORM=xcb",
                                 "HOME=" + at("home"),
                                 "XDG_CONFIG_HOME=" + at("config"),
                                 "XDG_DATA_HOME=" + at("data"),
                                 "XDG_RUNTIME_DIR=" + at("run"),
                                 "VORLA_MIDI_CAPTURE=" + at("capture")};
#if defined(__SANITIZE_THREAD__)
    env.push_back(std::string("TSAN_OPTIONS=suppressions=") + VORLA_SOURCE_DIR + "/tests/tsan.supp");
#endif
#if defined(__SANITIZE_ADDRESS__)
    env.push_back("LSAN_OPTIONS=suppressions=" + at("lsan.supp"));
#endif
    return env;
}

std::string ProgramDriver::song(const std::string& name, uint8_t note, int count) {
    const std::string path = at("songs/" + name);
    writeFile(path, oneNoteSong(note, count));
    return path;
}

std::string ProgramDriver::list(const std::string& name, const std::vector<std::string>& songs) {
    const std::string path = at("songs/" + name);
    writeFile(path, listFileOf(songs));
    return path;
}

// Lies under the folder that environment() passes as XDG_CONFIG_HOME; the two have to change
// together.
std::string ProgramDriver::settingsPath() const { return at("config/PeltoSounds/Vorla - Vorla95 MIDI Player.ini"); }

void ProgramDriver::storeSettings(const std::string& ini) { writeFile(settingsPath(), ini); }

// True means that the process started, not that a window is up; wait for that with mainWindow() or
// window(). The new Process is built before the old one is released, so call quit() before
// starting anew.
bool ProgramDriver::start(const std::vector<std::string>& args) {
    std::vector<std::string> command{program_};
    command.insert(command.end(), args.begin(), args.end());
    process_ = std::make_unique<Process>(
        command, environment(), at("program.log"),
        std::vector<std::string>{"LD_LIBRARY_PATH", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"});
    return process_->started();
}

// Runs a further copy beside the one in process_, which stays untouched, and waits up to 60
// seconds for that copy to exit. Its output has a separate file, and log() joins the two.
std::optional<int> ProgramDriver::startAgain(const std::vector<std::string>& args) {
    std::vector<std::string> command{program_};
    command.insert(command.end(), args.begin(), args.end());
    Process later(command, environment(), at("later.log"),
                  {"LD_LIBRARY_PATH", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER"});
    return later.wait(seconds(60));
}

bool ProgramDriver::running() { return process_ && process_->running(); }

// Returns the exit status, or nothing if no process was started or the keys could not be delivered
// to the main window. process_ is kept, so running() can still be asked afterwards.
std::optional<int> ProgramDriver::quit() {
    if (!process_) return std::nullopt;
    if (mainShown()) {
        const auto frame = mainWindow(seconds(30));
        if (!frame || !x_->activate(*frame) || !x_->key("ctrl+q")) return std::nullopt;
    } else {
        // The player alone: closing it (the window manager's Alt+F4) ends the program. A key
        // that reached the window manager before the player was really active is sent again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // If no player turns up the program may already be ending, so the loop is left for the
            // final wait. Below, the test is whether a status exists, not its value, so exit
            // status 0 returns at once as well.
            const auto player = window("^Vorla\\[MIDI Player\\]$", seconds(30));
            if (!player) break;
            if (x_->activate(*player) && x_->key("alt+F4"))
                if (const auto status = process_->wait(seconds(15))) return status;
        }
    }
    return process_->wait(seconds(60));
}

std::string ProgramDriver::log() const {
    return "\n--- program output ---\n" + readAll(at("program.log")) + readAll(at("later.log"));
}

std::optional<std::string> ProgramDriver::window(const std::string& pattern, std::chrono::milliseconds limit) {
    return x_->findWindow(pattern, limit);
}

// The pattern has no end anchor, so the title may go on after the bracket; the player's pattern
// must match the title to its end.
std::optional<std::string> ProgramDriver::mainWindow(std::chrono::milliseconds limit) {
    return window("^Vorla \\[FILE LIST\\]", limit);
}

bool ProgramDriver::playerShown() const { return x_->windowShown("^Vorla\\[MIDI Player\\]$"); }
bool ProgramDriver::mainShown() const { return x_->windowShown("^Vorla \\[FILE LIST\\]"); }

// Lays out a second frame in this process at the real window's size and reads widget positions
// from it. The result holds only while the window keeps its place and size, so ask again after
// either changes.
std::optional<FramePoints> ProgramDriver::framePoints() {
    const auto frame = mainWindow();
    if (!frame || !x_->activate(*frame)) return std::nullopt;
    const auto rect = x_->windowRect(*frame);
    if (!rect) return std::nullopt;

    test::FrameProbe probed(rect->width, rect->height);
    CMainFrame& probe = probed.frame();
    ListWindow* files = &probed.files();
    ListWindow* plays = &probed.plays();
    // A probe that did not take the requested size would lay its widgets out differently, and the
    // clicks would miss.
    if (probe.width() != rect->width || probe.height() != rect->height) return std::nullopt;

    // Moves a point from the probe to the screen: a button centre at (40, 25) in a window at (100,
    // 50) becomes (140, 75).
    auto onScreen = [&](const QWidget* w, QPoint p) {
        const QPoint at = w->mapTo(&probe, p);
        return Point{rect->x + at.x(), rect->y + at.y()};
    };
    FramePoints points;
    // Buttons are looked up by Qt object name and their centres written through the pointers into
    // points. One missing name makes the whole call return nothing.
    const std::pair<const char*, Point*> buttons[] = {
        {"ctl1027", &points.selectAll},    {"ctl1031", &points.shuffle}, {"ctl1032", &points.showPlayer},
        {"ctl1033", &points.startPlaying}, {"ctl1090", &points.play},    {"ctl1091", &points.pause}};
    for (const auto& [name, point] : buttons) {
        const QWidget* w = probe.findChild<QWidget*>(QString::fromLatin1(name));
        if (!w) return std::nullopt;
        *point = onScreen(w, w->rect().center());
    }
    points.rowHeight = files->rowHeight();
    points.playRowHeight = plays->rowHeight();
    // Origins are those of the viewports, since fileRow() and playRow() count rows from there.
    points.fileOrigin = onScreen(files->viewport(), QPoint(0, 0));
    points.playOrigin = onScreen(plays->viewport(), QPoint(0, 0));
    points.fileRows = {points.fileOrigin.x, points.fileOrigin.y, files->viewport()->width(),
                       files->viewport()->height()};
    points.playRows = {points.playOrigin.x, points.playOrigin.y, plays->viewport()->width(),
                       plays->viewport()->height()};
    return points;
}

// Merges the captures of devices 0 to 3 and keeps three-byte note-ons of whichever channel, the
// low four bits of the status being masked off. Velocity 0 is left out as a note-off, and a note
// exactly at since is kept.
std::vector<NoteOn> ProgramDriver::notes(int64_t since) const {
    std::vector<NoteOn> all;
    for (int device = 0; device < 4; ++device) {
        for (const Captured& c : readCapture(at("capture"), device))
            if (c.micros >= since && c.bytes.size() == 3 && (c.bytes[0] & 0xF0) == 0x90 && c.bytes[2] > 0)
                all.push_back({c.micros, c.bytes[1], c.bytes[2]});
    }
    // Devices were read one after another, so the notes must be put in time order; the stable sort
    // keeps the reading order for equal times.
    std::stable_sort(all.begin(), all.end(), [](const NoteOn& a, const NoteOn& b) { return a.micros < b.micros; });
    return all;
}

// Folds each run of one pitch into a single entry: 60 60 62 62 60 gives 60 62 60. Neighbouring
// songs therefore need different pitches, or they count as one.
std::vector<int> ProgramDriver::songsPlayed(int64_t since) const {
    std::vector<int> songs;
    for (const NoteOn& n : notes(since))
        if (songs.empty() || songs.back() != n.note) songs.push_back(n.note);
    return songs;
}

// Stops waiting on a match or once more songs than expected were heard, then compares again to
// decide. For {60, 62}, hearing {60} goes on waiting and {60, 62, 64} ends it with false. Success
// comes as the last song begins, not when it ends.
bool ProgramDriver::waitForSongs(const std::vector<int>& pitches, std::chrono::milliseconds limit) {
    return waitUntil(
               [&] {
                   const std::vector<int> played = songsPlayed();
                   return played == pitches || played.size() > pitches.size();
               },
               limit, milliseconds(100)) &&
           songsPlayed() == pitches;
}

// Waits until the latest note is at least this old; a new note starts the count afresh, and after
// 120 seconds it gives up. This relies on capture times and monotonicMicros() sharing a clock.
bool ProgramDriver::staysQuiet(std::chrono::milliseconds quiet) {
    const int64_t wanted = std::chrono::duration_cast<std::chrono::microseconds>(quiet).count();
    return waitUntil(
        [&] {
            const std::vector<NoteOn> all = notes();
            // Without notes the age is measured from the clock's zero, which usually passes at
            // once, so make sure first that something has played.
            const int64_t last = all.empty() ? 0 : all.back().micros;
            return monotonicMicros() - last >= wanted;
        },
        seconds(120), milliseconds(100));
}

std::vector<std::string> ProgramDriver::programWindows() const {
    std::vector<std::string> windows;
    if (!process_) return windows;
    const auto found =
        runTool({findTool("xdotool"), "search", "--onlyvisible", "--pid", std::to_string(process_->pid())},
                {x_->displayVariable()});
    // A search that gives no output is treated as no windows.
    std::istringstream lines(found.value_or(""));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) windows.push_back(line);
    return windows;
}

// Right-clicks the row, finds the real menu as a window that was not there before, and works out
// where the command sits in it from an identical menu built here.
bool ProgramDriver::contextCommand(Point row, bool playList, int commandId) {
    // Must be taken before the click, or the menu would count among the old windows.
    const std::vector<std::string> before = programWindows();
    if (!runTool({findTool("xdotool"), "mousemove", std::to_string(row.x), std::to_string(row.y), "click", "3"},
                 {x_->displayVariable()}))
        return false;
    std::optional<ScreenRect> menuRect;
    // The result can be ignored because menuRect tells the same. A new window whose rectangle
    // cannot be read is tried again on the next round.
    waitUntil(
        [&] {
            for (const std::string& w : programWindows())
                if (std::find(before.begin(), before.end(), w) == before.end()) menuRect = x_->windowRect(w);
            return menuRect.has_value();
        },
        seconds(30), milliseconds(100));
    if (!menuRect) return false;
    std::unique_ptr<QMenu> menu(playList ? buildMenu(kMenuPlayList, nullptr) : buildMenu(kMenuFileList, nullptr));
    // This menu is never shown, so style and size have to be applied by hand before
    // actionGeometry() matches what is on screen.
    menu->ensurePolished();
    menu->adjustSize();
    // Submenu entries are not searched. An action without data reads as 0, so 0 cannot serve as a
    // command to look for.
    QAction* wanted = nullptr;
    for (QAction* action : menu->actions())
        if (action->data().toInt() == commandId) wanted = action;
    if (!wanted) return false;
    const QRect item = menu->actionGeometry(wanted);
    if (item.isEmpty()) return false;
    return x_->click(menuRect->x + item.center().x(), menuRect->y + item.center().y());
}

// Window 0 stands for the whole screen, so rect is in screen coordinates. Without a screen the
// image is null, and inkPixels() returns 0 for it.
QImage ProgramDriver::grab(const ScreenRect& rect) const {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    return screen->grabWindow(0, rect.x, rect.y, rect.width, rect.height).toImage();
}

// Counts pixels that resemble neither background, such as text. Both colours carry red in the
// lowest byte, so 0x0000FF is pure red.
int inkPixels(const QImage& image, uint32_t background, uint32_t selectedBackground) {
    auto rgb = [](uint32_t bgr) { return qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); };
    const QRgb plain = rgb(background), selected = rgb(selectedBackground);
    // Adds up the differences of the three channels. Against white, (245, 245, 245) differs by 30
    // and is background, while (240, 240, 240) differs by 45 and is ink.
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 40;
    };
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (!near(p, plain) && !near(p, selected)) ++ink;
        }
    return ink;
}

}  // namespace vorla::e2e
