/*
 * Controls playback: it turns commands, player keys and list events into engine calls and keeps
 * the current song, its source list and the button states in step with them. Starting a song is
 * spread over time: beginWaiting notes a pending action, displayTick sees its margin pass, goOn
 * starts the preparation, and songPrepared plays the loaded song. The same tick notices a song's
 * end and moves on through the play list. busy_ guards this chain: while it is above zero,
 * transport calls return without effect. Changes pass through wakeDisplay, which restarts a tick
 * that has gone to sleep.
 */
#include "app/control/vorla_view.h"

#include "app/commands/command_handlers.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "app/archive/archive_access.h"
#include "app/files/song_documents.h"
#include "app/files/song_properties.h"
#include "app/library/song_item.h"
#include "app/library/song_library.h"
#include "app/modes/mode_storage.h"
#include "app/settings/program_settings.h"
#include "app/settings/settings_store.h"
#include "shared/cp932.h"
#include "shared/path_lookup.h"
#include "shared/status_access.h"

namespace vorla {
namespace {

// Taken from the steady clock, so that setting the system time neither shortens nor lengthens a
// waiting margin.
uint64_t nowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Bytes that already form valid UTF-8 are kept, plain ASCII among them; the rest is converted from
// CP932.
std::string toDisplayText(std::string_view bytes) {
    return cp932::isValidUtf8(bytes) ? std::string(bytes) : cp932::toUtf8(bytes);
}

}  // namespace

// Holds the busy counter for a scope.
class CVorlaView::Busy {
public:
    // A counter instead of a flag lets holds overlap, with the first one to end not lifting the
    // others. Copying is ruled out because a copy would count down without having counted up.
    explicit Busy(CVorlaView& view) : view_(view) { ++view_.busy_; }
    ~Busy() { --view_.busy_; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    CVorlaView& view_;
};

// Both pointers are given out together or not at all: when the engine lacks the entry or reports
// an error, the result has two nulls, and the code below tests modeTable_ and status_ for that.
CVorlaView::SharedBlocks CVorlaView::bindSharedBlocks(EngineApi& api) {
    SharedBlocks blocks;
    if (!api.vorSetPointers || api.vorSetPointers(&blocks.modes, &blocks.status) != 0) return {};
    return blocks;
}

CVorlaView::CVorlaView(EngineApi& api, SettingsGroups& settings, MessageBoxes& boxes, archive::ArchiveAccess* archive,
                       QObject* parent)
    : QObject(parent),
      api_(api),
      settings_(settings),
      boxes_(boxes),
      archive_(archive),
      blocks_(bindSharedBlocks(api)),
      modeTable_(blocks_.modes),
      status_(blocks_.status),
      messages_(boxes),
      options_(settings.playback.values()),
      preparation_(api, blocks_.status, archive, [this](const std::string& text) { messages_.warn(text); }) {
    connect(&settings_.playback, &SettingsGroupSignals::changed, this, &CVorlaView::takeOptions);
    messages_.setNoteOnsWanted(false);  // until a player face is open
    // The stored modes are read straight into the table obtained from the engine, so a song loaded
    // later finds them there.
    if (modeTable_) loadModes(settings_.store(), *modeTable_);
    displayTimer_.setTimerType(Qt::PreciseTimer);
    connect(&displayTimer_, &QTimer::timeout, this, &CVorlaView::displayTick);
    connect(&preparation_, &SongPreparation::finished, this, &CVorlaView::songPrepared);
    // The engine's messages feed the player window while it is open.
    connect(&messages_, &EngineMessages::noteOn, this, [this](int port, int channel, int velocity) {
        if (PlayerDisplay* display = player()) display->noteOn(port, channel, velocity);
    });
    connect(&messages_, &EngineMessages::progressText, this, [this](const char* text) {
        if (PlayerDisplay* display = player()) display->progressText(text);
    });
    connect(&messages_, &EngineMessages::progressEnded, this, [this] {
        if (PlayerDisplay* display = player()) display->refresh();
    });
}

// onDestroyWindow returns at once when the window has already gone, so the engine is shut down one
// time on either path. The library is released last and keeps no pointer to this object.
CVorlaView::~CVorlaView() {
    onDestroyWindow();
    if (library_) library_->setPlayback(nullptr);
}

void CVorlaView::setLibrary(SongLibrary* library) {
    // The old library lets go first, even when the same one is set again. The emptiness flags are
    // then read from the new lists, since only later changes are reported through the callbacks.
    if (library_) library_->setPlayback(nullptr);
    library_ = library;
    // The library tells the controller when its lists fill or empty and before its current song goes.
    if (library_) library_->setPlayback(this);
    fileListEmpty_ = !library_ || library_->files().count() == 0;
    playListEmpty_ = !library_ || library_->plays().count() == 0;
    evaluatePlayButton();
}

void CVorlaView::onCreateWindow() {}

void CVorlaView::onInitialUpdate() {
    if (initialUpdateDone_) return;
    initialUpdateDone_ = true;
    startDisplayTimer();
    // From here on the engine may post and send to messages_; onDestroyWindow withdraws the target
    // again.
    if (api_.vorSetHwnd) api_.vorSetHwnd(messages_.target());
}

int CVorlaView::displayInterval() const noexcept {
    return static_cast<int>(std::clamp(options_.displayInterval, kMinDisplayInterval, kMaxDisplayInterval));
}

int CVorlaView::tickInterval() {
    const int interval = displayInterval();
    if ((display_ && display_->onScreen()) || pending_ != PendingAction::None || !status_ ||
        statusState() != kStatePlaying)
        return interval;
    // With no player face on the screen the tick only watches for the song's end: it sleeps
    // until then (a second at most, so that a change of speed or a seek is soon caught up with).
    if (api_.vorUpdateMSTime) api_.vorUpdateMSTime();
    // Signed 64-bit values let the difference go negative when the time has passed the length; the
    // clamp then yields the normal interval. With 600 ms left at speed 200 the result is 600 * 100
    // / 200 = 300 ms, provided that lies within the limits. The floor of 1 for the speed avoids a
    // division by zero.
    const int64_t left = int64_t{VOR_STATUS_GET(status_, SongLength)} - int64_t{VOR_STATUS_GET(status_, CurrentTime)};
    const int64_t speed = std::max<int64_t>(VOR_STATUS_GET(status_, Speed), 1);
    return static_cast<int>(std::clamp<int64_t>(left * 100 / speed, interval, kMaxDisplayInterval));
}

void CVorlaView::startDisplayTimer() {
    displayTimer_.start(tickInterval());
    // The tick delivers the engine's note-ons it draws; they need not wake this thread.
    messages_.setPostsPulled(true);
}

void CVorlaView::wakeDisplay() {
    // A change made during a tick is shown by the next one, whatever that tick found.
    wakeRequested_ = true;
    emit transportChanged();
    if (!initialUpdateDone_ || windowDestroyed_ || inTick_) return;
    // A timer already running at the right interval is left alone, because starting it again would
    // begin its countdown anew and frequent wake-ups could put the tick off.
    if (!displayTimer_.isActive() || displayTimer_.interval() != tickInterval()) startDisplayTimer();
}

void CVorlaView::setPlayerDisplay(PlayerDisplay* display) {
    display_ = display;
    messages_.setNoteOnsWanted(display_ != nullptr);
    // A face opened now shows the song's present state at the next tick.
    if (display_) wakeDisplay();
}

// The order matters. The preparation thread has to end before anything it uses goes, the song is
// stopped before it is unloaded, and the engine loses its target before messages_ is closed for
// good. Setting windowDestroyed_ first keeps wakeDisplay from restarting the timer during these
// steps.
void CVorlaView::onDestroyWindow() {
    if (windowDestroyed_) return;
    windowDestroyed_ = true;
    // Nothing the preparation thread uses may go while it runs.
    waitForPreparation();
    closeAllViewers();
    displayTimer_.stop();
    emit playerWindowClosing();
    if (api_.vorStop) api_.vorStop();
    if (api_.vorUnsetMidiData) api_.vorUnsetMidiData();
    // The engine outlives the view: it must not report to it any more.
    if (initialUpdateDone_ && api_.vorSetHwnd) api_.vorSetHwnd(nullptr);
    messages_.close();
    current_ = nullptr;
}

int CVorlaView::statusState() const noexcept {
    // The engine's loader writes the block's state while it loads; it is 0 until the song is
    // ready, and nothing here reads the block under the loader.
    if (preparation_.running()) return kStateNoSong;
    return status_ ? static_cast<int>(VOR_STATUS_GET(status_, State)) : static_cast<int>(kStateNoSong);
}

// The blank before a song and a load that is to end in playing count as in play, so the lists can
// mark the entry before its first note. A load without playing does not count.
const SongItem* CVorlaView::songInPlay() const noexcept {
    if (!current_) return nullptr;
    const int state = statusState();
    const bool inPlay = state == kStatePlaying || state == kStatePaused || pending_ == PendingAction::PlayAfterBlank ||
                        (preparing() && playAfterLoad_);
    return inPlay ? current_ : nullptr;
}

int CVorlaView::playingFileEntry() const {
    const SongItem* song = songInPlay();
    if (!song || !library_ || source_ != SongSource::FileList) return -1;
    for (int i = 0; i < library_->files().count(); ++i)
        if (library_->files().getItem(i) == song) return i;
    return -1;
}

// position_ names the entry and the pointer comparison confirms it: when the list has changed so
// that another song stands there, the answer is -1.
int CVorlaView::playingPlayEntry() const {
    const SongItem* song = songInPlay();
    if (!song || !library_ || source_ != SongSource::PlayList) return -1;
    return library_->plays().getItem(position_) == song ? position_ : -1;
}

std::string CVorlaView::songInPlayName() const {
    const SongItem* song = songInPlay();
    if (!song) return {};
    return toDisplayText(song->title().empty() ? displayName(song->path()) : std::string_view(song->title()));
}

bool CVorlaView::playingNow() const noexcept { return statusState() == kStatePlaying; }

PlayerDisplay* CVorlaView::player() const { return display_; }

// ---- display tick and pending actions

void CVorlaView::displayTick() {
    // A slot or a box below this call can run an event loop and fire the timer again; inTick_
    // turns such a nested tick away. closing_ stops the ticks once the shutdown has begun.
    if (inTick_ || closing_) return;
    inTick_ = true;
    wakeRequested_ = false;
    messages_.deliverPosted();
    // While a song is prepared the player shows the engine's progress texts instead.
    PlayerDisplay* display = preparing() ? nullptr : player();
    bool faceMoved = false;
    if (display) {
        if (api_.vorUpdateMSTime) api_.vorUpdateMSTime();
        if (status_) faceMoved = display->displayTick(*status_);
    }
    // The end of the song is noted once, with its time; later ticks find pending_ set and leave
    // pendingSince_ as it is. With an endMargin of 2000, goOn runs at the first tick at least 2000
    // ms after that one.
    if (statusState() == kStateFinished && pending_ == PendingAction::None) {
        pending_ = PendingAction::Finished;
        pendingSince_ = nowMs();
    }
    if (pending_ != PendingAction::None) {
        uint64_t elapsed = nowMs() - pendingSince_;
        uint32_t margin = pending_ == PendingAction::Finished ? options_.endMargin : options_.startMargin;
        if (elapsed >= margin) goOn(pending_);
    }
    // Nothing plays, nothing waits and the face has come to rest: no more ticks until something
    // changes (a stopped or paused program does not wake up).
    if (!playingNow() && pending_ == PendingAction::None && !faceMoved && !wakeRequested_) {
        // Without ticks nobody would collect the posts, so they go back to waking this thread by
        // themselves.
        displayTimer_.stop();
        messages_.setPostsPulled(false);
    } else if (const int interval = tickInterval(); !displayTimer_.isActive() || displayTimer_.interval() != interval) {
        startDisplayTimer();
    }
    inTick_ = false;
}

// Tells the face which song comes next and starts the clock for the margin. The engine loads
// nothing yet; goOn does that when displayTick finds the time has passed.
void CVorlaView::beginWaiting(PendingAction kind) {
    if (PlayerDisplay* display = player()) display->songChanged(current_);
    pendingSince_ = nowMs();
    pending_ = kind;
    wakeDisplay();  // the blank is timed by the tick
}

void CVorlaView::goOn(PendingAction action) {
    // Cleared before acting, because the steps below may set a new pending action, as the move to
    // the next play-list entry does.
    pending_ = PendingAction::None;
    wakeDisplay();
    if (busy()) return;  // dropped
    if (action == PendingAction::PlayAfterBlank || action == PendingAction::PrepareAfterBlank) {
        startPreparation(action == PendingAction::PlayAfterBlank);
        return;
    }
    if (action != PendingAction::Finished) return;
    ++transportChanges_;
    if (source_ == SongSource::PlayList) {
        api_.vorStop2();
        int count = library_ ? library_->plays().count() : 0;
        // With three entries and position_ 2 the step gives 3, which is past the end: position_
        // becomes 0, and repeat decides whether playing goes on there or ends.
        ++position_;
        if (position_ >= count) {
            position_ = 0;
            if (!options_.repeat) {
                endContinuousPlay();
                return;
            }
        }
        api_.vorUnsetMidiData();
        current_ = library_ ? library_->plays().getItem(position_) : nullptr;
        emit currentSongChanged();
        beginWaiting(PendingAction::PlayAfterBlank);
        return;
    }
    if (options_.closeMidiPlayerAtEnd) {
        endContinuousPlay();
    } else {
        // A song from the file list has no successor. It is rewound and stays loaded, so that the
        // play button can start it again without a new preparation.
        api_.vorStop2();
        api_.vorSeek(0);
        setPlayButton(false);
        pauseEnabled_ = false;
        evaluatePlayButton();
    }
}

// Ends playing in one of two ways: either the song is unloaded, the engine finished and the player
// window asked to close, or the song is rewound and stays current. The buttons are set to the
// stopped state in both cases.
void CVorlaView::endContinuousPlay() {
    if (options_.closeMidiPlayerAtEnd) {
        api_.vorUnsetMidiData();
        api_.vorFinish();
        current_ = nullptr;
        emit currentSongChanged();
        emit playerWindowClosing();
    } else {
        api_.vorSeek(0);
        api_.vorStop();
    }
    setPlayButton(false);
    pauseEnabled_ = false;
    evaluatePlayButton();
}

// ---- song preparation

void CVorlaView::startPreparation(bool playAfterLoad) {
    // The result comes as a queued event on this thread, so it cannot reach songPrepared before
    // the counter and flags below are set. When start refuses, busy_ stays untouched and no
    // finished signal is owed.
    if (!current_ || !preparation_.start(songJob(*current_))) return;
    ++busy_;  // released when the song is ready (songPrepared)
    playAfterLoad_ = playAfterLoad;
    currentReleased_ = false;
}

void CVorlaView::songPrepared(bool loaded, int seconds, quint64 serial) {
    // Gives back what startPreparation took, before any return, so that a failed or released song
    // does not leave the controls blocked.
    --busy_;
    if (closing_) return;
    if (currentReleased_) {
        // The song was deleted from the library meanwhile: nothing of it stays loaded.
        currentReleased_ = false;
        api_.vorUnsetMidiData();
        loaded = false;
    }
    if (!loaded) {
        setPlayButton(false);
        pauseEnabled_ = false;
        evaluatePlayButton();
        emit songReady(false);
        return;
    }
    // The serial tells whether the current entry is still the one that was prepared. The list rows
    // are refreshed only when the measured length differs from the stored one.
    if (current_ && current_->serial() == serial && current_->time() != seconds) {
        current_->setTime(seconds);
        emit fileListRowsChanged();
    }
    if (PlayerDisplay* display = player(); display && current_ && status_) {
        display->songLoaded(*current_, *status_);
        display->refresh();
    }
    if (playAfterLoad_) playNow();
    wakeDisplay();  // the loaded song's length, bars and tempo
    emit songReady(true);
}

void CVorlaView::waitForPreparation() {
    // closing_ is set first so that ticks and results do nothing from here on. Closing messages_
    // then answers calls the thread is blocked in; otherwise both threads would wait for each
    // other.
    closing_ = true;
    messages_.close();
    if (!preparation_.running()) return;
    // A message the thread sends meanwhile waits for this thread: it is answered (as closing).
    preparation_.abandon([this] { messages_.answerWaitingCalls(); });
    // An abandoned preparation emits no finished signal, so songPrepared will not release the
    // counter and it is done here.
    --busy_;
}

// ---- playing

void CVorlaView::playNow() {
    // Expects a loaded song. The change counter moves before the engine call, as in the other
    // transport methods.
    ++transportChanges_;
    api_.vorPlay();
    setPlayButton(true);
    playEnabled_ = true;
    pauseEnabled_ = true;
    emit buttonsChanged();
}

void CVorlaView::setPlayButton(bool showsStop) {
    playShowsStop_ = showsStop;
    wakeDisplay();  // every change of the play state passes here
    if (PlayerDisplay* display = player()) display->playStateChanged(showsStop);
    emit buttonsChanged();
}

int CVorlaView::focusedListCount() const {
    if (!library_) return 0;
    switch (focusedList_) {
    case FocusedList::Files: return library_->files().count();
    case FocusedList::Plays: return library_->plays().count();
    case FocusedList::None: break;
    }
    return 0;
}

void CVorlaView::evaluatePlayButton() {
    int state = statusState();
    // While a song plays, is paused or has finished, the button keeps its state whatever list has
    // the focus; otherwise it depends on that list having entries.
    if (state == kStateNoSong || state == kStateStopped) playEnabled_ = focusedListCount() > 0;
    emit buttonsChanged();
}

// Unloads the old song before current_ changes, so that the engine does not keep one song while
// the controller shows another. Loading is left to playCurrent. The face is told here only of a
// release; beginWaiting tells it of a new song.
void CVorlaView::makeCurrent(SongItem* song) {
    if (busy()) return;
    ++transportChanges_;
    api_.vorStop();
    api_.vorUnsetMidiData();
    current_ = song;
    wakeDisplay();
    if (!song) {
        if (PlayerDisplay* display = player()) display->songChanged(nullptr);
    }
    emit currentSongChanged();
}

// A status of no song means that current_ still has to be loaded, which goes through the blank and
// the preparation. A loaded song starts or resumes at once. The hold keeps slots reached from here
// from changing the song midway.
void CVorlaView::playCurrent() {
    if (busy() || !current_) return;
    Busy hold(*this);
    pending_ = PendingAction::None;
    if (statusState() == kStateNoSong) {
        beginWaiting(PendingAction::PlayAfterBlank);
    } else {
        playNow();
    }
}

void CVorlaView::stop() {
    if (!current_ || busy()) return;
    // Dropping the pending action keeps a song that is waiting in its blank from starting after
    // the stop.
    pending_ = PendingAction::None;
    ++transportChanges_;
    api_.vorStop();
    setPlayButton(false);
    pauseEnabled_ = false;
    evaluatePlayButton();
}

void CVorlaView::pause() {
    if (!current_ || busy()) return;
    pending_ = PendingAction::None;
    ++transportChanges_;
    api_.vorPause();
    // The engine call both pauses and resumes, so the button is set from the state the engine
    // shows afterwards.
    setPlayButton(playingNow());
}

void CVorlaView::playStopToggle() {
    if (busy()) return;
    int state = statusState();
    if (state == kStatePlaying) {
        stop();
        return;
    }
    if (state == kStatePaused) {
        playerKey(kKeyPlay);
        return;
    }
    // Nothing is playing or paused, so the focused list supplies the song. A caret of -1 becomes
    // entry 0, and with no focused list the current song is kept and played.
    if (library_ && focusedList_ == FocusedList::Files) {
        source_ = SongSource::FileList;
        int caret = caretEntry(FocusedList::Files);
        makeCurrent(library_->files().getItem(std::max(caret, 0)));
    } else if (library_ && focusedList_ == FocusedList::Plays) {
        source_ = SongSource::PlayList;
        int caret = caretEntry(FocusedList::Plays);
        position_ = std::max(caret, 0);
        makeCurrent(library_->plays().getItem(position_));
    }
    playerKey(kKeyPlay);
}

// Tells next and previous whether the new entry should play. The margin after a song's end counts
// as playing, so skipping during it goes on with sound; waiting for a load without playing does
// not.
bool CVorlaView::rememberedPlaying(PendingAction remembered) const noexcept {
    return remembered == PendingAction::PlayAfterBlank || remembered == PendingAction::Finished || playingNow();
}

void CVorlaView::selectEntry(int index, bool play) {
    if (busy()) return;
    ++transportChanges_;
    // A negative index keeps current_ and switches the source to the file list. previous passes -1
    // when repeat is on and the play list is empty, as 0 - 1 gives.
    if (index >= 0) {
        source_ = SongSource::PlayList;
        position_ = index;
        api_.vorStop2();
        api_.vorUnsetMidiData();
        current_ = library_ ? library_->plays().getItem(index) : nullptr;
    } else {
        api_.vorStop2();
        api_.vorUnsetMidiData();
        source_ = SongSource::FileList;
    }
    emit currentSongChanged();
    beginWaiting(play ? PendingAction::PlayAfterBlank : PendingAction::PrepareAfterBlank);
}

void CVorlaView::next() {
    if (!current_ || busy()) return;
    // Kept before it is cleared, because rememberedPlaying needs to know what was waiting when the
    // key came.
    PendingAction remembered = pending_;
    pending_ = PendingAction::None;
    if (source_ != SongSource::PlayList) return;
    bool playing = rememberedPlaying(remembered);
    int position = position_ + 1;
    if (position >= (library_ ? library_->plays().count() : 0)) {
        if (!options_.repeat) return;
        position = 0;
    }
    selectEntry(position, playing);
}

void CVorlaView::previous() {
    if (!current_ || busy()) return;
    PendingAction remembered = pending_;
    pending_ = PendingAction::None;
    ++transportChanges_;
    // The timer thread keeps the current time only as fresh as the last update.
    if (api_.vorUpdateMSTime) api_.vorUpdateMSTime();
    // Early in a song, or without a status block, the key goes to the entry before; after
    // kRestartWithin it rewinds the current song. With three entries, going back from position 0
    // leads to 2 when repeat is on and to a rewind when it is off.
    if (source_ == SongSource::PlayList &&
        (!status_ || VOR_STATUS_GET(status_, CurrentTime) < static_cast<uint32_t>(kRestartWithin))) {
        bool playing = rememberedPlaying(remembered);
        int position = position_ - 1;
        if (position < 0) {
            if (!options_.repeat) {
                position_ = 0;
                api_.vorSeek(0);
                wakeDisplay();
                return;
            }
            position = (library_ ? library_->plays().count() : 0) - 1;
        }
        selectEntry(position, playing);
        return;
    }
    api_.vorSeek(0);
    wakeDisplay();
}

void CVorlaView::playerKey(char key) {
    // A key that arrives while another is being handled, for instance from a slot, is dropped.
    if (inPlayerKey_) return;
    inPlayerKey_ = true;
    // Lower-case letters work too: 'p' becomes 'P'. The cast is needed because toupper is
    // undefined for negative char values.
    switch (std::toupper(static_cast<unsigned char>(key))) {
    case kKeyPause: pause(); break;
    case kKeyNext: next(); break;
    case kKeyPlay: playCurrent(); break;
    case kKeyPrevious: previous(); break;
    case kKeyStop: stop(); break;
    default: break;
    }
    inPlayerKey_ = false;
}

void CVorlaView::startPlaying() {
    if (!library_) return;
    // A play list without a caret (filled by select-all, a search, a drop) starts at the top.
    const int caret = caretEntry(FocusedList::Plays);
    startPlayingFrom(std::max(caret, 0));
}

void CVorlaView::startPlayingFrom(int position) {
    if (busy() || !library_) return;
    SongItem* song = library_->plays().getItem(position);
    if (!song) return;
    source_ = SongSource::PlayList;
    position_ = position;
    // The window is asked for before the song is set, so that a face opened by this signal
    // receives the songChanged call that follows.
    emit playerWindowWanted();
    makeCurrent(song);
    playerKey(kKeyPlay);
}

void CVorlaView::makeFileSongCurrent(SongItem* song) {
    if (busy() || !song) return;
    source_ = SongSource::FileList;
    makeCurrent(song);
}

void CVorlaView::playFileSong(SongItem* song) {
    if (busy() || !song) return;
    makeFileSongCurrent(song);
    playerKey(kKeyPlay);
}

void CVorlaView::selectAll() {
    if (!library_ || !library_->selectAll()) return;
    if (library_->plays().count() > 0) emit playListCaretMoved(0);
}

void CVorlaView::shuffle() {
    if (library_) library_->shuffle();
}

bool CVorlaView::seek(int32_t ms) {
    if (busy() || !api_.vorSeek) return false;
    ++transportChanges_;
    api_.vorSeek(std::max<int32_t>(ms, 0));
    wakeDisplay();
    return true;
}

bool CVorlaView::setSpeed(int percent) {
    if (busy() || !api_.vorRapid) return false;
    // The clamp comes before the narrowing to 16 bits, so a large percent ends at kMaxSpeed
    // instead of wrapping round.
    api_.vorRapid(static_cast<int16_t>(std::clamp(percent, kMinSpeed, kMaxSpeed)));
    wakeDisplay();
    return true;
}

bool CVorlaView::setVolume(int percent) {
    if (busy() || !api_.vorSetVolume) return false;
    percent = std::clamp(percent, 0, kFullVolume);
    api_.vorSetVolume(percent);
    wakeDisplay();
    // The entry keeps its volume, so the lists show it and the next start uses it.
    if (current_) {
        current_->setVolume(percent);
        emit fileListRowsChanged();
    }
    return true;
}

uint32_t CVorlaView::currentTime() {
    // songLoaded also covers a missing status block and a running preparation, which makes the
    // read below possible without further tests.
    if (!songLoaded()) return 0;
    if (api_.vorUpdateMSTime) api_.vorUpdateMSTime();
    return VOR_STATUS_GET(status_, CurrentTime);
}

bool CVorlaView::songLoaded() const noexcept {
    const int state = statusState();
    return current_ && status_ && state >= kStateStopped && state <= kStateFinished;
}

// options_ is not written here: the settings group signals the change and takeOptions copies the
// values, the same way as for a change made elsewhere.
void CVorlaView::setOptions(const PlaybackOptions& options) { settings_.playback.set(options); }

void CVorlaView::takeOptions() {
    const PlaybackOptions& options = settings_.playback.values();
    const bool intervalChanged = options.displayInterval != options_.displayInterval;
    options_ = options;
    // Starting the timer begins its countdown again, so this is done only for a new interval and
    // not for a timer that is asleep.
    if (intervalChanged && displayTimer_.isActive()) startDisplayTimer();
}

// ---- lists

void CVorlaView::setFocusedList(FocusedList list) {
    focusedList_ = list;
    evaluatePlayButton();
}

void CVorlaView::fileListEmptinessChanged(bool empty) {
    fileListEmpty_ = empty;
    // An empty file list disables the play button whatever the engine's state is; a filled one
    // leaves the decision to evaluatePlayButton.
    if (empty) {
        playEnabled_ = false;
        emit buttonsChanged();
    } else {
        evaluatePlayButton();
    }
}

void CVorlaView::playListEmptinessChanged(bool empty) {
    playListEmpty_ = empty;
    emit buttonsChanged();
}

// Lets go of the current song before the library removes it. While busy the engine is left alone
// and current_ is cleared at once, so that no pointer to the removed entry stays; otherwise the
// song is unloaded through makeCurrent.
void CVorlaView::releaseCurrentSong() {
    if (!current_) return;
    if (busy()) {
        // The preparation works on its own copy; its result is released when it arrives.
        currentReleased_ = true;
        current_ = nullptr;
        pending_ = PendingAction::None;
        emit currentSongChanged();
        return;
    }
    pending_ = PendingAction::None;
    makeCurrent(nullptr);
    setPlayButton(false);
    pauseEnabled_ = false;
    evaluatePlayButton();
}

// ---- commands

void CVorlaView::registerCommands(CommandHandlers& commands) {
    // Where a second function is given, it reports whether the command is available and reads the
    // flags kept above. The player commands go through playerKey and so share its guard against
    // nested keys.
    commands.add({kCmdPlay, kCmdStop}, [this] { playStopToggle(); });
    commands.add(
        kCtlPlayButton, [this] { playStopToggle(); }, [this] { return playEnabled_; });
    commands.add(kCmdPause, [this] { playerKey(kKeyPause); });
    commands.add(
        kCtlPauseButton, [this] { playerKey(kKeyPause); }, [this] { return pauseEnabled_; });
    commands.add(kCmdNext, [this] { playerKey(kKeyNext); });
    commands.add(kCmdPrevious, [this] { playerKey(kKeyPrevious); });
    commands.add(
        kCtlStartPlaying, [this] { startPlaying(); }, [this] { return !playListEmpty_; });
    commands.add(
        kCtlSelectAll, [this] { selectAll(); }, [this] { return !fileListEmpty_; });
    commands.add(
        kCtlShuffle, [this] { shuffle(); }, [this] { return !fileListEmpty_; });
    commands.add({kCmdShowPlayer, kCtlShowPlayer}, [this] { emit playerWindowWanted(); });
    commands.add(kCmdClosePlayer, [this] { emit playerWindowClosing(); });
    commands.add(
        kCmdDocuments, [this] { openDocuments(); }, [this] { return current_ != nullptr; });
    commands.add(kCmdMidiSettings, [this] { editModes(kCmdMidiSettings); });
    commands.add(kCmdPortQuickSetup, [this] { editModes(kCmdPortQuickSetup); });
}

// ---- documents

void CVorlaView::openDocuments() {
    if (!current_) return;
    const std::string& path = current_->path();
    const RelatedFiles related = relatedFiles(path, archive_);
    if (related.archiveUnreadable) {
        boxes_.warn(kCannotOpenArchive);
        return;
    }
    for (const std::string& name : documentsToOpen(related.names, displayName(path))) {
        // A document that cannot be read gets no viewer.
        if (std::optional<RelatedText> text = readRelatedFile(path, name, archive_)) openDocument(*text);
    }
}

void CVorlaView::openDocument(const RelatedText& document) {
    if (!textViewers_) return;
    // At the limit the viewer opened first gives way. Its id leaves the list before close is
    // called, so a textViewerClosed call arriving from there finds nothing to remove.
    if (viewers_.size() >= kMaxTextViewers) {
        int oldest = viewers_.front();
        viewers_.erase(viewers_.begin());
        textViewers_->close(oldest);
    }
    const TextEncoding encoding = cp932::isValidUtf8(document.bytes) ? TextEncoding::Utf8 : TextEncoding::Cp932;
    const int id = textViewers_->open(document.bytes, encoding, toDisplayText(displayName(document.title)));
    // An id of 0 means that no viewer was made, and there is nothing to close later.
    if (id > 0) viewers_.push_back(id);
}

void CVorlaView::textViewerClosed(int id) {
    viewers_.erase(std::remove(viewers_.begin(), viewers_.end(), id), viewers_.end());
}

void CVorlaView::closeAllViewers() {
    std::vector<int> viewers;
    // The ids are moved out first, so that a viewer reporting its closing during the loop changes
    // the emptied viewers_ and not the vector being walked.
    viewers.swap(viewers_);
    if (!textViewers_) return;
    for (int id : viewers) textViewers_->close(id);
}

// ---- MIDI settings

void CVorlaView::editModes(int commandId) {
    if (!modeEditor_ || !modeTable_ || busy()) return;
    // No song is prepared while the dialog is open: the engine reads the table while it loads.
    Busy hold(*this);
    // The dialog edits a copy, so cancelling leaves the engine's table as it was. On OK the copy
    // is written back before saving, and what is stored is what the engine will read.
    auto copy = std::make_unique<ModeTable>(*modeTable_);
    if (!modeEditor_(commandId, *copy)) return;
    *modeTable_ = *copy;
    saveModes(settings_.store(), *modeTable_);
}

// ---- engine notifications

}  // namespace vorla
