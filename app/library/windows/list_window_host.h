// What the list windows cannot do themselves goes to their host: the controller plays songs and
// opens dialogs, the main frame moves the focus between its panes. Every call is optional.
#pragma once

#include <string>

#include "app/library/song_library.h"

namespace vorla {

class ListWindowHost {
public:
    virtual ~ListWindowHost() = default;
    // The list got the focus: the main frame's Edit menu now goes to it.
    virtual void listFocused(ListKind /*list*/) {}
    // A double click in the file list that does not add: play this file-list song at once,
    // outside the play list.
    virtual void playAtOnce(int /*fileIndex*/) {}
    // A double click in the play list: start playing from this entry.
    virtual void startPlayingFrom(int /*position*/) {}
    // "プロパティ..." for the entry with the caret.
    virtual void showProperties(ListKind /*list*/, int /*row*/) {}
    // "文字列検索" of the file list.
    virtual void stringSearch() {}
    // A dropped or pasted list file: open it as the document.
    virtual void openListFile(const std::string& /*path*/) {}
    // Tab (forward) and Shift+Tab.
    virtual void focusNextPane(bool /*forward*/) {}
    // The file list's lock was switched by its command.
    virtual void lockChanged(bool /*locked*/) {}
    // The row of this list whose song plays now (drawn bold), -1 for none.
    virtual int playingRow(ListKind /*list*/) { return -1; }
};

}  // namespace vorla
