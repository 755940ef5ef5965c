// Songs through the system clipboard and in drags: the block of our format between the lists,
// the songs' files as a uri list for a file manager, files from a file manager into the lists.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "app/commands/command_ids.h"
#include "app/commands/command_table.h"
#include "app/library/clipboard_block.h"
#include "app/library/windows/list_clipboard.h"
#include "app/widgets/command_menus.h"
#include "tests/app/library/windows/support/list_windows_fixture.h"

namespace vorla {
namespace {

using test::ListWindowsFixture;

// The lists on the system clipboard.
struct SystemClipboardLists : ListWindowsFixture {
    SystemClipboardLists() {
        // Without a clipboard of their own the windows use the system's. It is shared by the whole
        // process, so it is cleared to keep an earlier test's content out.
        files->setClipboard(nullptr);
        plays->setClipboard(nullptr);
        QGuiApplication::clipboard()->clear();
    }
    void select(ListWindow* list, const std::vector<int>& rows) {
        // Starts from nothing selected, so that toggling a row selects it.
        list->selection().clear();
        for (const int row : rows) list->selection().toggle(row);
    }
};

std::vector<std::string> urlsOnClipboard() {
    std::vector<std::string> urls;
    for (const QUrl& url : QGuiApplication::clipboard()->mimeData()->urls())
        urls.push_back(url.toString().toStdString());
    return urls;
}

// In the first case songs 1 and 3 go in before the caret's row: 4,0 becomes 4,1,3,0. In the second
// the additive copy extends the block to 2,0,4, and with no caret it lands at the top, before 1.
// In the third the additive paste ignores the caret at 0 and appends 3.
TEST(ListClipboard, CopiesBetweenTheListsKeepTheirOrder) {
    const struct {
        const char* name;
        std::vector<int> copyCommands;  // from the file list, alternating selections below
        std::vector<std::vector<int>> selections;
        int pasteCommand;
        std::vector<int> playsBefore;
        int caret;  // in the play list, -1 none
        std::vector<int> playsAfter;
    } cases[] = {
        {"copy, paste at the caret", {kCmdCopy}, {{1, 3}}, kCmdPaste, {4, 0}, 1, {4, 1, 3, 0}},
        {"copy then additive copy, paste at the top",
         {kCmdCopy, kCmdAdditiveCopy},
         {{2}, {0, 4}},
         kCmdPaste,
         {1},
         -1,
         {2, 0, 4, 1}},
        {"additive paste appends", {kCmdCopy}, {{3}}, kCmdAdditivePaste, {0, 1}, 0, {0, 1, 3}},
    };
    for (const auto& c : cases) {
        SystemClipboardLists f;
        for (size_t i = 0; i < c.copyCommands.size(); ++i) {
            f.select(f.files, c.selections[i]);
            f.files->runCommand(c.copyCommands[i]);
        }
        for (const int index : c.playsBefore) f.lib.plays().addIndex(index);
        // The entries were added to the library directly, so the window has to be told before its
        // caret is set.
        f.plays->rowsChanged();
        if (c.caret >= 0) f.plays->selection().setCaret(c.caret);
        f.plays->runCommand(c.pasteCommand);
        EXPECT_EQ(f.playIndices(), c.playsAfter) << c.name;
        // The pasted songs are already in the file list, so they are found there and not added a
        // second time.
        EXPECT_EQ(f.lib.files().count(), 5) << c.name;
    }
}

TEST(ListClipboard, CutFromThePlayListPastesIntoTheFileListAsTheSameSongs) {
    SystemClipboardLists f;
    for (const int index : {2, 4}) f.lib.plays().addIndex(index);
    // A mark that must travel with the block, since the item itself is deleted before the paste.
    f.lib.files().getItem(4)->setModeName("GS");
    f.plays->rowsChanged();
    // Row 1 of the play list is song 4, the second entry added.
    f.select(f.plays, {1});
    f.plays->runCommand(kCmdCut);
    EXPECT_EQ(f.playIndices(), (std::vector<int>{2}));  // only the entry went
    EXPECT_EQ(f.lib.files().count(), 5);
    EXPECT_EQ(urlsOnClipboard(), (std::vector<std::string>{"file:///m/S4.MID"}));
    f.files->runCommand(kCmdDelete);  // nothing selected in the file list: nothing goes
    // Takes the song out of the file list too, so the paste has to rebuild it from the clipboard.
    // The count goes from 5 to 4 and back to 5, and the caret puts the song at row 0.
    f.select(f.files, {4});
    f.files->runCommand(kCmdDelete);
    f.files->selection().setCaret(0);
    f.files->runCommand(kCmdPaste);
    ASSERT_EQ(f.lib.files().count(), 5);
    const SongItem* back = f.lib.files().getItem(0);
    EXPECT_EQ(back->path(), "/m/S4.MID");
    EXPECT_EQ(back->modeName(), "GS");
    EXPECT_EQ(back->time(), kUnknownTime);
}

TEST(ListClipboard, UriListLeavesArchiveMembersOut) {
    const std::string block = [] {
        std::string records;
        appendClipboardRecord(records, SongItem("/m/PACK.LZH/A.MID", "a"));
        appendClipboardRecord(records, SongItem("/m/日本.MID", "b"));
        // The number in front must match the records appended, here two.
        return *encodeClipboardBlock({2, records});
    }();
    std::unique_ptr<QMimeData> mime(songsMimeData(block));
    EXPECT_EQ(mime->data(QString::fromLatin1(kSongsMimeType)).toStdString(), block);
    // A member inside an archive is no file that a file manager could open, so one URL remains.
    // The block above still carries both songs.
    ASSERT_EQ(mime->urls().size(), 1);
    EXPECT_EQ(mime->urls()[0].toLocalFile().toStdString(), "/m/日本.MID");
    EXPECT_EQ(localPaths(mime.get()), (std::vector<std::string>{"/m/日本.MID"}));
}

// The text file is no song and is dropped. The songs keep the order of the URLs, B before A, and
// follow the fixture's five as items 5 and 6. Pasting into the play list adds them to the file
// list as well, because its entries are positions there.
TEST(ListClipboard, FilesCopiedInAFileManagerPasteAsSongs) {
    for (const ListKind target : {ListKind::Files, ListKind::Plays}) {
        test::ScratchFolder folder;
        const std::string a = folder.write("A.MID", test::fakeSong("a")),
                          b = folder.write("B.MID", test::fakeSong("b"));
        const std::string text = folder.write("NOTE.TXT", "text");
        SystemClipboardLists f;
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(b)),
                       QUrl::fromLocalFile(QString::fromStdString(text)),
                       QUrl::fromLocalFile(QString::fromStdString(a))});
        // The clipboard takes ownership of the data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(mime);
        // The two windows have different types; the cast gives both branches their common base.
        LibraryListWindow* list = target == ListKind::Files ? static_cast<LibraryListWindow*>(f.files) : f.plays;
        list->runCommand(kCmdPaste);
        EXPECT_EQ(f.lib.files().count(), 7);
        EXPECT_EQ(f.lib.files().getItem(5)->path(), b);
        EXPECT_EQ(f.lib.files().getItem(6)->path(), a);
        EXPECT_EQ(f.playIndices(), (target == ListKind::Plays ? std::vector<int>{5, 6} : std::vector<int>{}));
        // Ends the background measuring before the fixture and the scratch files go away.
        f.lib.library.stopLengthWorker();
    }
}

