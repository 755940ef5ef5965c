/*
 * Drives the file list and the play list through a fresh LibraryFixture in each test and compares
 * the lists, and what the fake host recorded, with the expected outcome. A play list entry is an
 * index into the file list, so whatever inserts, deletes or sorts songs has to renumber the
 * entries; the tests see this by reading entries() for the numbers and playPaths() for the songs
 * behind them. Commands that ask the user take their replies from host.answers, which has to be
 * filled before the call.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/library/support/library_fakes.h"

namespace vorla::test {
namespace {

using Strings = std::vector<std::string>;

TEST(FileList, RefusesAPathPresentInAnotherCaseButStillMarksTheDocument) {
    LibraryFixture f;
    f.addPaths({"C:\\a\\x.mid"});
    // Clears the mark left by adding the first path, so that the true read below can only come
    // from the refused add.
    f.library.setModified(false);
    EXPECT_EQ(f.files().addItem(std::make_unique<SongItem>("C:\\A\\X.MID", "")), -1);
    EXPECT_EQ(f.files().count(), 1);
    EXPECT_TRUE(f.library.modified());
    EXPECT_EQ(f.files().findPath("c:\\A\\x.MID"), 0);
}

TEST(FileList, DeletingAnItemWalksThePlayList) {
    LibraryFixture f;
    f.addPaths({"/0", "/1", "/2", "/3", "/4"});
    for (int index : {4, 2, 0, 2}) f.plays().addIndex(index);
    f.files().deleteItem(2);
    // From 4, 2, 0, 2 both entries for song 2 go, 4 becomes 3 because its song moved down one
    // place, and 0 stays.
    EXPECT_EQ(f.plays().entries(), (std::vector<int>{3, 0}));
    EXPECT_EQ(f.playPaths(), (Strings{"/4", "/0"}));
    EXPECT_EQ(f.host.closedProperties.size(), 1u);
}

TEST(FileList, DeletingThePlayingSongStopsItFirst) {
    LibraryFixture f;
    f.addPaths({"/a", "/b"});
    // Makes the second song the playing one; its path must show up among the released songs once
    // it is deleted.
    f.host.current = f.files().getItem(1);
    f.files().deleteItem(1);
    EXPECT_EQ(f.host.released, (Strings{"/b"}));
    EXPECT_EQ(f.filePaths(), (Strings{"/a"}));
}

TEST(FileList, InsertingMovesLaterPlayListEntriesUp) {
    LibraryFixture f;
    f.addPaths({"/a", "/b"});
    f.plays().addIndex(1);
    f.plays().addIndex(0);
    // "/b" moves from index 1 to 2, so the entries 1, 0 have to become 2, 0 for the play list to
    // name the same songs as before.
    EXPECT_EQ(f.files().insertItem(1, std::make_unique<SongItem>("/new", "")), 1);
    EXPECT_EQ(f.playPaths(), (Strings{"/b", "/a"}));
}

// Only a step between empty and not empty is reported. The second song, the second play entry and
// the first deletion in each list leave it non-empty both before and after, so they add no event.
TEST(Lists, TellTheControllerOnEachEmptinessTransitionOnly) {
    LibraryFixture f;
    f.addPaths({"/a", "/b"});
    f.plays().addIndex(0);
    f.plays().addIndex(1);
    f.plays().deleteItem(0);
    f.plays().deleteAllItems();
    f.files().deleteItem(0);
    f.files().deleteItem(0);
    f.files().deleteAllItems();  // already empty: nothing happens
    EXPECT_EQ(f.host.events, (Strings{"files filled", "plays filled", "plays empty", "files empty"}));
}

TEST(FileList, DeleteAllSavesFirstThenEmptiesBothLists) {
    LibraryFixture f;
    f.addPaths({"/a", "/b"});
    f.plays().addIndex(1);
    f.host.current = f.files().getItem(0);
    Strings seenBySave;
    // The callback copies the paths at the moment it is called. Were the list emptied before the
    // save, seenBySave would be empty and the saved list would lose its songs.
    f.library.setAutoSave([&] { seenBySave = f.filePaths(); });
    f.files().deleteAllItems();
    EXPECT_EQ(seenBySave, (Strings{"/a", "/b"}));
    EXPECT_EQ(f.files().count(), 0);
    EXPECT_EQ(f.plays().count(), 0);
    EXPECT_EQ(f.host.released, (Strings{"/a"}));
    EXPECT_EQ(f.host.closedProperties.back(), nullptr);
}

TEST(FileList, BulkRunComparesWithTheSnapshotAndStartsTheWorkerOnce) {
    LibraryFixture f;
    f.addPaths({"/a"});
    // Adding "/a" may start a run of its own. Once that has ended, the run after endBulk() needs a
    // new thread, so the counter rises by exactly one.
    f.library.lengthWorker().waitUntilDone();
    const uint64_t before = f.library.lengthWorker().threadsStarted();
    // Duplicates are looked up among the paths present at this call. "/A" therefore matches "/a"
    // and is refused, while "/song1", added during the run, can come in a second time.
    f.files().beginBulk();
    EXPECT_EQ(f.files().addItem(std::make_unique<SongItem>("/A", "")), -1);
    for (int i = 0; i < 500; ++i) f.files().addItem(std::make_unique<SongItem>("/song" + std::to_string(i), ""));
    EXPECT_GE(f.files().addItem(std::make_unique<SongItem>("/song1", "")), 0);  // not in the snapshot
    EXPECT_EQ(f.library.lengthWorker().threadsStarted(), before);
    f.files().endBulk();
    EXPECT_EQ(f.library.lengthWorker().threadsStarted(), before + 1);
    // One song from before the run, 500 from the loop and the second "/song1".
    EXPECT_EQ(f.files().count(), 502);
}

// The windows hear of every song added alone, but of a bulk run once: at its end, or when the
// run lets them draw what came in so far.
TEST(FileList, ABulkRunTellsTheWindowsOnce) {
    LibraryFixture f;
    f.addPaths({"/a", "/b"});
    EXPECT_EQ(f.host.fileListChanges, 2);
    f.host.fileListChanges = 0;
    f.files().beginBulk();
    for (int i = 0; i < 300; ++i) f.files().addItem(std::make_unique<SongItem>("/s" + std::to_string(i), ""));
    EXPECT_EQ(f.host.fileListChanges, 0);
    f.files().tellChangesSoFar();
    EXPECT_EQ(f.host.fileListChanges, 1);
    f.files().tellChangesSoFar();  // nothing new
    EXPECT_EQ(f.host.fileListChanges, 1);
    // The earlier report covered everything up to here, so it is this song that gives endBulk()
    // something to tell.
    f.files().addItem(std::make_unique<SongItem>("/last", ""));
    f.files().endBulk();
    EXPECT_EQ(f.host.fileListChanges, 2);
    f.files().beginBulk();
    f.files().addItem(std::make_unique<SongItem>("/A", ""));  // present: refused, nothing to tell
    f.files().endBulk();
    EXPECT_EQ(f.host.fileListChanges, 2);
}

TEST(FileList, AddSongProbesOnceAndRefusesWhatTheEngineCannotRead) {
    ScratchFolder folder;
    LibraryFixture f;
    // The scratch folder's random name may hold "55"; only "XG" may decide here.
    f.modes.Modes[2].SearchString1[0] = '\0';
    const std::string song = folder.write("XG SONG.mid", fakeSong("title"));
    const std::string text = folder.write("bad.mid", "not a song");
    EXPECT_EQ(f.files().addSong(song, song), 0);
    EXPECT_EQ(f.files().getItem(0)->title(), "title");
    EXPECT_EQ(f.files().getItem(0)->modeName(), "XG");
    // A path already in the list gives the index of the present song, where addItem() gives -1 for
    // a duplicate. The song is not probed again, so the title count stays at one.
    EXPECT_EQ(f.files().addSong(song, song), 0);
    EXPECT_EQ(f.fakeProber.titleCalls.load(), 1);
    EXPECT_EQ(f.files().addSong(text, text), -1);
    EXPECT_EQ(f.files().count(), 1);
}

// One row of the sort table. The key is a plain int and not a SortKey, so that a row can also pass
// a number that names no key.
struct SortCase {
    const char* name;
    int key;
    Strings order;  // titles after sorting the file list
};
// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case instead
// of the raw bytes of the struct.
void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

class FileListSort : public ::testing::TestWithParam<SortCase> {};

TEST_P(FileListSort, OrdersByTheKeyAndKeepsThePlayList) {
    LibraryFixture f;
    struct Row {
        const char* path;
        const char* title;
        const char* mode;
        int time;
        int volume;
    };
    // The mixed case matters for the mode: compared byte by byte, "XG" would come before "gs", but
    // the expected order is Default, gs, XG. The time of -1 stands for a length not yet known.
    const Row rows[] = {{"/b/zz.mid", "beta", "XG", 200, 50},
                        {"/a/yy.mid", "Alpha", "gs", -1, 100},
                        {"/c/XX.mid", "gamma", "Default", 30, 0}};
    for (const Row& r : rows) {
        auto item = std::make_unique<SongItem>(r.path, r.title);
        item->setModeName(r.mode);
        item->setTime(r.time);
        item->setVolume(r.volume);
        f.files().addItem(std::move(item));
    }
    for (int index : {2, 0, 2}) f.plays().addIndex(index);
    // Taken as paths because the sort changes the indices. Sorting by full path moves "beta" from
    // 0 to 1 and "Alpha" from 1 to 0, so the entries 2, 0, 2 become 2, 1, 2 and still play the
    // same songs.
    const Strings played = f.playPaths();

    f.library.sort(ListKind::Files, GetParam().key);
    Strings titles;
    for (int i = 0; i < f.files().count(); ++i) titles.push_back(f.files().getItem(i)->title());
    EXPECT_EQ(titles, GetParam().order);
    EXPECT_EQ(f.playPaths(), played);
}

// Unknown times come first because -1 is below 30 and 200. Key 6 matches no sort key and leaves
// the songs in the order they were added.
INSTANTIATE_TEST_SUITE_P(Table, FileListSort,
                         ::testing::Values(SortCase{"FullPath", 0, {"Alpha", "beta", "gamma"}},
                                           SortCase{"FileName", 1, {"gamma", "Alpha", "beta"}},
                                           SortCase{"Title", 2, {"Alpha", "beta", "gamma"}},
                                           SortCase{"Mode", 3, {"gamma", "Alpha", "beta"}},
                                           SortCase{"TimeUnknownFirst", 4, {"Alpha", "gamma", "beta"}},
                                           SortCase{"Volume", 5, {"gamma", "beta", "Alpha"}},
                                           SortCase{"UnknownKey", 6, {"beta", "Alpha", "gamma"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlayList, SortsItsOwnEntriesOnly) {
    LibraryFixture f;
    f.addPaths({"/c", "/a", "/b"});
    // The entries name "/c", "/b", "/a", "/c". A song listed twice keeps both entries through the
    // sort, and the file list stays in its own order.
    for (int index : {0, 2, 1, 0}) f.plays().addIndex(index);
    f.library.sort(ListKind::Plays, static_cast<int>(SortKey::FullPath));
    EXPECT_EQ(f.playPaths(), (Strings{"/a", "/b", "/c", "/c"}));
    EXPECT_EQ(f.filePaths(), (Strings{"/c", "/a", "/b"}));
}

// Both refused orders have the right number of items, so comparing sizes is not enough: the first
// repeats a song and thereby drops another, the second names an item the list does not own.
TEST(FileList, ReorderRefusesWhatIsNotAPermutation) {
    LibraryFixture f;
    f.addPaths({"/a", "/b"});
    SongItem stranger("/x", "");
    EXPECT_FALSE(f.files().reorder({f.files().getItem(0), f.files().getItem(0)}));
    EXPECT_FALSE(f.files().reorder({f.files().getItem(0), &stranger}));
    EXPECT_EQ(f.filePaths(), (Strings{"/a", "/b"}));
}

TEST(PlayList, ShuffleKeepsTheEntriesAndLeavesOneEntryAlone) {
    LibraryFixture f;
    f.addPaths({"/0", "/1", "/2", "/3", "/4", "/5", "/6", "/7"});
    f.plays().addIndex(3);
    f.library.shuffle();
    EXPECT_EQ(f.plays().entries(), (std::vector<int>{3}));
    f.plays().deleteAllItems();
    f.host.answers = {true};
    f.library.selectAll();
    f.library.shuffle();
    std::vector<int> entries = f.plays().entries();
    EXPECT_NE(entries, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Sorting the copy takes the order out of the comparison, so an entry lost or doubled by the
    // shuffle would show.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(PlayList, SelectAllAsksBeforeReplacingAPlayList) {
    LibraryFixture f;
    f.addPaths({"/a", "/b"});
    f.plays().addIndex(1);
    f.host.answers = {false};
    EXPECT_FALSE(f.library.selectAll());  // kept: the caller leaves the play list's caret alone
    EXPECT_EQ(f.plays().entries(), (std::vector<int>{1}));
    EXPECT_EQ(f.host.questions, (Strings{"現在のﾌﾟﾚｲﾘｽﾄを消去します。よろしいですか？"}));
    f.host.answers = {true};
    EXPECT_TRUE(f.library.selectAll());
    EXPECT_EQ(f.plays().entries(), (std::vector<int>{0, 1}));

    LibraryFixture empty;
    EXPECT_EQ(empty.plays().addIndex(0), -1);  // no entry can name a song that is not there
    // The play list is empty, so there is nothing to replace and no question is put to the host.
    empty.library.selectAll();
    EXPECT_EQ(empty.plays().count(), 0);
    EXPECT_TRUE(empty.host.questions.empty());
}

TEST(PlayList, ItemsAreLookedUpByPathAndTimesSummed) {
    LibraryFixture f;
    f.addPaths({"/a", "/b", "/c"});
    f.files().getItem(0)->setTime(185);
    f.files().getItem(2)->setTime(15);
    // The item passed in serves only to find a song of the file list by its path, in any letter
    // case. The result is the position in the play list, or -1 when the file list has no such
    // path.
    EXPECT_EQ(f.plays().addItem(std::make_unique<SongItem>("/A", "")), 0);
    EXPECT_EQ(f.plays().addItem(std::make_unique<SongItem>("/missing", "")), -1);
    EXPECT_EQ(f.plays().insertItem(0, std::make_unique<SongItem>("/b", "")), 0);
    f.plays().addIndex(2);
    EXPECT_EQ(f.playPaths(), (Strings{"/b", "/a", "/c"}));
    // The argument is a number of entries counted from the top: "/b" adds nothing and "/a" 185
    // seconds. A count beyond the end takes in the whole list, here 185 + 15 = 200.
    EXPECT_EQ(f.plays().totalTime(2), 185);
    EXPECT_EQ(f.plays().totalTime(99), 200);
}

TEST(Lists, DeleteSelectedAndDeleteAllCommand) {
    LibraryFixture f;
    f.addPaths({"/0", "/1", "/2", "/3"});
    // The indices mean positions before the call, in any order. Songs 3 and 0 go once each, and
    // the repeated 3 and the 9 beyond the end are ignored; deleting blindly in sequence would hit
    // songs that had shifted.
    f.library.deleteSelected(ListKind::Files, {3, 0, 3, 9});
    EXPECT_EQ(f.filePaths(), (Strings{"/1", "/2"}));
    f.plays().addIndex(0);
    f.plays().addIndex(1);
    f.library.deleteSelected(ListKind::Plays, {1});
    EXPECT_EQ(f.playPaths(), (Strings{"/1"}));

    // The window hears of the emptying (and stops drawing its rows) only after Yes, while the
    // list still holds its songs, and again once it is empty.
    std::vector<std::pair<bool, int>> deleting;
    // Builds the callback for one list: each call notes the flag and how many songs the list holds
    // at that moment, which shows whether it ran before or after the emptying.
    auto bracket = [&](ListKind list) {
        return [&, list](bool on) {
            deleting.emplace_back(on, list == ListKind::Files ? f.files().count() : f.plays().count());
        };
    };
    // The answers are used up in order: No keeps the file list and the play list built on it, then
    // Yes empties the play list.
    f.host.answers = {false, true};
    f.library.deleteAllCommand(ListKind::Files, bracket(ListKind::Files));
    EXPECT_EQ(f.files().count(), 2);
    EXPECT_TRUE(deleting.empty());
    f.library.deleteAllCommand(ListKind::Plays, bracket(ListKind::Plays));
    EXPECT_EQ(f.plays().count(), 0);
    EXPECT_EQ(deleting, (std::vector<std::pair<bool, int>>{{true, 1}, {false, 0}}));
    EXPECT_EQ(f.host.questions, (Strings{"ﾌｧｲﾙﾘｽﾄの全項目を消去します。よろしいですか？",
                                         "ﾌﾟﾚｲﾘｽﾄの全項目を消去します。よろしいですか？"}));
}

}  // namespace
}  // namespace vorla::test
