// The playback controller: the program's one view. It owns the engine's use (the shared mode
// table and status block, the notification target of EngineMessages), keeps the current song,
// walks the play list with a blank before and after every song, has each song prepared
// (SongPreparation) and starts the engine when it is ready. Every transport change goes through
// it. It tells the windows by its signals; what it asks of them is handed in (view_hooks.h).
//
// Every public method runs on the user-interface thread (the thread the object lives on).
// It plays by the playback group of the settings (repeat, blanks, close-at-end, display
// interval) and follows its changes at once; the other groups it only hands on.
#pragma once

#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/commands/command_ids.h"
#include "app/commands/message_boxes.h"
#include "app/control/engine_messages.h"
#include "app/control/playback_state.h"
#include "app/control/player_keys.h"
#include "app/control/song_preparation.h"
#include "app/control/view_hooks.h"
#include "app/library/library_services.h"
#include "app/settings/settings_groups.h"
#include "shared/engine_api.h"
#include "shared/mode_table.h"
#include "shared/status_block.h"
#include "shared/vorla95.h"

namespace vorla {

struct RelatedText;
class SongItem;
class SongLibrary;
namespace archive {
class ArchiveAccess;
}

// What is waiting for its blank to pass.
enum class PendingAction : int {
    None = 0,
    PlayAfterBlank = 1,     // prepare and play the current song after StartMargin
    PrepareAfterBlank = 2,  // prepare it without playing after StartMargin
    Finished = 3,           // the song ended: go on after EndMargin
};

// Where the current song was taken from.
enum class SongSource : int { FileList = 0, PlayList = 1 };

// The display timer runs at the configured interval, below 55 ms too (where a window timer of
// old could not go); never faster than the shortest interval the settings offer.
inline constexpr uint32_t kMinDisplayInterval = 10;  // milliseconds
// The blanks between songs are timed by the display tick: a stored interval of minutes would
// stretch them, so the timer never waits longer than this.
inline constexpr uint32_t kMaxDisplayInterval = 1000;  // milliseconds
inline constexpr int32_t kRestartWithin = 3000;        // REW within this many ms goes back a song
inline constexpr size_t kMaxTextViewers = 16;
inline constexpr int kMinSpeed = 10;   // percent
inline constexpr int kMaxSpeed = 500;  // percent

class CommandHandlers;

class CVorlaView final : public QObject, public PlaybackState, public LibraryPlayback {
    Q_OBJECT

public:
    // Creation: binds the shared blocks (vorSetPointers) and loads the modes into the mode table.
    // Everything passed stays the caller's and must outlive the view; archive may be null (no
    // archive support).
    CVorlaView(EngineApi& api, SettingsGroups& settings, MessageBoxes& boxes, archive::ArchiveAccess* archive = nullptr,
               QObject* parent = nullptr);
    // Waits for a preparation still running and tears the window down when that has not happened.
    ~CVorlaView() override;
    CVorlaView(const CVorlaView&) = delete;
    CVorlaView& operator=(const CVorlaView&) = delete;

    // The shared blocks (null when vorSetPointers failed).
    ModeTable* modeTable() const noexcept { return modeTable_; }
    const StatusBlock* statusBlock() const noexcept { return status_; }

    // The document's library (the caller's); null detaches it. The controller follows its lists
    // (as their LibraryPlayback) while it is set.
    void setLibrary(SongLibrary* library);
    SongLibrary* library() const noexcept { return library_; }
    // What the controller asks of the windows (the caller's; null or empty leaves them out).
    // The player window's face while it is open, null while it is closed.
    void setPlayerDisplay(PlayerDisplay* display);
    // Something the face shows or the timer waits for may change: the timer runs (again).
    void wakeDisplay();
    void setTextViewers(TextViewers* viewers) noexcept { textViewers_ = viewers; }
    void setCaretSource(CaretSource carets) { carets_ = std::move(carets); }
    void setModeEditor(ModeEditor editor) { modeEditor_ = std::move(editor); }

    // Lifecycle of the window.
    void onCreateWindow();
    void onInitialUpdate();  // once: display timer, vorSetHwnd
    // Closes the viewers, stops the timer, closes the player window, stops and releases the
    // song. Waits for a preparation still running first.
    void onDestroyWindow();

