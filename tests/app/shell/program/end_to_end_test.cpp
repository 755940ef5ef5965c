// The real executable under Xvfb with a window manager: it starts, its file-list window appears,
// Ctrl+Q ends it with status 0 and the settings file holds the placement. Skipped where Xvfb,
// openbox or xdotool is missing. Every wait has its limit (a slow, busy machine may take a while;
// a server or tool that hangs must not hold the test for good).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/ini_settings_store.h"
#include "app/settings/program_settings.h"
#include "app/shell/window_placement.h"
#include "tests/e2e/x_session.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

TEST(ProgramEndToEndTest, StartsShowsTheFileListAndCtrlQEndsIt) {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop"})
        if (e2e::findTool(tool).empty()) GTEST_SKIP() << tool << " is not installed (scripts/bootstrap installs it)";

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

    // The server on a display it picks itself, and openbox managing it before the program starts
    // (a window shown before that can be lost in the manager's start).
    e2e::XSession session(scratch);
    ASSERT_TRUE(session.ready()) << "Xvfb or openbox did not start (logs in " << scratch << ")";
    const std::vector<std::string> env{session.displayVariable(),
                                       "QT_QPA_PLATFORM=xcb",
                                       "XDG_CONFIG_HOME=" + scratch + "/config",
                                       "XDG_DATA_HOME=" + scratch + "/data",
                                       "XDG_RUNTIME_DIR=" + scratch + "/run",
                                       "VORLA_MIDI_CAPTURE=" + scratch + "/capture",
                                       "LSAN_OPTIONS=suppressions=" + scratch + "/lsan.supp"};
    e2e::Process program({VORLA_PROGRAM}, env, scratch + "/program.log");
    ASSERT_TRUE(program.started());
    const std::optional<std::string> window = session.findWindow("Vorla \\[FILE LIST\\]", seconds(60));
    ASSERT_TRUE(window.has_value()) << "the file-list window did not appear:\n"
                                    << e2e::readAll(scratch + "/program.log");
    ASSERT_TRUE(session.activate(*window)) << "the file-list window could not be activated";
    ASSERT_TRUE(session.key("ctrl+q"));
    const std::optional<int> status = program.wait(seconds(60));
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
