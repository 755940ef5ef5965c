/*
 * Turns D-Bus property reads, property writes and method calls into calls on the RemotePlayer
 * behind the service. Most methods follow one path: ask the player whether the action is possible,
 * answer with an error if not, act, then call refresh() so that listeners hear of the result
 * without waiting for the controller's own signals. Values are converted on the way, with rates
 * and volumes as fractions of 1 here and whole percents in the player. Jumps within a song also
 * need announceSeek(), since refresh() reports a position only when the track id changes.
 */
#include "app/shell/mpris/mpris_adaptors.h"

#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/shell/mpris/mpris_service.h"

namespace vorla {

// The service is also the QObject parent, so it deletes the adaptor and service_ stays valid for
// the adaptor's whole life.
MprisRootAdaptor::MprisRootAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), service_(service) {}

QStringList MprisRootAdaptor::supportedMimeTypes() const {
    return {QStringLiteral("audio/midi"), QStringLiteral("audio/x-midi"), QStringLiteral("audio/x-recomposer-rcp"),
            QStringLiteral("audio/x-recomposer-g36")};
}

void MprisRootAdaptor::Raise() { service_->player().raise(); }
void MprisRootAdaptor::Quit() { service_->player().quit(); }

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), service_(service) {}

QString MprisPlayerAdaptor::playbackStatus() const { return service_->playbackStatus(); }

double MprisPlayerAdaptor::rate() const { return service_->player().speedPercent() / 100.0; }

void MprisPlayerAdaptor::setRate(double rate) {
    // A rate of 0 means pause; outside the range it is brought back to the nearest limit.
    if (!std::isfinite(rate)) return;
    if (rate <= 0.0) {
        service_->player().pause();
    } else {
        // 7.0 is limited to 5.0 and becomes 500 percent; 0.004 is raised to 0.1 and becomes 10.
        const int percent = static_cast<int>(std::lround(std::clamp(rate, minimumRate(), maximumRate()) * 100.0));
        service_->player().setSpeedPercent(percent);
    }
    service_->refresh();
}

QVariantMap MprisPlayerAdaptor::metadata() const { return service_->metadata(); }

double MprisPlayerAdaptor::volume() const { return service_->player().volumePercent() / 100.0; }

void MprisPlayerAdaptor::setVolume(double volume) {
    if (!std::isfinite(volume)) return;
    // Rounded, not cut: 0.29 * 100.0 comes out just below 29 in a double, and a plain cast would
    // set 28.
    service_->player().setVolumePercent(static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100.0)));
    service_->refresh();
}

// Read afresh for each request; the position is not among the properties that refresh() compares.
qlonglong MprisPlayerAdaptor::position() const { return service_->player().positionUs(); }
bool MprisPlayerAdaptor::canGoNext() const { return service_->player().canGoNext(); }
bool MprisPlayerAdaptor::canGoPrevious() const { return service_->player().canGoPrevious(); }
bool MprisPlayerAdaptor::canPlay() const { return service_->player().canPlay(); }
bool MprisPlayerAdaptor::canPause() const { return service_->player().canPause(); }
bool MprisPlayerAdaptor::canSeek() const { return service_->player().canSeek(); }

// Goes through the service because that object, not the adaptor, carries the D-Bus context of the
// call being served.
void MprisPlayerAdaptor::refuse(const char* why) { service_->refuseCall(QString::fromLatin1(why)); }

void MprisPlayerAdaptor::Next() {
    if (!service_->player().canGoNext()) return refuse("no next song");
    service_->player().next();
    service_->refresh();
}

void MprisPlayerAdaptor::Previous() {
    if (!service_->player().canGoPrevious()) return refuse("no previous song");
    service_->player().previous();
    service_->refresh();
}

void MprisPlayerAdaptor::Pause() {
    RemotePlayer& player = service_->player();
    // Tested before canPause(), which may say no while the controller is busy; a player already
    // paused must answer without an error.
    if (player.status() == RemoteStatus::Paused) return;  // already paused: no effect
    // Before a song has started (its blank, its preparation) there is nothing to pause yet.
    if (!player.canPause()) return refuse("nothing plays that could be paused");
    player.pause();
    service_->refresh();
}

void MprisPlayerAdaptor::PlayPause() {
    RemotePlayer& player = service_->player();
    // The status picks the rule: a playing song needs canPause(), a paused or stopped one
    // canPlay(). In the blank before a song the status is Playing but canPause() is false, so the
    // call is refused.
    const bool pausing = player.status() == RemoteStatus::Playing;
    if (pausing ? !player.canPause() : !player.canPlay()) return refuse("not possible now");
    player.playPause();
    service_->refresh();
}

void MprisPlayerAdaptor::Stop() {
    service_->player().stop();
    service_->refresh();
}

void MprisPlayerAdaptor::Play() {
    RemotePlayer& player = service_->player();
    if (!player.canPlay()) return refuse("no song to play");
    // Playing already counts as success: nothing is started again and no error is sent.
    if (player.status() != RemoteStatus::Playing) player.play();
    service_->refresh();
}

void MprisPlayerAdaptor::Seek(qlonglong offset) {
    RemotePlayer& player = service_->player();
    const RemoteTrack track = player.track();
    if (!player.canSeek() || track.lengthUs <= 0) return refuse("no song to seek in");
    // Saturated: an offset at the ends of the 64-bit range is past the end or before the start.
    int64_t target = 0;
    // Only operands of the same sign can overflow, so the offset's sign tells which end was
    // passed.
    if (__builtin_add_overflow(player.positionUs(), static_cast<int64_t>(offset), &target))
        target = offset > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    // Past the end counts as the next song, as the protocol asks.
    if (target >= track.lengthUs) {
        player.next();
        service_->refresh();
        return;
    }
    player.seekTo(std::max<int64_t>(target, 0));
    service_->refresh();
    // The track id is unchanged after a jump inside the song, so refresh() alone would send no
    // Seeked.
    service_->announceSeek();
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
    if (!service_->player().canSeek()) return refuse("no song to seek in");
    const RemoteTrack track = service_->player().track();
    // A stale track id or a position outside the song is ignored, as the protocol asks.
    if (trackId.path() != service_->metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path())
        return;
    // A position equal to the length is still accepted here, whereas Seek treats it as the next
    // song.
    if (position < 0 || track.lengthUs <= 0 || position > track.lengthUs) return;
    service_->player().seekTo(position);
    service_->refresh();
    service_->announceSeek();
}

void MprisPlayerAdaptor::OpenUri(const QString& uri) {
    const QUrl url(uri);
    if (!url.isLocalFile()) return refuse("only local files can be opened");
    service_->player().openFile(url.toLocalFile().toStdString());
    service_->refresh();
}

}  // namespace vorla
