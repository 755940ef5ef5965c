// The terminal while a song plays: keys read one at a time without echo (the settings are
// restored when this object goes, also after Ctrl-C), and one status line redrawn in place.
#pragma once

#include <termios.h>

#include <string>

namespace vorla::cli {

enum class Key { None, Space, Left, Right, Up, Down, Plus, Minus, Next, Quit, Other };

class Terminal {
public:
    Terminal();   // keys only when stdin is a terminal
    ~Terminal();  // restores the terminal settings
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Waits at most timeoutMs for a key. Returns Key::None on time-out or a signal.
    Key poll(int timeoutMs);
    // Redraws the status line (stdout a terminal), cut to the terminal's width.
    void status(const std::string& line);
    // Ends the status line so the next output starts on a fresh line.
    void endStatus();
    // Ctrl-Z: the terminal's own settings back, the process stopped until SIGCONT, then keys
    // again. The caller silences the song first.
    void suspend();
    bool interactive() const noexcept { return interactive_; }
    bool statusInPlace() const noexcept { return statusInPlace_; }
    int columns() const noexcept;

private:
    bool enterKeyMode();

    bool interactive_ = false;
    bool statusInPlace_ = false;
    bool statusShown_ = false;
    bool restore_ = false;
    struct termios saved_ {};
    std::string pending_;  // bytes of an escape sequence read so far
};

// Ctrl-C (SIGINT), SIGTERM and SIGHUP set a flag instead of ending the process, so that a song
// is stopped cleanly (All Sound Off, ports closed) and the terminal restored. Ctrl-Z (SIGTSTP)
// sets another, for Terminal::suspend.
void installStopSignals();
bool stopRequested() noexcept;
// Whether a suspend was asked for since the last call.
bool takeSuspendRequest() noexcept;
// The signal that asked to stop (0 for none).
int stopSignal() noexcept;

}  // namespace vorla::cli
