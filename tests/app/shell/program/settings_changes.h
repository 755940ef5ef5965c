// Settings changed as a user changes them in the running program: the other-settings sheet and
// the design dialog opened by their commands and confirmed with OK (for the settings journeys and
// the program killed right after OK).
#pragma once

#include <QAction>
#include <QColorDialog>
#include <QListWidget>

#include <functional>

#include "app/commands/command_ids.h"
#include "app/fonts/default_font_table.h"
#include "app/player/player_design.h"
#include "app/player/windows/design_dialog.h"
#include "app/shell/windows/other_settings_sheet.h"
#include "app/widgets/command_menus.h"
#include "tests/app/shell/program/program_rig.h"

namespace vorla {
namespace program_test {

using test::control;

inline void runCommand(ProgramRig& rig, int id) {
    QAction* action = commandAction(&rig.frame(), id);
    ASSERT_NE(action, nullptr) << id;
    action->trigger();
    QApplication::processEvents();
}

// Chooses colour in the colour chooser that the button name opens, inside dialog.
inline void chooseColour(QWidget* dialog, const char* name, QColor colour) {
    whenModalOpens<QColorDialog>([colour](QColorDialog* chooser) {
        chooser->setCurrentColor(colour);
        chooser->accept();
    });
    press(dialog, name);
}

// The sheet opened by its command, changed by change, confirmed with OK.
inline void changeInSheet(ProgramRig& rig, const std::function<void(OtherSettingsSheet*)>& change) {
    whenModalOpens<OtherSettingsSheet>([change](OtherSettingsSheet* sheet) {
        change(sheet);
        press(sheet, "ctl1");
    });
    runCommand(rig, kCmdOtherSettings);
}

// The design dialog opened by its command: the song number's background of side A becomes
// colour, then OK.
inline void changeDesignColour(ProgramRig& rig, QColor colour) {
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

inline uint32_t bgr(QColor colour) {
    return static_cast<uint32_t>(colour.red()) | static_cast<uint32_t>(colour.green()) << 8 |
           static_cast<uint32_t>(colour.blue()) << 16;
}

inline const QColor kChosen(10, 20, 30);

inline PlayerDesign storedDesign(const SettingsStore& store) {
    return loadPlayerDesign(store, defaultPlayerDesign(installedDefaultFontTable()));
}

// The VOL column switched on in the other-settings sheet, and whether a store holds it.
inline void addVolumeColumn(ProgramRig& rig) {
    changeInSheet(rig, [](OtherSettingsSheet* sheet) { control<QAction>(sheet, "cmd32828")->trigger(); });
}
inline bool holdsVolumeColumn(const SettingsStore& store) {
    return readNumberSetting(store, kSettingFileListItem) == 0x1F;
}
inline bool holdsDesignColour(const SettingsStore& store) {
    return storedDesign(store).parts[kSongNumber].backColor[kSideA] == bgr(kChosen);
}

}  // namespace program_test
}  // namespace vorla
