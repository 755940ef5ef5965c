/*
 * Builds the settings form and keeps it tied to one working copy. The constructor snapshots the
 * groups into before_, copies that into values_, and gives the controls handlers that write
 * straight into fields of values_, so there is no collecting pass at the end. The start-up and
 * font dialogs opened from here also write back into values_. The groups stay untouched until
 * accept() hands both copies to applyOtherSettings.
 */
#include "app/shell/windows/other_settings_sheet.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/commands/command_table.h"
#include "app/shell/windows/other_settings_font_dialog.h"
#include "app/shell/windows/other_settings_startup_dialog.h"
#include "app/widgets/command_menus.h"
#include "app/widgets/dialog_buttons.h"

namespace vorla {

// before_ is declared ahead of values_, so it is filled first and values_ can be copied from it;
// swapping the two members would copy an object not yet constructed. Both then start equal, and
// before_ is const, so it still holds the opening state at OK.
OtherSettingsSheet::OtherSettingsSheet(SettingsGroups& groups, std::function<bool()> isPlayerOpen,
                                       MessageBoxes& messages, QWidget* parent)
    : QDialog(parent),
      groups_(groups),
      before_(readOtherSettings(groups)),
      values_(before_),
      isPlayerOpen_(std::move(isPlayerOpen)),
      messages_(messages) {
    setWindowTitle(QStringLiteral("その他の設定"));

    auto* playback = new QGroupBox(QStringLiteral("演奏設定"), this);
    auto* playbackLayout = new QVBoxLayout(playback);
    playbackLayout->addWidget(addCheckBox(1092, "連続演奏の繰り返し", values_.repeat, playback));
    playbackLayout->addWidget(addCheckBox(1149, "演奏終了後にMIDI Playerを閉じる", values_.closePlayerAtEnd, playback));
    auto* timerRow = new QHBoxLayout;
    timerRow->addWidget(new QLabel(QStringLiteral("表示のタイマー間隔 :"), playback));
    auto* timer = new QComboBox(playback);
    timer->setObjectName(QStringLiteral("ctl1003"));
    // The entry's position, not its milliseconds, is what gets stored, so the order of
    // kDisplayIntervals is part of the setting's meaning.
    for (int interval : kDisplayIntervals) timer->addItem(QStringLiteral("%1 ms").arg(interval));
    timer->setCurrentIndex(values_.displayIntervalIndex);
    // Connected after the list is filled and the index set, so building the form does not write to
    // values_. A combo box reports -1 when nothing is selected; the test keeps the last valid
    // index then.
    connect(timer, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) values_.displayIntervalIndex = index;
    });
    timerRow->addWidget(timer);
    timerRow->addStretch();
    playbackLayout->addLayout(timerRow);
    addBlank(1142, 1147, "演奏開始前のブランク : %1 ms", values_.startMargin, playback);
    addBlank(1143, 1148, "演奏終了後のブランク : %1 ms", values_.endMargin, playback);

    auto* files = new QGroupBox(QStringLiteral("ファイル"), this);
    auto* filesLayout = new QVBoxLayout(files);
    filesLayout->addWidget(addCheckBox(1095, "リストファイルの自動保存", values_.autoSave, files));
    filesLayout->addWidget(addCheckBox(1096, "起動時読み込み", values_.autoLoad, files));
    filesLayout->addWidget(addCheckBox(1144, "読み込み時に起動オプションを適用する", values_.readOptionOnLoad, files));
    auto* startup = new QPushButton(QStringLiteral("起動オプション..."), files);
    startup->setObjectName(QStringLiteral("ctl1146"));
    connect(startup, &QPushButton::clicked, this, &OtherSettingsSheet::openStartupOptions);
    filesLayout->addWidget(startup, 0, Qt::AlignLeft);

    auto* lists = new QGroupBox(QStringLiteral("ファイルリスト ウィンドウ"), this);
    auto* listsLayout = new QVBoxLayout(lists);
    auto* columns = new QPushButton(QStringLiteral("表示項目　▼"), lists);
    columns->setObjectName(QStringLiteral("ctl1154"));
    // Each column's item toggles its bit in the copy and is ticked while the bit is set.
    for (const ListColumnEntry& entry : kListColumnEntries) {
        // bit is copied into each closure, so the handlers do not depend on the loop variable.
        // With listColumns 5 and bit 4, one click gives 5 ^ 4 = 1 and the next gives 5 again.
        columnCommands_.add(
            entry.command, [this, bit = entry.bit] { values_.listColumns ^= bit; }, {},
            [this, bit = entry.bit] { return (values_.listColumns & bit) != 0; });
    }
    // Built once the handlers are in columnCommands_, so the refresh below can set the first ticks
    // from values_ before the menu is ever opened.
    columnsMenu_ = buildMenu(kMenuListColumns, this);
    connectCommands(columnsMenu_, columnCommands_);
    refreshCommandStates(columnsMenu_, columnCommands_);
    // Opens at the button's lower left corner, like a drop-down. popup() returns at once, and the
    // chosen item runs through its handler later.
    connect(columns, &QPushButton::clicked, this,
            [this, columns] { columnsMenu_->popup(columns->mapToGlobal(QPoint(0, columns->height()))); });
    listsLayout->addWidget(columns, 0, Qt::AlignLeft);
    auto* fileListFont = new QPushButton(QStringLiteral("ファイルリストの色／フォント..."), lists);
    fileListFont->setObjectName(QStringLiteral("ctl1093"));
    connect(fileListFont, &QPushButton::clicked, this, [this] { openListFont(values_.fileList); });
    listsLayout->addWidget(fileListFont);
    auto* playListFont = new QPushButton(QStringLiteral("プレイリストの色／フォント..."), lists);
    playListFont->setObjectName(QStringLiteral("ctl1094"));
    connect(playListFont, &QPushButton::clicked, this, [this] { openListFont(values_.playList); });
    listsLayout->addWidget(playListFont);
    auto* selectionRow = new QHBoxLayout;
    selectionRow->addWidget(new QLabel(QStringLiteral("プレイリストへの追加方法："), lists));
    auto* selection = new QComboBox(lists);
    selection->setObjectName(QStringLiteral("ctl1004"));
    selection->addItems({QStringLiteral("選択（クリック）"), QStringLiteral("ダブルクリック")});
    selection->setCurrentIndex(values_.selectionType);
    connect(selection, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) values_.selectionType = index;
    });
    selectionRow->addWidget(selection);
    selectionRow->addStretch();
    listsLayout->addLayout(selectionRow);
    listsLayout->addStretch();

    auto* desktop = new QGroupBox(QStringLiteral("デスクトップ設定"), this);
    auto* desktopLayout = new QVBoxLayout(desktop);
    desktopLayout->addWidget(addCheckBox(1100, "MIDI Playerをタスクバーに表示", values_.showInTaskbar, desktop));
    desktopLayout->addWidget(addCheckBox(1101, "MIDI Playerをタスクトレイに登録", values_.showInTray, desktop));
    desktopLayout->addStretch();

    QDialogButtonBox* buttons = okCancelButtons(this, QStringLiteral("キャンセル"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(playback, 0, 0);
    grid->addWidget(files, 1, 0);
    grid->addWidget(lists, 0, 1);
    grid->addWidget(desktop, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);
}

// value must be a field that lives as long as the sheet, because the handler keeps a reference to
// it and writes there on each toggle. The box is set before it is connected, so its initial state
// is not written back. The caller places the returned box in a layout; text is read as UTF-8.
QCheckBox* OtherSettingsSheet::addCheckBox(int id, const char* text, bool& value, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QStringLiteral("ctl%1").arg(id));
    box->setChecked(value);
    connect(box, &QCheckBox::toggled, this, [&value](bool checked) { value = checked; });
    return box;
}

