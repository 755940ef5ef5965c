// The installed program driven as a person drives it: a scratch home (settings, data, runtime
// folder, songs), the program installed into it, its own X display with a window manager, the
// capture devices as the ears, and the screen points of the program's controls taken from the
// program's own layout code (the main frame and its lists built here with the same fonts).
#pragma once

#include <QApplication>
#include <QImage>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/x_session.h"

namespace vorla::e2e {

struct Point {
    int x = 0;
    int y = 0;
};

// What a capture device was sent: the monotonic time in microseconds and the bytes.

struct NoteOn {
    int64_t micros = 0;
    int note = 0;
    int velocity = 0;
};

int64_t monotonicMicros();

// A song of count notes of one pitch, eight a second; the velocity counts them from 1.
std::string oneNoteSong(uint8_t note, int count);
// A list file of these songs (titles are the file names, lengths unknown).
std::string listFileOf(const std::vector<std::string>& songs);
// The empty list, as the program writes it.
std::string emptyListFile();

// The screen points of the main frame's controls: the program's own CMainFrame with its two
// list frames, built with nothing stored (the frame's own settings), at the window's size.
struct FramePoints {
    Point selectAll;     // "全選択"
    Point shuffle;       // "シャッフル"
    Point showPlayer;    // "MIDI Player"
    Point startPlaying;  // "演奏開始"
    Point play;          // the bar's play button
    Point pause;         // the bar's pause button
    // The middle of a row of each list, the first rows being at the top of the list.
    Point fileRow(int row) const;
    Point playRow(int row) const;
    // The rows' area of the play list on the screen.
    ScreenRect playRows;
    ScreenRect fileRows;
    Point fileOrigin, playOrigin;  // screen point of each list's first row's top left
    int rowHeight = 0;
    int playRowHeight = 0;
};

class ProgramDriver {
public:
    // Makes the scratch folder and installs the program into it. ready() tells whether the X
    // tools are there (skipReason() when not) and the program was installed and its display is up.
    ProgramDriver();
    ~ProgramDriver();
    ProgramDriver(const ProgramDriver&) = delete;
    ProgramDriver& operator=(const ProgramDriver&) = delete;

    // Empty when everything needed is installed.
    static std::string skipReason();
    // The reason the session could not be set up, empty when it is ready.
    const std::string& failure() const noexcept { return failure_; }
    XSession& x() { return *x_; }

    std::string at(const std::string& relative) const { return root_ + "/" + relative; }
    // A song in the scratch folder's songs folder.
    std::string song(const std::string& name, uint8_t note, int count);
    std::string list(const std::string& name, const std::vector<std::string>& songs);
    // The program's settings file: INI text written before the start (an existing settings file
    // means it is not the user's first start).
    std::string settingsPath() const;
    void storeSettings(const std::string& ini);

    // Starts the program with these arguments (the first start of the session's program).
    bool start(const std::vector<std::string>& args);
    // A later start while the program runs: it hands its arguments over and ends; its status.
    std::optional<int> startAgain(const std::vector<std::string>& args);
    bool running();
    // Ends the program as a person does: Ctrl+Q on the file-list window (brought forward first by
    // a start without arguments when it is hidden). Its exit status.
    std::optional<int> quit();
    // The program's output, for failure messages.
    std::string log() const;

    // The window whose name matches, waiting up to limit.
    std::optional<std::string> window(const std::string& pattern,
                                      std::chrono::milliseconds limit = std::chrono::seconds(60));
    std::optional<std::string> mainWindow(std::chrono::milliseconds limit = std::chrono::seconds(60));
    bool playerShown() const;
    bool mainShown() const;
    // The points of the main frame shown now (activated first).
    std::optional<FramePoints> framePoints();

    // The note-ons every capture device got, in time order (since: monotonic microseconds).
    std::vector<NoteOn> notes(int64_t since = 0) const;
    // The pitches of the notes in order, runs of one pitch told once: the songs as they played.
    std::vector<int> songsPlayed(int64_t since = 0) const;
    // Waits until the songs played are exactly these (false after limit, or when others came).
    bool waitForSongs(const std::vector<int>& pitches, std::chrono::milliseconds limit = std::chrono::seconds(60));
    // Waits until the last note is quiet for this long: nothing more plays.
    bool staysQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(2500));

    // The visible windows of the program's process.
    std::vector<std::string> programWindows() const;
    // Opens a list's context menu with the right button at row (a point of that list) and picks
    // the command: its place in the menu from the program's own menu 162 or 141.
    bool contextCommand(Point row, bool playList, int commandId);

    // The screen's pixels in this rectangle (grabbed from the X server).
    QImage grab(const ScreenRect& rect) const;

private:
    std::vector<std::string> environment() const;

    std::string root_;
    std::string program_;
    std::string failure_;
    std::unique_ptr<XSession> x_;
    std::unique_ptr<QApplication> application_;
    std::unique_ptr<Process> process_;
};

// Pixels in image that are neither of the two backgrounds (the ink of the rows' texts).
int inkPixels(const QImage& image, uint32_t background, uint32_t selectedBackground);

}  // namespace vorla::e2e
