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

class RecordingListHost final : public ListWindowHost {
public:
    void listFocused(ListKind list) override {
        calls.push_back(list == ListKind::Files ? "focus files" : "focus plays");
    }
    void playAtOnce(int fileIndex) override { calls.push_back("play at once " + std::to_string(fileIndex)); }
    void startPlayingFrom(int position) override { calls.push_back("start from " + std::to_string(position)); }
    void showProperties(ListKind, int row) override { calls.push_back("properties " + std::to_string(row)); }
    void stringSearch() override { calls.push_back("search"); }
    void openListFile(const std::string& path) override { calls.push_back("open " + path); }
    void focusNextPane(bool forward) override { calls.push_back(forward ? "next pane" : "previous pane"); }
    void lockChanged(bool locked) override { calls.push_back(locked ? "locked" : "unlocked"); }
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
