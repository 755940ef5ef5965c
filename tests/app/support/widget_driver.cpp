/*
 * Clicks named controls with simulated mouse events and answers modal dialogs from a timer. A
 * modal exec() blocks the test's own statements, but its nested event loop still fires timers, so
 * whenModalOpens must be called before the command that opens the dialog. The overload taking a
 * class name checks the dialog and then hands it on to the same polling.
 */
#include "tests/app/support/widget_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QTimer>

namespace vorla::test {

void press(const QObject* root, const QString& name) {
    auto* button = control<QAbstractButton>(root, name);
    if (!button) return;
    const QPoint at = qobject_cast<QCheckBox*>(button) ? QPoint(6, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
}

void whenModalOpens(std::function<void(QDialog*)> act) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog && ++*tries < 3000) return;  // 30 s at the most
        // Stopped before act runs: act may spin an event loop of its own, and a live timer would
        // then call it again.
        timer->stop();
        timer->deleteLater();
        if (dialog)
            act(dialog);
        else
            ADD_FAILURE() << "no modal dialog opened";
    });
    timer->start();
}

// The name must match exactly, namespace included, so a subclass with its own meta-object fails.
// The pointer is kept until the dialog opens and must stay valid that long, as a string literal
// does.
void whenModalOpens(const char* className, std::function<void(QDialog*)> act) {
    whenModalOpens([className, act](QDialog* dialog) {
        ASSERT_STREQ(dialog->metaObject()->className(), className);
        act(dialog);
    });
}

}  // namespace vorla::test
