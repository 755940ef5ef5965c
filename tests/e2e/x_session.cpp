/*
 * Runs child processes and, on top of them, a private X server with a window manager that tests
 * drive through command-line tools. XSession starts the server, learns its display number through
 * a pipe, then starts the manager against that display and waits until it manages the root window.
 * Window queries and input then go through runTool, which spawns a Process, waits for it and hands
 * back what it wrote to a temporary file. Waiting is done by polling in waitUntil, and a Process
 * ends and reaps its child when destroyed, so the lifetime of these objects bounds the lifetime of
 * the programs.
 */
#include "tests/e2e/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace vorla::e2e {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The error_code overload keeps create_directories from throwing. The temporary stream closes at
// the end of its statement, so the bytes have been handed to the system when this returns.
void writeFile(const std::string& path, const std::string& bytes) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream(path, std::ios::binary) << bytes;
}

// A line "1200 9A 3C" becomes micros 1200 and bytes {154, 60}. Lines that do not start with a
// number are skipped, and a missing file gives an empty list.
std::vector<Captured> readCapture(const std::string& folder, int device) {
    std::vector<Captured> lines;
    std::istringstream in(readAll(folder + "/device-" + std::to_string(device) + ".log"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Captured c;
        if (!(fields >> c.micros)) continue;
        std::string byte;
        while (fields >> byte) c.bytes.push_back(std::stoi(byte, nullptr, 16));
        lines.push_back(std::move(c));
    }
    return lines;
}
namespace {

// Names are compared with their "=", so giving "PATH=/a" drops the inherited "PATH=/usr/bin" but
// keeps "PATHS=x". The unset list filters inherited entries; a variable given in env stays even
// when it is named there.
std::vector<std::string> childEnvironment(const std::vector<std::string>& env, const std::vector<std::string>& unset) {
    std::vector<std::string> result = env;
    for (char** e = environ; *e; ++e) {
        const std::string inherited = *e;
        const std::string name = inherited.substr(0, inherited.find('=') + 1);
        bool dropped = false;
        for (const std::string& given : env) dropped |= given.starts_with(name);
        for (const std::string& gone : unset) dropped |= name == gone + "=";
        if (!dropped) result.push_back(inherited);
    }
    return result;
}

// fd3: handed to the child as its descriptor 3 (Xvfb's -displayfd), or -1.
pid_t spawnChild(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log,
                 const std::vector<std::string>& unset, int fd3, Process::Group group) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Kept in a local because envp holds pointers into these strings, which must live until
    // posix_spawn returns.
    const std::vector<std::string> environment = childEnvironment(env, unset);
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child performs these actions in the order they are added: descriptor 1 must be open on
    // the log before it is copied to 2. Appending keeps what an earlier start wrote to the same
    // log.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The copy made by dup2 does not inherit close-on-exec, so a pipe end created with O_CLOEXEC
    // still reaches the child as descriptor 3.
    if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (group == Process::Group::Own) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group whose number is the child's own pid.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] has to be a path such as findTool returns. On
    // failure pid is set back to -1, which Process::started() reports as false.
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string findTool(const std::string& name) {
    const char* search = std::getenv("PATH");
    std::istringstream dirs(search ? search : "/usr/bin:/bin");
    // An empty PATH element stands for the current directory, hence the "." below.
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string path = (dir.empty() ? "." : dir) + "/" + name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

// The condition is tested before the deadline, so it runs at least once even with a limit of zero;
// Process::running() depends on that. A slow condition or the last sleep can carry the wait past
// limit.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds poll) {
    const auto end = Clock::now() + limit;
    while (true) {
        if (condition()) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(poll);
    }
}

Process::Process(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log,
                 const std::vector<std::string>& unset, int fd3, Group group)
    : pid_(spawnChild(args, env, log, unset, fd3, group)) {}

// running() also reaps a child that has ended, so no signal goes to a pid the system may have
// given to another process.
Process::~Process() {
    if (!running()) return;
    kill(pid_, SIGTERM);
    if (!wait(std::chrono::seconds(10))) {
        kill(pid_, SIGKILL);
        wait(std::chrono::seconds(10));
    }
}

std::optional<int> Process::wait(std::chrono::milliseconds limit) {
    // A child can be reaped once, so its status is kept for later calls. The pid test matters too:
    // waitpid with -1 would collect any child of the test.
    if (status_ || pid_ <= 0) return status_;
    waitUntil(
        [this] {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
            // A child killed by SIGKILL (9) gives 137, as a shell would report it.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        },
        limit, std::chrono::milliseconds(20));
    return status_;
}

bool Process::running() { return pid_ > 0 && !wait(std::chrono::milliseconds(0)); }

// Process sends both output streams to its log, so the returned text also holds what the tool
// wrote to standard error. A non-zero exit, a failed start and a timeout all give nullopt.
std::optional<std::string> runTool(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    char pattern[] = "/tmp/vorla-e2e-tool-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) return std::nullopt;
    // The file is there to reserve a unique name; the child opens it again by path.
    close(fd);
    std::optional<int> status;
    {
        // The inner block ends the tool before the file is read and removed, even when it
        // outlasted the 60 seconds.
        Process tool(args, env, pattern);
        status = tool.wait(std::chrono::seconds(60));
    }
    std::string out = readFile(pattern);
    unlink(pattern);
    if (!status || *status != 0) return std::nullopt;
    return out;
}

XSession::XSession(const std::string& logs)
    : logs_(logs), xdotool_(findTool("xdotool")), xwininfo_(findTool("xwininfo")) {
    // Servers of other tests start beside this one: a display number taken between the server's
    // choice and its listening, or a manager that found no server, is tried again afresh.
    for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
        // The manager is a client of the server, so it ends first.
        manager_.reset();
        server_.reset();
        ready_ = startOnce();
    }
}

bool XSession::startOnce() {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    // The server writes its display number to the pipe once it accepts clients.
    server_.emplace(std::vector<std::string>{findTool("Xvfb"), "-displayfd", "3", "-screen", "0", "1024x768x24",
                                             "-nolisten", "tcp"},
                    std::vector<std::string>{}, logs_ + "/xvfb.log", std::vector<std::string>{}, pipeFds[1]);
    // With the parent's copy of the write end closed, a server that dies makes read return 0
    // instead of leaving the loop to run out its minute.
    close(pipeFds[1]);
    std::string number;
    pollfd p{pipeFds[0], POLLIN, 0};
    const auto end = Clock::now() + std::chrono::seconds(60);
    // The number may arrive in pieces, so reading goes on to the newline. The 200 ms poll lets the
    // deadline be checked while nothing arrives.
    while (server_->started() && number.find('\n') == std::string::npos && Clock::now() < end) {
        if (poll(&p, 1, 200) <= 0) continue;
        char buffer[32];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    // Without the newline the digits could be incomplete, such as "1" of "12".
    if (number.find('\n') == std::string::npos) return false;
    // Built apart and moved in: GCC 12 at -O3 reports a false -Wrestrict overlap when a short
    // literal is assigned over a string that already has a value.
    display_ = std::string(":").append(number, 0, number.find('\n'));

    manager_.emplace(std::vector<std::string>{findTool("openbox")}, std::vector<std::string>{displayVariable()},
                     logs_ + "/openbox.log");
    // openbox is managing once it has marked the root window as its own; a manager or server
    // that ended meanwhile will not.
    const std::string xprop = findTool("xprop");
    bool managing = false;
    waitUntil(
        [&] {
            // Returning true here just stops the waiting early; managing is still false, so the
            // attempt counts as failed.
            if (!manager_->running() || !server_->running()) return true;
            const auto out = runTool({xprop, "-root", "_NET_SUPPORTING_WM_CHECK"}, {displayVariable()});
            managing = out && out->find("window id") != std::string::npos;
            return managing;
        },
        std::chrono::seconds(60), std::chrono::milliseconds(200));
    return managing;
}

XSession::~XSession() {
    manager_.reset();
    server_.reset();
}

std::optional<std::string> XSession::xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> command{xdotool_};
    command.insert(command.end(), args.begin(), args.end());
    return runTool(command, {displayVariable()});
}

// xdotool prints one window id per line; the first is taken. Each try starts a new process, hence
// the slower polling.
std::optional<std::string> XSession::findWindow(const std::string& namePattern, std::chrono::milliseconds limit) const {
    std::optional<std::string> window;
    waitUntil(
        [&] {
            if (const auto found = xdotool({"search", "--onlyvisible", "--name", namePattern});
                found && !found->empty())
                window = found->substr(0, found->find('\n'));
            return window.has_value();
        },
        limit, std::chrono::milliseconds(200));
    return window;
}

bool XSession::windowShown(const std::string& namePattern) const {
    const auto found = xdotool({"search", "--onlyvisible", "--name", namePattern});
    return found && !found->empty();
}

std::optional<ScreenRect> XSession::windowRect(const std::string& window) const {
    const auto info = runTool({xwininfo_, "-id", window}, {displayVariable()});
    if (!info) return std::nullopt;
    // atoi skips the blanks after the label and stops at the line's end, so "Width: 640" gives
    // 640.
    auto field = [&](const std::string& name) -> std::optional<int> {
        const size_t at = info->find(name);
        if (at == std::string::npos) return std::nullopt;
        return std::atoi(info->c_str() + at + name.size());
    };
    const auto x = field("Absolute upper-left X:"), y = field("Absolute upper-left Y:");
    const auto w = field("Width:"), h = field("Height:");
    if (!x || !y || !w || !h) return std::nullopt;
    return ScreenRect{*x, *y, *w, *h};
}

bool XSession::activate(const std::string& window) const {
    return waitUntil(
        [&] {
            // A successful command is not enough: the active window is read back and compared as
            // text, so window must be an id in the form xdotool prints, as findWindow returns it.
            if (!xdotool({"windowactivate", "--sync", window})) return false;
            const auto active = xdotool({"getactivewindow"});
            return active && active->substr(0, active->find('\n')) == window;
        },
        std::chrono::seconds(30), std::chrono::milliseconds(200));
}

bool XSession::click(int x, int y, int count) const {
    // One command: the server takes the move before the press. (A synchronous move to where the
    // pointer already is would wait for a motion that never comes.)
    return xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "--repeat", std::to_string(count),
                    "--delay", "60", "1"})
        .has_value();
}

// Each key name becomes an argument of one command, so the order is kept. Modifiers held at that
// moment are lifted while the keys are sent.
bool XSession::key(const std::string& keys) const {
    std::vector<std::string> args{"key", "--clearmodifiers"};
    std::istringstream each(keys);
    for (std::string k; each >> k;) args.push_back(k);
    return xdotool(args).has_value();
}

}  // namespace vorla::e2e
