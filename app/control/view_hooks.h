// What the controller needs from the windows around it. The windows implement these small
// interfaces and set them on CVorlaView; every call comes on the user-interface thread.
// Texts are CP932 bytes unless a comment says otherwise.
#pragma once

#include <cstdint>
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
    virtual void displayTick(const StatusBlock& status) = 0;
    // A note started: feed the level meters. port 0..3, channel 0..15, velocity 1..127.
    virtual void noteOn(int port, int channel, int velocity) = 0;
    // A progress text of the engine while it loads (shown in the message part when there is one).
    virtual void progressText(std::string_view text) = 0;
    // Loading has ended: redraw everything.
    virtual void refresh() = 0;
    // Play state shown by the player's buttons: true while a song plays.
    virtual void playStateChanged(bool /*playing*/) {}
};

// Which list had the focus last.
enum class FocusedList { None, Files, Plays };

// Text encoding of a document handed to a text viewer.
enum class TextEncoding { Utf8, Cp932 };

// The program shell: the file-list frame, its two lists and buttons, the player window, the
// text viewers.
class ViewWindows {
public:
    virtual ~ViewWindows() = default;

    // The buttons' enabled states, the play button's text (" Play"/144 or " Stop"/145) and the
    // tray menu changed: read them again from the commands' enabled rules and playButtonShowsStop.
    virtual void buttonsChanged() = 0;

    // The player window: its face while it is open, else null.
    virtual PlayerDisplay* playerDisplay() = 0;
    // Shows the player window, creating it when needed.
    virtual void showPlayerWindow() = 0;
    // Closes the player window when it is open.
    virtual void closePlayerWindow() = 0;

    // The caret entry of a list, -1 when it has none.
    virtual int caretEntry(FocusedList list) = 0;
    // Moves the play list's caret (and selection) to position.
    virtual void setPlayListCaret(int /*position*/) {}
    // The file list's rows changed (a song's time was measured): repaint.
    virtual void repaintFileList() {}

    // Opens a text viewer with text (UTF-8 or CP932 bytes, as read from the file) under title
    // (UTF-8). Returns the viewer's id (> 0), or 0 when no viewer could be made. The viewer calls
    // CVorlaView::textViewerClosed(id) when it closes itself.
    virtual int openTextViewer(const std::string& text, TextEncoding encoding, const std::string& title) = 0;
    // Closes the viewer with this id (the controller drops it from its list first).
    virtual void closeTextViewer(int id) = 0;
};

// The MIDI settings dialogs (filled by the mode dialogs' code).
class ModeDialogs {
public:
    virtual ~ModeDialogs() = default;
    // Shows the MIDI settings dialog (32779) or the port quick setup (32829) on table, a copy of
    // the mode table. true on OK: the controller copies table back and saves the modes.
    virtual bool editModes(int commandId, ModeTable& table) = 0;
};

}  // namespace vorla
