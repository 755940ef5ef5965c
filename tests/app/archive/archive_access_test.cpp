/*
 * Runs ArchiveAccess on fixture .lzh archives and checks both what each call returns and what it
 * leaves on disk. Songs are extracted straight into a temp folder, called T in the comments, and
 * companions into its subfolder EXT; releaseSong() then deletes a copy again. Most tests walk a
 * table of cases against the same two folders, so whatever one case leaves there is met by the
 * next. Archive calls answer unavailable before load(), so the fixture class loads first, and the
 * last test, which checks the unloaded state, does without that class.
 */
#include "app/archive/archive_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "app/archive/archive_names.h"
#include "tests/app/archive/support/archive_fixture.h"

namespace vorla::archive {
namespace {

using test::exists;
using test::fixture;
using test::folderEntries;
using test::kHyo;
using test::kKyoku;
using test::readFile;
using test::songBytes;
using test::text;
using test::writeFile;
using Names = std::vector<std::string>;

// gtest builds a new object for each test, so the folders and the loaded access are shared by the
// cases inside one test but not between tests.
class ArchiveAccessTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can take a loaded access
    // for granted.
    void SetUp() override { ASSERT_TRUE(access.load()); }
    std::string tempPath(const std::string& name) const { return scratch.temp() + "/" + name; }
    std::string extPath(const std::string& name) const { return scratch.ext() + "/" + name; }

