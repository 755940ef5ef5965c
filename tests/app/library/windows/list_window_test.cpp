// The list windows' mouse and keyboard rules on the real widgets: when the file list adds to the
// play list, double clicks, right clicks and the context menus, keys and commands.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>

#include "app/commands/command_ids.h"
#include "app/commands/command_table.h"
#include "app/library/clipboard_block.h"
#include "app/widgets/command_menus.h"
#include "tests/app/library/windows/support/list_windows_fixture.h"

namespace vorla {
namespace {

using test::ListWindowsFixture;

// A step with just a kind and a row has no modifiers held, which keeps the tables below short.
struct Step {
    enum Kind { Click, DoubleClick, Key, RightClick } kind;
    int row = 0;  // the key for Key
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Mouse steps go to the viewport, where a scrolling widget receives them, and key steps to the
// list itself. Row points are worked out when the step runs, so they allow for scrolling by
// earlier steps.
void run(ListWindowsFixture& f, ListWindow* list, const Step& step) {
    switch (step.kind) {
    case Step::Click:
        QTest::mouseClick(list->viewport(), Qt::LeftButton, step.modifiers,
                          ListWindowsFixture::rowPoint(list, step.row));
        break;
    case Step::DoubleClick:
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, step.modifiers,
                           ListWindowsFixture::rowPoint(list, step.row));
        break;
    case Step::Key: QTest::keyClick(list, static_cast<Qt::Key>(step.row), step.modifiers); break;
    case Step::RightClick:
        QTest::mouseClick(list->viewport(), Qt::RightButton, step.modifiers,
                          ListWindowsFixture::rowPoint(list, step.row));
        // The click returns while the menu is still up, so it is closed here and does not stay
        // open through the steps that follow.
        if (list->contextMenu()) list->contextMenu()->close();
        break;
    }
    (void)f;
}

// One row of the table: the list's settings, the input, and what has to hold after the last step.
struct AddingCase {
    const char* name;
    SelectionType type;
    bool locked;
    std::vector<Step> steps;
    // Song indices expected in the play list, in the order they were added; the same song may
    // occur more than once.
    std::vector<int> plays;
    // Calls expected at the host, with the focus ones left out.
    std::vector<std::string> calls;
    int caret;
};

// Adding depends on the selection type, the lock and the modifiers, while Space adds with either
// type. In the last-row case the click adds 3 and Space adds 3 again and moves to 4. The next
// Space adds 4 and has nowhere to go, so the one after adds nothing. Up returns to 3, and Space
// adds it once more: 3, 3, 4, 3.
TEST(FileListWindowInput, WhatClicksAndKeysPutIntoThePlayList) {
    const AddingCase cases[] = {
        {"Shift click selects without adding; a plain click adds the clicked song",
         SelectionType::Click,
         false,
         {{Step::Click, 0}, {Step::Click, 3, Qt::ShiftModifier}, {Step::Click, 2}},
         {0, 2},
         {},
         2},
        {"Ctrl click adds nothing", SelectionType::Click, false, {{Step::Click, 1, Qt::ControlModifier}}, {}, {}, 1},
        {"double-click type: a click adds nothing, a double click adds",
         SelectionType::DoubleClick,
         false,
         {{Step::Click, 1}, {Step::DoubleClick, 3}},
         {3},
         {},
         3},
        {"locked: a double click plays without adding",
         SelectionType::DoubleClick,
         true,
         {{Step::DoubleClick, 2}},
         {},
         {"play at once 2"},
         2},
        {"locked: a click adds nothing", SelectionType::Click, true, {{Step::Click, 2}}, {}, {}, 2},
        {"cursor keys add nothing; Space adds and moves on",
         SelectionType::Click,
         false,
         {{Step::Click, 0},
          {Step::Key, Qt::Key_Down},
          {Step::Key, Qt::Key_Down},
          {Step::Key, Qt::Key_Space},
          {Step::Key, Qt::Key_Space}},
         {0, 2, 3},
         {},
         4},
        {"Space adds with the double-click type too",
         SelectionType::DoubleClick,
         false,
         {{Step::Click, 1}, {Step::Key, Qt::Key_Space}},
         {1},
         {},
         2},
        {"Space at the last row adds it once",
         SelectionType::Click,
         false,
         {{Step::Click, 3},
          {Step::Key, Qt::Key_Space},
          {Step::Key, Qt::Key_Space},
          {Step::Key, Qt::Key_Space},
          {Step::Key, Qt::Key_Up},
          {Step::Key, Qt::Key_Space}},
         {3, 3, 4, 3},
         {},
         4},
        {"a right click adds nothing", SelectionType::Click, false, {{Step::RightClick, 1}}, {}, {}, 1},
    };
    for (const AddingCase& c : cases) {
        // A new fixture for each case, so no selection, lock or play-list entry carries over.
        ListWindowsFixture f;
        f.files->setSelectionType(c.type);
        f.files->setLocked(c.locked);
        f.files->setFocus();
        // Showing the window and setting the focus may already have been recorded, so the list of
        // calls starts afresh here.
        f.host.calls.clear();
        for (const Step& step : c.steps) run(f, f.files, step);
        EXPECT_EQ(f.playIndices(), c.plays) << c.name;
        // Clicks can bring further focus calls, which would upset the exact comparison below.
        std::erase_if(f.host.calls, [](const std::string& call) { return call.starts_with("focus"); });
        EXPECT_EQ(f.host.calls, c.calls) << c.name;
        EXPECT_EQ(f.files->selection().caret(), c.caret) << c.name;
    }
}

TEST(PlayListWindowInput, DoubleClickStartsFromTheEntryTheFirstIncluded) {
    ListWindowsFixture f;
    for (const int index : {2, 0, 4}) f.lib.plays().addIndex(index);
    // The entries went straight into the library, so the window has to be told before its rows are
    // clicked.
    f.plays->rowsChanged();
    // Row 0 is included because a position of zero must not be taken for no position at all.
    for (const int row : {0, 2}) {
        f.host.calls.clear();
        QTest::mouseDClick(f.plays->viewport(), Qt::LeftButton, {}, ListWindowsFixture::rowPoint(f.plays, row));
        // The number is the place in the play list, not the song: row 0 holds song 2 and still
        // gives "start from 0". Only the last call is compared, as focus calls may come before it.
        EXPECT_EQ(f.host.calls.back(), "start from " + std::to_string(row));
    }
    EXPECT_EQ(f.playIndices(), (std::vector<int>{2, 0, 4}));
}

// The steps before use Ctrl and Shift clicks because a plain click would add to the play list and
// spoil the check that it is empty. In the second case rows 0 to 2 are selected and the right
// click on 1 moves only the caret.
TEST(ListWindowMenus, RightClickSelectsAnUnselectedRowAloneAndKeepsASelection) {
    const struct {
        const char* name;
        std::vector<Step> before;
        int rightRow;
        std::vector<int> selected;
    } cases[] = {
        {"unselected row", {{Step::Click, 0, Qt::ControlModifier}}, 2, {2}},
        {"inside a multiple selection",
         {{Step::Click, 0, Qt::ControlModifier}, {Step::Click, 2, Qt::ShiftModifier}},
         1,
         {0, 1, 2}},
    };
    for (const auto& c : cases) {
        ListWindowsFixture f;
        for (const Step& step : c.before) run(f, f.files, step);
        QTest::mouseClick(f.files->viewport(), Qt::RightButton, {}, ListWindowsFixture::rowPoint(f.files, c.rightRow));
        // An assertion, since the menu is used through this pointer further down.
        ASSERT_TRUE(f.files->contextMenu()) << c.name;
        EXPECT_EQ(f.files->selection().selectedRows(), c.selected) << c.name;
        EXPECT_EQ(f.files->selection().caret(), c.rightRow) << c.name;
        EXPECT_TRUE(f.playIndices().empty()) << c.name;
        f.files->contextMenu()->close();
    }
}

TEST(ListWindowMenus, RightDragSelectsAndLeftButtonSuppressesTheMenu) {
    {
        ListWindowsFixture f;
        QWidget* viewport = f.files->viewport();
        // Dragging with the right button from row 1 to row 3 selects like a left drag but adds no
        // songs, and the release then opens no menu.
        QTest::mousePress(viewport, Qt::RightButton, {}, ListWindowsFixture::rowPoint(f.files, 1));
        QTest::mouseMove(viewport, ListWindowsFixture::rowPoint(f.files, 3));
        QTest::mouseRelease(viewport, Qt::RightButton, {}, ListWindowsFixture::rowPoint(f.files, 3));
        EXPECT_EQ(f.files->selection().selectedRows(), (std::vector<int>{1, 2, 3}));
        EXPECT_TRUE(f.playIndices().empty());
        EXPECT_FALSE(f.files->contextMenu());
    }
    {
        ListWindowsFixture f;
        QWidget* viewport = f.files->viewport();
        const QPoint row = ListWindowsFixture::rowPoint(f.files, 2);
        QTest::mousePress(viewport, Qt::LeftButton, {}, row);  // adds song 2
        // The left button goes down first and comes up last, so it is held during the whole right
        // click. That holds back the menu, and the song is added just once.
        QTest::mousePress(viewport, Qt::RightButton, {}, row);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, row);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, row);
        EXPECT_FALSE(f.files->contextMenu());
        EXPECT_EQ(f.playIndices(), (std::vector<int>{2}));
    }
}

