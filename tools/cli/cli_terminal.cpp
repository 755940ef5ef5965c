#include "tools/cli/cli_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "tools/cli/cli_text.h"

namespace vorla::cli {

namespace {

volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_suspend = 0;

void onStopSignal(int signal) { g_stop = signal; }
void onSuspendSignal(int) { g_suspend = 1; }

Key decode(const std::string& bytes) {
    if (bytes == "\x1b[D" || bytes == "\x1bOD") return Key::Left;
    if (bytes == "\x1b[C" || bytes == "\x1bOC") return Key::Right;
    if (bytes == "\x1b[A" || bytes == "\x1bOA") return Key::Up;
    if (bytes == "\x1b[B" || bytes == "\x1bOB") return Key::Down;
    return Key::Other;
}

Key plainKey(char c) {
    switch (c) {
    case ' ': return Key::Space;
    case '+':
    case '=': return Key::Plus;
    case '-':
    case '_': return Key::Minus;
    case 'n':
    case 'N': return Key::Next;
    case 'q':
    case 'Q': return Key::Quit;
    default: return Key::Other;
    }
}

}  // namespace

void installStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a waiting poll() returns at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    action.sa_handler = onSuspendSignal;
    sigaction(SIGTSTP, &action, nullptr);
}

bool takeSuspendRequest() noexcept {
    if (!g_suspend) return false;
    g_suspend = 0;
    return true;
}

bool stopRequested() noexcept { return g_stop != 0; }

int stopSignal() noexcept { return g_stop; }

Terminal::Terminal() {
    statusInPlace_ = ::isatty(STDOUT_FILENO) == 1;
    if (::isatty(STDIN_FILENO) != 1 || ::tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    restore_ = true;
    interactive_ = enterKeyMode();
}

bool Terminal::enterKeyMode() {
    struct termios raw = saved_;
    // Keys arrive one at a time without echo; ISIG stays on so Ctrl-C still raises SIGINT.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    return ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

void Terminal::suspend() {
    endStatus();
    if (restore_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    ::kill(0, SIGSTOP);  // the whole process group, as the terminal's own Ctrl-Z does
    // Continued: the shell may have changed the settings meanwhile.
    if (restore_ && ::tcgetattr(STDIN_FILENO, &saved_) == 0) interactive_ = enterKeyMode();
    pending_.clear();
}

Terminal::~Terminal() {
    endStatus();
    if (restore_) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
}

Key Terminal::poll(int timeoutMs) {
    if (!interactive_) {
        if (timeoutMs > 0) ::poll(nullptr, 0, timeoutMs);
        return Key::None;
    }
    struct pollfd fd {
        STDIN_FILENO, POLLIN, 0
    };
    int wait = pending_.empty() ? timeoutMs : 30;  // the rest of an escape sequence comes at once
    if (::poll(&fd, 1, wait) <= 0) {
        if (!pending_.empty()) {  // a lone Escape
            pending_.clear();
            return Key::Other;
        }
        return Key::None;
    }
    char c;
    if (::read(STDIN_FILENO, &c, 1) != 1) return Key::None;
    if (pending_.empty()) {
        if (c != '\x1b') return plainKey(c);
        pending_ = c;
        return Key::None;
    }
    pending_ += c;
    if (pending_.size() == 2) {
        if (c == '[' || c == 'O') return Key::None;
        pending_.clear();
        return Key::Other;
    }
    // CSI sequences end at a byte in 0x40..0x7E.
    if (c >= 0x40 && c <= 0x7E) {
        Key key = decode(pending_);
        pending_.clear();
        return key;
    }
    if (pending_.size() > 8) pending_.clear();
    return Key::None;
}

int Terminal::columns() const noexcept {
    struct winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

void Terminal::status(const std::string& line) {
    if (!statusInPlace_) return;
    // One column is left free so the cursor never wraps to a new line.
    std::string shown = fitWidth(line, static_cast<size_t>(columns() > 1 ? columns() - 1 : 1));
    std::fprintf(stdout, "\r\x1b[K%s", shown.c_str());
    std::fflush(stdout);
    statusShown_ = true;
}

void Terminal::endStatus() {
    if (statusShown_) {
        std::fputs("\n", stdout);
        std::fflush(stdout);
    }
    statusShown_ = false;
}

}  // namespace vorla::cli