    // The order of these three members matters: folder is built from scratch.temp() and access
    // from folder. Destruction runs the other way round, so access goes first and the scratch
    // folders last.
    test::ScratchTemp scratch;
    FixedTempFolder folder{scratch.temp()};
    ArchiveAccess access{folder};
};

TEST_F(ArchiveAccessTest, ListsSongMembersOnly) {
    struct Case {
        const char* archive;
        Names songs;
    };
    // Names that reach outside, such as "../evil.mid", are listed whole; they are cut to a base
    // name only on extraction.
    const Case cases[] = {
        // A.MID counts as a song, x.mi does not; folders stay in the name.
        {"songs.lzh", {"song.mid", "A.MID", "sub/x.rcp", kKyoku + ".mid"}},
        // Level 0 keeps "\" between folders; the 0x5C trail byte of the first name is no folder.
        {"level0.lzh", {kHyo + ".mid", "sub/" + kKyoku + ".mid"}},
        {"unsafe.lzh", {"../evil.mid", "/ab/abs.mid", "sub/ab.mid"}},
        {"wrd.lzh", {"song.mid"}},
    };
    for (const Case& c : cases) {
        // The entry put in beforehand must survive: listSongs() appends to the vector and does not
        // clear it.
        Names names{"kept"};
        EXPECT_EQ(access.listSongs(fixture(c.archive), names), Status::ok) << c.archive;
        Names expected{"kept"};
        expected.insert(expected.end(), c.songs.begin(), c.songs.end());
        EXPECT_EQ(names, expected) << c.archive;
    }
    // The unfiltered list shows that x.mi and readme.txt are in the archive, so their absence
    // above is the work of the song filter. Comparing vectors checks the order too.
    Names all;
    EXPECT_EQ(access.listMembers(fixture("songs.lzh"), all), Status::ok);
    EXPECT_EQ(all, (Names{"song.mid", "A.MID", "x.mi", "sub/x.rcp", kKyoku + ".mid", "readme.txt"}));
}

TEST_F(ArchiveAccessTest, FindsCompanionsOfTheSongsStem) {
    struct Case {
        const char* archive;
        std::string stem;
        // The kCompanion bits of the kinds found, joined by OR. 0 means the archive was read and
        // holds no companion, so the status is still ok.
        unsigned mask;
    };
    // The stem has to match whole and with its folder: "son" finds nothing in wrd.lzh although
    // song.wrd begins with it.
    const Case cases[] = {
        {"wrd.lzh", "song", kCompanionWrd | kCompanionCm6},
        {"gsd.lzh", "song", kCompanionGsd | kCompanionCm6},  // SONG.GSD; other.wrd is another song's
        {"gsd.lzh", "other", kCompanionWrd},
        {"plain.lzh", "song", 0},
        {"wrd.lzh", "son", 0},
        {"level0.lzh", "sub/" + kHyo, kCompanionCm6},
        {"level0.lzh", kHyo, 0},  // the .cm6 lies in sub/
    };
    for (const Case& c : cases) {
        Companions found = access.findCompanions(fixture(c.archive), c.stem);
        EXPECT_EQ(found.status, Status::ok) << c.archive << " " << c.stem;
        EXPECT_EQ(found.mask, c.mask) << c.archive << " " << c.stem;
    }
}

TEST_F(ArchiveAccessTest, ExtractsUnderTheBaseNameOnly) {
    struct Case {
        const char* archive;
        std::string member;
        // Chooses the call and the folder together: true is extractCompanion() into T/EXT, false
        // is extractSong() into T.
        bool companion;
        std::string written;  // the file's name in T or T/EXT
        std::string bytes;
    };
    const Case cases[] = {
        {"songs.lzh", "song.mid", false, "song.mid", songBytes()},  // lh5
        {"songs.lzh", "A.MID", false, "A.MID", songBytes()},        // lh0
        {"songs.lzh", "sub/x.rcp", false, "x.rcp", text("rcp in a folder", 40)},
        {"songs.lzh", kKyoku + ".mid", false, kKyoku + ".mid", songBytes()},
        {"songs.lzh", "SONG.MID", false, "song.mid", songBytes()},  // found without case, stored name kept
        {"level0.lzh", kHyo + ".mid", false, kHyo + ".mid", songBytes()},
        {"level0.lzh", "sub/" + kKyoku + ".mid", true, kKyoku + ".mid", songBytes()},
        {"unsafe.lzh", "../evil.mid", false, "evil.mid", songBytes()},
        {"unsafe.lzh", "/ab/abs.mid", true, "abs.mid", songBytes()},
        {"wrd.lzh", "song.wrd", true, "song.wrd", text("@WRD song", 60)},
    };
    for (const Case& c : cases) {
        Extracted got = c.companion ? access.extractCompanion(fixture(c.archive), c.member)
                                    : access.extractSong(fixture(c.archive), c.member);
        std::string expected = c.companion ? extPath(c.written) : tempPath(c.written);
        ASSERT_EQ(got.status, Status::ok) << c.archive << " " << c.member;
        EXPECT_EQ(got.path, expected);
        EXPECT_EQ(readFile(expected), c.bytes) << c.member;
        // Catches a member name used as a path: "../evil.mid" joined to T would land here in the
        // root, next to ~VORTMP~.
        EXPECT_EQ(folderEntries(scratch.root()), Names{"~VORTMP~/"}) << "nothing beside the temp folder";
        // Releasing works for copies in T and in T/EXT alike. It also clears the way for later
        // cases, since "song.mid" and "SONG.MID" both come out as T/song.mid, and a leftover could
        // hide a failed write.
        access.releaseSong(got.path);
        EXPECT_FALSE(exists(expected));
    }
}

// Copies of their own: found as extractSong finds the member, never under its base name, so
// neither another copy of the same member nor an extraction under the base name shares them.
TEST_F(ArchiveAccessTest, AnOwnCopyIsSharedWithNoOtherExtraction) {
    // Both spellings find the same member, so the differing paths below come from the copies and
    // not from the members.
    Extracted first = access.extractOwnCopy(fixture("songs.lzh"), "SONG.MID");
    Extracted second = access.extractOwnCopy(fixture("songs.lzh"), "song.mid");
    Extracted shared = access.extractSong(fixture("songs.lzh"), "song.mid");
    Extracted rcp = access.extractOwnCopy(fixture("songs.lzh"), "sub/x.rcp");
    for (const Extracted* got : {&first, &second, &rcp}) {
        ASSERT_EQ(got->status, Status::ok);
        // rfind() with position 0 can match only at the very start, so a result of 0 means the
        // path begins with T/~copy-.
        EXPECT_EQ(got->path.rfind(tempPath("~copy-"), 0), 0u) << got->path;
    }
    EXPECT_NE(first.path, second.path);
    // Two of the four files go first; the remaining copies must still be readable, which fails if
    // any of them shared a file.
    access.releaseSong(shared.path);
    access.releaseSong(first.path);
    EXPECT_FALSE(exists(first.path));
    EXPECT_EQ(readFile(second.path), songBytes());
    EXPECT_EQ(readFile(rcp.path), text("rcp in a folder", 40));
    access.releaseSong(second.path);
    access.releaseSong(rcp.path);
    EXPECT_EQ(folderEntries(scratch.temp()), Names{"EXT/"});
}

TEST_F(ArchiveAccessTest, FailuresLeaveNoFileBehind) {
    std::string songs = readFile(fixture("songs.lzh"));
    std::string truncated = scratch.root() + "/truncated.lzh";
    writeFile(truncated, songs.substr(0, songs.size() - 40));  // into readme.txt's lh5 data
    std::string cut = scratch.root() + "/cut-header.lzh";
    // 30 bytes are still recognised as an archive, so this case gives damaged, whereas song.mid,
    // which is no archive at all, gives cannotOpen.
    writeFile(cut, songs.substr(0, 30));
    // An lh1 member (old LHarc), which libarchive cannot decode: level 0, header sum fixed up.
    std::string lh1 = readFile(fixture("level0.lzh"));
    // The method stands in bytes 2 to 6, so index 5 is the digit changed next. The check stops the
    // test if the fixture no longer begins with a stored member.
    ASSERT_EQ(lh1.substr(2, 5), "-lh0-");
    lh1[5] = '1';
    unsigned char sum = 0;
    // Byte 0 holds the header's length counted from byte 2, and byte 1 the sum of those bytes
    // modulo 256. Without the cast a length above 127 could turn negative where char is signed.
    // Turning '0' into '1' raises the sum by one; left uncorrected, the header would fail its
    // checksum and the case would not be about the method.
    size_t end = 2 + static_cast<unsigned char>(lh1[0]);
    for (size_t i = 2; i < end; ++i) sum += static_cast<unsigned char>(lh1[i]);
    lh1[1] = static_cast<char>(sum);
    std::string oldMethod = scratch.root() + "/old-method.lzh";
    writeFile(oldMethod, lh1);
    std::string folderArchive = scratch.root() + "/folder.lzh";
    mkdir(folderArchive.c_str(), 0700);
    struct Case {
        std::string archive, member;
        Status status;
    };
    // "sub/.." is found but has the base name "..", which cannot be a file name, hence refusedName
    // and not notFound.
    const Case cases[] = {
        {fixture("missing.lzh"), "song.mid", Status::cannotOpen},
        {fixture("song.mid"), "song.mid", Status::cannotOpen},  // not an archive
        {folderArchive, "song.mid", Status::cannotOpen},
        {fixture("songs.lzh"), "nothere.mid", Status::notFound},
        {fixture("songs.lzh"), "sub", Status::notFound},
        {fixture("unsafe.lzh"), "sub/..", Status::refusedName},
        {fixture("damaged.lzh"), "broken.mid", Status::damaged},
        {truncated, "readme.txt", Status::damaged},
        {cut, "song.mid", Status::damaged},
        {oldMethod, kHyo + ".mid", Status::unsupported},
    };
    // Wrapped to one signature so that every failure runs through all three ways of extracting,
    // which must agree on the status.
    const std::function<Extracted(const std::string&, const std::string&)> extractions[] = {
        [&](const std::string& a, const std::string& m) { return access.extractSong(a, m); },
        [&](const std::string& a, const std::string& m) { return access.extractCompanion(a, m); },
        [&](const std::string& a, const std::string& m) { return access.extractOwnCopy(a, m); },
    };
    for (const Case& c : cases) {
        for (const auto& extract : extractions) {
            Extracted got = extract(c.archive, c.member);
            EXPECT_EQ(got.status, c.status) << c.archive << " " << c.member;
            EXPECT_TRUE(got.path.empty());
            // Both folders are checked after each single call, whichever folder it writes to, so a
            // leftover is reported with the case that made it, even under another name such as a
            // ~copy- one.
            EXPECT_EQ(folderEntries(scratch.temp()), Names{"EXT/"}) << c.archive << " " << c.member;
            EXPECT_EQ(folderEntries(scratch.ext()), Names{}) << c.archive << " " << c.member;
        }
    }
    // A good member before the damaged one still comes out.
    EXPECT_EQ(access.extractSong(fixture("damaged.lzh"), "song.mid").status, Status::ok);
    EXPECT_EQ(readFile(tempPath("song.mid")), songBytes());
}

TEST_F(ArchiveAccessTest, NeverWritesThroughALink) {
    std::string outside = scratch.root() + "/outside.mid";
    // Writing through a link would replace this text with the song's bytes.
    writeFile(outside, "keep");
    // The links stand exactly where the two extractions below will write.
    ASSERT_EQ(symlink(outside.c_str(), tempPath("song.mid").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), extPath("song.mid").c_str()), 0);