// Flattens a menu into lines that can be compared: "-" for a separator and "text=object name" for
// a command. A submenu is walked by recursion with its own text and ">" put before each line, as
// in "ソート>タイトル=cmd32807". A submenu without entries leaves no line.
std::vector<std::string> entries(const QMenu* menu) {
    std::vector<std::string> texts;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            texts.push_back("-");
        else if (action->menu())
            for (const std::string& sub : entries(action->menu()))
                texts.push_back(action->text().toStdString() + ">" + sub);
        else
            texts.push_back(action->text().toStdString() + "=" + action->objectName().toStdString());
    }
    return texts;
}

TEST(ListWindowMenus, EntriesOf162And141) {
    const std::vector<std::string> shared = {"切り取り=cmd57635",
                                             "追加切り取り=cmd32803",
                                             "コピー=cmd57634",
                                             "追加コピー=cmd32801",
                                             "貼り付け=cmd57637",
                                             "追加貼り付け=cmd32802",
                                             "削除=cmd32782",
                                             "全て削除=cmd32784",
                                             "-",
                                             "プロパティ...=cmd32781",
                                             "-",
                                             "ソート>ファイル名（フルパス）=cmd32804",
                                             "ソート>ファイル名=cmd32805",
                                             "ソート>タイトル=cmd32807",
                                             "ソート>モード=cmd32808"};
    std::vector<std::string> files = shared;
    // The file list's menu is the shared one with search and lock added at the end, so a change to
    // the shared entries shows in both comparisons.
    files.insert(files.end(), {"文字列検索=cmd57636", "-", "ファイルリストをロック=cmd32813"});
    // Owns the menus built below and deletes them when the test ends.
    QWidget parent;
    EXPECT_EQ(entries(buildMenu(kMenuFileList, &parent)), files);
    EXPECT_EQ(entries(buildMenu(kMenuPlayList, &parent)), shared);
    const QAction* lock = commandAction(buildMenu(kMenuFileList, &parent), kCmdLockFileList);
    ASSERT_TRUE(lock);
    // The command number is kept in the action's data as well as in its object name.
    EXPECT_EQ(lock->data().toInt(), kCmdLockFileList);
}

