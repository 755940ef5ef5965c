// "MIDIの設定" (command 32779): every mode on its tab, the search strings, new, sort, reset,
// delete and copy, and the timer period. It edits a copy of the table; OK copies it into the
// table given and saves that (unless the caller saves it itself), Cancel drops it.
//
//     MidiSettingsDialog dialog(table, &store, devices, messages, parent);
//     dialog.exec();   // Accepted: table changed and saved
#pragma once

#include <QDialog>
#include <memory>

#include "app/commands/message_boxes.h"
#include "app/modes/port_setup.h"
#include "app/modes/windows/mode_settings_page.h"
#include "app/settings/settings_store.h"
#include "shared/mode_table.h"

class QLineEdit;
class QPushButton;
class QTabBar;

namespace vorla {

struct EngineApi;

class MidiSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Every argument stays the caller's and must outlive the dialog. store: where OK saves the
    // table; null when the caller saves it.
    MidiSettingsDialog(ModeTable& table, SettingsStore* store, const MidiDevices& devices, MessageBoxes& messages,
                       QWidget* parent = nullptr);
    // The devices of a loaded engine.
    MidiSettingsDialog(ModeTable& table, SettingsStore* store, const EngineApi& engine, MessageBoxes& messages,
                       QWidget* parent = nullptr);
    ~MidiSettingsDialog() override;

    ModeSettingsPage* page() const { return page_; }
    // False when the table could not be written to the store after OK (or there is none).
    bool saved() const { return saved_; }

    void accept() override;

private:
    MidiSettingsDialog(ModeTable& table, SettingsStore* store, std::unique_ptr<MidiDevices> owned,
                       const MidiDevices* devices, MessageBoxes& messages, QWidget* parent);
    void rebuildTabs(int show);
    void showMode(int index);
    bool leaveSearchString(int which);
    bool commitFields();
    void newMode();
    void deleteCurrentMode();
    void resetToBuiltIn();
    void sortModes();
    void copyFromOtherMode();
    void stepTimer(int delta);
    ModeRecord* current();

    ModeTable& table_;
    SettingsStore* store_;
    std::unique_ptr<MidiDevices> ownedDevices_;
    MessageBoxes& messages_;
    std::unique_ptr<ModeTable> copy_;
    int mode_ = 0;
    bool filling_ = false;
    bool saved_ = false;

    QTabBar* modeTabs_;
    QLineEdit* search1_;
    QLineEdit* search2_;
    ModeSettingsPage* page_;
    QPushButton* delete_;
    QLineEdit* timer_;
    QPushButton* ok_;
};

}  // namespace vorla