    EXPECT_EQ(access.extractSong(fixture("plain.lzh"), "song.mid").status, Status::ok);
    EXPECT_EQ(access.extractCompanion(fixture("plain.lzh"), "song.mid").status, Status::ok);
    EXPECT_EQ(readFile(outside), "keep");
    for (const std::string& path : {tempPath("song.mid"), extPath("song.mid")}) {
        struct stat st {};
        // lstat() describes the path itself. stat() would follow a remaining link to outside.mid
        // and report a regular file, hiding the mistake.
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
        EXPECT_EQ(readFile(path), songBytes());
    }

    // A temp folder or EXT that is itself a link is refused.
    test::ScratchTemp other;
    std::string linkedTemp = other.root() + "/linked";
    // The link leads to the real T of the first scratch folder, so following it would put the file
    // there.
    ASSERT_EQ(symlink(scratch.temp().c_str(), linkedTemp.c_str()), 0);
    FixedTempFolder linked(linkedTemp);
    ArchiveAccess viaLink(linked);
    ASSERT_TRUE(viaLink.load());
    EXPECT_EQ(viaLink.extractSong(fixture("songs.lzh"), "A.MID").status, Status::writeFailed);
    // EXT has to go before a link can take its name; rmdir() succeeds because nothing has been
    // extracted into it yet.
    ASSERT_EQ(rmdir(other.ext().c_str()), 0);
    ASSERT_EQ(symlink(scratch.ext().c_str(), other.ext().c_str()), 0);
    // Here the temp folder is a real one and only the EXT below it is a link, so the check has to
    // cover both levels.
    FixedTempFolder extLinked(other.temp());
    ArchiveAccess viaExtLink(extLinked);
    ASSERT_TRUE(viaExtLink.load());
    EXPECT_EQ(viaExtLink.extractCompanion(fixture("songs.lzh"), "A.MID").status, Status::writeFailed);
    EXPECT_EQ(viaExtLink.extractAll(fixture("songs.lzh")).status, Status::writeFailed);
    // The links lead to T and T/EXT of the first scratch folder, so a write through either would
    // show here. A.MID serves for this because song.mid already lies in both from the steps above.
    EXPECT_FALSE(exists(tempPath("A.MID")));
    EXPECT_FALSE(exists(extPath("A.MID")));
}

