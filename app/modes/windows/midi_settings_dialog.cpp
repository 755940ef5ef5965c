/*
 * Shows one mode of the table at a time and writes the edits into copy_, reaching the caller's
 * table only in accept(). mode_ is the slot on show, and current() turns it into a record of
 * copy_. Actions that keep the present edits call commitFields() before they change slots or leave
 * the mode; rebuildTabs() and showMode() then refill the widgets from copy_ without saving
 * anything themselves. While filling_ is set, the handlers for tab changes and search strings
 * ignore signals caused by the dialog's own updates.
 */
#include "app/modes/windows/midi_settings_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/modes/mode_editing.h"
#include "app/modes/mode_storage.h"
#include "app/modes/windows/mode_dialogs.h"
#include "app/widgets/dialog_parts.h"
#include "app/widgets/qt_texts.h"

namespace vorla {
// Both public constructors lead to the private one: this passes the caller's devices, the other an
// adapter that the dialog owns.
MidiSettingsDialog::MidiSettingsDialog(ModeTable& table, SettingsStore* store, const MidiDevices& devices,
                                       MessageBoxes& messages, QWidget* parent)
    : MidiSettingsDialog(table, store, nullptr, &devices, messages, parent) {}

MidiSettingsDialog::MidiSettingsDialog(ModeTable& table, SettingsStore* store, const EngineApi& engine,
                                       MessageBoxes& messages, QWidget* parent)
    : MidiSettingsDialog(table, store, std::make_unique<EngineMidiDevices>(engine), nullptr, messages, parent) {}

MidiSettingsDialog::~MidiSettingsDialog() = default;

MidiSettingsDialog::MidiSettingsDialog(ModeTable& table, SettingsStore* store, std::unique_ptr<MidiDevices> owned,
                                       const MidiDevices* devices, MessageBoxes& messages, QWidget* parent)
    : QDialog(parent),
      table_(table),
      store_(store),
      ownedDevices_(std::move(owned)),
      messages_(messages),
      copy_(std::make_unique<ModeTable>(table)) {
    // One of the two sources is set. The parameter owned has been moved from by now, so the member
    // has to be used.
    const MidiDevices& midi = devices ? *devices : *ownedDevices_;
    setWindowTitle(QStringLiteral("MIDIの設定"));
    // Makes sure there is a mode to show and that loops up to ModeCount stay within the slots
    // accept() copies back. Only the copy is corrected, so Cancel leaves the caller's table as it
    // was.
    if (copy_->ModeCount < 1) resetModes(*copy_);
    if (copy_->ModeCount > kMaxModes) copy_->ModeCount = kMaxModes;

    auto* layout = new QVBoxLayout(this);
    modeTabs_ = named(new QTabBar(this), 1118);
    modeTabs_->setExpanding(false);
    modeTabs_->setUsesScrollButtons(true);
    layout->addWidget(modeTabs_);

    auto* searchBox = new QGroupBox(QStringLiteral("自動判定文字列"), this);
    auto* search = new QGridLayout(searchBox);
    search1_ = named(new QLineEdit(searchBox), 1080);
    search2_ = named(new QLineEdit(searchBox), 1054);
    labelledRow(search, 0, QStringLiteral("第１候補:"), search1_);
    labelledRow(search, 1, QStringLiteral("第２候補:"), search2_);
    layout->addWidget(searchBox);

    page_ = new ModeSettingsPage(midi, messages_, this);
    // The page knows only its own record; copying needs the whole table, so it is handled here.
    page_->setCopyHandler([this] { copyFromOtherMode(); });
    layout->addWidget(page_);

    auto* modeRow = new QHBoxLayout;
    QPushButton* create = plainButton(QStringLiteral("モードの新規作成(&M)"), 1037, this);
    QPushButton* sort = plainButton(QStringLiteral("並べ替え(&A)"), 1084, this);
    QPushButton* reset = plainButton(QStringLiteral("リセット(&E)"), 1038, this);
    // Kept as a member, unlike its neighbours, because showMode() switches it on and off.
    delete_ = plainButton(QStringLiteral("削除"), 1040, this);
    for (QPushButton* b : {create, sort, reset, delete_}) modeRow->addWidget(b);
    modeRow->addStretch();
    layout->addLayout(modeRow);

    auto* bottom = new QHBoxLayout;
    auto* timerLabel = new QLabel(QStringLiteral("タイマー間隔(&I):"), this);
    timer_ = named(new QLineEdit(this), 1121);
    timer_->setMaximumWidth(48);
    timerLabel->setBuddy(timer_);
    // Spin buttons beside the field, as the field's up and down arrows.
    auto* spin = named(new QWidget(this), 1120);
    auto* spinLayout = new QVBoxLayout(spin);
    spinLayout->setContentsMargins(0, 0, 0, 0);
    spinLayout->setSpacing(0);
    auto* up = new QToolButton(spin);
    auto* down = new QToolButton(spin);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    up->setObjectName(QStringLiteral("ctl1120up"));
    down->setObjectName(QStringLiteral("ctl1120down"));
    for (QToolButton* b : {up, down}) {
        b->setFixedSize(16, 11);
        spinLayout->addWidget(b);
    }
    bottom->addWidget(timerLabel);
    bottom->addWidget(timer_);
    bottom->addWidget(spin);
    bottom->addWidget(new QLabel(QStringLiteral("ms"), this));
    bottom->addStretch();
    QDialogButtonBox* buttons = okCancelButtons(this);
    // Found by object name, so this depends on okCancelButtons() naming its OK button ctl1.
    ok_ = buttons->findChild<QPushButton*>(QStringLiteral("ctl1"));
    bottom->addWidget(buttons);
    layout->addLayout(bottom);

    timer_->setText(QString::number(copy_->TimerPeriod));

    // The bar has already moved when this signal arrives, but mode_ still names the old mode, so
    // commitFields() writes to the right record. If a field is refused, the bar goes back to mode_
    // with its signals blocked, otherwise this handler would run again.
    connect(modeTabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (filling_) return;
        if (!commitFields()) {
            const QSignalBlocker block(modeTabs_);
            modeTabs_->setCurrentIndex(mode_);
            return;
        }
        showMode(index);
    });
    connect(search1_, &QLineEdit::editingFinished, this, [this] { leaveSearchString(1); });
    connect(search2_, &QLineEdit::editingFinished, this, [this] { leaveSearchString(2); });
    connect(create, &QPushButton::clicked, this, &MidiSettingsDialog::newMode);
    connect(sort, &QPushButton::clicked, this, &MidiSettingsDialog::sortModes);
    connect(reset, &QPushButton::clicked, this, &MidiSettingsDialog::resetToBuiltIn);
    connect(delete_, &QPushButton::clicked, this, &MidiSettingsDialog::deleteCurrentMode);
    connect(up, &QToolButton::clicked, this, [this] { stepTimer(1); });
    connect(down, &QToolButton::clicked, this, [this] { stepTimer(-1); });

