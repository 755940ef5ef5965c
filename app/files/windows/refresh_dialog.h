// "ファイルリストを更新(&R)...": the options dialog "ﾌｧｲﾙﾘｽﾄを更新" and the run of the chosen steps,
// with the main frame disabled meanwhile; and the small window that shows a step's text.
#pragma once

#include <QDialog>
#include <QLabel>
#include <functional>
#include <string_view>

#include "app/library/song_library.h"

namespace vorla {

class RefreshDialog : public QDialog {
    Q_OBJECT
public:
    explicit RefreshDialog(QWidget* parent = nullptr);
    // The check boxes 1103, 1104, 1105.
    RefreshOptions options() const;
};

// Shows the dialog; on OK hides it, disables mainFrame, runs refresh with the chosen options,
// enables and activates mainFrame again. False when the user cancelled.
bool runRefreshCommand(QWidget* mainFrame, const std::function<void(const RefreshOptions&)>& refresh);

// One line of text in a small window over the main frame while a refresh step runs (the
// library's step texts, CP932); an empty text hides it.
class RefreshStepWindow : public QLabel {
    Q_OBJECT
public:
    explicit RefreshStepWindow(QWidget* mainFrame);
    void showStepText(std::string_view cp932Text);
};

}  // namespace vorla