TEST_F(ArchiveAccessTest, ReleaseDeletesOnlyInsideTheTempFolder) {
    std::string sibling = scratch.temp() + "2";        // begins with T, but is another folder
    std::string upper = scratch.root() + "/~vortmp~";  // equal to T without regard to case
    // A folder inside T other than EXT: its files are not released either.
    std::string sub = scratch.temp() + "/sub";
    for (const std::string& dir : {sibling, upper, sub}) ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    struct Case {
        std::string path;
        bool deleted;
    };
    // The path with "/../" begins with T as text but leads to the root, so comparing the beginning
    // alone would delete the wrong file.
    const Case cases[] = {
        {tempPath("song.mid"), true},   {extPath("song.wrd"), true},      {scratch.root() + "/outside.mid", false},
        {sibling + "/song.mid", false}, {upper + "/song.mid", false},     {scratch.temp() + "/../outside2.mid", false},
        {sub + "/x.mid", false},        {"/nonexistent/song.mid", false},
    };
    for (const Case& c : cases) {
        // The folder of this path does not exist, so no file can be made; the case only shows that
        // releasing such a path does no harm to the test run.
        if (c.path != "/nonexistent/song.mid") writeFile(c.path, "x");
    }
    // Folders given in place of files must stay. EXT lies inside T, so finding it afterwards
    // vouches for both.
    access.releaseSong(scratch.temp());
    access.releaseSong(scratch.temp() + "/");
    access.releaseSong(scratch.ext());
    EXPECT_TRUE(exists(scratch.ext()));
    for (const Case& c : cases) {
        access.releaseSong(c.path);
        if (c.path == "/nonexistent/song.mid") continue;
        EXPECT_EQ(exists(c.path), !c.deleted) << c.path;
    }
}

