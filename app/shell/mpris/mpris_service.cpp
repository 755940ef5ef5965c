/*
 * Publishes a RemotePlayer on the session bus and tells listeners what has changed. Registration
 * exports the object with its two adaptors, takes the bus name and stores a first snapshot. From
 * then on refresh() compares a new snapshot with lastPlayer_, sends the differing properties in
 * one signal, and adds a Seeked signal when the track id differs. Signals are built by hand as bus
 * messages, and without a registration none are sent.
 */
#include "app/shell/mpris/mpris_service.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QUrl>

#include "app/shell/mpris/mpris_adaptors.h"

namespace vorla {

namespace {

constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";

QString statusText(RemoteStatus status) {
    switch (status) {
    case RemoteStatus::Playing: return QStringLiteral("Playing");
    case RemoteStatus::Paused: return QStringLiteral("Paused");
    case RemoteStatus::Stopped: break;
    }
    return QStringLiteral("Stopped");
}

}  // namespace

MprisService::MprisService(RemotePlayer& player, QObject* parent) : QObject(parent), player_(player) {
    // Owned by this object as QObject children, which is also how ExportAdaptors finds them; they
    // must exist before registerObject() runs.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
}

MprisService::~MprisService() {
    // A service that never got the name has nothing to give back, and must not touch the bus on
    // its way out.
    if (!registered_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
    bus.unregisterService(QString::fromLatin1(kServiceName));
}

bool MprisService::registerOnSessionBus() {
    if (registered_) return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    // The object goes first, so a program that reacts to the name appearing finds the object
    // already there. If the name is taken, the object is withdrawn again and a later call can
    // start afresh.
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors)) return false;
    if (!bus.registerService(QString::fromLatin1(kServiceName))) {
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
        return false;
    }
    registered_ = true;
    lastPlayer_ = snapshot();  // what a new listener reads; nothing to announce yet
    return true;
}

QString MprisService::playbackStatus() const { return statusText(player_.status()); }

QVariantMap MprisService::metadata() const {
    const RemoteTrack track = player_.track();
    QVariantMap map;
    if (!track.present) {
        // The protocol's path for "no track".
        map.insert(QStringLiteral("mpris:trackid"),
                   QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
        return map;
    }
    map.insert(QStringLiteral("mpris:trackid"),
               QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/vorla95/song/%1").arg(track.serial))));
    // An unknown length is left out instead of sent as -1. The explicit qlonglong fixes the D-Bus
    // type as a signed 64-bit number, whatever int64_t stands for on the platform.
    if (track.lengthUs > 0) map.insert(QStringLiteral("mpris:length"), QVariant::fromValue<qlonglong>(track.lengthUs));
    map.insert(QStringLiteral("xesam:title"),
               QString::fromUtf8(track.title.data(), static_cast<qsizetype>(track.title.size())));
    const QString path = QFile::decodeName(QByteArray(track.path.data(), static_cast<qsizetype>(track.path.size())));
    map.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    return map;
}

// A property missing here is never announced, however often it changes. Position is left out on
// purpose: it moves all the time while a song plays and would make every comparison differ. The
// divisions match those of the adaptor's getters, so announced and read values agree.
QVariantMap MprisService::snapshot() const {
    QVariantMap now;
    now.insert(QStringLiteral("PlaybackStatus"), playbackStatus());
    now.insert(QStringLiteral("Metadata"), metadata());
    now.insert(QStringLiteral("Volume"), player_.volumePercent() / 100.0);
    now.insert(QStringLiteral("Rate"), player_.speedPercent() / 100.0);
    now.insert(QStringLiteral("CanGoNext"), player_.canGoNext());
    now.insert(QStringLiteral("CanGoPrevious"), player_.canGoPrevious());
    now.insert(QStringLiteral("CanPlay"), player_.canPlay());
    now.insert(QStringLiteral("CanPause"), player_.canPause());
    now.insert(QStringLiteral("CanSeek"), player_.canSeek());
    return now;
}

void MprisService::refresh() {
    if (!registered_) return;
    const QVariantMap now = snapshot();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // Metadata is compared as one value: when just the length becomes known, the whole map is
        // sent again.
        if (!lastPlayer_.contains(it.key()) || lastPlayer_.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    // A new song restarts the position: listeners hear it as a seek. Its length becoming known
    // is no new song.
    const auto trackId = [](const QVariantMap& properties) {
        return properties.value(QStringLiteral("Metadata"))
            .toMap()
            .value(QStringLiteral("mpris:trackid"))
            .value<QDBusObjectPath>()
            .path();
    };
    // Worked out before lastPlayer_ is overwritten, which would make both ids equal. Going from no
    // track to a first song counts as a change too, since the "no track" path differs from any
    // song's.
    const bool songChanged = trackId(now) != trackId(lastPlayer_);
    lastPlayer_ = now;
    // Properties go out before Seeked, so listeners know the new song by the time its position
    // arrives.
    if (!changed.isEmpty()) emitChanged(QString::fromLatin1(kPlayerInterface), changed);
    if (songChanged) announceSeek();
}

void MprisService::refuseCall(const QString& why) {
    // An adaptor method called from inside the program has no D-Bus message to answer, so the
    // refusal then has no effect beyond the early return in the caller.
    if (calledFromDBus()) sendErrorReply(QDBusError::NotSupported, why);
}

void MprisService::announceSeek() {
    if (!registered_) return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                     QString::fromLatin1(kPlayerInterface), QStringLiteral("Seeked"));
    // The position is asked for at this moment, so a caller must have moved the player before it
    // announces the seek.
    signal << QVariant::fromValue<qlonglong>(player_.positionUs());
    QDBusConnection::sessionBus().send(signal);
}

void MprisService::emitChanged(const QString& interface, const QVariantMap& changed) {
    QDBusMessage signal =
        QDBusMessage::createSignal(QString::fromLatin1(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
                                   QStringLiteral("PropertiesChanged"));
    // The signal has three arguments: the interface, the new values, and the names of properties
    // that changed without a value. The last is empty because the values are sent along.
    signal << interface << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

}  // namespace vorla
