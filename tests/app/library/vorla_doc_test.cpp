/*
 * Drives the list document through saving, opening, automatic saving, closing and the first start.
 * Most tests work in pairs: one fixture writes a list file or settings, and a fresh one reads them
 * back, so nothing can pass by staying in memory. The songs live in the list file, while the play
 * list is kept in the settings as indices into that list. The indices therefore mean something
 * only once the same file list is loaded. One test replaces the fake prober and the absent archive
 * support with the real ones.
 */
#include "app/library/vorla_doc.h"

#include <gtest/gtest.h>

#include "app/archive/archive_access.h"
#include "app/library/engine_song_prober.h"
#include "app/library/files_song_archive.h"
#include "app/library/list_file.h"
#include "app/settings/memory_settings_store.h"
#include "engine/formats/song_probe.h"
#include "shared/cp932.h"
#include "tests/app/archive/support/archive_fixture.h"
#include "tests/app/library/support/library_fakes.h"

namespace vorla::test {
namespace {

using Strings = std::vector<std::string>;

class RecordingDocHost : public DocumentHost {
public:
    void setSingleSongOpened(bool single) override { singleSong = single; }
    int playListFocus() override { return focus; }
    void setPlayListFocus(int position) override { focused = position; }
    SaveAnswer askSaveChanges(std::string_view) override { return answer; }
    void showMainFrame() override { ++mainFrameShown; }