// The three cases vary row, clipboard and lock so that each group of commands can be tied to its
// own condition.
TEST(ListWindowMenus, GreyRules) {
    const struct {
        const char* name;
        bool onRow;  // right click on a row (else below the rows, nothing selected)
        bool clipboardHasSongs;
        bool locked;
    } cases[] = {
        {"nothing selected, empty clipboard", false, false, false},
        {"a row, songs on the clipboard", true, true, false},
        {"a row, locked", true, false, true},
    };
    for (const auto& c : cases) {
        ListWindowsFixture f(3);
        f.files->setLocked(c.locked);
        // In the other cases the clipboard content stays unset, which is what greys the paste
        // commands.
        if (c.clipboardHasSongs) f.clipboard.content = encodeClipboardBlock({0, {}});
        // Three songs leave the lower part of the viewport empty, so a point three pixels above
        // its bottom hits no row.
        const QPoint where =
            c.onRow ? ListWindowsFixture::rowPoint(f.files, 1) : QPoint(20, f.files->viewport()->height() - 3);
        QTest::mouseClick(f.files->viewport(), Qt::RightButton, {}, where);
        QMenu* menu = f.files->contextMenu();
        ASSERT_TRUE(menu) << c.name;
        for (const int id : {kCmdPaste, kCmdAdditivePaste})
            EXPECT_EQ(commandAction(menu, id)->isEnabled(), c.clipboardHasSongs) << c.name << " " << id;
        // These follow the selection alone. The third case shows that a locked list still offers
        // cut and delete.
        for (const int id : {kCmdCopy, kCmdAdditiveCopy, kCmdCut, kCmdAdditiveCut, kCmdDelete, kCmdProperties})
            EXPECT_EQ(commandAction(menu, id)->isEnabled(), c.onRow) << c.name << " " << id;
        // Needs no selection, so it is enabled even after a click below the rows.
        EXPECT_TRUE(commandAction(menu, kCmdDeleteAll)->isEnabled()) << c.name;
        EXPECT_EQ(commandAction(menu, kCmdLockFileList)->isChecked(), c.locked) << c.name;
        menu->close();
    }
}

