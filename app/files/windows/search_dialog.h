// "文字列検索" (57636): one text field; on OK the songs of the file list whose path or title holds
// the text are appended to the play list.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <string_view>

class QLineEdit;

namespace vorla {

class StringSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit StringSearchDialog(QWidget* parent = nullptr);
    // The typed text as CP932 (characters CP932 lacks become "?", which then matches nothing).
    std::string text() const;
    QLineEdit* textField() const noexcept { return text_; }

private:
    QLineEdit* text_ = nullptr;
};

// Shows the dialog; on OK with a text, search(text) runs (the library's string search). The
// number of songs appended, or 0 when cancelled or empty.
int runStringSearchCommand(QWidget* parent, const std::function<int(std::string_view cp932Text)>& search);

}  // namespace vorla
