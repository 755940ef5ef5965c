/*
 * Connects a listener's slots to the MPRIS object's PropertiesChanged and Seeked signals on the
 * given bus connection, and reports success only when both connections were made.
 */
#include "tests/app/shell/mpris/support/mpris_client.h"

namespace vorla::test {

bool SignalListener::listen(QDBusConnection& bus) {
    const QString path = QString::fromLatin1(MprisService::kObjectPath);
    return bus.connect(QString(), path, QStringLiteral("org.freedesktop.DBus.Properties"),
                       QStringLiteral("PropertiesChanged"), this,
                       SLOT(propertiesChanged(QString, QVariantMap, QStringList))) &&
           bus.connect(QString(), path, kPlayerInterface, QStringLiteral("Seeked"), this, SLOT(seeked(qlonglong)));
}

}  // namespace vorla::test