    // One display tick (the display timer calls it; never re-entered). The timer runs while
    // there is something to show or to wait for: a song playing, a blank passing, or the face
    // still moving (its meters falling after a stop); otherwise it rests until a change of the
    // transport or of the face starts it again.
    void displayTick();

    // Registers the controller's commands (transport, the buttons, the player window, the
    // documents, the mode dialogs) with their enabled rules; commands outlives the controller's
    // use of them.
    void registerCommands(CommandHandlers& commands);
    // A song plays now (status state 3).
    bool playingNow() const noexcept;
    // The play button shows " Stop" with picture 145 (else " Play" with 144).
    bool playButtonShowsStop() const noexcept override { return playShowsStop_; }
    int playButtonPicture() const noexcept { return playShowsStop_ ? kPictureStop : kPicturePlay; }

    // The player-key dispatcher: 'A' pause, 'F' next, 'P' play, 'R' previous, 'S' stop. A call
    // made while one runs is ignored.
    void playerKey(char key);

    void playStopToggle();
    void pause();
    void stop();
    void next();
    void previous();
    void playCurrent();
    // 1033: from the play list's caret entry (its first entry when it has no caret): shows the
    // player window, makes that entry current and plays it.
    void startPlaying();
    // The start command from this play-list entry (a double click on it).
    void startPlayingFrom(int position);
    // A file-list song played at once (a double click in the locked list, a song opened while
    // the program runs): it plays outside the play list and stops at its end.
    void playFileSong(SongItem* song);
    // Makes a file-list song current, outside the play list, without playing it.
    void makeFileSongCurrent(SongItem* song);
    // 1027: the play list becomes the whole file list, its caret on the first entry.
    void selectAll();
    void shuffle();  // 1031
    // Transport changes of the player face, the menus and the desktop remote. Like every
    // command they are refused (false) while busy: nothing reaches the engine while it loads.
    bool seek(int32_t ms);        // vorSeek; below 0 is 0
    bool setSpeed(int percent);   // vorRapid, limited to 10..500
    bool setVolume(int percent);  // vorSetVolume, limited to 0..100; the current entry keeps it
    // The song's current time in milliseconds, brought up to date (vorUpdateMSTime); 0 when
    // no song is loaded.
    uint32_t currentTime();
    // Stops and releases the engine's song, then makes song (null: none) current. Not while busy.
    void makeCurrent(SongItem* song);
    // Takes play-list entry index (below 0: back to the file list) and waits the start blank,
    // then prepares it and plays it when play is set.
    void selectEntry(int index, bool play);
    void openDocuments();           // 32786
    void editModes(int commandId);  // 32779, 32829

    // The lists' notifications.
    void setFocusedList(FocusedList list);
    FocusedList focusedList() const noexcept { return focusedList_; }
    void fileListEmptinessChanged(bool empty) override;
    void playListEmptinessChanged(bool empty) override;
    bool isCurrentSong(const SongItem& song) const noexcept override { return current_ == &song; }
    // The current song is being deleted from the library: stop, release, forget it (also while
    // a preparation runs: its result is then not played).
    void releaseCurrentSong() override;
    // A text viewer closed itself.
    void textViewerClosed(int id);

    PlaybackOptions options() const noexcept { return options_; }
    // The display timer's period now (milliseconds), 0 while it does not run.
    int displayTimerInterval() const noexcept { return displayTimer_.isActive() ? displayTimer_.interval() : 0; }
    // The period the display timer runs at when it runs (milliseconds).
    int displayInterval() const noexcept;
    // Stores them in the playback group; the controller takes them at once (the display timer's
    // interval included), as it takes every change of that group.
    void setOptions(const PlaybackOptions& options);
    SettingsGroups& settings() const noexcept { return settings_; }

    // State.
    SongItem* currentSong() const noexcept { return current_; }
    // The current song while it plays, is paused, or waits its blank or its preparation to
    // play; null otherwise (none, or stopped).
    const SongItem* songInPlay() const noexcept;
    // Where the song in play is in the list it plays from (the lists mark it); -1 elsewhere.
    int playingFileEntry() const;
    int playingPlayEntry() const;
    // The song in play as the tooltips name it (UTF-8): its title, else its file name; empty
    // when none plays.
    std::string songInPlayName() const;
    SongSource source() const noexcept { return source_; }
    int playListPosition() const noexcept { return position_; }
    bool busy() const noexcept { return busy_ != 0; }
    bool preparing() const noexcept { return preparation_.running(); }
    // A current song is loaded in the engine (and not being prepared).
    bool songLoaded() const noexcept;
    PendingAction pendingAction() const noexcept { return pending_; }
    // Counts the controller's transport changes (play, pause, stop, a seek, a song taken or let
    // go), whoever asked for them: a remote that shows a state of its own after one of its
    // commands keeps it only while this has not moved on.
    uint64_t transportChanges() const noexcept { return transportChanges_; }
    // The status block's state; 0 while a song is being prepared.
    int statusState() const noexcept override;
    const std::vector<int>& textViewers() const noexcept { return viewers_; }

