// The list windows' rules without a screen: selection and when it adds to the play list, the
// frame's border zones, resize line and shared scrolling, and what a drop of files does.
#include <gtest/gtest.h>

#include "app/library/list_view_drop.h"
#include "app/library/list_view_frame.h"
#include "app/library/list_view_selection.h"
#include "app/library/opened_files.h"
#include "tests/app/library/support/library_fakes.h"

namespace vorla {
namespace {

// A selection change adds to the play list for a plain mouse click or for Space with either
// selection type. Cursor keys do not add, and neither does a mouse double click. A locked list, a
// held right button or Shift or Ctrl blocks the adding even where the source would allow it.
TEST(ListSelectionRules, WhenASelectionChangeAddsToThePlayList) {
    using S = ChangeSource;
    using T = SelectionType;
    // The inner braces fill source, type, locked, rightHeld and shiftOrCtrl in that order. The
    // three flags look alike, so a changed field order in SelectionChange would compile and
    // silently test something else.
    const struct {
        SelectionChange change;
        bool adds;
    } cases[] = {
        {{S::Mouse, T::Click, false, false, false}, true},
        {{S::Space, T::Click, false, false, false}, true},
        {{S::Space, T::DoubleClick, false, false, false}, true},  // Space adds with either type
        {{S::Key, T::Click, false, false, false}, false},
        {{S::Mouse, T::DoubleClick, false, false, false}, false},
        {{S::Mouse, T::Click, true, false, false}, false},  // locked
        {{S::Space, T::Click, true, false, false}, false},
        {{S::Mouse, T::Click, false, true, false}, false},  // right button held
        {{S::Mouse, T::Click, false, false, true}, false},  // Shift or Ctrl
    };
    for (const auto& c : cases)
        EXPECT_EQ(selectionChangeAdds(c.change), c.adds)
            << int(c.change.source) << int(c.change.type) << c.change.locked << c.change.rightHeld
            << c.change.shiftOrCtrl;
    // With the flag off a double click appends, and with it on the song plays at once. The type
    // Click gives PlayAtOnce even with the flag off.
    EXPECT_EQ(fileListDoubleClick(T::DoubleClick, false), FileDoubleClick::AppendToPlayList);
    EXPECT_EQ(fileListDoubleClick(T::DoubleClick, true), FileDoubleClick::PlayAtOnce);
    EXPECT_EQ(fileListDoubleClick(T::Click, false), FileDoubleClick::PlayAtOnce);
}

// Follows one selection through a chain of steps, each starting from the state the one before left
// behind. Anchor and caret are separate: Shift ranges run from the anchor to the caret, so the
// order of the steps matters.
TEST(ListSelectionModel, ClicksRangesAndToggles) {
    ListSelection s;
    s.resize(6);
    // A plain click selects its row and sets the anchor, here 1, from which the Shift click below
    // builds its range.
    s.click(1, false, false);
    s.click(4, true, false);  // Shift: the range from the anchor
    EXPECT_EQ(s.selectedRows(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(s.caret(), 4);
    // The toggle also moves the anchor to row 2, although that row has just been deselected. The
    // Shift step further down depends on this.
    s.click(2, false, true);  // Ctrl: toggles one row
    EXPECT_EQ(s.selectedRows(), (std::vector<int>{1, 3, 4}));
    s.moveCaret(5, false, true);  // Ctrl + cursor key moves the caret only
    EXPECT_EQ(s.selectedRows(), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(s.caret(), 5);
    // The new range 0..2 replaces the old selection {1, 3, 4} instead of joining it. The Ctrl move
    // to row 5 before it left the anchor at 2.
    s.moveCaret(0, true, false);  // Shift + cursor key: from the anchor (2) to the caret
    EXPECT_EQ(s.selectedRows(), (std::vector<int>{0, 1, 2}));
    s.resize(2);  // rows went: their selection and the caret stay inside
    EXPECT_EQ(s.selectedRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(s.selectedCount(), 2);
    // With two rows left, row 7 does not exist. A plain click on a valid row would have reduced
    // the selection to one row, so the count of 2 shows that the click was ignored.
    s.click(7, false, false);  // outside: nothing
    EXPECT_EQ(s.selectedCount(), 2);
}

// When a list gets the focus without a click, the caret is found in this order: a caret that
// exists stays, then the first selected row is taken, then row 0, which becomes selected as well.
// An empty list keeps -1.
TEST(ListSelectionModel, FocusWithoutAClickFindsItsCaret) {
    ListSelection s;
    s.caretToSelectedOrFirst();  // no rows: no caret
    EXPECT_EQ(s.caret(), -1);
    s.resize(4);
    s.caretToSelectedOrFirst();  // nothing selected: the first row, selected
    EXPECT_EQ(s.caret(), 0);
    EXPECT_EQ(s.selectedRows(), (std::vector<int>{0}));
    ListSelection selected;
    selected.resize(4);
    selected.selectAll();
    selected.caretToSelectedOrFirst();  // the first selected row; the selection stays
    EXPECT_EQ(selected.caret(), 0);
    EXPECT_EQ(selected.selectedCount(), 4);
    // Ctrl moves the caret away from the first selected row while all four rows stay selected. If
    // the next call searched again, the caret would jump back to 0.
    selected.moveCaret(2, false, true);
    selected.caretToSelectedOrFirst();  // a caret already: left alone
    EXPECT_EQ(selected.caret(), 2);
}

// Column borders lie at 100 and 150 in the content, less the scroll offset in the window. A
// border's zone runs from 4 pixels before it to 3 after it, so 96 and 103 hit border 0 while 95
// and 104 miss. With offset 20 border 0 sits at 80 and its zone starts at 76. The title cell
// changes exactly at the border, and -1 means no border or no cell.
TEST(ListFrameGeometry, BorderZonesAndTitleCells) {
    const std::vector<int> widths{100, 50};
    const struct {
        int offset, x, zone, cell;
    } cases[] = {
        {0, 95, -1, 0},   {0, 96, 0, 0},  {0, 103, 0, 1},  {0, 104, -1, 1}, {0, 146, 1, 1},
        {0, 154, -1, -1}, {20, 76, 0, 0}, {20, 129, 1, 1}, {0, -1, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(borderZoneAt(widths, c.offset, c.x), c.zone) << c.offset << " " << c.x;
        EXPECT_EQ(titleCellAt(widths, c.offset, c.x), c.cell) << c.offset << " " << c.x;
    }
}

TEST(ListFrameGeometry, ResizeLineStaysWhenDraggedLeftOfTheColumn) {
    // Column 1 starts at 100 in the content and the view is scrolled by 10, so its left edge is at
    // 90 and the line starts at its right edge, 90 + 50 = 140.
    ColumnResize r = beginResize({100, 50}, 1, 10);
    EXPECT_EQ(r.left, 90);
    EXPECT_EQ(r.line, 140);
    r.follow(120);
    // 60 lies left of 90 and is ignored, so the width stays 120 - 90 = 30. The left edge itself is
    // still accepted, which is why following to 90 gives width 0 and not 30.
    r.follow(60);  // left of the column's left edge: the line stays
    EXPECT_EQ(r.line, 120);
    EXPECT_EQ(r.width(), 30);
    r.follow(90);
    EXPECT_EQ(r.width(), 0);
}

TEST(ListFrameGeometry, ScrollBarActionsStayWithinTheLargestOffset) {
    HorizontalScroll s;
    // The content is 500 wide and the view 200, which leaves 500 - 200 = 300 as the largest
    // offset.
    s.layout(500, 200);
    ASSERT_TRUE(s.shown());
    EXPECT_EQ(s.largest(), 300);
    const struct {
        ScrollAction action;
        int thumb, expected;
    } steps[] = {
        {ScrollAction::LineLeft, 0, 0},    {ScrollAction::LineRight, 0, 5},  {ScrollAction::PageRight, 0, 205},
        {ScrollAction::PageRight, 0, 300}, {ScrollAction::PageLeft, 0, 100}, {ScrollAction::Thumb, 250, 250},
        {ScrollAction::Thumb, 999, 300},   {ScrollAction::LeftEnd, 0, 0},    {ScrollAction::RightEnd, 0, 300},
    };
    // The steps build on each other, since each action starts from the current offset. A line is 5
    // and a page is the view width: 5 + 200 = 205, then 405 is limited to 300, then 300 - 200 =
    // 100. The thumb value is taken as the new offset, with 999 limited to 300.
    for (const auto& step : steps) EXPECT_EQ(s.apply(step.action, step.thumb), step.expected) << int(step.action);
    // The largest offset grows to 350 here, but a layout does not pull the view along; it lowers
    // an offset just when that no longer fits, as in the next step, where 500 - 400 = 100.
    s.layout(500, 150);  // narrower at the right end: the offset is kept
    EXPECT_EQ(s.offset(), 300);
    s.layout(500, 400);  // wider: the largest offset shrinks and takes the offset down
    EXPECT_EQ(s.offset(), 100);
    s.layout(390, 400);  // all visible: hidden and unscrolled
    EXPECT_FALSE(s.shown());
    EXPECT_EQ(s.offset(), 0);
    s.layout(500, 400);  // shown again from the left
    EXPECT_EQ(s.offset(), 0);
}

// One drop and what it must leave behind: the names in both lists and the list file to be opened,
// if there was one.
struct DropCase {
    const char* name;
    ListKind target;
    std::vector<std::string> dropped;  // relative to the scratch folder
    std::vector<std::string> files, plays;
    const char* listFile;  // nullptr: none opened
};

// A list file ends the drop: songs before it are kept and names after it are not looked at. It is
// told by its ending alone, in either letter case, as B.MLS and b.mls are not created on disk
// here. Dropping on the play list puts a new song into the file list once but queues each mention,
// so A, C, A gives two files and three plays.
TEST(ListDrop, DroppedFilesByTheirEnds) {
    const DropCase cases[] = {
        {"list file ends the drop", ListKind::Files, {"A.MID", "B.MLS", "C.MID"}, {"A.MID"}, {}, "B.MLS"},
        {"play list appends",
         ListKind::Plays,
         {"A.MID", "C.MID", "A.MID"},
         {"A.MID", "C.MID"},
         {"A.MID", "C.MID", "A.MID"},
         nullptr},
        {"unreadable files are left out", ListKind::Plays, {"NOTE.TXT", "C.MID"}, {"C.MID"}, {"C.MID"}, nullptr},
        {"lower-case list file", ListKind::Plays, {"b.mls", "A.MID"}, {}, {}, "b.mls"},
        {"archive without support", ListKind::Files, {"PACK.LZH", "A.MID"}, {"A.MID"}, {}, nullptr},
    };
    for (const DropCase& c : cases) {
        test::ScratchFolder folder;
        folder.write("A.MID", test::fakeSong("a"));
        folder.write("C.MID", test::fakeSong("c"));
        folder.write("NOTE.TXT", "not a song");
        folder.write("PACK.LZH", "not read");
        test::LibraryFixture f;
        std::vector<std::string> paths;
        for (const std::string& name : c.dropped) paths.push_back(folder.file(name));
        const DropOutcome outcome = dropPaths(f.library, c.target, paths);
        auto names = [&](std::vector<std::string> full) {
            // The added 1 skips the slash after the folder path, which leaves the bare names used
            // in the table.
            for (std::string& path : full) path = path.substr(folder.path().size() + 1);
            return full;
        };
        EXPECT_EQ(names(f.filePaths()), c.files) << c.name;
        EXPECT_EQ(names(f.playPaths()), c.plays) << c.name;
        if (c.listFile)
            EXPECT_EQ(outcome.listFile, folder.file(c.listFile)) << c.name;
        else
            EXPECT_FALSE(outcome.listFile) << c.name;
        // Ends this case's background length worker before its library and folder go out of scope.
        f.library.stopLengthWorker();
    }
}

// Unlike a drop, a list file here does not end the series: the songs around it still join, and a
// second list is ignored. Lists are told by content, so LIST.TXT counts as one. The returned
// indices are positions in the file list, so A, C, A gives 0, 1, 0, and files that are left out
// get no entry.
TEST(OpenedTogether, TheFirstListFileOpensAndTheSongsJoinInOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> opened;  // relative to the scratch folder
        const char* listFile;             // nullptr: none
        std::vector<std::string> files;   // the file list after the songs joined
        std::vector<int> indices;         // what joinSongs gave
    };
    const Case cases[] = {
        {"songs in order; a second list is left out",
         {"C.MID", "ONE.MLS", "A.MID", "TWO.MLS"},
         "ONE.MLS",
         {"C.MID", "A.MID"},
         {0, 1}},
        {"a list is told by its first bytes, not its name", {"LIST.TXT", "A.MID"}, "LIST.TXT", {"A.MID"}, {0}},
        {"unreadable and missing files are left out", {"NOTE.TXT", "GONE.MID", "A.MID"}, nullptr, {"A.MID"}, {0}},
        {"a song named twice is there once", {"A.MID", "C.MID", "A.MID"}, nullptr, {"A.MID", "C.MID"}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        test::ScratchFolder folder;
        folder.write("A.MID", test::fakeSong("a"));
        folder.write("C.MID", test::fakeSong("c"));
        folder.write("NOTE.TXT", "not a song");
        // All three lists exist in every case but matter just where a case names them. The header
        // alone is enough for them to be recognised.
        for (const char* list : {"ONE.MLS", "TWO.MLS", "LIST.TXT"})
            folder.write(list, "VORLA_FILE_LIST 3.1\r\nWIN32\r\nFTMIV\r\n");
        test::LibraryFixture f;
        std::vector<std::string> paths;
        for (const std::string& name : c.opened) paths.push_back(folder.file(name));
        const OpenedFiles sorted = sortOpenedFiles(paths);
        if (c.listFile)
            EXPECT_EQ(sorted.listFile, folder.file(c.listFile)) << c.name;
        else
            EXPECT_FALSE(sorted.listFile) << c.name;
        // Sorting the paths comes first because joinSongs must get the songs without the list
        // file. Joining fills the file list and leaves the play list empty.
        EXPECT_EQ(joinSongs(f.library, sorted.songs), c.indices) << c.name;
        std::vector<std::string> files = f.filePaths();
        for (std::string& path : files) path = path.substr(folder.path().size() + 1);
        EXPECT_EQ(files, c.files) << c.name;
        EXPECT_EQ(f.library.plays().count(), 0) << c.name;
        f.library.stopLengthWorker();
    }
}

}  // namespace
}  // namespace vorla