TEST_F(ArchiveAccessTest, ExtractAllFillsTheCompanionFolder) {
    Extracted all = access.extractAll(fixture("wrd.lzh"));
    ASSERT_EQ(all.status, Status::ok);
    // For a whole archive the path is the folder with a closing slash, not a file.
    EXPECT_EQ(all.path, scratch.ext() + "/");
    EXPECT_EQ(folderEntries(scratch.ext()), (Names{"notes.txt", "song.cm6", "song.mid", "song.wrd"}));
    EXPECT_EQ(readFile(extPath("song.wrd")), text("@WRD song", 60));
    EXPECT_EQ(readFile(extPath("song.cm6")), text("cm6 setup", 30));

    // Names reaching outside are cut to their base names; "sub/.." is left out.
    ASSERT_EQ(access.extractAll(fixture("unsafe.lzh")).status, Status::ok);
    // extractAll() adds to what EXT holds: the four files of wrd.lzh are still there beside the
    // three new ones.
    EXPECT_EQ(folderEntries(scratch.ext()),
              (Names{"ab.mid", "abs.mid", "evil.mid", "notes.txt", "song.cm6", "song.mid", "song.wrd"}));
    EXPECT_EQ(folderEntries(scratch.root()), Names{"~VORTMP~/"});

    // A damaged member fails the whole command and leaves no part of itself.
    access.emptyCompanionFolder();
    EXPECT_EQ(access.extractAll(fixture("damaged.lzh")).status, Status::damaged);
    // song.mid came out before the damaged member was reached, and it stays although the call
    // fails.
    EXPECT_EQ(folderEntries(scratch.ext()), Names{"song.mid"});
    EXPECT_EQ(access.extractAll(fixture("missing.lzh")).status, Status::cannotOpen);
}

TEST_F(ArchiveAccessTest, EmptyingTheCompanionFolderDeletesFilesOnly) {
    writeFile(extPath("old.mid"), "x");
    writeFile(extPath("old.wrd"), "x");
    // The target does not exist, so a test that follows links would not see this entry; the link
    // itself has to be deleted.
    ASSERT_EQ(symlink("/nonexistent", extPath("link").c_str()), 0);
    ASSERT_EQ(mkdir(extPath("keep").c_str(), 0700), 0);
    writeFile(tempPath("song.mid"), "x");
    access.emptyCompanionFolder();
    EXPECT_EQ(folderEntries(scratch.ext()), Names{"keep/"});
    EXPECT_TRUE(exists(tempPath("song.mid")));
}

