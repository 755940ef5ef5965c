// The player on the session bus as org.mpris.MediaPlayer2.vorla95, so media keys and the desktop's
// player widgets work. Without a session bus it stays unregistered and the program runs as before.
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QVariantMap>

#include "app/shell/mpris/remote_player.h"

namespace vorla {

class MprisService final : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.vorla95";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

    explicit MprisService(RemotePlayer& player, QObject* parent = nullptr);
    ~MprisService() override;

    // Takes the name on the session bus; false (and nothing registered) without a bus or when
    // another program holds the name.
    bool registerOnSessionBus();
    bool registered() const noexcept { return registered_; }

    // Compares what the player shows with what was last announced and signals the changed
    // properties; the owner calls it on its display tick and after commands.
    void refresh();
    // The position jumped (a seek, a new song): announced as Seeked.
    void announceSeek();
    // Answers the call being served with an error (the action is not possible now).
    void refuseCall(const QString& why);

    RemotePlayer& player() noexcept { return player_; }
    QVariantMap metadata() const;
    QString playbackStatus() const;

private:
    QVariantMap snapshot() const;  // the Player interface's properties that change
    void emitChanged(const QString& interface, const QVariantMap& changed);

    RemotePlayer& player_;
    bool registered_ = false;
    QVariantMap lastPlayer_;  // the Player interface's announced properties
};

}  // namespace vorla
