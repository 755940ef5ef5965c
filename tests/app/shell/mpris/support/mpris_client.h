// A desktop player widget's view of the MPRIS service: a client on a bus connection of its own,
// calling while the test's event loop serves the service in the same process, and a listener
// of the service's signals.
#pragma once

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QVariantMap>
#include <vector>

#include "app/shell/mpris/mpris_service.h"

namespace vorla::test {

class Client {
public:
    Client() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("mpris-client"))) {}
    ~Client() { QDBusConnection::disconnectFromBus(QStringLiteral("mpris-client")); }
    QDBusConnection& bus() { return bus_; }

    // Calls while the test's event loop serves the service in this same process.
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& args = {}) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(QString::fromLatin1(MprisService::kServiceName),
                                           QString::fromLatin1(MprisService::kObjectPath), interface, method);
        message.setArguments(args);
        QDBusPendingCallWatcher watcher(bus_.asyncCall(message));
        EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.isFinished(); }, 10000));
        return watcher.reply();
    }
    QVariant property(const QString& interface, const QString& name) {
        QDBusMessage reply =
            call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    QDBusMessage setProperty(const QString& interface, const QString& name, const QVariant& value) {
        return call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {interface, name, QVariant::fromValue(QDBusVariant(value))});
    }

private:
    QDBusConnection bus_;
};

// Records the service's signals as the client's connection receives them.
class SignalListener final : public QObject {
    Q_OBJECT
public:
    std::vector<QStringList> changedKeys;
    std::vector<qlonglong> seeks;

    // Listens on the client's connection.
    bool listen(QDBusConnection& bus);

public Q_SLOTS:
    void propertiesChanged(const QString& /*interface*/, const QVariantMap& changed, const QStringList& /*invalid*/) {
        changedKeys.push_back(changed.keys());
    }
    void seeked(qlonglong position) { seeks.push_back(position); }
};

inline const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
inline const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");

}  // namespace vorla::test
