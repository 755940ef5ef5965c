// Both library lists in their frames, as the main frame holds them, over a library of test
// songs; with a host that records what the lists ask of the controller.
#pragma once

#include <QPoint>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/library/windows/list_frame.h"
#include "app/library/windows/list_window.h"
#include "tests/app/library/support/library_fakes.h"

namespace vorla::test {

// What the lists ask of the controller and the main frame (their signals), as text.
class RecordingListHost {
public:
    // Records the signals of both lists.
    void listen(FileListWindow& files, PlayListWindow& plays);
    std::vector<std::string> calls;
};

struct ListWindowsFixture {
    // Songs "/m/S<i>.MID" titled "T<i>" (i from 0), not on disk; the length worker is stopped.
    explicit ListWindowsFixture(int songs = 5, int columnMask = 15);
    ~ListWindowsFixture();

    LibraryFixture lib;
    RecordingListHost host;
    MemoryClipboard clipboard;
    std::unique_ptr<QWidget> top;
    FileListWindow* files = nullptr;
    PlayListWindow* plays = nullptr;
    ListFrame* fileFrame = nullptr;
    ListFrame* playFrame = nullptr;

    // The centre of a row in the list's viewport.
    static QPoint rowPoint(const ListWindow* list, int row);
    // The centre of a column's title, and a column's right border, in the frame.
    QPoint titlePoint(int column) const;
    QPoint borderPoint(int column) const;
    std::vector<int> playIndices() const { return lib.library.plays().entries(); }
};

}  // namespace vorla::test
