/*
 * Puts a ModeSettingsPage to work on copy_, the dialog's own copy of the song's mode. The page and
 * the copying from a program mode both change copy_, and accept alone carries it over to the
 * caller's record.
 */
#include "app/modes/windows/song_mode_dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "app/modes/mode_editing.h"
#include "app/modes/windows/mode_dialogs.h"
#include "app/widgets/dialog_parts.h"
#include "app/widgets/qt_texts.h"

namespace vorla {

SongModeDialog::SongModeDialog(ModeRecord& record, const ModeTable& programTable, const MidiDevices& devices,
                               MessageBoxes& messages, QWidget* parent)
    : QDialog(parent), record_(record), programTable_(programTable), messages_(messages), copy_(record) {
    setWindowTitle(QStringLiteral("モードの設定"));
    auto* layout = new QVBoxLayout(this);
    page_ = new ModeSettingsPage(devices, messages, this);
    page_->setCopyHandler([this] { copyFromProgramMode(); });
    layout->addWidget(page_);
    QDialogButtonBox* buttons = okCancelButtons(this);
    layout->addWidget(buttons);
    // The page keeps this pointer and writes through it, so copy_ has to remain the same object
    // while the dialog is open.
    page_->showRecord(&copy_);
    // As in the MIDI settings and the quick setup: without an output device nothing can be chosen.
    if (devices.count() == 0) {
        messages_.warn(mode_messages::kNoMidiDriver);
        buttons->findChild<QPushButton*>(QStringLiteral("ctl1"))->setEnabled(false);
    }
}

void SongModeDialog::copyFromProgramMode() {
    // Keeps the loop inside the Modes array whatever count the table holds.
    const int count = std::clamp<int>(programTable_.ModeCount, 0, kMaxModes);
    QStringList names;
    // Every mode gets a row, even one with an empty name, because the row number is used below as
    // the index into Modes.
    for (int i = 0; i < count; ++i) names << fromCp932(recordText(programTable_.Modes[i].Name));
    CopyModeDialog dialog(
        names,
        [&](int row) {
            const ModeRecord& source = programTable_.Modes[row];
            if (!messages_.askYesNo(
                    formatted(mode_messages::kCopyIntoSongQuestion, cp932::toUtf8(recordText(source.Name)))))
                return false;
            // The copy happens inside the confirmation, so it is done by the time exec returns
            // Accepted.
            copyModeSettings(copy_, source);
            return true;
        },
        this);
    // The widgets still show the old values after the copy; refilling them also returns to the
    // first port.
    if (dialog.exec() == QDialog::Accepted) page_->showRecord(&copy_);
}

void SongModeDialog::accept() {
    // A text still being typed is taken first; if it is refused, the dialog stays open and the
    // song's record is untouched.
    if (!page_->commitFields()) return;
    tidyModeRecord(copy_);
    record_ = copy_;
    QDialog::accept();
}

}  // namespace vorla
