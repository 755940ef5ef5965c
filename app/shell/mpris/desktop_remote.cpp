/*
 * Translates the desktop's requests into calls on the controller's view, and the view's state into
 * the percents, microseconds and status values a remote control reads. Two sources decide what the
 * desktop is told: the engine's state and pausedAtSeek_, which marks a pause the engine itself
 * shows as stopped, so the queries and commands that depend on a pause ask heldPaused() before
 * trusting that state. In the other direction, view signals lead to service_.refresh(), at once
 * for a new or ready song and through a zero-length timer for the rest. Until start() has
 * registered the service, those refreshes do nothing.
 */
#include "app/shell/mpris/desktop_remote.h"

#include <algorithm>

#include "app/control/vorla_view.h"
#include "app/library/song_item.h"
#include "app/library/song_library.h"
#include "shared/cp932.h"
#include "shared/status_access.h"

namespace vorla {

ViewRemotePlayer::ViewRemotePlayer(CVorlaView& view, Hooks hooks) : view_(view), hooks_(std::move(hooks)) {}

// An empty pausedAtSeek_ compares unequal to every count, so no separate check is needed. With a
// stored count of 12, the hold lasts while transportChanges() still returns 12 and ends by itself
// at 13, whoever caused the change.
bool ViewRemotePlayer::heldPaused() const {
    return pausedAtSeek_ == view_.transportChanges() && view_.songLoaded() && view_.statusState() == kStateStopped;
}

RemoteStatus ViewRemotePlayer::status() const {
    // Asked first because the engine reads as stopped during a held pause; the switch below would
    // end in Stopped.
    if (heldPaused()) return RemoteStatus::Paused;
    switch (view_.statusState()) {
    case kStatePlaying: return RemoteStatus::Playing;
    case kStatePaused: return RemoteStatus::Paused;
    default: break;
    }
    // Inside the blank before a song, or between two songs of continuous play, the play list is
    // still being played.
    const PendingAction pending = view_.pendingAction();
    if (pending == PendingAction::PlayAfterBlank || pending == PendingAction::Finished || view_.busy())
        return RemoteStatus::Playing;
    return RemoteStatus::Stopped;
}

RemoteTrack ViewRemotePlayer::track() const {
    RemoteTrack track;
    const SongItem* song = view_.currentSong();
    if (!song) return track;
    track.present = true;
    track.serial = serial_;
    track.title = cp932::toUtf8(song->title().empty() ? displayName(song->path()) : song->title());
    track.path = song->path();
    // Both branches give microseconds from different units: a loaded song's 185000 ms and a list
    // entry's 185 s both become 185,000,000. A negative time() leaves lengthUs at -1, unknown.
    if (view_.songLoaded()) {
        track.lengthUs = int64_t{VOR_STATUS_GET(view_.statusBlock(), SongLength)} * 1000;
    } else if (song->time() >= 0) {
        track.lengthUs = int64_t{song->time()} * 1'000'000;
    }
    return track;
}

int64_t ViewRemotePlayer::positionUs() const {
    // The block's time is brought up to date on demand (a seek leaves it behind until then).
    return int64_t{view_.currentTime()} * 1000;
}

int ViewRemotePlayer::volumePercent() const {
    const StatusBlock* status = view_.statusBlock();
    return status ? std::clamp<int>(VOR_STATUS_GET(status, Volume), 0, 100) : 100;
}

int ViewRemotePlayer::speedPercent() const {
    const StatusBlock* status = view_.statusBlock();
    const int speed = status ? VOR_STATUS_GET(status, Speed) : 100;
    // Zero or a negative speed reads as 100, so the rate shown to the desktop is above zero even
    // before a status block exists.
    return speed > 0 ? speed : 100;
}

bool ViewRemotePlayer::canGoNext() const {
    // Next walks the play list only, and not past its end without Repeat.
    const SongLibrary* library = view_.library();
    if (!library || !view_.currentSong() || view_.busy() || view_.source() != SongSource::PlayList) return false;
    // Positions count from 0: in a list of three, position 2 gives 2 + 1 < 3, which is false, so
    // there Next needs Repeat. With Repeat on, a list of one entry also has a next song, while
    // canGoPrevious() asks for at least two.
    return view_.options().repeat || view_.playListPosition() + 1 < library->plays().count();
}

bool ViewRemotePlayer::canGoPrevious() const {
    const SongLibrary* library = view_.library();
    if (!library || !view_.currentSong() || view_.busy() || view_.source() != SongSource::PlayList) return false;
    return library->plays().count() > 1 && (view_.options().repeat || view_.playListPosition() > 0);
}

bool ViewRemotePlayer::canPlay() const {
    const SongLibrary* library = view_.library();
    return view_.currentSong() || (library && library->plays().count() > 0);
}

bool ViewRemotePlayer::canPause() const {
    if (view_.busy() || !view_.currentSong()) return false;
    const int state = view_.statusState();
    // heldPaused() belongs here because the engine's state alone would deny that a song moved
    // while paused can be paused.
    return heldPaused() || state == kStatePlaying || state == kStatePaused;
}

bool ViewRemotePlayer::canSeek() const {
    return view_.songLoaded() && VOR_STATUS_GET(view_.statusBlock(), SongLength) > 0;
}

// Handles the three meanings of Play: resume a held or an ordinary pause, do nothing while playing
// (the blank before a song included), or start from stopped.
void ViewRemotePlayer::play() {
    if (heldPaused()) {
        pausedAtSeek_.reset();
        view_.playCurrent();  // from where the seek left it
        return;
    }
    switch (status()) {
    case RemoteStatus::Playing: return;
    // The view's pause() is a toggle, so it is also what resumes a paused song.
    case RemoteStatus::Paused: view_.pause(); return;  // resumes
    case RemoteStatus::Stopped: break;
    }
    // A media key has no list focus to go by: the current song plays again, else the play list
    // from where it stood.
    if (view_.currentSong()) {
        view_.playCurrent();
        return;
    }
    const SongLibrary* library = view_.library();
    if (!library || library->plays().count() == 0) return;
    // The clamp turns a position outside the list, such as -1, into the nearest entry. It relies
    // on the check above: with an empty list the upper bound would be -1, below the lower one,
    // which std::clamp does not allow.
    view_.selectEntry(std::clamp(view_.playListPosition(), 0, library->plays().count() - 1), true);
}

void ViewRemotePlayer::pause() {
    // Since the view's pause() toggles, calling it without this check would set a paused song
    // playing again.
    if (view_.statusState() == kStatePlaying) view_.pause();
}

// A held pause must go through play(), as the engine has no paused state to toggle. During a blank
// play() sees Playing and returns, so nothing happens.
void ViewRemotePlayer::playPause() {
    if (heldPaused()) {
        play();
        return;
    }
    const int state = view_.statusState();
    if (state == kStatePlaying || state == kStatePaused) {
        view_.pause();
    } else {
        play();
    }
}

void ViewRemotePlayer::stop() {
    // Dropped first so the song is no longer reported as paused. The rewind below goes straight to
    // the view, not through seekTo(), and so cannot set a new hold.
    pausedAtSeek_.reset();
    view_.stop();
    // The protocol's Stop goes back to the start: Play then plays the song from its beginning.
    if (view_.songLoaded()) view_.seek(0);
}
void ViewRemotePlayer::next() { view_.next(); }
void ViewRemotePlayer::previous() { view_.previous(); }

void ViewRemotePlayer::seekTo(int64_t positionUs) {
    if (!view_.songLoaded()) return;
    // Read before the seek, which leaves a paused engine stopped; afterwards the pause could no
    // longer be told from a stop.
    const bool paused = heldPaused() || view_.statusState() == kStatePaused;
    // Microseconds are cut to whole milliseconds (1,234,567 becomes 1234) and limited while still
    // 64 bits wide, so the cast cannot wrap. A refused seek leaves an earlier hold as it was.
    if (!view_.seek(static_cast<int32_t>(std::clamp<int64_t>(positionUs / 1000, 0, INT32_MAX)))) return;
    if (paused) {
        // Taken after the seek so that a change counted by the seek itself does not end the hold
        // at once.
        pausedAtSeek_ = view_.transportChanges();
    } else {
        pausedAtSeek_.reset();
    }
}

void ViewRemotePlayer::setVolumePercent(int percent) { view_.setVolume(percent); }

void ViewRemotePlayer::setSpeedPercent(int percent) { view_.setSpeed(percent); }

void ViewRemotePlayer::openFile(const std::string& path) {
    // Calling an empty std::function throws, so a hook that was not set makes the request do
    // nothing; raise() and quit() below do the same.
    if (hooks_.openFile) hooks_.openFile(path);
}

void ViewRemotePlayer::raise() {
    if (hooks_.raise) hooks_.raise();
}

void ViewRemotePlayer::quit() {
    if (hooks_.quit) hooks_.quit();
}

// player_ is declared before service_, which keeps a reference to it: it must be built first and
// destroyed last, so the order of the members matters.
DesktopRemote::DesktopRemote(CVorlaView& view, ViewRemotePlayer::Hooks hooks, QObject* parent)
    : QObject(parent), player_(view, std::move(hooks)), service_(player_) {
    connect(&view, &CVorlaView::currentSongChanged, this, [this] {
        // The serial has to rise before the refresh, because the published track id is made from
        // it; the other way round the new song would go out under the old id.
        player_.songChanged();
        service_.refresh();
    });
    connect(&view, &CVorlaView::songReady, this, [this] { service_.refresh(); });
    // The play state, the position, speed and volume, the buttons' rules, the entries' lengths
    // and volumes, the repeat setting.
    for (auto signal : {&CVorlaView::transportChanged, &CVorlaView::buttonsChanged, &CVorlaView::fileListRowsChanged})
        connect(&view, signal, this, &DesktopRemote::refreshSoon);
    connect(&view.settings().playback, &SettingsGroupSignals::changed, this, &DesktopRemote::refreshSoon);
    refresh_.setSingleShot(true);
    // An interval of 0 fires once control is back in the event loop, after the present event's
    // handlers have run.
    refresh_.setInterval(0);
    connect(&refresh_, &QTimer::timeout, this, [this] { service_.refresh(); });
}

bool DesktopRemote::start() { return service_.registerOnSessionBus(); }

void DesktopRemote::refreshSoon() {
    // Further calls join the refresh already waiting. A direct refresh in between does no harm:
    // the later comparison then finds nothing new.
    if (!refresh_.isActive()) refresh_.start();
}

}  // namespace vorla
