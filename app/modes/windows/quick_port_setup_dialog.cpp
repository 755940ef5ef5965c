/*
 * Offers one device list per port and keeps the picks in shown_ until OK. Both public constructors
 * lead to the private one, which works with the caller's devices or with an adapter it owns. The
 * table is read once at the start for the initial choices and written in accept, which also saves
 * it when a store was given.
 */
#include "app/modes/windows/quick_port_setup_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/modes/mode_editing.h"
#include "app/modes/mode_storage.h"
#include "app/widgets/dialog_parts.h"

namespace vorla {

QuickPortSetupDialog::QuickPortSetupDialog(ModeTable& table, SettingsStore* store, const MidiDevices& devices,
                                           MessageBoxes& messages, QWidget* parent)
    : QuickPortSetupDialog(table, store, nullptr, &devices, messages, parent) {}

// Wraps the engine in an EngineMidiDevices that the dialog owns; the null pointer tells the
// private constructor to use it.
QuickPortSetupDialog::QuickPortSetupDialog(ModeTable& table, SettingsStore* store, const EngineApi& engine,
                                           MessageBoxes& messages, QWidget* parent)
    : QuickPortSetupDialog(table, store, std::make_unique<EngineMidiDevices>(engine), nullptr, messages, parent) {}

QuickPortSetupDialog::~QuickPortSetupDialog() = default;

// Exactly one of owned and devices is set. ownedDevices_ must stay declared before choices_,
// because members are initialised in declaration order and choices_ may read through it.
QuickPortSetupDialog::QuickPortSetupDialog(ModeTable& table, SettingsStore* store, std::unique_ptr<MidiDevices> owned,
                                           const MidiDevices* devices, MessageBoxes& messages, QWidget* parent)
    : QDialog(parent),
      table_(table),
      store_(store),
      ownedDevices_(std::move(owned)),
      choices_(deviceChoices(devices ? *devices : *ownedDevices_)),
      shown_(quickSetupDevices(table)) {
    const MidiDevices& midi = devices ? *devices : *ownedDevices_;
    setWindowTitle(QStringLiteral("MIDIポート簡易設定"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("使用するMIDIポートを指定してください。"), this));
    auto* form = new QFormLayout;
    for (int k = 0; k < kMaxPorts; ++k) {
        auto* list = new QComboBox(this);
        list->setObjectName(QStringLiteral("ctl%1").arg(1000 + k));
        for (const DeviceChoice& choice : choices_) list->addItem(QString::fromStdString(choice.label), choice.value);
        // Selecting a row from code does not emit activated, so shown_ keeps the table's device
        // until the user picks one, even if the list has no row for it.
        list->setCurrentIndex(deviceChoiceIndex(choices_, shown_[static_cast<size_t>(k)]));
        list->setMinimumWidth(280);
        // k is captured by value, as each list must remember its own port after the loop has
        // ended.
        connect(list, &QComboBox::activated, this, [this, k](int index) {
            if (index >= 0 && index < static_cast<int>(choices_.size()))
                shown_[static_cast<size_t>(k)] = choices_[static_cast<size_t>(index)].value;
        });
        lists_[static_cast<size_t>(k)] = list;
        auto* label = new QLabel(QStringLiteral("ポート&%1:").arg(k + 1), this);
        label->setBuddy(list);
        form->addRow(label, list);
    }
    layout->addLayout(form);
    QDialogButtonBox* buttons = okCancelButtons(this);
    layout->addWidget(buttons);
    if (midi.count() == 0) {
        messages.warn(mode_messages::kNoMidiDriver);
        // okCancelButtons has to give a button this name, since the result is used directly.
        // Cancel stays usable.
        buttons->findChild<QPushButton*>(QStringLiteral("ctl1"))->setEnabled(false);
    }
}

// All of shown_ is applied, including ports whose list was not touched. The table changes before
// the save, and the dialog closes whether or not the save worked; saved() is false when there was
// no store or saveModes failed.
void QuickPortSetupDialog::accept() {
    ModeTable copy = table_;
    applyQuickSetup(copy, shown_);
    table_ = copy;
    saved_ = store_ && saveModes(*store_, table_);
    QDialog::accept();
}

}  // namespace vorla
