/*
 * Small modal dialogs that collect a choice and leave the mode table to their caller. The name and
 * the options are read from the widgets on request, while sorting keeps a list of original indexes
 * in step with the rows. Copying differs in that it consults a callback before closing, so the
 * caller can ask a question and act while the list is still open.
 */
#include "app/modes/windows/mode_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/dialog_parts.h"

namespace vorla {
NewModeDialog::NewModeDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("モードの新規作成"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("作成するモードの名前を入力して下さい："), this));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("ctl1000"));
    layout->addWidget(name_);
    layout->addWidget(new QLabel(QStringLiteral("この名前は後から変更することは出来ないので注意して下さい。"), this));
    layout->addWidget(okCancelButtons(this));
}

// The text exactly as typed, possibly empty; checking it is up to the caller.
QString NewModeDialog::name() const { return name_->text(); }

SortModesDialog::SortModesDialog(const QStringList& names, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("ﾓｰﾄﾞの並べ替え"));
    // order_[row] is the original index of the name now in that row, so it starts as 0, 1, 2 and
    // so on.
    for (int i = 0; i < names.size(); ++i) order_.push_back(i);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ctl1000"));
    list_->addItems(names);
    row->addWidget(list_);
    auto* arrows = new QVBoxLayout;
    QPushButton* up = plainButton(QStringLiteral("▲"), 1001, this);
    QPushButton* down = plainButton(QStringLiteral("▼"), 1002, this);
    arrows->addWidget(up);
    arrows->addWidget(down);
    arrows->addStretch();
    row->addLayout(arrows);
    layout->addLayout(row);
    auto* rule = new QLabel(
        QStringLiteral(
            "自動判定文字列は上から順番に検索されていき、見つからなかった場合は一番上のモードが使用されます。"),
        this);
    rule->setWordWrap(true);
    layout->addWidget(rule);
    layout->addWidget(okCancelButtons(this));
    connect(up, &QPushButton::clicked, this, [this] { move(true); });
    connect(down, &QPushButton::clicked, this, [this] { move(false); });
    resize(360, 300);
}

// Moves the selected name by one row and does nothing at either end of the list. With A, B, C and
// C selected, up gives A, C, B and order_ 0, 2, 1.
void SortModesDialog::move(bool up) {
    const int row = list_->currentRow();
    if (row < 0 || !list_->currentItem()->isSelected()) return;
    const int to = up ? row - 1 : row + 1;
    if (to < 0 || to >= list_->count()) return;
    // takeItem hands the item over without deleting it, and insertItem gives it back to the list.
    // Since the neighbour is adjacent, the target row is right even after the removal.
    QListWidgetItem* item = list_->takeItem(row);
    list_->insertItem(to, item);
    std::swap(order_[static_cast<size_t>(row)], order_[static_cast<size_t>(to)]);
    // Selects the moved name again, so repeated clicks keep moving the same one.
    list_->setCurrentRow(to);
}

CopyModeDialog::CopyModeDialog(const QStringList& names, std::function<bool(int)> confirm, QWidget* parent)
    : QDialog(parent), confirm_(std::move(confirm)) {
    setWindowTitle(QStringLiteral("他のモードから設定を複写"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("コピー元を選んで下さい。"), this));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("ctl1000"));
    list_->addItems(names);
    layout->addWidget(list_);
    QDialogButtonBox* buttons = okCancelButtons(this);
    ok_ = buttons->findChild<QPushButton*>(QStringLiteral("ctl1"));
    ok_->setEnabled(false);
    layout->addWidget(buttons);
    connect(list_, &QListWidget::itemSelectionChanged, this,
            [this] { ok_->setEnabled(!list_->selectedItems().isEmpty()); });
    connect(list_, &QListWidget::itemDoubleClicked, this, &CopyModeDialog::accept);
    resize(320, 280);
}

// Reached from OK and from a double click alike. A callback that returns false keeps the dialog
// open, and chosen_ is set only once the choice stands. Without a callback the row is accepted
// directly.
void CopyModeDialog::accept() {
    const int row = list_->currentRow();
    if (row < 0 || list_->selectedItems().isEmpty()) return;
    if (confirm_ && !confirm_(row)) return;
    chosen_ = row;
    QDialog::accept();
}

// Only the lowest three bits have boxes; the rest wait in others_ and come back unchanged from
// options(). For 0x2A, others_ is 0x28 and the second box is ticked; ticking the first as well
// returns 0x2B.
SmfkOptionsDialog::SmfkOptionsDialog(uint32_t options, QWidget* parent) : QDialog(parent), others_(options & ~7u) {
    setWindowTitle(QStringLiteral("SMFナイフの設定"));
    auto* layout = new QVBoxLayout(this);
    // The position of a text is the number of its bit, so the order matters.
    static const char* const kTexts[3] = {"リズムパートをCh.10に統合する (/JV)",
                                          "CC#64をノートイベントでエミュレートする (/P)",
                                          "バンクセレクト例外処理をする (/B)"};
    for (int i = 0; i < 3; ++i) {
        boxes_[i] = new QCheckBox(QString::fromUtf8(kTexts[i]), this);
        boxes_[i]->setObjectName(QStringLiteral("ctl%1").arg(1000 + i));
        boxes_[i]->setChecked((options & (1u << i)) != 0);
        layout->addWidget(boxes_[i]);
    }
    layout->addWidget(okCancelButtons(this));
}

uint32_t SmfkOptionsDialog::options() const {
    uint32_t bits = others_;
    for (int i = 0; i < 3; ++i)
        if (boxes_[i]->isChecked()) bits |= 1u << i;
    return bits;
}

}  // namespace vorla
