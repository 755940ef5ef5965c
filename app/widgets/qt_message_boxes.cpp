/*
 * Shows the program's messages as blocking Qt boxes and lets those still open be closed from
 * elsewhere. show keeps its box as a local and lists a pointer to it in shown_ while exec runs a
 * nested event loop; dismissAll or a further show can be reached from inside that loop.
 */
#include "app/widgets/qt_message_boxes.h"

#include <QMessageBox>

namespace vorla {

namespace {

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons qtButtons(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::Ok: break;
    }
    return QMessageBox::Ok;
}

}  // namespace

MessageAnswer QtMessageBoxes::show(std::string_view text, std::string_view caption, MessageIcon icon,
                                   MessageButtons buttons) {
    const QString title = caption.empty() ? QStringLiteral("Vorla95") : fromUtf8(caption);
    // parent_ reads as null once the parent is destroyed, and the box then opens without one.
    QMessageBox box(qtIcon(icon), title, fromUtf8(text), qtButtons(buttons), parent_.data());
    shown_.emplace_back(&box);
    const int result = box.exec();
    // The box is taken out by identity, not as the last entry, along with pointers that have gone
    // null.
    std::erase_if(shown_, [&box](const QPointer<QMessageBox>& b) { return b.isNull() || b.data() == &box; });
    switch (result) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    default: break;
    }
    // Closing a question box without choosing is its safe answer.
    if (buttons == MessageButtons::YesNo) return MessageAnswer::No;
    // A box with OK alone gives Ok however it was closed, dismissAll included.
    if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
    return MessageAnswer::Cancel;
}

void QtMessageBoxes::dismissAll() {
    // reject only ends a box's event loop; its entry is erased later, when exec returns in show,
    // so shown_ does not change under this loop.
    for (const QPointer<QMessageBox>& box : shown_)
        if (box) box->reject();
}

}  // namespace vorla
