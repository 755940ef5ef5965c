// The settings of the other-settings sheet and the design dialog on the real program: chosen and
// confirmed with OK, the windows show them at once, the settings file holds them at once (read
// while the program runs), and the next start has them back. A program killed right after OK
// leaves a whole file with the change in it.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>

#include "app/commands/command_ids.h"
#include "app/fonts/default_font_table.h"
#include "app/library/windows/list_window.h"
#include "app/player/player_design.h"
#include "app/player/windows/design_dialog.h"
#include "app/player/windows/mp_frame.h"
#include "app/player/windows/player_skin_view.h"
#include "app/settings/ini_settings_store.h"
#include "app/settings/program_settings.h"
#include "app/settings/settings_groups.h"
#include "app/shell/windows/other_settings_font_dialog.h"
#include "app/shell/windows/other_settings_sheet.h"
#include "app/shell/windows/other_settings_startup_dialog.h"
#include "app/shell/windows/tray_icon.h"
#include "app/widgets/command_menus.h"
#include "tests/app/shell/program/program_rig.h"
#include "tests/app/shell/program/settings_changes.h"
#include "tests/support/scratch_folder.h"

namespace vorla {
namespace program_test {
namespace {

struct SettingCase {
    const char* name;
    bool playerOpen;  // the player window is open while the setting is changed
    std::function<void(ProgramRig&)> change;
    // What the running program's windows show (checked right after OK, and after a new start).
    std::function<bool(ProgramRig&)> shown;
    // What the settings file holds.
    std::function<bool(const SettingsStore&)> stored;
};

const SettingCase kCases[] = {
    {"the VOL column", false, addVolumeColumn,
     [](ProgramRig& rig) {
         for (ListWindow* list :
              std::initializer_list<ListWindow*>{&rig.app->windows()->fileList(), &rig.app->windows()->playList()}) {
             if (list->columns().size() != 5 || list->columns().back().kind != ColumnKind::Volume) return false;
         }
         return true;
     },
     holdsVolumeColumn},
    {"the file list's font and colours", false,
     [](ProgramRig& rig) {
         changeInSheet(rig, [](OtherSettingsSheet* sheet) {
             whenModalOpens<ListFontDialog>([](ListFontDialog* dialog) {
                 QFont bigger = dialog->fontChooser()->currentFont();
                 bigger.setPointSize(24);  // 32 pixels
                 dialog->fontChooser()->setCurrentFont(bigger);
                 chooseColour(dialog, "ctl1098", kChosen);
                 dialog->accept();
             });
             press(sheet, "ctl1093");
         });
     },
     [](ProgramRig& rig) {
         const ListAppearance& look = rig.app->windows()->fileList().appearance();
         return look.colours.background == bgr(kChosen) && look.font.height == -32 &&
                rig.app->windows()->fileList().listFont().pixelSize() == 32 &&
                rig.app->windows()->playList().appearance() == defaultAppearance(true);
     },
     [](const SettingsStore& s) {
         return s.readText(kFileListSection, "FileList_BackColor", "") == std::to_string(bgr(kChosen)) &&
                s.readText(kFileListSection, "FileList_Height", "") == "-32";
     }},
    {"the taskbar button, chosen while the player is open", true,
     [](ProgramRig& rig) {
         changeInSheet(rig, [](OtherSettingsSheet* sheet) { press(sheet, "ctl1100"); });
         // It applies when the player opens again.
         runCommand(rig, kCmdClosePlayer);
         EXPECT_TRUE(QTest::qWaitFor([&] { return rig.player() == nullptr; }, 5000));
     },
     [](ProgramRig& rig) {
         runCommand(rig, kCmdShowPlayer);
         QWidget* player = rig.player();
         return player && (player->windowFlags() & Qt::WindowType_Mask) == Qt::Window;
     },
     [](const SettingsStore& s) { return readNumberSetting(s, kSettingShowInTaskbar) == 1; }},
    {"the tray icon", false,
     [](ProgramRig& rig) { changeInSheet(rig, [](OtherSettingsSheet* sheet) { press(sheet, "ctl1101"); }); },
     [](ProgramRig& rig) { return rig.app->windows()->tray().shown(); },
     [](const SettingsStore& s) { return readNumberSetting(s, kSettingShowInTrayNotifyWnd) == 1; }},
    {"repeat", false,
     [](ProgramRig& rig) { changeInSheet(rig, [](OtherSettingsSheet* sheet) { press(sheet, "ctl1092"); }); },
     [](ProgramRig& rig) { return rig.app->view()->options().repeat; },
     [](const SettingsStore& s) { return readNumberSetting(s, kSettingRepeat) == 1; }},
    {"the blanks", false,
     [](ProgramRig& rig) {
         changeInSheet(rig, [](OtherSettingsSheet* sheet) {
             control<QScrollBar>(sheet, "ctl1142")->setValue(1234);
             control<QScrollBar>(sheet, "ctl1143")->setValue(5);
         });
     },
     [](ProgramRig& rig) {
         return rig.app->view()->options().startMargin == 1234 && rig.app->view()->options().endMargin == 5;
     },
     [](const SettingsStore& s) {
         return readNumberSetting(s, kSettingStartMargin) == 1234 && readNumberSetting(s, kSettingEndMargin) == 5;
     }},
    {"the display interval", false,
     [](ProgramRig& rig) {
         changeInSheet(rig,
                       [](OtherSettingsSheet* sheet) { control<QComboBox>(sheet, "ctl1003")->setCurrentIndex(7); });
     },
     [](ProgramRig& rig) { return rig.app->view()->displayInterval() == 300; },
     [](const SettingsStore& s) { return readNumberSetting(s, kSettingTimer) == 300; }},
    {"the selection type", false,
     [](ProgramRig& rig) {
         changeInSheet(rig,
                       [](OtherSettingsSheet* sheet) { control<QComboBox>(sheet, "ctl1004")->setCurrentIndex(1); });
     },
     [](ProgramRig& rig) { return rig.app->windows()->fileList().selectionType() == SelectionType::DoubleClick; },
     [](const SettingsStore& s) { return readNumberSetting(s, kSettingSelectionType) == 1; }},
    {"the start-up options", false,
     [](ProgramRig& rig) {
         changeInSheet(rig, [](OtherSettingsSheet* sheet) {
             whenModalOpens<StartupOptionsDialog>([](StartupOptionsDialog* dialog) {
                 dialog->windowCombo(0)->setCurrentIndex(2);  // both windows (/N)
                 dialog->playCombo(1)->setCurrentIndex(3);    // shuffled (/H)
                 dialog->accept();
             });
             press(sheet, "ctl1146");
             press(sheet, "ctl1144");  // applied to later openings too
         });
     },
     [](ProgramRig& rig) {
         const StartupSettings& startup = rig.app->settingsGroups().startup.values();
         return startup.startupOption == std::array<uint16_t, 3>{0x20, 0x04, 0x11} && startup.readOptionOnLoad;
     },
     [](const SettingsStore& s) {
         return readNumberSetting(s, kSettingStartupOption1) == 0x20 &&
                readNumberSetting(s, kSettingStartupOption2) == 0x04 &&
                readNumberSetting(s, kSettingReadOptionOnLoad) == 1;
     }},
    {"a design colour", true, [](ProgramRig& rig) { changeDesignColour(rig, kChosen); },
     [](ProgramRig& rig) {
         runCommand(rig, kCmdShowPlayer);
         auto* player = qobject_cast<CMpFrame*>(rig.player());
         return player && player->view()->skin().design().parts[kSongNumber].backColor[kSideA] == bgr(kChosen);
     },
     holdsDesignColour},
};

TEST(ProgramSettingsTest, EachSettingIsShownStoredAtOnceAndBackAfterARestart) {
    for (const SettingCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ProgramRig rig;
        ASSERT_TRUE(rig.start({}));
        if (c.playerOpen) {
            runCommand(rig, kCmdShowPlayer);
            ASSERT_NE(rig.player(), nullptr);
        }
        c.change(rig);
        EXPECT_TRUE(c.shown(rig));
        {
            const IniSettingsStore file(rig.env.settingsPath);
            EXPECT_TRUE(c.stored(file)) << "the file while the program runs";
        }
        // Ctrl+Q, as a user ends the program, then a new start on the same files.
        runCommand(rig, kCmdExit);
        rig.stop();
        {
            const IniSettingsStore file(rig.env.settingsPath);
            EXPECT_TRUE(c.stored(file)) << "the file after the exit";
        }
        ASSERT_TRUE(rig.start({}));
        EXPECT_TRUE(c.shown(rig)) << "after a new start";
        rig.stop();
    }
}

// The program as a process of its own (app_settings_child): the change is confirmed with OK, the
// child tells it, and is killed at once. The file must be whole and hold the change and what was
// stored before it.
TEST(ProgramSettingsTest, AKillRightAfterOkKeepsTheChangeInAWholeFile) {
    const struct {
        const char* dialog;
        std::function<bool(const SettingsStore&)> stored;
    } cases[] = {{"sheet", holdsVolumeColumn}, {"design", holdsDesignColour}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        test::ScratchFolder root;
        int told[2];
        ASSERT_EQ(pipe(told), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(told[1], STDOUT_FILENO);
            execl(VORLA_SETTINGS_CHILD, VORLA_SETTINGS_CHILD, root.path().c_str(), c.dialog, nullptr);
            _exit(127);
        }
        close(told[1]);
        // "ok" once OK has returned; a slow machine may take its time to start the program.
        std::string said;
        pollfd readable{told[0], POLLIN, 0};
        while (said.find('\n') == std::string::npos && poll(&readable, 1, 120000) == 1) {
            char buffer[64];
            const ssize_t got = read(told[0], buffer, sizeof buffer);
            if (got <= 0) break;
            said.append(buffer, static_cast<size_t>(got));
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(told[0]);
        ASSERT_EQ(said, "ok\n") << "the program in the child did not get through OK";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        const std::string settingsPath = root.path() + "/config/settings.ini";
        ASSERT_FALSE(readAll(settingsPath).empty());
        const IniSettingsStore file(settingsPath);
        EXPECT_TRUE(c.stored(file));
        // The first start's list is still named: the file was replaced whole, not cut short.
        EXPECT_EQ(readTextSetting(file, kSettingFilename), root.path() + "/data/Vorla95/Default.mls");
    }
}

}  // namespace
}  // namespace program_test
}  // namespace vorla
