// The other-settings sheet "その他の設定" (command 32798). It edits a copy of the settings groups'
// values; OK sets the groups (each in the settings file at once, the windows following them),
// cancel (or closing) drops every change, also those made in the start-up options and list font
// dialogs.
#pragma once

#include <QDialog>

#include <functional>

#include "app/commands/command_handlers.h"
#include "app/commands/message_boxes.h"
#include "app/settings/settings_groups.h"
#include "app/shell/other_settings_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;

namespace vorla {

class OtherSettingsSheet : public QDialog {
    Q_OBJECT
public:
    // Opens on the groups' values; isPlayerOpen tells whether a taskbar change waits for the
    // player to open again. groups and messages outlive the sheet.
    OtherSettingsSheet(SettingsGroups& groups, std::function<bool()> isPlayerOpen, MessageBoxes& messages,
                       QWidget* parent = nullptr);

    // The working copy as edited so far.
    const OtherSettings& values() const noexcept { return values_; }

    void accept() override;

private:
    QCheckBox* addCheckBox(int id, const char* text, bool& value, QWidget* parent);
    QScrollBar* addBlank(int barId, int labelId, const char* format, int& value, QWidget* parent);
    void openStartupOptions();
    void openListFont(ListAppearance& look);

    SettingsGroups& groups_;
    const OtherSettings before_;
    OtherSettings values_;
    std::function<bool()> isPlayerOpen_;
    MessageBoxes& messages_;
    CommandHandlers columnCommands_;  // menu 175
    QMenu* columnsMenu_ = nullptr;
};

}  // namespace vorla
