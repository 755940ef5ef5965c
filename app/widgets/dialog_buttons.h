// The OK and Cancel buttons every dialog of the program ends with, with their control ids.
#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QString>

namespace vorla {

// "OK" (id 1, the default) and "ｷｬﾝｾﾙ" (id 2); Cancel rejects the dialog, OK runs accept(). Some
// dialogs spell Cancel in full-width kana ("キャンセル"): they pass it as cancelText.
inline QDialogButtonBox* okCancelButtons(QDialog* dialog, const QString& cancelText = QStringLiteral("ｷｬﾝｾﾙ")) {
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(cancelText, QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("ctl1"));
    cancel->setObjectName(QStringLiteral("ctl2"));
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace vorla
