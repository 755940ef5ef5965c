// Driving the program's real widgets in tests: controls found by their names, a click as a user
// makes it, and the modal dialog a command opens answered once it is open.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QObject>
#include <QString>
#include <functional>

namespace vorla::test {

// The control named name under root (a failure, and null, when there is none).
template <class W>
W* control(const QObject* root, const QString& name) {
    W* found = root ? root->findChild<W*>(name) : nullptr;
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}
// The dialog control of id under root ("ctl<id>").
template <class W>
W* control(const QObject* root, int id) {
    return control<W>(root, QStringLiteral("ctl%1").arg(id));
}

// Clicks the button named name under root as a user does: a check box on its box (its middle may
// lie past its text), any other button in its middle.
void press(const QObject* root, const QString& name);

// Runs act on the next modal dialog that opens (polling the application), then lets the caller's
// exec() go on; act closes the dialog (accept / reject) itself. Arms one dialog per call; a
// failure when none opens.
void whenModalOpens(std::function<void(QDialog*)> act);
// The same for a dialog of class Dialog; a failure when the modal dialog is of another class.
template <class Dialog>
void whenModalOpens(std::function<void(Dialog*)> act) {
    whenModalOpens([act](QDialog* dialog) {
        auto* typed = qobject_cast<Dialog*>(dialog);
        ASSERT_NE(typed, nullptr) << dialog->metaObject()->className();
        act(typed);
    });
}
// The same for a dialog known by its class name (for a test that cannot include its header).
void whenModalOpens(const char* className, std::function<void(QDialog*)> act);

}  // namespace vorla::test
