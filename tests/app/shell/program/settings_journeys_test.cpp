// The settings of the other-settings sheet and the design dialog on the real program: chosen and
// confirmed with OK, the windows show them at once, the settings file holds them at once (read
// while the program runs), and the next start has them back. A program killed right after OK
// leaves a whole file with the change in it.
#include <gtest/gtest.h>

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

namespace vorla {
namespace program_test {
namespace {

void runCommand(ProgramRig& rig, int id) {
    QAction* action = commandAction(&rig.frame(), id);
    ASSERT_NE(action, nullptr) << id;
    action->trigger();
    QApplication::processEvents();
}

using test::control;

// Chooses colour in the colour chooser that the button name opens, inside dialog.
void chooseColour(QWidget* dialog, const char* name, QColor colour) {
    whenModalOpens<QColorDialog>([colour](QColorDialog* chooser) {
        chooser->setCurrentColor(colour);
        chooser->accept();
    });
    press(dialog, name);
}

// The sheet opened by its command, changed by change, confirmed with OK.
void changeInSheet(ProgramRig& rig, const std::function<void(OtherSettingsSheet*)>& change) {
    whenModalOpens<OtherSettingsSheet>([change](OtherSettingsSheet* sheet) {
        change(sheet);
        press(sheet, "ctl1");
    });
    runCommand(rig, kCmdOtherSettings);
}

// The design dialog opened by its command: the song number's background of side A becomes
// colour, then OK.
void changeDesignColour(ProgramRig& rig, QColor colour) {
    whenModalOpens<DesignDialog>([colour](DesignDialog* dialog) {
        auto* parts = control<QListWidget>(dialog, "ctl1005");
        const QList<QListWidgetItem*> found = parts->findItems(QStringLiteral("Song number"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        parts->scrollToItem(found[0]);
        QTest::mouseClick(parts->viewport(), Qt::LeftButton, {}, parts->visualItemRect(found[0]).center());
        chooseColour(dialog, "BackColor", colour);
        dialog->accept();
    });
    runCommand(rig, kCmdPlayerDesign);
}

uint32_t bgr(QColor colour) {
    return static_cast<uint32_t>(colour.red()) | static_cast<uint32_t>(colour.green()) << 8 |
           static_cast<uint32_t>(colour.blue()) << 16;
}

const QColor kChosen(10, 20, 30);

PlayerDesign storedDesign(const SettingsStore& store) {
    return loadPlayerDesign(store, defaultPlayerDesign(installedDefaultFontTable()));
}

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
    {"the VOL column", false,
     [](ProgramRig& rig) {
         changeInSheet(rig, [](OtherSettingsSheet* sheet) { control<QAction>(sheet, "cmd32828")->trigger(); });
     },
     [](ProgramRig& rig) {
         for (ListWindow* list :
              std::initializer_list<ListWindow*>{&rig.app->windows()->fileList(), &rig.app->windows()->playList()}) {
             if (list->columns().size() != 5 || list->columns().back().kind != ColumnKind::Volume) return false;
         }
         return true;
     },
     [](const SettingsStore& s) { return readNumberSetting(s, kSettingFileListItem) == 0x1F; }},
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
     [](ProgramRig& rig) { return rig.app->view()->displayTimerInterval() == 300; },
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
     [](const SettingsStore& s) { return storedDesign(s).parts[kSongNumber].backColor[kSideA] == bgr(kChosen); }},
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

// The program in a child process: the change is confirmed with OK, then the child is killed at
// once. The file must be whole and hold the change and what was stored before it.
TEST(ProgramSettingsTest, AKillRightAfterOkKeepsTheChangeInAWholeFile) {
    const struct {
        const char* name;
        std::function<void(ProgramRig&)> change;
        std::function<bool(const SettingsStore&)> stored;
    } cases[] = {
        {"the other-settings sheet", kCases[0].change, kCases[0].stored},
        {"the design dialog", [](ProgramRig& rig) { changeDesignColour(rig, kChosen); },
         [](const SettingsStore& s) { return storedDesign(s).parts[kSongNumber].backColor[kSideA] == bgr(kChosen); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRig rig;
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            const char ok = rig.start({}) ? 'k' : 'f';
            if (ok == 'k') c.change(rig);
            // OK has returned: the parent kills the program now, whatever it would do next.
            if (write(ready[1], &ok, 1) != 1) _exit(2);
            for (;;) pause();
        }
        close(ready[1]);
        char answer = 0;
        const bool told = read(ready[0], &answer, 1) == 1;
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(ready[0]);
        ASSERT_TRUE(told && answer == 'k') << "the program did not start in the child";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        const std::string bytes = readAll(rig.env.settingsPath);
        ASSERT_FALSE(bytes.empty());
        const IniSettingsStore file(rig.env.settingsPath);
        EXPECT_TRUE(c.stored(file));
        // The first start's list is still named: the file was replaced whole, not cut short.
        EXPECT_EQ(readTextSetting(file, kSettingFilename), rig.env.dataFolder + "/Default.mls");
        EXPECT_FALSE(fs::exists(rig.env.settingsPath + ".broken"));
    }
}

}  // namespace
}  // namespace program_test
}  // namespace vorla
