/*
 * Passes the controller's playback events to the skin inside a PlayerSkinView and then has the
 * view redraw the parts that changed. Ordinary events schedule a paint, while a display tick
 * paints at once so it can report whether something was drawn. Loading and ticks share one clock,
 * started in the constructor.
 */
#include "app/player/windows/player_face_display.h"

#include <vector>

#include "app/control/vorla_view.h"
#include "app/library/song_item.h"
#include "app/library/song_library.h"
#include "app/player/windows/player_skin_view.h"
#include "shared/cp932.h"

namespace vorla {

PlayerFaceDisplay::PlayerFaceDisplay(PlayerSkinView& view, CVorlaView* controller, const SongLibrary* library)
    : view_(view), controller_(controller), library_(library) {
    clock_.start();
    // The ticks drew nothing while the face was away: the timer may have come to rest since.
    shown_ = QObject::connect(&view_, &PlayerSkinView::faceShown, &view_, [this] {
        if (controller_) controller_->wakeDisplay();
    });
}

// The connection belongs to the view, but its lambda uses this object, so it must not outlive the
// display.
PlayerFaceDisplay::~PlayerFaceDisplay() { QObject::disconnect(shown_); }

void PlayerFaceDisplay::songChanged(const SongItem* song) {
    SongDisplay display;
    if (song) {
        display.hasEntry = true;
        display.path = song->path();
        display.title = song->title();
        display.modeName = std::string(song->modeName());
        const bool fromPlayList = controller_ && controller_->source() == SongSource::PlayList;
        std::vector<long> times;
        if (library_) {
            const PlayList& plays = library_->plays();
            for (int i = 0; i < plays.count(); ++i) {
                const SongItem* entry = plays.getItem(i);
                // A missing entry is kept as -1 instead of being skipped, so that indexes into
                // times still match play list positions.
                times.push_back(entry ? entry->time() : -1);
            }
        }
        setPlayListNumbers(display, fromPlayList, controller_ ? controller_->playListPosition() : 0, times,
                           song->time());
    }
    view_.skin().songChanged(display);
    view_.flushFace();
}

void PlayerFaceDisplay::songLoaded(const SongItem&, const StatusBlock& status) {
    view_.skin().setStatusBlock(&status);
    view_.skin().songLoaded(nowMs());
    view_.flushFace();
}

void PlayerFaceDisplay::playListChanged() {
    if (!library_) return;
    const PlayList& plays = library_->plays();
    view_.skin().playListChanged(plays.count(), static_cast<long>(plays.totalTime(plays.count())));
    view_.flushFace();
}

// Returns true only if the skin reported a change and it was painted. The status is handed over
// even while the face is hidden, before the early return.
bool PlayerFaceDisplay::displayTick(const StatusBlock& status) {
    view_.skin().setStatusBlock(&status);
    // Hidden or minimised, nothing is drawn and nothing moved on the screen; once the face is
    // back the controller's next tick catches up, as the face compares what it shows with the
    // status.
    if (!view_.faceOnScreen()) return false;
    if (!view_.skin().tick(nowMs())) return false;
    view_.flushFaceNow();
    return true;
}

bool PlayerFaceDisplay::onScreen() const { return view_.faceOnScreen(); }

void PlayerFaceDisplay::noteOn(int port, int channel, int velocity) { view_.skin().noteOn(port, channel, velocity); }

void PlayerFaceDisplay::progressText(std::string_view text) {
    // The text arrives as CP932 bytes and has to be converted before QString reads it as UTF-8.
    view_.skin().showProgress(QString::fromStdString(cp932::toUtf8(text)));
    view_.flushFace();
}

void PlayerFaceDisplay::refresh() {
    view_.skin().endProgress();
    view_.flushFace();
    // Repaints the whole view, beyond the changed area flushed above.
    view_.update();
}

}  // namespace vorla
