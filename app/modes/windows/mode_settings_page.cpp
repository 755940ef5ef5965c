/*
 * Ties one mode record to its widgets in both directions: showRecord and showPort copy the record
 * into the widgets, and the signal handlers write the user's changes back. Choices and ticks are
 * stored at once, while typed texts wait until their field is left or commitFields runs, because
 * they can be refused. port_ says which port the port widgets stand for, so pending texts must be
 * taken before it moves to another port. filling_ is raised while tabs and fields are refilled or
 * a refusal is shown, and the tab and text handlers do nothing during that time.
 */
#include "app/modes/windows/mode_settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>
#include <cstring>

#include "app/modes/mode_editing.h"
#include "app/modes/mode_storage.h"
#include "app/modes/reset_message.h"
#include "app/modes/windows/mode_dialogs.h"
#include "app/widgets/dialog_parts.h"
#include "app/widgets/qt_texts.h"

namespace vorla {
// The returned function keeps no state and builds a new dialog on each call, so one chooser can
// serve both the tone file and the converter file. Cancelling gives an empty string, which browse
// takes as "change nothing".
FileChooser openFileChooser() {
    return [](QWidget* parent, const QString& filter, const QString& suffix, const QString& start) {
        QFileDialog dialog(parent, QString(), start, filter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(suffix);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().front();
    };
}

// The device choices are read once here, so the list does not follow devices that appear later.
// The widgets are built first, then connected, and the empty page is shown last, because
// showRecord and updateEnabling touch nearly all of them.
ModeSettingsPage::ModeSettingsPage(const MidiDevices& devices, MessageBoxes& messages, QWidget* parent)
    : QWidget(parent),
      devices_(devices),
      messages_(messages),
      choices_(deviceChoices(devices)),
      chooser_(openFileChooser()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    portTabs_ = named(new QTabBar(this), 1117);
    portTabs_->setExpanding(false);
    layout->addWidget(portTabs_);

    auto* portBox = new QGroupBox(this);
    auto* grid = new QGridLayout(portBox);
    auto* deviceLabel = new QLabel(QStringLiteral("MIDI-OUT PORT(&O):"), portBox);
    grid->addWidget(deviceLabel, 0, 0);
    device_ = named(new QComboBox(portBox), 1044);
    deviceLabel->setBuddy(device_);
    // Rows are added in the order of choices_, and chooseDevice relies on it: a row number is used
    // directly as an index into choices_.
    for (const DeviceChoice& choice : choices_) device_->addItem(QString::fromStdString(choice.label), choice.value);
    grid->addWidget(device_, 0, 1, 1, 3);
    addPort_ = plainButton(QStringLiteral("ポートの追加(&P)"), 1042, portBox);
    deletePort_ = plainButton(QStringLiteral("ポートの削除(&R)"), 1043, portBox);
    grid->addWidget(addPort_, 0, 4);
    grid->addWidget(deletePort_, 1, 4);

    auto* resetLabel = new QLabel(QStringLiteral("リセットメッセージ(&S):"), portBox);
    grid->addWidget(resetLabel, 1, 0);
    resetKind_ = named(new QComboBox(portBox), 1162);
    resetLabel->setBuddy(resetKind_);
    // The row number is what InitMode stores, so the order of these texts is part of the record's
    // format: picking "GS" stores 2. A new kind inserted in the middle would change the meaning of
    // existing records.
    resetKind_->addItems({QStringLiteral("OFF"), QStringLiteral("GM"), QStringLiteral("GS"), QStringLiteral("XG"),
                          QStringLiteral("その他：")});
    grid->addWidget(resetKind_, 1, 1);
    resetText_ = named(new QLineEdit(portBox), 1049);
    resetText_->setMinimumWidth(240);
    grid->addWidget(resetText_, 1, 2, 1, 2);

    sc55_ = named(new QCheckBox(QStringLiteral("SC-55 map (for SC-88) (&5)"), portBox), 1081);
    grid->addWidget(sc55_, 2, 0, 1, 4);
    useTone_ = named(new QCheckBox(QStringLiteral("音色ファイルを使用する(&T):"), portBox), 1051);
    grid->addWidget(useTone_, 3, 0);
    toneFile_ = named(new QLineEdit(portBox), 1052);
    grid->addWidget(toneFile_, 3, 1, 1, 3);
    browseTone_ = plainButton(QStringLiteral("参照..."), 1053, portBox);
    grid->addWidget(browseTone_, 3, 4);
    grid->setColumnStretch(2, 1);
    layout->addWidget(portBox);

    auto* multiRow = new QHBoxLayout;
    auto* multiLabel = new QLabel(QStringLiteral("Port 1/2の判定(&E) :"), this);
    multiRow->addWidget(multiLabel);
    multiPort_ = named(new QComboBox(this), 1164);
    multiLabel->setBuddy(multiPort_);
    // As with the reset kinds, the row number itself (0 to 2) is stored, here in MultiPortMode.
    multiPort_->addItems({QStringLiteral("通常(FF 21のみ)"), QStringLiteral("トラック2以降、Port 2"),
                          QStringLiteral("トラック17以降、Port 2")});
    multiRow->addWidget(multiPort_);
    multiRow->addStretch();
    layout->addLayout(multiRow);

    auto* converterBox = new QGroupBox(QStringLiteral("SMFナイフ"), this);
    auto* converter = new QGridLayout(converterBox);
    useConverter_ = named(new QCheckBox(QStringLiteral("libsmfk32.soを使用する"), converterBox), 1112);
    converter->addWidget(useConverter_, 0, 0, 1, 2);
    options_ = plainButton(QStringLiteral("オプション..."), 1116, converterBox);
    converter->addWidget(options_, 0, 2);
    converterFile_ = named(new QLineEdit(converterBox), 1113);
    converter->addWidget(converterFile_, 1, 0, 1, 2);
    browseConverter_ = plainButton(QStringLiteral("参照..."), 1115, converterBox);
    converter->addWidget(browseConverter_, 1, 2);
    converter->setColumnStretch(1, 1);
    layout->addWidget(converterBox);

    copy_ = plainButton(QStringLiteral("他のモードから設定を複写"), 1039, this);
    // Stays hidden until setCopyHandler gives it something to do.
    copy_->setVisible(false);
    auto* copyRow = new QHBoxLayout;
    copyRow->addStretch();
    copyRow->addWidget(copy_);
    layout->addLayout(copyRow);

    // The tab has already changed when this runs, but port_ still names the old port, so
    // commitFields stores the texts where they were typed. If one is refused, the tab is put back
    // with signals blocked; otherwise the step back would enter this handler again.
    connect(portTabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (filling_ || !record_) return;
        if (!commitFields()) {
            const QSignalBlocker block(portTabs_);
            portTabs_->setCurrentIndex(port_);
            return;
        }
        showPort(index);
    });
    // activated and clicked come from the user's action, not from setCurrentIndex or setChecked.
    // Filling the page therefore does not write back into the record, and a stored value that has
    // no row (index -1) survives until the user picks another.
    connect(device_, &QComboBox::activated, this, &ModeSettingsPage::chooseDevice);
    connect(resetKind_, &QComboBox::activated, this, &ModeSettingsPage::chooseResetKind);
    connect(resetText_, &QLineEdit::editingFinished, this, &ModeSettingsPage::leaveResetText);
    connect(sc55_, &QCheckBox::clicked, this, [this](bool on) {
        if (PortSettings* p = port()) p->SC55map = on ? 1 : 0;
    });
    connect(useTone_, &QCheckBox::clicked, this, [this](bool on) {
        if (PortSettings* p = port()) p->UseToneFile = on ? 1 : 0;
        updateEnabling();
    });
    connect(toneFile_, &QLineEdit::editingFinished, this, &ModeSettingsPage::leaveToneFile);
    connect(browseTone_, &QPushButton::clicked, this, [this] {
        if (PortSettings* p = port())
            browse(toneFile_, QStringLiteral("音色ファイル (*.ltn)"), QStringLiteral("ltn"), p->ToneFileName,
                   sizeof p->ToneFileName);
    });
    connect(multiPort_, &QComboBox::activated, this, [this](int index) {
        if (record_ && index >= 0) record_->MultiPortMode = static_cast<uint16_t>(index);
    });
    connect(useConverter_, &QCheckBox::clicked, this, [this](bool on) {
        if (record_) record_->UseSmfk32 = on ? 1 : 0;
        updateEnabling();
    });
    connect(converterFile_, &QLineEdit::editingFinished, this, &ModeSettingsPage::leaveConverterFile);
    connect(browseConverter_, &QPushButton::clicked, this, [this] {
        if (record_)
            browse(converterFile_, QStringLiteral("CFGファイル (*.cfg)"), QStringLiteral("cfg"),
                   record_->SmfkCfgFileName, sizeof record_->SmfkCfgFileName);
    });
    connect(options_, &QPushButton::clicked, this, &ModeSettingsPage::editOptions);
    connect(addPort_, &QPushButton::clicked, this, &ModeSettingsPage::addPortClicked);
    connect(deletePort_, &QPushButton::clicked, this, &ModeSettingsPage::deletePortClicked);
    connect(copy_, &QPushButton::clicked, this, [this] {
        // Pending texts are taken before the handler runs, and a refused one stops the copy from
        // starting.
        if (copyHandler_ && commitFields()) copyHandler_();
    });
    showRecord(nullptr);
}

void ModeSettingsPage::setCopyHandler(std::function<void()> handler) {
    copyHandler_ = std::move(handler);
    copy_->setVisible(static_cast<bool>(copyHandler_));
}

// Checks against the size of the Ports array, not against NumberOfPorts; showPort and
// updateEnabling test the number of ports themselves. The pointer leads into the current record,
// so it must not be kept across showRecord.
PortSettings* ModeSettingsPage::port() const {
    if (!record_ || port_ < 0 || port_ >= kMaxPorts) return nullptr;
    return &record_->Ports[port_];
}

void ModeSettingsPage::showRecord(ModeRecord* record) {
    record_ = record;
    // Removing and adding tabs changes the current tab and emits currentChanged. Without the flag
    // that handler would commit the old widget texts into the new record.
    filling_ = true;
    while (portTabs_->count() > 0) portTabs_->removeTab(0);
    if (record_) {
        // Limits the tabs to the ports the record has room for: with kMaxPorts at 4, a stored
        // count of 9 still gives four tabs.
        const int ports = std::min<int>(record_->NumberOfPorts, kMaxPorts);
        for (int p = 0; p < ports; ++p) portTabs_->addTab(QStringLiteral("Port %1").arg(p + 1));
        // A stored mode above 2 has no row, so the box shows no choice; the record keeps the
        // value.
        multiPort_->setCurrentIndex(record_->MultiPortMode <= 2 ? record_->MultiPortMode : -1);
        useConverter_->setChecked(record_->UseSmfk32 != 0);
        converterFile_->setText(fromPathBytes(recordText(record_->SmfkCfgFileName)));
    }
    filling_ = false;
    // Runs for a null record too; showPort then clears the port widgets and updateEnabling
    // disables the page.
    showPort(0);
}

// Does not commit the texts of the port shown before, since the fields are overwritten here;
// callers that want them kept run commitFields first.
void ModeSettingsPage::showPort(int index) {
    port_ = index;
    filling_ = true;
    // Needed when the call comes from addPortClicked or deletePortClicked. When it comes from the
    // tab handler the tab is already current and nothing is emitted.
    if (record_ && index < portTabs_->count()) portTabs_->setCurrentIndex(index);
    if (PortSettings* p = record_ && index < record_->NumberOfPorts ? port() : nullptr) {
        device_->setCurrentIndex(deviceChoiceIndex(choices_, p->DeviceID));
        resetKind_->setCurrentIndex(p->InitMode <= kInitUser ? p->InitMode : -1);
        resetText_->setText(QString::fromStdString(encodeResetMessage(*p)));
        sc55_->setChecked(p->SC55map != 0);
        useTone_->setChecked(p->UseToneFile != 0);
        toneFile_->setText(fromPathBytes(recordText(p->ToneFileName)));
    } else {
        device_->setCurrentIndex(-1);
        resetKind_->setCurrentIndex(-1);
        resetText_->clear();
        sc55_->setChecked(false);
        useTone_->setChecked(false);
        toneFile_->clear();
    }
    filling_ = false;
    updateEnabling();
}

// Derives every state afresh from the record, so it can be called after any change. It must run
// when UseToneFile, InitMode, UseSmfk32 or the shown port changes.
void ModeSettingsPage::updateEnabling() {
    const bool hasPort = record_ && port_ < record_->NumberOfPorts;
    const PortSettings* p = hasPort ? port() : nullptr;
    for (QWidget* w : {static_cast<QWidget*>(device_), static_cast<QWidget*>(resetKind_), static_cast<QWidget*>(sc55_),
                       static_cast<QWidget*>(useTone_)})
        w->setEnabled(hasPort);
    addPort_->setEnabled(record_ && record_->NumberOfPorts < kMaxPorts);
    // The first port cannot be deleted, which leaves a mode with at least one; deletePortClicked
    // tests the same.
    deletePort_->setEnabled(hasPort && port_ > 0);
    // The message text can be typed for the user's own kind of reset alone; for the other kinds
    // the stored bytes are still shown, but greyed.
    resetText_->setEnabled(p && p->InitMode == kInitUser);
    toneFile_->setEnabled(p && p->UseToneFile != 0);
    browseTone_->setEnabled(p && p->UseToneFile != 0);
    multiPort_->setEnabled(record_ != nullptr);
    const bool converter = devices_.converterPresent();
    useConverter_->setEnabled(record_ && converter);
    // A missing converter greys these fields without clearing UseSmfk32, so the setting is still
    // there when the converter is found again.
    const bool useConverter = record_ && converter && record_->UseSmfk32 != 0;
    converterFile_->setEnabled(useConverter);
    browseConverter_->setEnabled(useConverter);
    options_->setEnabled(useConverter);
    copy_->setEnabled(record_ != nullptr);
}

void ModeSettingsPage::chooseDevice(int index) {
    PortSettings* p = port();
    if (!p || index < 0 || index >= static_cast<int>(choices_.size())) return;
    p->DeviceID = choices_[static_cast<size_t>(index)].value;
}

void ModeSettingsPage::chooseResetKind(int index) {
    PortSettings* p = port();
    if (!p || index < 0) return;
    p->InitMode = static_cast<uint16_t>(index);
    updateEnabling();
}

// Compares the typed text with the stored bytes in text form, so an untouched field passes without
// being decoded. True means the record and the field agree; false means the text was refused and
// the stored one is back.
bool ModeSettingsPage::leaveResetText() {
    PortSettings* p = port();
    if (!p || filling_) return true;
    const std::string stored = encodeResetMessage(*p);
    const std::string typed = resetText_->text().toStdString();
    if (typed == stored) return true;
    if (auto bytes = decodeResetMessage(typed)) {
        // Clears the whole array first so that no tail of a longer message remains: when 6 bytes
        // replace 11, bytes 6 to 10 become 0 and ResetLength becomes 6.
        std::memset(p->ResetBytes, 0, sizeof p->ResetBytes);
        std::memcpy(p->ResetBytes, bytes->data(), bytes->size());
        p->ResetLength = static_cast<uint16_t>(bytes->size());
        return true;
    }
    // The box takes the focus away, which must not run this check a second time.
    filling_ = true;
    resetText_->setText(QString::fromStdString(stored));
    messages_.warn(mode_messages::kNotMidiMessage);
    filling_ = false;
    return false;
}

// Shared by the tone file and the converter file. size is the full size of the record's field, and
// the text is compared and stored as path bytes, so the limit counts bytes rather than characters.
bool ModeSettingsPage::takeFileName(QLineEdit* edit, char* field, size_t size) {
    // strnlen stops at the end of the field, so a name that fills it without a closing zero is not
    // read past its end.
    const std::string stored(field, strnlen(field, size));
    const std::string typed = toPathBytes(edit->text());
    // An unchanged name is accepted before any check, so a stored name that checkFileName would
    // refuse does not bother a user who has not touched it.
    if (typed == stored) return true;
    const FieldCheck check = checkFileName(typed);
    // Strictly less than size, which leaves room for the closing zero that memset put there: a
    // field of 8 bytes takes names of up to 7.
    if (check == FieldCheck::Ok && typed.size() < size) {
        std::memset(field, 0, size);
        std::memcpy(field, typed.data(), typed.size());
        return true;
    }
    // Raised before the warning for the same reason as in leaveResetText: the box takes the focus,
    // and editingFinished would start the check again.
    filling_ = true;
    edit->setText(fromPathBytes(stored));
    // Getting here with an Ok check means the length alone was the reason.
    messages_.warn(check == FieldCheck::Ok ? mode_messages::kTextTooLong : fieldCheckMessage(check));
    filling_ = false;
    return false;
}

bool ModeSettingsPage::leaveToneFile() {
    PortSettings* p = port();
    if (!p || filling_) return true;
    return takeFileName(toneFile_, p->ToneFileName, sizeof p->ToneFileName);
}

bool ModeSettingsPage::leaveConverterFile() {
    if (!record_ || filling_) return true;
    return takeFileName(converterFile_, record_->SmfkCfgFileName, sizeof record_->SmfkCfgFileName);
}

// With no chooser set, or when the user cancels, the field and the record stay as they are.
void ModeSettingsPage::browse(QLineEdit* edit, const QString& filter, const QString& suffix, char* field, size_t size) {
    const QString chosen = chooser_ ? chooser_(this, filter, suffix, edit->text()) : QString();
    if (chosen.isEmpty()) return;
    edit->setText(chosen);
    // setText does not emit editingFinished, so the chosen name has to be stored explicitly. It
    // passes the same checks as a typed one, and on refusal the old name returns.
    takeFileName(edit, field, size);
}

bool ModeSettingsPage::commitFields() {
    if (!record_) return true;
    bool ok = leaveConverterFile();
    if (port()) {
        // The call stands before "&& ok" so that it runs even after an earlier refusal; turned
        // round, a refused converter name would leave the port's texts unchecked.
        ok = leaveResetText() && ok;
        ok = leaveToneFile() && ok;
    }
    return ok;
}

void ModeSettingsPage::addPortClicked() {
    // The page is refilled from the record below, so texts still being typed must be stored first
    // or they would be lost.
    if (!record_ || !commitFields()) return;
    const int added = addPort(*record_);
    if (added < 0) return;
    ModeRecord* record = record_;
    // Rebuilds the tabs for the new number of ports and lands on the first one; showPort then
    // moves to the added port.
    showRecord(record);
    showPort(added);
}

void ModeSettingsPage::deletePortClicked() {
    if (!record_ || port_ < 1) return;
    char question[96];
    // Ports count from 0 in the record and from 1 for the user: port_ 2 is asked about as 3,
    // matching its tab.
    std::snprintf(question, sizeof question, mode_messages::kDeletePortQuestion, port_ + 1);
    if (!messages_.askYesNo(question)) return;
    // deletePort answers with the port to show next, or a negative number when nothing was
    // deleted. The tabs must be rebuilt before showPort, since their number has changed.
    const int show = deletePort(*record_, port_);
    if (show < 0) return;
    ModeRecord* record = record_;
    showRecord(record);
    showPort(show);
}

void ModeSettingsPage::editOptions() {
    if (!record_) return;
    // The dialog works on its own copy of the bits, so Cancel leaves the record as it was.
    SmfkOptionsDialog dialog(record_->SmfkOptions, this);
    if (dialog.exec() == QDialog::Accepted) record_->SmfkOptions = dialog.options();
}

}  // namespace vorla
