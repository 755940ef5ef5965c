// A private X display for driving the installed program as a user would: Xvfb on a display
// number it picks itself (-displayfd, so parallel tests never collide), openbox on it, and the
// X tools (xdotool, xwininfo) that find windows and send the pointer and the keys.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorla::e2e {

using Clock = std::chrono::steady_clock;

// The path of a tool on PATH, or empty.
std::string findTool(const std::string& name);

// Waits for condition, polling; false when limit passed first.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds poll = std::chrono::milliseconds(100));

// A child process with its own environment: the given variables replace inherited ones of the
// same name, and those named in unset are left out. Standard output and error go to log.
class Process {
public:
    // The child's process group: the test's (a terminal's Ctrl+C ends both), or one it leads
    // alone. A child the test stops needs its own: when a group with a stopped member loses its
    // last parent elsewhere in the session (the shell that started the tests ends), the kernel
    // sends the whole group SIGHUP and SIGCONT, and a stopped program wakes up and ends.
    enum class Group { Shared, Own };

    Process() = default;
    Process(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log,
            const std::vector<std::string>& unset = {}, int fd3 = -1,  // fd3: the child's descriptor 3
            Group group = Group::Shared);
    ~Process();  // ends a child still running (SIGTERM, then SIGKILL)
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const noexcept { return pid_ > 0; }
    pid_t pid() const noexcept { return pid_; }
    // The exit status (128 + signal when killed), or nullopt while it still runs after limit.
    std::optional<int> wait(std::chrono::milliseconds limit);
    bool running();

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// A whole file's bytes (empty when it cannot be read), and a file written whole, its folders made
// first (a failure shows in what the test reads back).
std::string readAll(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// One line of a capture device's log: monotonic microseconds and the message's bytes.
struct Captured {
    int64_t micros = 0;
    std::vector<int> bytes;
};
// What capture device `device` logged in folder, oldest first.
std::vector<Captured> readCapture(const std::string& folder, int device);

// Runs a short command to its end; its standard output, or nullopt when it failed.
std::optional<std::string> runTool(const std::vector<std::string>& args, const std::vector<std::string>& env);

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class XSession {
public:
    // Starts Xvfb (1024x768x24) and openbox; ready() tells whether both came up. logs: a folder.
    explicit XSession(const std::string& logs);
    ~XSession();

    bool ready() const noexcept { return ready_; }
    const std::string& display() const noexcept { return display_; }
    // "DISPLAY=:N", for the environment of clients.
    std::string displayVariable() const { return "DISPLAY=" + display_; }

    // The first visible window whose name matches the regular expression, waiting up to limit.
    std::optional<std::string> findWindow(const std::string& namePattern, std::chrono::milliseconds limit) const;
    bool windowShown(const std::string& namePattern) const;
    // Where the window's client area is on the screen (xwininfo: absolute, after reparenting).
    std::optional<ScreenRect> windowRect(const std::string& window) const;
    // Makes the window the active one (retried while the window manager settles).
    bool activate(const std::string& window) const;
    bool click(int x, int y, int count = 1) const;
    // keys: xdotool key names separated by blanks ("Down Down Return", "ctrl+q").
    bool key(const std::string& keys) const;

private:
    bool startOnce();
    std::optional<std::string> xdotool(const std::vector<std::string>& args) const;

    std::string logs_;
    std::string display_;
    std::string xdotool_;
    std::string xwininfo_;
    std::optional<Process> server_;
    std::optional<Process> manager_;
    bool ready_ = false;
};

}  // namespace vorla::e2e
