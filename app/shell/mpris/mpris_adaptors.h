// The two MPRIS interfaces on the service object. Their member names are the protocol's own
// (D-Bus names are PascalCase), so they differ from the project's camelCase on purpose.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

namespace vorla {

class MprisService;

// The properties here have no WRITE part, and MprisService::snapshot() leaves them out, so a
// client reads them once and gets no change signals for them.
class MprisRootAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRootAdaptor(MprisService* service);

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    // The service creates no adaptor for a track list, so this has to stay false.
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Vorla95"); }
    QString desktopEntry() const { return QStringLiteral("vorla95"); }
    // Must agree with OpenUri(), which ignores a URL that is not a local file.
    QStringList supportedUriSchemes() const { return {QStringLiteral("file")}; }
    QStringList supportedMimeTypes() const;

public Q_SLOTS:
    void Raise();
    void Quit();

private:
    MprisService* service_;
};

// Every method does what the protocol says, or, when its Can* property says it is not possible
// now, does nothing and answers with an error.
class MprisPlayerAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit MprisPlayerAdaptor(MprisService* service);

    QString playbackStatus() const;
    double rate() const;
    void setRate(double rate);
    // Together with maximumRate() this bounds setRate(): 0.1 and 5.0 are the 10 and 500 percent
    // that RemotePlayer::speedPercent() gives as its range.
    double minimumRate() const { return 0.1; }
    double maximumRate() const { return 5.0; }
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    // Left out of the change signals, as it moves all the time during playback. Clients read it
    // when they need it and correct themselves on Seeked.
    qlonglong position() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;
    bool canControl() const { return true; }

public Q_SLOTS:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
    void OpenUri(const QString& Uri);

Q_SIGNALS:
    // MprisService::announceSeek() sends this signal as a hand-built D-Bus message instead of
    // emitting it here. The declaration puts it into the interface's introspection data.
    void Seeked(qlonglong Position);

private:
    // Answers the call with an error: the action is not possible now.
    void refuse(const char* why);

    MprisService* service_;
};

}  // namespace vorla
