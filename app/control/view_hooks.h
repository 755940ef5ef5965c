// What the controller asks of the windows around it (what it tells them are CVorlaView's
// signals): the open player's face, the text viewers, the lists' carets and the MIDI settings
// dialogs. Every call comes on the user-interface thread. Texts are CP932 bytes unless a comment
// says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "shared/mode_table.h"
#include "shared/status_block.h"

namespace vorla {

class SongItem;

// The player face inside the player window (filled by the player window's code).
class PlayerDisplay {
public:
    virtual ~PlayerDisplay() = default;
    // The current song changed or was released (null): show its name, title and mode.
    virtual void songChanged(const SongItem* song) = 0;
    // A song finished loading: take its length, bars and tempo from the status block.
    virtual void songLoaded(const SongItem& song, const StatusBlock& status) = 0;
    // The play list's count or total time may have changed.
    virtual void playListChanged() {}
    // One display tick: show time, position, tempo and levels of the freshly updated status.
    // true when something on the face changed; the controller stops ticking once a song is no
    // longer playing and a tick changed nothing (the meters have fallen).
    virtual bool displayTick(const StatusBlock& status) = 0;
    // A note started: feed the level meters. port 0..3, channel 0..15, velocity 1..127.
    virtual void noteOn(int port, int channel, int velocity) = 0;
    // A progress text of the engine while it loads (shown in the message part when there is one).
    virtual void progressText(std::string_view text) = 0;
    // Loading has ended: redraw everything.
    virtual void refresh() = 0;
    // Play state shown by the player's buttons: true while a song plays.
    virtual void playStateChanged(bool /*playing*/) {}
    // false while the face cannot be seen (its window hidden or minimised): the ticks then only
    // watch for the song's end. A face coming back calls CVorlaView::wakeDisplay.
    virtual bool onScreen() const { return true; }
};

// Which list had the focus last.
enum class FocusedList { None, Files, Plays };

// Text encoding of a document handed to a text viewer.
enum class TextEncoding { Utf8, Cp932 };

// The text viewer windows the DOC command opens (the program's are TextViewerWindow).
class TextViewers {
public:
    virtual ~TextViewers() = default;
    // Opens a viewer with text (UTF-8 or CP932 bytes, as read from the file) under title (UTF-8).
    // Returns the viewer's id (> 0), or 0 when no viewer could be made. A viewer that closes
    // itself calls CVorlaView::textViewerClosed(id).
    virtual int open(const std::string& text, TextEncoding encoding, const std::string& title) = 0;
    // Closes the viewer with this id (the controller drops it from its list first).
    virtual void close(int id) = 0;
};

// The caret entry of a list, -1 when it has none.
using CaretSource = std::function<int(FocusedList list)>;

// Shows the MIDI settings dialog (32779) or the port quick setup (32829) on table, a copy of
// the mode table. true on OK: the controller copies table back and saves the modes.
using ModeEditor = std::function<bool(int commandId, ModeTable& table)>;

}  // namespace vorla
