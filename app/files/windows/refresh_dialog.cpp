/*
 * Asks which refresh steps to run, runs them through a callback with the main frame disabled, and
 * provides a small window for step texts. The constructor names each check box after its number,
 * and options() finds the boxes again by those names. runRefreshCommand() ties the two together
 * and works synchronously, so it returns only after the refresh callback has.
 */
#include "app/files/windows/refresh_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/dialog_parts.h"
#include "shared/cp932.h"

namespace vorla {

RefreshDialog::RefreshDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("ﾌｧｲﾙﾘｽﾄを更新"));
    auto* layout = new QVBoxLayout(this);
    // The initial ticks come from a default-constructed RefreshOptions, so a new dialog does not
    // remember earlier choices.
    const RefreshOptions defaults;
    const struct {
        int id;
        const char* text;
        bool checked;
    } boxes[] = {
        {1103, "ファイルの存在確認", defaults.checkExistence},
        {1104, "同じフォルダからファイルを追加", defaults.addFromSameFolders},
        {1105, "モードの再判定", defaults.rejudgeModes},
    };
    for (const auto& entry : boxes) {
        auto* box = new QCheckBox(QString::fromUtf8(entry.text), this);
        box->setObjectName(QStringLiteral("ctl%1").arg(entry.id));
        box->setChecked(entry.checked);
        layout->addWidget(box);
    }
    layout->addWidget(okCancelButtons(this, QStringLiteral("キャンセル")));
}

RefreshOptions RefreshDialog::options() const {
    // The names must match the "ctl" plus id names given in the constructor, since the result of
    // findChild is used without a null check.
    auto checked = [this](const char* name) { return findChild<QCheckBox*>(QLatin1String(name))->isChecked(); };
    RefreshOptions options;
    options.checkExistence = checked("ctl1103");
    options.addFromSameFolders = checked("ctl1104");
    options.rejudgeModes = checked("ctl1105");
    return options;
}

bool runRefreshCommand(QWidget* mainFrame, const std::function<void(const RefreshOptions&)>& refresh) {
    RefreshDialog dialog(mainFrame);
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.hide();
    if (mainFrame) mainFrame->setEnabled(false);
    refresh(dialog.options());
    if (mainFrame) {
        mainFrame->setEnabled(true);
        mainFrame->activateWindow();
    }
    return true;
}

RefreshStepWindow::RefreshStepWindow(QWidget* mainFrame)
    : QLabel(mainFrame, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("refreshStep"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setMargin(12);
    setAlignment(Qt::AlignCenter);
}

void RefreshStepWindow::showStepText(std::string_view cp932Text) {
    if (cp932Text.empty()) {
        hide();
        return;
    }
    setText(QString::fromStdString(cp932::toUtf8(cp932Text)));
    adjustSize();
    // Needs the size set by adjustSize() above. With the frame's centre at (500, 400) and a 200 by
    // 40 label, rect().center() is (99, 19) and the label moves to (401, 381).
    if (QWidget* frame = parentWidget()) move(frame->geometry().center() - rect().center());
    show();
    repaint();  // the step runs on this thread: paint before it starts
}

}  // namespace vorla
