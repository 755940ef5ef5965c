// The real executable under Xvfb with a window manager: it starts, its file-list window appears,
// Ctrl+Q ends it with status 0 and the settings file holds the placement. Skipped where Xvfb,
// openbox or xdotool is missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/settings/ini_settings_store.h"
#include "app/settings/program_settings.h"
#include "app/shell/window_placement.h"

extern char** environ;

namespace vorla {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string findTool(const std::string& name) {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
        const std::string path = std::string(dir) + "/" + name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

// passFd: a descriptor the child gets as its descriptor 3 (-1: none).
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log,
            int passFd = -1) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The given variables replace inherited ones of the same name (the test runs offscreen).
    std::vector<std::string> environment = env;
    for (char** e = environ; *e; ++e) {
        const std::string inherited = *e;
        const std::string name = inherited.substr(0, inherited.find('=') + 1);
        bool replaced = false;
        for (const std::string& given : env) replaced |= given.starts_with(name);
        if (!replaced) environment.push_back(inherited);
    }
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, 3);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The output of a short command (xdotool), or nullopt when it failed.
std::optional<std::string> run(const std::vector<std::string>& args, const std::vector<std::string>& env,
                               const std::string& scratch) {
    const std::string out = scratch + "/out.txt";
    fs::remove(out);
    const pid_t pid = spawn(args, env, out);
    if (pid < 0) return std::nullopt;
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text.str();
}

std::optional<int> waitExit(pid_t pid, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0) return std::nullopt;  // reaped already
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

class Stopper {
public:
    explicit Stopper(pid_t pid) : pid_(pid) {}
    ~Stopper() {
        if (pid_ <= 0 || waitpid(pid_, nullptr, WNOHANG) != 0) return;  // ended and reaped
        kill(pid_, SIGTERM);
        waitExit(pid_, std::chrono::seconds(10));
    }

private:
    pid_t pid_;
};

TEST(ProgramEndToEndTest, StartsShowsTheFileListAndCtrlQEndsIt) {
    const std::string xvfb = findTool("Xvfb");
    const std::string openbox = findTool("openbox");
    const std::string xdotool = findTool("xdotool");
    if (xvfb.empty() || openbox.empty() || xdotool.empty())
        GTEST_SKIP() << "Xvfb, openbox or xdotool is not installed (scripts/bootstrap installs them)";

    std::string pattern = (fs::temp_directory_path() / "vorla-e2e-XXXXXX").string();
    const std::string scratch = mkdtemp(pattern.data());
    fs::create_directories(scratch + "/run");
    fs::permissions(scratch + "/run", fs::perms::owner_all);
    fs::create_directories(scratch + "/capture");
    // Settings stored already: no first-start dialog.
    const std::string settingsFile = scratch + "/config/PeltoSounds/Vorla - Vorla95 MIDI Player.ini";
    fs::create_directories(fs::path(settingsFile).parent_path());
    std::ofstream(settingsFile) << "[Settings]\nTimer=55\n";

    // Under LeakSanitizer: libdbus, which Qt's X11 platform loads, keeps a buffer to the end.
    std::ofstream(scratch + "/lsan.supp") << "leak:libdbus-1.so\n";
    // The server picks a free display and tells its number (the machine may run others).
    int numberPipe[2];
    ASSERT_EQ(pipe(numberPipe), 0);
    const pid_t server = spawn({xvfb, "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {},
                               scratch + "/xvfb.log", numberPipe[1]);
    close(numberPipe[1]);
    ASSERT_GT(server, 0);
    Stopper stopServer(server);
    std::string number;
    char c = 0;
    while (read(numberPipe[0], &c, 1) == 1 && c != '\n') number += c;
    close(numberPipe[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    const std::string display = ":" + number;
    const std::vector<std::string> env{"DISPLAY=" + display,
                                       "QT_QPA_PLATFORM=xcb",
                                       "XDG_CONFIG_HOME=" + scratch + "/config",
                                       "XDG_DATA_HOME=" + scratch + "/data",
                                       "XDG_RUNTIME_DIR=" + scratch + "/run",
                                       "VORLA_MIDI_CAPTURE=" + scratch + "/capture",
                                       "LSAN_OPTIONS=suppressions=" + scratch + "/lsan.supp"};
    // The server is up when a client can ask it something.
    const auto serverUp = Clock::now() + std::chrono::seconds(30);
    while (!run({xdotool, "getdisplaygeometry"}, env, scratch) && Clock::now() < serverUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const pid_t manager = spawn({openbox}, env, scratch + "/openbox.log");
    Stopper stopManager(manager);
    // Started before the window manager has taken the screen, a window can be lost in its start:
    // openbox is managing once it has marked the root window as its own.
    const std::string xprop = findTool("xprop");
    const auto managing = Clock::now() + std::chrono::seconds(30);
    while (!xprop.empty() && Clock::now() < managing) {
        const auto out = run({xprop, "-root", "_NET_SUPPORTING_WM_CHECK"}, env, scratch);
        if (out && out->find("window id") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    const pid_t program = spawn({VORLA_PROGRAM}, env, scratch + "/program.log");
    ASSERT_GT(program, 0);
    Stopper stopProgram(program);
    std::string window;
    const auto shown = Clock::now() + std::chrono::seconds(60);
    while (window.empty() && Clock::now() < shown) {
        if (auto found = run({xdotool, "search", "--onlyvisible", "--name", "Vorla \\[FILE LIST\\]"}, env, scratch))
            window = found->substr(0, found->find('\n'));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_FALSE(window.empty()) << "the file-list window did not appear";

    // The window manager may still be starting: activate until it takes.
    bool active = false;
    const auto activated = Clock::now() + std::chrono::seconds(30);
    while (!active && Clock::now() < activated) {
        active = run({xdotool, "windowactivate", "--sync", window}, env, scratch).has_value() ||
                 run({xdotool, "windowfocus", "--sync", window}, env, scratch).has_value();
        if (!active) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(active) << "the file-list window could not be activated";
    ASSERT_TRUE(run({xdotool, "key", "--clearmodifiers", "ctrl+q"}, env, scratch));
    const std::optional<int> status = waitExit(program, std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 0);

    IniSettingsStore stored(settingsFile);
    const auto placement = parsePlacement(readTextSetting(stored, kSettingWindowPos));
    ASSERT_TRUE(placement.has_value()) << readTextSetting(stored, kSettingWindowPos);
    EXPECT_EQ(placement->showState, kShowNormal);
    EXPECT_GT(placement->right - placement->left, 200);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

}  // namespace
}  // namespace vorla
