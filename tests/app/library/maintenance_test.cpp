/*
 * Runs the library's upkeep jobs on songs in scratch folders: adding archives and folders,
 * dropping songs whose files are gone, finding new files next to known ones, judging modes again
 * and searching by text. The archive and disk tests use TreeFixture, which joins the library to
 * real archive access and real probes; the others make do with LibraryFixture and made-up songs.
 * Progress is seen through the host, which records each step's text and an empty text when the
 * step ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/archive/archive_access.h"
#include "app/library/engine_song_prober.h"
#include "app/library/files_song_archive.h"
#include "engine/formats/song_probe.h"
#include "shared/cp932.h"
#include "tests/app/archive/support/archive_fixture.h"
#include "tests/app/library/support/library_fakes.h"

namespace vorla::test {
namespace {

using Strings = std::vector<std::string>;

// A folder tree of songs with an archive, a library over the real LZH access and probes.
struct TreeFixture {
    // The constructor throws because GoogleTest's ASSERT macros cannot be used in one; the
    // exception makes the test fail. Archive access must be loaded before a test adds songs from
    // the pack.
    TreeFixture()
        : tempFolder(temp.temp()), access(tempFolder), songs(access), prober({&probeFileTitle, &probeFileLength}) {
        if (!access.load()) throw std::runtime_error("no archive support");
        pack = tree.write("a/pack.lzh", readFile(fixture("songs.lzh")));
        one = tree.write("a/one.mid", songBytes());
        two = tree.write("b/two.mid", songBytes());
        lib = std::make_unique<LibraryFixture>(&songs, &prober);
    }
    static std::string readFile(const std::string& path) { return readWholeFile(path); }
    FileList& files() { return lib->files(); }

    // The order of these members matters. Temporary folder, archive access and song archive are
    // each built from the one before, and lib comes last so that it is destroyed before the songs
    // and prober objects whose addresses it was given.
    ScratchFolder tree;
    ScratchTemp temp;
    archive::FixedTempFolder tempFolder;
    archive::ArchiveAccess access;
    FilesSongArchive songs;
    EngineSongProber prober;
    std::string pack, one, two;
    std::unique_ptr<LibraryFixture> lib;
};

// Adding a large archive looks at its progress window now and then; Cancel there stops it with
// the songs added so far.
TEST(AddArchiveSongs, CancelInTheProgressWindowStopsTheAdding) {
    if (std::system("command -v lha > /dev/null 2>&1") != 0) GTEST_SKIP() << "lha is not installed";
    TreeFixture t;
    // Adding 100 keeps the numbers at three digits, s100 to s199, giving a hundred different
    // members.
    for (int i = 0; i < 100; ++i) t.tree.write("many/s" + std::to_string(100 + i) + ".mid", songBytes());
    const std::string archive = t.tree.file("many.lzh");
    ASSERT_EQ(std::system(("cd '" + t.tree.file("many") + "' && lha aq ../many.lzh *.mid > /dev/null").c_str()), 0);
    t.lib->host.cancelLongWork = true;
    const std::vector<int> added = t.lib->library.addArchiveSongs(archive);
    EXPECT_EQ(t.lib->host.longWorkCalls, 1);
    // Cancel is set before the adding starts, so the first look at the progress window ends it,
    // with 32 songs already in. They stay in the list and their indices are returned.
    EXPECT_EQ(added.size(), 32u);
    EXPECT_EQ(t.files().count(), 32);
    // Without Cancel every member joins, the 32 already there found again.
    t.lib->host.cancelLongWork = false;
    // The result names all 100 songs, including those found again, while the list grows by just
    // the 68 new ones.
    EXPECT_EQ(t.lib->library.addArchiveSongs(archive).size(), 100u);
    EXPECT_EQ(t.files().count(), 100);
}

TEST(CheckExistence, RemovesSongsWhoseFilesAreGone) {
    TreeFixture t;
    t.files().addSong(t.one, t.one);
    t.files().addSong(t.two, t.two);
    t.lib->library.addArchiveSongs(t.pack);
    ASSERT_EQ(t.files().count(), 5);
    // The queue now holds two.mid, one.mid, two.mid and the archive's song.mid. Removing two.mid
    // must take out both its entries and renumber the rest, so that the last one still means
    // song.mid although its index drops from 2 to 1.
    for (int index : {1, 0, 1, 2}) t.lib->plays().addIndex(index);

    std::filesystem::remove(t.two);
    t.lib->library.checkExistence();
    EXPECT_EQ(t.lib->filePaths(),
              (Strings{t.one, t.pack + "/song.mid", t.pack + "/A.MID", t.pack + "/" + kKyoku + ".mid"}));
    EXPECT_EQ(t.lib->playPaths(), (Strings{t.one, t.pack + "/song.mid"}));

    // A member disappears only with its archive.
    std::filesystem::remove(t.pack);
    t.lib->library.checkExistence();
    EXPECT_EQ(t.lib->filePaths(), (Strings{t.one}));
    EXPECT_EQ(t.lib->host.steps,
              (Strings{"ファイルの存在確認をしています...", "", "ファイルの存在確認をしています...", ""}));
}

// Looks for new songs in folders that already hold a song of the library. The archive in "a" was
// not in the list before and is taken in with its members, while b/two.mid stays out because no
// song of the library comes from "b".
TEST(AddFromSameFolders, AddsNewSongsOfTheLibrarysFoldersOnly) {
    TreeFixture t;
    t.files().addSong(t.one, t.one);
    const std::string second = t.tree.write("a/second.mid", songBytes());  // same folder as one
    t.files().addSong(second, second);
    // The worker must be idle before its thread count is read. The check at the end then shows
    // that the whole batch of new songs started just one more thread.
    t.lib->library.lengthWorker().waitUntilDone();
    const uint64_t started = t.lib->library.lengthWorker().threadsStarted();

    const std::string fresh = t.tree.write("a/NEW.MID", songBytes());
    // From here on come things that must not be added. NEW.TXT and .m hold real song bytes, so
    // their names keep them out; deeper.mid sits in a subfolder, bad.rcp is no song inside, and
    // folder.mid is a directory.
    t.tree.write("a/NEW.TXT", songBytes());
    t.tree.write("a/sub/deeper.mid", songBytes());
    t.tree.write("a/bad.rcp", "not a song");
    t.tree.write("a/.m", songBytes());
    mkdir(t.tree.file("a/folder.mid").c_str(), 0700);
    t.lib->library.addFromSameFolders();

    EXPECT_EQ(t.lib->filePaths(),
              (Strings{t.one, second, fresh, t.pack + "/song.mid", t.pack + "/A.MID", t.pack + "/" + kKyoku + ".mid"}));
    EXPECT_EQ(t.lib->host.pendingMessages, 1);  // one folder, scanned once
    EXPECT_EQ(t.lib->library.lengthWorker().threadsStarted(), started + 1);
}

// Even with an empty library each chosen step shows its text and then clears it. The default
// options run the first two steps and leave out the judging of modes.
TEST(Refresh, RunsTheChosenStepsInOrderEachWithItsText) {
    LibraryFixture f;
    f.library.refresh(RefreshOptions{true, true, true});
    EXPECT_EQ(f.host.steps, (Strings{"ファイルの存在確認をしています...", "", "新しいファイルを追加しています...", "",
                                     "モードを判定しています...", ""}));
    f.host.steps.clear();
    f.library.refresh(RefreshOptions{});  // the dialog's defaults: no re-judging
    EXPECT_EQ(f.host.steps,
              (Strings{"ファイルの存在確認をしています...", "", "新しいファイルを追加しています...", ""}));
}

TEST(AddFolderSongs, WithoutArchiveSupportSkipsArchives) {
    ScratchFolder tree;
    const std::string song = tree.write("x/song.mid", fakeSong("s"));
    tree.write("x/pack.lzh", "whatever");
    LibraryFixture f;
    f.library.addFolderSongs(tree.file("x"));
    EXPECT_EQ(f.filePaths(), (Strings{song}));
}

// The mode is found by searching the song's text for the strings in the mode table. Judging again
// replaces the mode and drops a custom record, but the stored title and time stay.
TEST(RejudgeModes, ChangesModesButNotTitlesOrTimes) {
    ScratchFolder tree;
    LibraryFixture f;
    f.modes.Modes[2].SearchString1[0] = '\0';  // the scratch folder's random name may hold "55"
    const std::string song = tree.write("song.mid", fakeSong("plain", 60, 0, "for MU80"));
    ASSERT_EQ(f.files().addSong(song, song), 0);
    // This reference is used again after another item is added, so the test relies on the list
    // keeping its items at fixed addresses.
    SongItem& item = *f.files().getItem(0);
    EXPECT_EQ(item.modeName(), "XG");
    item.setTitle("Stored title");
    item.setTime(77);
    item.setModeName("<CUSTOM>");
    item.setCustomMode(std::make_unique<ModeRecord>());
    f.files().addItem(std::make_unique<SongItem>("/gone.mid", "gone"));
    f.files().getItem(1)->setModeName("GS");

    // Moves the match from mode 3 to mode 1, so the same song turns from XG into GS. The
    // lower-case "mu80" still finds "MU80" in the text.
    std::strcpy(f.modes.Modes[3].SearchString1, "nothing");
    std::strcpy(f.modes.Modes[1].SearchString1, "mu80");
    f.library.rejudgeModes();
    EXPECT_EQ(item.modeName(), "GS");
    EXPECT_EQ(item.customMode(), nullptr);
    EXPECT_EQ(item.title(), "Stored title");
    EXPECT_EQ(item.time(), 77);
    EXPECT_EQ(f.files().getItem(1)->modeName(), "GS");  // unreadable: keeps its mode
}

// The search covers paths and titles and ignores letter case, character width and the kind of
// kana: full-width "ｍｉｄｉ" finds MIDI and midi2, and hiragana finds the katakana title. Song 0 is
// queued beforehand and added again, which gives 0, 0, 2. An empty search text matches nothing.
TEST(StringSearch, AppendsEveryMatchAlsoWhenAlreadyQueued) {
    LibraryFixture f;
    f.addPaths({"/home/MIDI/a.mid", "/home/other/b.mid", "/home/midi2/c.mid"});
    f.files().getItem(1)->setTitle(cp932::fromUtf8("ミディのうた").value());
    f.plays().addIndex(0);
    EXPECT_EQ(f.library.stringSearch(cp932::fromUtf8("ｍｉｄｉ").value()), 2);
    EXPECT_EQ(f.plays().entries(), (std::vector<int>{0, 0, 2}));
    EXPECT_EQ(f.library.stringSearch(cp932::fromUtf8("みでぃ").value()), 1);
    EXPECT_EQ(f.plays().entries().back(), 1);
    EXPECT_EQ(f.library.stringSearch(""), 0);
}

}  // namespace
}  // namespace vorla::test
