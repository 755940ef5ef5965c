#include "app/modes/windows/song_mode_dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "app/modes/mode_editing.h"
#include "app/modes/windows/mode_dialogs.h"
#include "app/modes/windows/qt_texts.h"

namespace vorla {

SongModeDialog::SongModeDialog(ModeRecord& record, const ModeTable& programTable, const MidiDevices& devices,
                               MessageBoxes& messages, QWidget* parent)
    : QDialog(parent), record_(record), programTable_(programTable), messages_(messages), copy_(record) {
    setWindowTitle(QStringLiteral("モードの設定"));
    auto* layout = new QVBoxLayout(this);
    page_ = new ModeSettingsPage(devices, messages, this);
    page_->setCopyHandler([this] { copyFromProgramMode(); });
    layout->addWidget(page_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("ctl1"));
    cancel->setObjectName(QStringLiteral("ctl2"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &SongModeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SongModeDialog::reject);
    layout->addWidget(buttons);
    page_->showRecord(&copy_);
}

void SongModeDialog::copyFromProgramMode() {
    const int count = std::clamp<int>(programTable_.ModeCount, 0, kMaxModes);
    QStringList names;
    for (int i = 0; i < count; ++i) names << fromCp932(recordText(programTable_.Modes[i].Name));
    CopyModeDialog dialog(
        names,
        [&](int row) {
            const ModeRecord& source = programTable_.Modes[row];
            const std::string name = cp932::toUtf8(recordText(source.Name));
            const int size = std::snprintf(nullptr, 0, mode_messages::kCopyIntoSongQuestion, name.c_str());
            std::string question(static_cast<size_t>(std::max(size, 0)), '\0');
            std::snprintf(question.data(), question.size() + 1, mode_messages::kCopyIntoSongQuestion, name.c_str());
            if (!messages_.askYesNo(question)) return false;
            copyModeSettings(copy_, source);
            return true;
        },
        this);
    if (dialog.exec() == QDialog::Accepted) page_->showRecord(&copy_);
}

void SongModeDialog::accept() {
    if (!page_->commitFields()) return;
    tidyModeRecord(copy_);
    record_ = copy_;
    QDialog::accept();
}

}  // namespace vorla