    // The engine's messages as they reach the user-interface thread.
    EngineMessages& engineMessages() noexcept { return messages_; }

signals:
    // A preparation ended: loaded or failed.
    void songReady(bool loaded);
    // The current song changed (made current, released).
    void currentSongChanged();
    // The buttons' enabled states, the play button's text (" Play"/144 or " Stop"/145) and the
    // tray menu changed: read them again (the commands' enabled rules, playButtonShowsStop).
    void buttonsChanged();
    // The player window is to be shown (made when there is none), or to close.
    void playerWindowWanted();
    void playerWindowClosing();
    // The file list's rows changed (a song's time was measured, its volume changed).
    void fileListRowsChanged();
    // The transport may have changed: the play state, the position, speed or volume, the song
    // current or loaded, a blank begun or passed (what the player face and the desktop show).
    void transportChanged();
    // The play list's caret (and selection) is to move to position.
    void playListCaretMoved(int position);

private:
    class Busy;
    // The engine's shared blocks, from vorSetPointers (null when it failed).
    struct SharedBlocks {
        ModeTable* modes = nullptr;
        StatusBlock* status = nullptr;
    };
    static SharedBlocks bindSharedBlocks(EngineApi& api);

    void takeOptions();
    void beginWaiting(PendingAction kind);
    void goOn(PendingAction action);
    void endContinuousPlay();
    void startPreparation(bool playAfterLoad);
    void songPrepared(bool loaded, int seconds, quint64 serial);
    void waitForPreparation();
    void setPlayButton(bool showsStop);
    void evaluatePlayButton();
    void playNow();
    bool rememberedPlaying(PendingAction remembered) const noexcept;
    PlayerDisplay* player() const;
    int focusedListCount() const;
    int caretEntry(FocusedList list) const { return carets_ ? carets_(list) : -1; }
    void openDocument(const RelatedText& document);
    void closeAllViewers();
    void startDisplayTimer();
    // The period the next tick waits: the display interval, longer while no face shows a
    // playing song (up to its end).
    int tickInterval();

    EngineApi& api_;
    SettingsGroups& settings_;
    MessageBoxes& boxes_;
    archive::ArchiveAccess* archive_;
    SongLibrary* library_ = nullptr;
    PlayerDisplay* display_ = nullptr;
    TextViewers* textViewers_ = nullptr;
    CaretSource carets_;
    ModeEditor modeEditor_;

    SharedBlocks blocks_;
    ModeTable* const modeTable_;
    StatusBlock* const status_;
    EngineMessages messages_;

    SongItem* current_ = nullptr;
    SongSource source_ = SongSource::FileList;
    int position_ = 0;
    int busy_ = 0;
    PendingAction pending_ = PendingAction::None;
    uint64_t pendingSince_ = 0;  // steady-clock milliseconds
    uint64_t transportChanges_ = 0;
    bool playAfterLoad_ = false;
    bool currentReleased_ = false;  // the prepared song was deleted meanwhile
    PlaybackOptions options_;       // the playback group's values as last taken
    FocusedList focusedList_ = FocusedList::None;
    bool fileListEmpty_ = true;
    bool playListEmpty_ = true;
    bool playShowsStop_ = false;
    bool playEnabled_ = false;
    bool pauseEnabled_ = false;
    bool inTick_ = false;
    bool wakeRequested_ = false;  // a change since the tick began: the timer keeps running
    bool inPlayerKey_ = false;
    bool initialUpdateDone_ = false;
    bool windowDestroyed_ = false;
    bool closing_ = false;

    SongPreparation preparation_;
    QTimer displayTimer_;
    std::vector<int> viewers_;  // text viewer ids, oldest first
};

}  // namespace vorla
