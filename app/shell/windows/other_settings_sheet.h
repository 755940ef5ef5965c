// The other-settings sheet "その他の設定" (command 32798). It edits a copy of the values; OK applies
// them through the hooks and writes them to the store, cancel (or closing) drops every change,
// also those made in the start-up options and list font dialogs.
#pragma once

#include <QDialog>

#include "app/control/message_boxes.h"
#include "app/settings/settings_store.h"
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
    // current: the running program's values (readOtherSettings() of the store, with the lists'
    // current looks). store and messages outlive the sheet.
    OtherSettingsSheet(SettingsStore& store, const OtherSettings& current, OtherSettingsHooks hooks,
                       MessageBoxes& messages, QWidget* parent = nullptr);

    // The working copy as edited so far.
    const OtherSettings& values() const noexcept { return values_; }

    void accept() override;

private:
    QCheckBox* addCheckBox(int id, const char* text, bool& value, QWidget* parent);
    QScrollBar* addBlank(int barId, int labelId, const char* format, int& value, QWidget* parent);
    void openStartupOptions();
    void openListFont(ListLook& look);

    SettingsStore& store_;
    const OtherSettings before_;
    OtherSettings values_;
    OtherSettingsHooks hooks_;
    MessageBoxes& messages_;
    QMenu* columnsMenu_ = nullptr;
};

}  // namespace vorla