    // Comes after all widgets are made, since it fills the search fields, the page and the delete
    // button.
    rebuildTabs(0);
    // Without any device the modes can still be looked at, but OK is off.
    if (midi.count() == 0) {
        messages_.warn(mode_messages::kNoMidiDriver);
        ok_->setEnabled(false);
    }
}

// The result points at a slot, not at a particular mode: after a delete, sort or reset the same
// slot may hold another mode, so fetch it again. Null when mode_ is out of range.
ModeRecord* MidiSettingsDialog::current() {
    return mode_ >= 0 && mode_ < copy_->ModeCount ? &copy_->Modes[mode_] : nullptr;
}

// Removing and adding tabs changes the bar's current index and emits currentChanged; filling_
// keeps that from committing the old fields into records that have since moved. Edits still wanted
// must be committed before this call.
void MidiSettingsDialog::rebuildTabs(int show) {
    filling_ = true;
    while (modeTabs_->count() > 0) modeTabs_->removeTab(0);
    for (int i = 0; i < copy_->ModeCount; ++i) modeTabs_->addTab(fromCp932(recordText(copy_->Modes[i].Name)));
    filling_ = false;
    showMode(show);
}

// mode_ is set first because current() depends on it. Whatever the fields held before is
// overwritten.
void MidiSettingsDialog::showMode(int index) {
    mode_ = index;
    filling_ = true;
    modeTabs_->setCurrentIndex(index);
    ModeRecord* record = current();
    search1_->setText(record ? fromCp932(recordText(record->SearchString1)) : QString());
    search2_->setText(record ? fromCp932(recordText(record->SearchString2)) : QString());
    filling_ = false;
    page_->showRecord(record);
    // The last remaining mode can't be deleted.
    delete_->setEnabled(copy_->ModeCount > 1);
}

// Stores a search string that was changed and fits. A refused text is replaced by the stored one,
// so a second attempt passes. Returns false only for a refusal.
bool MidiSettingsDialog::leaveSearchString(int which) {
    ModeRecord* record = current();
    if (!record || filling_) return true;
    QLineEdit* edit = which == 1 ? search1_ : search2_;
    auto& field = which == 1 ? record->SearchString1 : record->SearchString2;
    const std::string_view stored = recordText(field);
    const std::optional<std::string> typed = toCp932(edit->text());
    // Compared before the length check, so a stored text left untouched raises no complaint.
    if (typed && *typed == stored) return true;
    if (typed && fitsSearchString(*typed)) {
        setRecordText(field, *typed);
        return true;
    }
    // The message box takes the focus, which can make the line edit report editingFinished again;
    // with filling_ set, that nested call returns at once.
    filling_ = true;
    edit->setText(fromCp932(stored));
    messages_.warn(typed ? mode_messages::kTextTooLong : mode_messages::kBadSymbol);
    filling_ = false;
    return false;
}

// Each call stands to the left of &&, so every field is checked even after an earlier one failed.
// The timer isn't included: it belongs to the whole table and is checked in accept().
bool MidiSettingsDialog::commitFields() {
    bool ok = leaveSearchString(1);
    ok = leaveSearchString(2) && ok;
    return page_->commitFields() && ok;
}