// A drag entering the list and dropped on row, as a drag from elsewhere arrives; false when the
// list refuses it on entering.
bool drop(ListWindow* list, QMimeData* mime, int row) {
    const QPoint at = ListWindowsFixture::rowPoint(list, row);
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    // Qt delivers drag events of a scrolling widget to its viewport, not to the widget itself.
    // sendEvent returns after handling, so the answer can be read from the event at once.
    QCoreApplication::sendEvent(list->viewport(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent event(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &event);
    return event.isAccepted();
}

// The drop stops at the list file: A, before it, is added, B is handed to the host to open, and C,
// after it, is left out. B is never written to disk, as its name alone decides.
TEST(ListDragAndDrop, FilesFromAFileManager) {
    test::ScratchFolder folder;
    const std::string a = folder.write("A.MID", test::fakeSong("a")), b = folder.file("B.MLS"),
                      c = folder.write("C.MID", test::fakeSong("c"));
    ListWindowsFixture f(0);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)), QUrl::fromLocalFile(QString::fromStdString(b)),
                  QUrl::fromLocalFile(QString::fromStdString(c))});
    EXPECT_TRUE(drop(f.files, &mime, 0));
    EXPECT_EQ(f.lib.filePaths(), (std::vector<std::string>{a}));
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{"open " + b}));
    EXPECT_EQ(f.files->rowCount(), 1);
    f.lib.library.stopLengthWorker();
}

// Dragged rows go in by list order, not in the order given: 3,1 dropped on row 1 turns 0,2 into
// 0,1,3,2. In the second case row 2 lies past the last entry, so song 0 moves to the end. In the
// third S4 moves to the top and every other song one down, so the entries 0,2 become 1,3 and still
// mean S0 and S2.
TEST(ListDragAndDrop, EntriesBetweenAndWithinTheLists) {
    const struct {
        const char* name;
        ListKind from, to;
        std::vector<int> rows;
        int dropRow;
        std::vector<std::string> files;  // file names in file-list order
        std::vector<int> plays;
    } cases[] = {
        {"file list to play list",
         ListKind::Files,
         ListKind::Plays,
         {3, 1},
         1,
         {"S0", "S1", "S2", "S3", "S4"},
         {0, 1, 3, 2}},
        {"within the play list", ListKind::Plays, ListKind::Plays, {0}, 2, {"S0", "S1", "S2", "S3", "S4"}, {2, 0}},
        {"within the file list", ListKind::Files, ListKind::Files, {4}, 0, {"S4", "S0", "S1", "S2", "S3"}, {1, 3}},
        {"play list to file list does nothing",
         ListKind::Plays,
         ListKind::Files,
         {0},
         0,
         {"S0", "S1", "S2", "S3", "S4"},
         {0, 2}},
    };
    for (const auto& c : cases) {
        ListWindowsFixture f;
        for (const int index : {0, 2}) f.lib.plays().addIndex(index);
        f.plays->rowsChanged();
        LibraryListWindow* from = c.from == ListKind::Files ? static_cast<LibraryListWindow*>(f.files) : f.plays;
        LibraryListWindow* to = c.to == ListKind::Files ? static_cast<LibraryListWindow*>(f.files) : f.plays;
        // The test owns the data; the drop events merely borrow it.
        std::unique_ptr<QMimeData> mime(from->dragData(c.rows));
        ASSERT_TRUE(mime) << c.name;
        // The play list to file list drag is the one pair that must be refused, leaving both lists
        // untouched.
        EXPECT_EQ(drop(to, mime.get(), c.dropRow), !(c.from == ListKind::Plays && c.to == ListKind::Files)) << c.name;
        std::vector<std::string> names;
        // Cuts the name out of the path: "/m/S4.MID" from index 3, two characters, gives "S4".
        for (const std::string& path : f.lib.filePaths()) names.push_back(path.substr(3, 2));
        EXPECT_EQ(names, c.files) << c.name;
        EXPECT_EQ(f.playIndices(), c.plays) << c.name;
    }
}

}  // namespace
}  // namespace vorla
