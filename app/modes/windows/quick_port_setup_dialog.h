// "MIDIポート簡易設定" (command 32829, and the very first start): the output device of each of
// the four ports, written into every mode on OK and saved (unless the caller saves the table
// itself); Cancel changes nothing.
//
//     QuickPortSetupDialog dialog(table, &store, devices, messages, parent);
//     dialog.exec();
#pragma once

#include <QDialog>
#include <array>
#include <memory>
#include <vector>

#include "app/commands/message_boxes.h"
#include "app/modes/port_setup.h"
#include "app/settings/settings_store.h"
#include "shared/mode_table.h"

class QComboBox;

namespace vorla {

struct EngineApi;

class QuickPortSetupDialog : public QDialog {
    Q_OBJECT
public:
    // Every argument stays the caller's and must outlive the dialog; store may be null (the
    // caller saves).
    QuickPortSetupDialog(ModeTable& table, SettingsStore* store, const MidiDevices& devices, MessageBoxes& messages,
                         QWidget* parent = nullptr);
    QuickPortSetupDialog(ModeTable& table, SettingsStore* store, const EngineApi& engine, MessageBoxes& messages,
                         QWidget* parent = nullptr);
    ~QuickPortSetupDialog() override;

    bool saved() const { return saved_; }
    void accept() override;

private:
    QuickPortSetupDialog(ModeTable& table, SettingsStore* store, std::unique_ptr<MidiDevices> owned,
                         const MidiDevices* devices, MessageBoxes& messages, QWidget* parent);

    ModeTable& table_;
    SettingsStore* store_;
    std::unique_ptr<MidiDevices> ownedDevices_;
    std::vector<DeviceChoice> choices_;
    QuickSetupDevices shown_;
    std::array<QComboBox*, kMaxPorts> lists_{};
    bool saved_ = false;
};

}  // namespace vorla
