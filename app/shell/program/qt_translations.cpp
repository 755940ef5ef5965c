/*
 * Loads Qt's Japanese catalogue into a translator this object owns, lends it to the running
 * application and takes it back on destruction.
 */
#include "app/shell/program/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vorla {

QtTranslations::QtTranslations() : translator_(std::make_unique<QTranslator>()) {
    if (!QCoreApplication::instance()) return;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator_->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                           folder)) {
        warning_ = "Qt's Japanese texts (qtbase_ja.qm in " + folder.toStdString() +
                   ") are not installed: stock buttons and dialogs stay English";
        return;
    }
    installed_ = QCoreApplication::installTranslator(translator_.get());
}

QtTranslations::~QtTranslations() {
    // A failed load leaves installed_ false, and without an application object there is nothing to
    // remove from; both skip the call.
    if (installed_ && QCoreApplication::instance()) QCoreApplication::removeTranslator(translator_.get());
}

}  // namespace vorla