// Unlike addCheckBox, this places its widgets itself, label above bar, so parent must already have
// a layout. value is held by reference for the life of the bar.
QScrollBar* OtherSettingsSheet::addBlank(int barId, int labelId, const char* format, int& value, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("ctl%1").arg(labelId));
    auto* bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(QStringLiteral("ctl%1").arg(barId));
    // Line steps of 1 ms, page steps of 100 ms; the bar keeps the value within the range.
    bar->setRange(0, kBlankMaximum);
    bar->setSingleStep(1);
    bar->setPageStep(100);
    bar->setMinimumWidth(220);
    const QString text = QString::fromUtf8(format);
    // One closure serves the first display and each later move. It owns copies of the label
    // pointer and the template; arg() returns a new string, so the %1 is still there next time.
    // When 250 passes the clamp unchanged, 250 is stored and the label reads "250 ms" at its end.
    auto show = [label, text, &value](int milliseconds) {
        value = clampBlank(milliseconds);
        label->setText(text.arg(value));
    };
    // Called directly because the bar is not connected yet, and a bar already at 0 would send no
    // signal for 0. It also clamps the stored number before the bar receives it.
    show(value);
    bar->setValue(value);
    connect(bar, &QScrollBar::valueChanged, this, show);
    parent->layout()->addWidget(label);
    parent->layout()->addWidget(bar);
    return bar;
}

// The dialog works on its own combos, and its words reach values_ only on OK. Even then they
// remain part of the working copy until the sheet itself is accepted.
void OtherSettingsSheet::openStartupOptions() {
    StartupOptionsDialog dialog(values_.startupOptions, this);
    if (dialog.exec() == QDialog::Accepted) values_.startupOptions = dialog.words();
}

// look refers to a field of values_, either fileList or playList, so one method serves both font
// buttons. Cancel leaves that field as it was.
void OtherSettingsSheet::openListFont(ListAppearance& look) {
    ListFontDialog dialog(look, this);
    if (dialog.exec() == QDialog::Accepted) look = dialog.look();
}

// The player is asked about at the moment of OK, not when the sheet opened. An empty isPlayerOpen_
// counts as closed, since calling it would throw. The settings are applied before
// QDialog::accept() ends the dialog, so whoever waits on exec() finds them already set.
void OtherSettingsSheet::accept() {
    applyOtherSettings(before_, values_, groups_, isPlayerOpen_ && isPlayerOpen_(), messages_);
    QDialog::accept();
}

}  // namespace vorla