void MidiSettingsDialog::newMode() {
    // Checked before the user is asked for a name that could not be used.
    if (!canAddMode(*copy_)) {
        messages_.warn(mode_messages::kCannotCreateMore);
        return;
    }
    // The new mode will be shown next, so the present one's edits have to be stored first.
    if (!commitFields()) return;
    NewModeDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    // A name that can't be written in CP932 counts as a bad symbol and isn't passed to
    // checkNewModeName().
    const std::optional<std::string> name = toCp932(dialog.name());
    const NameCheck check = name ? checkNewModeName(*copy_, *name) : NameCheck::BadSymbol;
    if (check != NameCheck::Ok) {
        messages_.warn(nameCheckMessage(check));
        return;
    }
    const int index = appendMode(*copy_, *name);
    if (index >= 0) rebuildTabs(index);
}

// Nothing is committed here, as the fields on show belong to the mode being removed.
void MidiSettingsDialog::deleteCurrentMode() {
    ModeRecord* record = current();
    if (!record || copy_->ModeCount < 2) return;
    if (!messages_.askYesNo(formatted(mode_messages::kDeleteModeQuestion, cp932::toUtf8(recordText(record->Name)))))
        return;
    // The slot to show next; a negative result leaves the tabs alone.
    const int show = deleteMode(*copy_, mode_);
    if (show >= 0) rebuildTabs(show);
}

void MidiSettingsDialog::resetToBuiltIn() {
    if (!messages_.askYesNo(mode_messages::kResetQuestion)) return;
    resetModes(*copy_);
    rebuildTabs(0);
}

void MidiSettingsDialog::sortModes() {
    // Sorting moves whole records, so pending edits must be in theirs before the slots change.
    if (!commitFields()) return;
    QStringList names;
    for (int i = 0; i < copy_->ModeCount; ++i) names << fromCp932(recordText(copy_->Modes[i].Name));
    SortModesDialog dialog(names, this);
    if (dialog.exec() != QDialog::Accepted) return;
    if (reorderModes(*copy_, dialog.order())) rebuildTabs(0);
}

void MidiSettingsDialog::copyFromOtherMode() {
    ModeRecord* target = current();
    if (!target) return;
    // The list leaves out the current mode, so rows and slots differ: with three modes and mode_
    // 1, rows 0 and 1 stand for slots 0 and 2.
    std::vector<int> sourceSlots;
    QStringList names;
    for (int i = 0; i < copy_->ModeCount; ++i) {
        if (i == mode_) continue;
        sourceSlots.push_back(i);
        names << fromCp932(recordText(copy_->Modes[i].Name));
    }
    // The copying happens inside the callback, while the dialog is still open; answering no
    // returns false and lets the user pick another row. The lambda refers to local variables, all
    // of which outlive the dialog.
    CopyModeDialog dialog(
        names,
        [&](int row) {
            const ModeRecord& source = copy_->Modes[sourceSlots[static_cast<size_t>(row)]];
            const std::string question =
                formatted(mode_messages::kCopyModeQuestion, cp932::toUtf8(recordText(source.Name)),
                          cp932::toUtf8(recordText(target->Name)));
            if (!messages_.askYesNo(question)) return false;
            copyModeSettings(*target, source);
            return true;
        },
        this);
    // Refills the fields from the changed record.
    if (dialog.exec() == QDialog::Accepted) showMode(mode_);
}

// Changes only the text in the field; accept() stores it. Unreadable text counts from the stored
// period: with 10 stored, "abc" steps up to 11 if the limits allow.
void MidiSettingsDialog::stepTimer(int delta) {
    bool ok = false;
    int value = timer_->text().trimmed().toInt(&ok);
    if (!ok) value = copy_->TimerPeriod;
    value = std::clamp(value + delta, static_cast<int>(kMinTimerPeriod), static_cast<int>(kMaxTimerPeriod));
    timer_->setText(QString::number(value));
}

// Every check comes before the first write to table_, so a refused value leaves the dialog open
// and the caller's table unchanged.
void MidiSettingsDialog::accept() {
    if (!commitFields()) return;
    const std::optional<uint16_t> period = parseTimerPeriod(timer_->text().toStdString());
    if (!period) {
        messages_.warn(mode_messages::kTimerRange);
        return;
    }
    copy_->TimerPeriod = *period;
    tidyModes(*copy_);
    // Slot 16 belongs to the engine (a playing song's private mode) and is left as it is.
    table_.ModeCount = copy_->ModeCount;
    table_.TimerPeriod = copy_->TimerPeriod;
    std::copy(copy_->Modes, copy_->Modes + kMaxModes, table_.Modes);
    // Saves after the copy, because table_ is what gets written. The dialog closes even when
    // saving fails; the caller learns of it through saved().
    saved_ = store_ && saveModes(*store_, table_);
    QDialog::accept();
}

}  // namespace vorla
