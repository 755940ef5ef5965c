#include "dialog_driver.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QPixmap>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "tests/support/scratch_folder.h"

namespace vorla::test {

const EngineApi& captureEngine() {
    static const std::unique_ptr<EngineApi> engine = [] {
        // Kept for the life of the process, as the engine is.
        static const ScratchFolder* const folder = [] {
            auto* made = new ScratchFolder("vorla-modes");
            removeAtExit(made->path());
            return made;
        }();
        setenv("VORLA_MIDI_CAPTURE", folder->path().c_str(), 1);
#ifdef VORLA_SMFK_TEST_PLUGIN
        setenv("VORLA_SMFK_PLUGIN", VORLA_SMFK_TEST_PLUGIN, 1);
#endif
        auto api = std::make_unique<EngineApi>();
        EXPECT_TRUE(api->load(VORLA_ENGINE_SO)) << api->error();
        return api;
    }();
    return *engine;
}

void typeText(QLineEdit* edit, const QString& text) {
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text);  // what an input method commits; QTest types ASCII only
}

void typeAndLeave(QLineEdit* edit, const QString& text) {
    QWidget* window = edit->window();
    if (!window->isVisible()) window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    typeText(edit, text);
    edit->clearFocus();
}

void pick(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    emit box->activated(index);
}

void tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

void installFontSubstitutions() {
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"));
    QApplication::setFont(QFont(QStringLiteral("IPAPGothic"), 9));
}

void savePicture(QWidget* window, const std::string& name) {
    window->show();
    QApplication::processEvents();
    const QPixmap picture = window->grab();
    picture.save(QString::fromStdString("/tmp/" + name + ".png"));
    if (std::getenv("VORLA_SCREENSHOTS"))
        picture.save(QString::fromStdString(std::string(VORLA_SOURCE_DIR) + "/docs/screenshots/" + name + ".png"));
}

}  // namespace vorla::test

namespace vorla::test {

void expectNothingClipped(QWidget* window, const std::string& picture) {
    window->show();
    window->adjustSize();
    QApplication::processEvents();
    const QSize hint = window->minimumSizeHint();
    EXPECT_LE(hint.width(), window->width());
    EXPECT_LE(hint.height(), window->height());
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(window) || child->isWindow()) continue;
        const QRect inWindow(child->mapTo(window, QPoint(0, 0)), child->size());
        EXPECT_TRUE(window->rect().contains(inWindow)) << child->objectName().toStdString();
    }
    savePicture(window, picture);
}

}  // namespace vorla::test

#if defined(__SANITIZE_THREAD__)
// Qt's libraries are not built with ThreadSanitizer: the thread pool with which Qt Gui converts
// large images (a window's backing store, a grabbed picture) synchronises in Qt Core's code, which
// it cannot see, so each such conversion shows up as a race inside Qt. The windows under test run
// on the one user-interface thread.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
    return "race:libQt6Gui.so.6\nrace:libQt6Core.so.6\n";
}
#endif