TEST_F(ArchiveAccessTest, PreparesAnArchiveSongForPlay) {
    // An archive whose extension is in upper case must be recognised within an item path as well.
    std::string upperArchive = scratch.root() + "/PLAIN.LZH";
    writeFile(upperArchive, readFile(fixture("plain.lzh")));
    struct Case {
        std::string item;
        Status status;
        std::string song;  // the returned path's name in T/EXT
        Names ext;         // T/EXT afterwards
    };
    const Case cases[] = {
        // A .wrd beside the song: the whole archive, so the script lies beside it.
        {fixture("wrd.lzh") + "/song.mid", Status::ok, "song.mid", {"notes.txt", "song.cm6", "song.mid", "song.wrd"}},
        // .gsd wins over .cm6; the other song's .wrd does not count.
        {fixture("gsd.lzh") + "/song.mid", Status::ok, "song.mid", {"SONG.GSD", "song.mid"}},
        {fixture("plain.lzh") + "/song.mid", Status::ok, "song.mid", {"song.mid"}},
        {upperArchive + "/SONG.MID", Status::ok, "song.mid", {"song.mid"}},
        // The companion comes out before the song is looked for.
        {fixture("level0.lzh") + "/sub/" + kHyo + ".mid", Status::notFound, "", {kHyo + ".cm6"}},
        {fixture("level0.lzh") + "/sub/" + kKyoku + ".mid", Status::ok, kKyoku + ".mid", {kKyoku + ".mid"}},
        {fixture("missing.lzh") + "/song.mid", Status::cannotOpen, "", {}},
        {fixture("damaged.lzh") + "/broken.mid", Status::damaged, "", {}},
    };
    for (const Case& c : cases) {
        // No case lists stale.wrd in its ext, so each one proves that EXT is emptied first, even
        // when the archive is then missing or damaged.
        writeFile(extPath("stale.wrd"), "from the song before");
        Extracted got = access.prepareForPlay(c.item);
        EXPECT_EQ(got.status, c.status) << c.item;
        // A failed preparation returns an empty path, so no caller is pointed at a file left in
        // EXT.
        EXPECT_EQ(got.path, c.song.empty() ? "" : extPath(c.song)) << c.item;
        EXPECT_EQ(folderEntries(scratch.ext()), c.ext) << c.item;
        if (got.ok()) {
            EXPECT_EQ(readFile(got.path), songBytes());
        }
    }
    // An ordinary file is played where it is, and nothing is touched.
    writeFile(extPath("stale.wrd"), "x");
    Extracted plain = access.prepareForPlay(fixture("song.mid"));
    EXPECT_EQ(plain.status, Status::ok);
    EXPECT_EQ(plain.path, fixture("song.mid"));
    EXPECT_EQ(folderEntries(scratch.ext()), Names{"stale.wrd"});
}

TEST(ArchiveSupport, OffUntilLoadedAndWithAnOldLibrary) {
    test::ScratchTemp scratch;
    FixedTempFolder folder(scratch.temp());
    ArchiveAccess access(folder);
    EXPECT_FALSE(access.available());
    EXPECT_EQ(access.versionText(), "libarchive: Not loaded");
    Names names;
    EXPECT_EQ(access.listSongs(fixture("songs.lzh"), names), Status::unavailable);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(access.findCompanions(fixture("wrd.lzh"), "song").status, Status::unavailable);
    EXPECT_EQ(access.extractSong(fixture("songs.lzh"), "song.mid").status, Status::unavailable);
    // The folder check that follows shows that none of these refused calls wrote a file.
    EXPECT_EQ(access.prepareForPlay(fixture("songs.lzh") + "/song.mid").status, Status::unavailable);
    EXPECT_EQ(folderEntries(scratch.temp()), Names{"EXT/"});

    ASSERT_TRUE(access.load());
    // The number packs three parts as major * 1000000 + minor * 1000 + patch: 3006002 gives 3,
    // then 3006 % 1000 = 6, then 2, so "3.6.2".
    int v = ArchiveAccess::libraryVersion();
    EXPECT_EQ(access.versionText(), "libarchive: Version " + std::to_string(v / 1000000) + "." +
                                        std::to_string(v / 1000 % 1000) + "." + std::to_string(v % 1000));
    access.unload();
    EXPECT_FALSE(access.available());

    // The limit lies above 3.0.4 and no higher than 3.1.0; a version of 0 is refused too.
    for (int old : {3000004, 2008005, 0}) EXPECT_FALSE(ArchiveAccess::isUsableVersion(old)) << old;
    for (int usable : {3001000, 3006002}) EXPECT_TRUE(ArchiveAccess::isUsableVersion(usable)) << usable;

    // Without a temp folder nothing can be extracted.
    FixedTempFolder none("");
    ArchiveAccess noTemp(none);
    // Loading does not depend on the temp folder; the lack of one shows only when something is
    // extracted.
    ASSERT_TRUE(noTemp.load());
    EXPECT_EQ(noTemp.extractSong(fixture("songs.lzh"), "song.mid").status, Status::unavailable);
}

}  // namespace
}  // namespace vorla::archive