    bool singleSong = false;
    int focus = 0;
    // Stays -1 until the document sets a focus, so a test can tell "not restored" from position 0.
    int focused = -1;
    SaveAnswer answer = SaveAnswer::Discard;
    int mainFrameShown = 0;
};

struct DocFixture : LibraryFixture {
    using LibraryFixture::LibraryFixture;
    MemorySettingsStore settings;
    RecordingDocHost docHost;
    CVorlaDoc doc{library, settings, docHost};
    ScratchFolder folder;
};

TEST(CVorlaDoc, SavesAndOpensAListFile) {
    DocFixture f;
    f.addPaths({"/m/a.mid", "/m/b.mid"});
    const std::string path = f.folder.file("songs.mls");
    ASSERT_TRUE(f.doc.saveDocument(path));
    EXPECT_FALSE(f.doc.isModified());
    EXPECT_EQ(f.doc.title(), "songs.mls");

    DocFixture g;
    ASSERT_TRUE(g.doc.openDocument(path));
    EXPECT_EQ(g.filePaths(), (Strings{"/m/a.mid", "/m/b.mid"}));
    EXPECT_EQ(g.doc.pathName(), path);
    // Loading adds items as well, yet a list just opened must not count as changed.
    EXPECT_FALSE(g.doc.isModified());
    EXPECT_FALSE(g.docHost.singleSong);
}

TEST(CVorlaDoc, ARefusedOrSongFileLeavesTheDocumentUntitled) {
    DocFixture f;
    // The version is the reason for the refusal: saved lists carry 3.1, this one 3.2.
    const std::string refused = f.folder.write("new.mls", "VORLA_FILE_LIST 3.2\r\nWIN32\r\nFTMIV\r\n");
    f.doc.openDocument(refused);
    EXPECT_TRUE(f.doc.notAList());
    EXPECT_EQ(f.doc.pathName(), "");
    EXPECT_EQ(f.doc.title(), cp932::fromUtf8("無題").value());

    const std::string partial =
        f.folder.write("part.mls", "VORLA_FILE_LIST 3.1\r\nWIN32\r\nFTMIV\r\n/a\r\nA\r\nGS\r\n1:00\r\n50\r\n/b\r\n");
    // An item takes five lines: path, title, mode name, time and volume. The second one breaks off
    // after its path, so one item is loaded; the document still keeps the file's name.
    f.doc.openDocument(partial);
    EXPECT_EQ(f.doc.pathName(), partial);
    EXPECT_EQ(f.files().count(), 1);
    f.doc.autoSave();  // would drop the unread tail: left alone
    EXPECT_EQ(readWholeFile(partial).substr(0, 15), "VORLA_FILE_LIST");
    EXPECT_NE(readWholeFile(partial).find("/b"), std::string::npos);

    const std::string song = f.folder.write("one.mid", fakeSong("One"));
    // Opening a song replaces the list with that one song and puts it in the play list too. The
    // path stays empty, so the song's file is never taken for the document's list file.
    f.doc.openDocument(song);
    EXPECT_EQ(f.doc.pathName(), "");
    EXPECT_EQ(f.filePaths(), (Strings{song}));
    EXPECT_EQ(f.playPaths(), (Strings{song}));
    EXPECT_TRUE(f.docHost.singleSong);
    EXPECT_FALSE(f.doc.isModified());

    // A file that can't be opened is reported before anything is emptied: the song from the step
    // above is still listed.
    EXPECT_FALSE(f.doc.openDocument(f.folder.file("missing.mls")));
    EXPECT_EQ(f.host.messages.back(), "ﾌｧｲﾙを開けません");
    EXPECT_EQ(f.filePaths(), (Strings{song}));
}

// The number of groups is entries / 16 + 1, so a multiple of sixteen ends with an empty group: 0
// entries give one empty value, 16 give a full and an empty one, 17 give a full one and "16".
TEST(CVorlaDoc, StoresThePlayListInGroupsOfSixteen) {
    struct Case {
        int entries;
        Strings values;  // FILE0000, FILE0001, ...
    } cases[] = {{0, {""}},
                 {16, {"0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", ""}},
                 {17, {"0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", "16"}}};
    for (const Case& c : cases) {
        DocFixture f;
        // Left over from a longer play list; storing must remove it.
        f.settings.writeText(kSelectedFilesSection, "FILE0009", "stale");
        for (int i = 0; i < 17; ++i) f.addPaths({"/s" + std::to_string(i)});
        for (int i = 0; i < c.entries; ++i) f.plays().addIndex(i);
        f.docHost.focus = 3;
        f.doc.storePlayList();
        Strings stored;
        for (int g = 0; f.settings.contains(kSelectedFilesSection, "FILE000" + std::to_string(g)); ++g) {
            stored.push_back(f.settings.readText(kSelectedFilesSection, "FILE000" + std::to_string(g), "?"));
        }
        EXPECT_EQ(stored, c.values) << c.entries;
        EXPECT_FALSE(f.settings.contains(kSelectedFilesSection, "FILE0009"));
        EXPECT_EQ(f.settings.readNumber(kSelectedFilesSection, "SelectedNumber", -1), 3);

        DocFixture g;
        for (int i = 0; i < 17; ++i) g.addPaths({"/s" + std::to_string(i)});
        // Copies the settings alone. The file list was rebuilt with the same 17 paths first,
        // because the stored numbers are positions in it.
        g.settings.assign(f.settings.values());
        g.doc.restorePlayList();
        EXPECT_EQ(g.plays().entries(), f.plays().entries());
        // The stored focus 3 needs at least four entries; with an empty play list it is not set at
        // all.
        EXPECT_EQ(g.docHost.focused, c.entries > 3 ? 3 : -1);
    }
}

TEST(CVorlaDoc, RestoreSkipsIndicesOutsideTheFileList) {
    DocFixture f;
    f.addPaths({"/a", "/b"});
    // With two files just 0 and 1 are valid, so 1 and 0 remain of this group; "x" is skipped and
    // not read as 0. The next group adds another 1, as a song may be listed twice.
    f.settings.writeText(kSelectedFilesSection, "FILE0000", "1,7,-1,x,0");
    f.settings.writeText(kSelectedFilesSection, "FILE0001", "1");
    f.settings.writeText(kSelectedFilesSection, "FILE0003", "0");  // after a gap: not read
    f.settings.writeNumber(kSelectedFilesSection, "SelectedNumber", 2);
    f.doc.restorePlayList();
    EXPECT_EQ(f.plays().entries(), (std::vector<int>{1, 0, 1}));
    // Position 2 is valid because three entries were kept.
    EXPECT_EQ(f.docHost.focused, 2);
}

// The file is written when AutoSave is on, the document has a name and the program is not shutting
// down. The play list records need AutoLoad on top of that: the second row writes the file but no
// records, and the third writes neither.
TEST(CVorlaDoc, AutoSaveFollowsTheSettings) {
    struct Case {
        int autoSave, autoLoad;
        bool shuttingDown, named;
        bool fileWritten, recordsWritten;
    } cases[] = {{1, 1, false, true, true, true},
                 {1, 0, false, true, true, false},
                 {0, 1, false, true, false, false},
                 {1, 1, true, true, false, false},
                 {1, 1, false, false, false, false}};
    for (const Case& c : cases) {
        DocFixture f;
        const std::string path = f.folder.file("auto.mls");
        if (c.named) {
            ASSERT_TRUE(f.doc.saveDocument(path));
        }
        // Saving was needed to give the document its name. With the file removed again, one found
        // later can only come from autoSave.
        std::remove(path.c_str());
        f.settings.writeNumber(kFileListSection, "AutoSave", c.autoSave);
        f.settings.writeNumber(kFileListSection, "AutoLoad", c.autoLoad);
        f.addPaths({"/a"});
        f.plays().addIndex(0);
        f.doc.setShuttingDown(c.shuttingDown);
        f.doc.autoSave();
        EXPECT_EQ(!readWholeFile(path).empty(), c.fileWritten);
        EXPECT_EQ(f.settings.readText(kSelectedFilesSection, "Filename", "") == path, c.recordsWritten);
        EXPECT_EQ(f.settings.readText(kSelectedFilesSection, "FILE0000", "") == "0", c.recordsWritten);
        if (c.shuttingDown) {
            // While shutting down, emptying the document is ignored and the item stays.
            f.doc.deleteContents();
            EXPECT_EQ(f.files().count(), 1);
        }
    }
}

TEST(CVorlaDoc, DeleteAllSavesTheListBeforeEmptyingIt) {
    DocFixture f;
    f.addPaths({"/a"});
    const std::string path = f.folder.file("keep.mls");
    ASSERT_TRUE(f.doc.saveDocument(path));
    f.addPaths({"/b"});
    // "/b" came after the last explicit save, so it can reach the file only if the list is saved
    // before it is emptied.
    f.doc.onNewDocument();
    EXPECT_EQ(f.files().count(), 0);
    EXPECT_EQ(f.doc.pathName(), "");
    DocFixture g;
    g.doc.openDocument(path);
    EXPECT_EQ(g.filePaths(), (Strings{"/a", "/b"}));
}

TEST(CVorlaDoc, SaveModifiedCancelRefusesTheClose) {
    DocFixture f;
    f.addPaths({"/a"});
    f.docHost.answer = DocumentHost::SaveAnswer::Cancel;
    // Cancel refuses the close and brings the main frame up; Discard below lets it go on although
    // the list was not saved.
    EXPECT_FALSE(f.doc.saveModified());
    EXPECT_EQ(f.docHost.mainFrameShown, 1);
    f.docHost.answer = DocumentHost::SaveAnswer::Discard;
    EXPECT_TRUE(f.doc.saveModified());
}

TEST(CVorlaDoc, LoadsTheStoredListAtStartAndRestoresThePlayList) {
    DocFixture f;
    f.addPaths({"/a", "/b"});
    const std::string path = f.folder.file("start.mls");
    ASSERT_TRUE(f.doc.saveDocument(path));
    f.plays().addIndex(1);
    // Stores the list's file name and the play list in the settings, which is all that the second
    // fixture receives.
    f.doc.autoSave();

    DocFixture g;
    g.settings.assign(f.settings.values());
    EXPECT_TRUE(g.doc.loadAtStart());
    EXPECT_EQ(g.playPaths(), (Strings{"/b"}));
    EXPECT_EQ(g.doc.pathName(), path);

    // The first start saves an empty list, also when a song of the command line is listed.
    DocFixture first;
    first.addPaths({"/from the command line.mid"});
    // The folders are tried in order: the first does not exist, so Default.mls goes into the
    // second. The file holds the three header lines alone, while the song already listed stays in
    // memory and the document stays without a name.
    EXPECT_TRUE(first.doc.saveFirstStartList({first.folder.file("not-there"), first.folder.path()}));
    EXPECT_EQ(first.files().count(), 1);
    EXPECT_TRUE(first.doc.pathName().empty());
    EXPECT_EQ(first.settings.readText(kSelectedFilesSection, "Filename", ""), first.folder.file("Default.mls"));
    EXPECT_EQ(readWholeFile(first.folder.file("Default.mls")), "VORLA_FILE_LIST 3.1\r\nWIN32\r\nFTMIV\r\n");
}

// An archive opened as a document, with the real LZH access and the engine's probes.
TEST(CVorlaDoc, OpeningAnArchiveAddsEveryReadableMember) {
    ScratchTemp temp;
    archive::FixedTempFolder tempFolder(temp.temp());
    archive::ArchiveAccess access(tempFolder);
    ASSERT_TRUE(access.load());
    FilesSongArchive songs(access);
    EngineSongProber prober(ProbeFunctions{&probeFileTitle, &probeFileLength});
    DocFixture f(&songs, &prober);
    f.addPaths({"/elsewhere.mid"});
    f.plays().addIndex(0);

    const std::string pack = fixture("songs.lzh");
    // Answers No to the one question asked about the existing list. The old item and the play list
    // then stay, and the members are added after them.
    f.host.answers = {false};
    ASSERT_TRUE(f.doc.load(pack));
    EXPECT_EQ(f.filePaths(),
              (Strings{"/elsewhere.mid", pack + "/song.mid", pack + "/A.MID", pack + "/" + kKyoku + ".mid"}));
    EXPECT_EQ(f.host.questions.size(), 1u);
    EXPECT_EQ(f.playPaths(), (Strings{"/elsewhere.mid"}));
    // Must come before the folder is checked, as a member being measured would still lie in the
    // temporary folder.
    f.library.lengthWorker().waitUntilDone();                  // it extracts members too
    EXPECT_EQ(folderEntries(temp.temp()), (Strings{"EXT/"}));  // every extracted member deleted
}

}  // namespace
}  // namespace vorla::test
