// The small dialogs of the mode editors: the new mode's name, the sort order, the source of a
// copy and the outside converter's options.
#pragma once

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vorla {

// "モードの新規作成": asks for the name of a new mode.
class NewModeDialog : public QDialog {
    Q_OBJECT
public:
    explicit NewModeDialog(QWidget* parent = nullptr);
    QString name() const;

private:
    QLineEdit* name_;
};

// "ﾓｰﾄﾞの並べ替え": the mode names in table order, moved with "▲" and "▼".
class SortModesDialog : public QDialog {
    Q_OBJECT
public:
    SortModesDialog(const QStringList& names, QWidget* parent = nullptr);
    // The former position of each name in its new order.
    std::vector<int> order() const { return order_; }

private:
    void move(bool up);

    QListWidget* list_;
    std::vector<int> order_;
};

// "他のモードから設定を複写": chooses the mode to copy from. OK runs confirm with the chosen row;
// the dialog closes only when it answers true (a No keeps the list open). A double-click is OK.
class CopyModeDialog : public QDialog {
    Q_OBJECT
public:
    CopyModeDialog(const QStringList& names, std::function<bool(int row)> confirm, QWidget* parent = nullptr);
    int chosenRow() const { return chosen_; }
    // Runs the confirmation; closes only on its yes.
    void accept() override;

private:
    QListWidget* list_;
    QPushButton* ok_;
    std::function<bool(int)> confirm_;
    int chosen_ = -1;
};

// "SMFナイフの設定": the converter's option bits 1 (/JV), 2 (/P) and 4 (/B).
class SmfkOptionsDialog : public QDialog {
    Q_OBJECT
public:
    SmfkOptionsDialog(uint32_t options, QWidget* parent = nullptr);
    // The three bits as ticked; the other bits of the options given stay.
    uint32_t options() const;

private:
    uint32_t others_;
    QCheckBox* boxes_[3];
};

}  // namespace vorla
