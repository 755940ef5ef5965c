/*
 * Asks for a search text and passes it, converted to CP932, to the caller's search function.
 * runStringSearchCommand() owns the dialog for one modal run and returns the count the search
 * reports.
 */
#include "app/files/windows/search_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/dialog_parts.h"
#include "shared/cp932.h"

namespace vorla {

StringSearchDialog::StringSearchDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("文字列検索"));
    auto* layout = new QVBoxLayout(this);
    auto* explanation = new QLabel(QStringLiteral("ﾌｧｲﾙﾘｽﾄから文字列を検索し、該当するﾌｧｲﾙをﾌﾟﾚｲﾘｽﾄに追加します。\n"
                                                  "文字列はﾌｧｲﾙ名（ﾌﾙﾊﾟｽ）とﾀｲﾄﾙから検索されます。\n"
                                                  "大文字／小文字、全角／半角は区別されません。"),
                                   this);
    layout->addWidget(explanation);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("text"));
    layout->addWidget(text_);
    layout->addWidget(okCancelButtons(this, QStringLiteral("キャンセル")));
}

std::string StringSearchDialog::text() const { return cp932::fromUtf8Lossy(text_->text().toStdString()); }

int runStringSearchCommand(QWidget* parent, const std::function<int(std::string_view)>& search) {
    StringSearchDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return 0;
    // Emptiness is tested on the converted text without trimming, so a text of blanks alone still
    // starts a search, while an empty one gives 0 without calling search.
    const std::string text = dialog.text();
    return text.empty() ? 0 : search(text);
}

}  // namespace vorla
