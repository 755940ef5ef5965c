/*
 * Starts vorla-cli as a child process and gathers its output and exit code for the tests. Both
 * ways of running it, over pipes for a complete run and on a pseudo-terminal for an interactive
 * one, replace the forked child through the same exec helper and turn the wait status into a
 * number in the same way. The sandbox supplies the folders and variables that the child sees, so
 * changes to its env must come before the start.
 */
#include "cli_runner.h"

#include "app/settings/ini_settings_store.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vorla::test {

namespace fs = std::filesystem;

namespace {

// Copies the inherited variables except those that extra sets, then adds extra, so an overridden
// name does not occur twice with two values.
std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        std::string name = entry.substr(0, entry.find('='));
        if (!extra.count(name)) out.push_back(entry);
    }
    for (const auto& [name, value] : extra) out.push_back(name + "=" + value);
    return out;
}

// Called in the child after the fork. The pointer arrays refer into the string vectors, so they
// are filled only once those are complete: a vector that grows can move its strings and leave the
// pointers dangling.
[[noreturn]] void execCli(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
    std::vector<std::string> environment = childEnvironment(env);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore{VORLA_CLI};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    execve(VORLA_CLI, argv.data(), envp.data());
    // Reached only if execve fails; 127 is also the shell's code for a command not found. _exit
    // skips the exit handlers and stream buffers that the fork copied from the test program.
    _exit(127);
}

// A normal exit gives its own code and a signal gives 128 plus its number, so a child ended by
// SIGKILL (9) yields 137.
int decodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

CliSandbox::CliSandbox() {
    for (const char* sub : {"/run", "/config", "/capture"}) fs::create_directories(root_ + sub);
    // The XDG rules want the runtime folder open to its owner alone; replace drops whatever the
    // umask had left for others.
    fs::permissions(root_ + "/run", fs::perms::owner_all, fs::perm_options::replace);
    env["XDG_RUNTIME_DIR"] = root_ + "/run";
    env["XDG_CONFIG_HOME"] = root_ + "/config";
    env["HOME"] = root_;
    // Read only when vorla-cli is built with ThreadSanitizer.
    const char* tsan = std::getenv("TSAN_OPTIONS");
    // Options already set are kept, with a space before the added one: "a=1" becomes "a=1
    // suppressions=...".
    env["TSAN_OPTIONS"] = std::string(tsan ? tsan : "") + (tsan && *tsan ? " " : "") +
                          "suppressions=" + VORLA_SOURCE_DIR + "/tests/cli/tsan.supp";
}

CliSandbox::~CliSandbox() = default;

std::string CliSandbox::settingsPath() const {
    return root_ + "/config/PeltoSounds/" + IniSettingsStore::programSettingsFileName();
}

// Throws if the settings cannot be saved, so a test does not run on with other blanks.
void CliSandbox::writeNoBlanks() const {
    IniSettingsStore store(settingsPath());
    store.writeNumber("Settings", "StartMargin", 0);
    store.writeNumber("Settings", "EndMargin", 0);
    if (!store.flush()) throw std::runtime_error("cannot write the settings");
}

std::string CliSandbox::copy(const std::string& from, const std::string& name) const {
    std::string to = root_ + "/" + name;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return to;
}

std::string CliSandbox::write(const std::string& name, const std::string& bytes) const {
    std::string to = root_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before a child is given the path.
    std::ofstream(to, std::ios::binary) << bytes;
    return to;
}

// Reads both pipes in one loop, because a child blocked on a full error pipe would never finish
// its standard output. The loop ends when both pipes are closed, and only then is the child
// reaped.
CliResult CliSandbox::run(const std::vector<std::string>& args, std::chrono::seconds timeout) const {
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps the original descriptors out of the new program; the copies dup2 makes
    // do not carry the flag and stay open.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, STDIN_FILENO);
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        execCli(args, env);
    }
    // The parent's write ends must go, or the reads below would never see the end of the output.
    close(outPipe[1]);
    close(errPipe[1]);
    CliResult result;
    struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    auto deadline = std::chrono::steady_clock::now() + timeout;
    int open = 2;
    bool killed = false;
    while (open > 0) {
        // Killed once only; the loop then goes on to collect what is left in the pipes, and the
        // exit code becomes 137.
        if (!killed && std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            killed = true;
        }
        // Waking at least every 200 ms lets the deadline be checked even while the child is
        // silent.
        if (poll(fds, 2, 200) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the closed pipe is no longer reported while
                // the other is still read.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = decodeStatus(status);
    return result;
}

// The terminal is given 100 columns and 30 rows before the child starts, so its size does not
// depend on where the tests run.
PtyChild::PtyChild(const CliSandbox& box, const std::vector<std::string>& args) {
    struct winsize size {};
    size.ws_col = 100;
    size.ws_row = 30;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) execCli(args, box.env);
}

PtyChild::~PtyChild() {
    // wait() sets pid_ to -1 once the child is reaped. The test matters, since kill with -1 would
    // signal every process the user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
}

void PtyChild::send(const std::string& bytes) const {
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("write to pty failed");
}

std::string PtyChild::read(int waitMs) {
    std::string out;
    struct pollfd fd {
        master_, POLLIN, 0
    };
    // Only the first poll waits; once something has arrived, the loop takes what is ready and
    // returns.
    while (poll(&fd, 1, out.empty() ? waitMs : 0) > 0 && (fd.revents & POLLIN)) {
        char buffer[4096];
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

// On time-out pid_ is kept, so the destructor still kills and reaps the child. Output read while
// waiting is thrown away, so read() what a test needs first.
int PtyChild::wait(std::chrono::seconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        read(0);  // keep the pty drained so the child never blocks on output
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return decodeStatus(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

std::string demo(const std::string& name) { return std::string(VORLA_SOURCE_DIR) + "/examples/" + name; }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool eventually(const std::function<bool()>& predicate, std::chrono::seconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One last try after the deadline, so a condition met during the final sleep still counts.
    return predicate();
}

}  // namespace vorla::test