TEST(ListWindowMenus, ACommandOfTheMenuGoesToItsList) {
    ListWindowsFixture f(4);
    for (const int index : {3, 1}) f.lib.plays().addIndex(index);
    f.plays->rowsChanged();
    QTest::mouseClick(f.plays->viewport(), Qt::RightButton, {}, ListWindowsFixture::rowPoint(f.plays, 0));
    ASSERT_TRUE(f.plays->contextMenu());
    // The right click has selected row 0, and the command acts on that selection: of the entries 3
    // and 1 only 1 is left.
    commandAction(f.plays->contextMenu(), kCmdDelete)->trigger();
    EXPECT_EQ(f.playIndices(), (std::vector<int>{1}));  // the play-list entry went, the song stays
    EXPECT_EQ(f.lib.files().count(), 4);
}

TEST(ListWindowKeys, AcceleratorsTabAndCommandsToTheHost) {
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::string> calls;
        bool copied;
        int filesLeft;
    } cases[] = {
        {"Ctrl+C copies", Qt::Key_C, Qt::ControlModifier, {}, true, 4},
        {"Ctrl+Insert copies", Qt::Key_Insert, Qt::ControlModifier, {}, true, 4},
        {"Shift+Delete cuts", Qt::Key_Delete, Qt::ShiftModifier, {}, true, 3},
        {"Ctrl+X cuts", Qt::Key_X, Qt::ControlModifier, {}, true, 3},
        {"Ctrl+P properties of the caret entry", Qt::Key_P, Qt::ControlModifier, {"properties 1"}, false, 4},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, {"next pane"}, false, 4},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, {"previous pane"}, false, 4},
    };
    for (const auto& c : cases) {
        ListWindowsFixture f(4);
        // With this type the click only selects row 1; with the other it would also add the song
        // to the play list.
        f.files->setSelectionType(SelectionType::DoubleClick);
        QTest::mouseClick(f.files->viewport(), Qt::LeftButton, {}, ListWindowsFixture::rowPoint(f.files, 1));
        // Drops the calls made by the click, so that what remains comes from the key.
        f.host.calls.clear();
        QTest::keyClick(f.files, c.key, c.modifiers);
        EXPECT_EQ(f.host.calls, c.calls) << c.name;
        EXPECT_EQ(f.clipboard.content.has_value(), c.copied) << c.name;
        // Decoding needs a block, so it is done only where one is expected.
        if (c.copied) {
            EXPECT_EQ(decodeClipboardBlock(*f.clipboard.content)->at(0).path, "/m/S1.MID") << c.name;
        }
        EXPECT_EQ(f.lib.files().count(), c.filesLeft) << c.name;
    }
}

TEST(ListWindowKeys, FileListCommandsFromTheMainFrame) {
    ListWindowsFixture f(3);
    // The same command locks and unlocks, and each change is reported to the host.
    f.files->runCommand(kCmdLockFileList);
    EXPECT_TRUE(f.files->locked());
    f.files->runCommand(kCmdLockFileList);
    EXPECT_FALSE(f.files->locked());
    f.files->runCommand(kCmdStringSearch);
    f.files->runCommand(kCmdProperties);  // nothing selected: no dialog
    // Three calls for four commands: properties without a selection reports nothing.
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{"locked", "unlocked", "search"}));
    // The library has a host of its own, apart from f.host; its answer has to be ready before the
    // command that deletes everything runs.
    f.lib.host.answers = {true};
    f.files->runCommand(kCmdDeleteAll);
    EXPECT_EQ(f.lib.files().count(), 0);
    // The selection has to be emptied with the songs, or it would point at rows that are gone.
    EXPECT_EQ(f.files->selection().count(), 0);
}

}  // namespace
}  // namespace vorla
