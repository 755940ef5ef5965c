/*
 * Checks the song item as a value, and the text helpers used with it. The item tests change one
 * item or its copy and verify that the other stays as it was, because mode names are shared
 * between items while each item owns its custom mode record. The helper tests feed the mode name
 * cutter, the archive path functions and the case-blind comparison with byte strings, including
 * CP932 text whose two-byte characters must be handled whole. Path and comparison cases come from
 * tables, so a new case is one more row.
 */
#include "app/library/song_item.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/library/library_text.h"
#include "app/modes/mode_storage.h"

namespace vorla {
namespace {

TEST(SongItem, CreationFormsStartUnmeasuredAtFullVolume) {
    ModeNameBytes name = makeModeName("GS");
    name[20] = 'x';  // bytes after the zero are kept too: all 32 are copied
    const SongItem forms[] = {SongItem(), SongItem("/m/a.mid", "A"), SongItem("/m/a.mid", "A", name)};
    for (const SongItem& item : forms) {
        EXPECT_EQ(item.time(), kUnknownTime);
        EXPECT_EQ(item.volume(), 100);
        EXPECT_EQ(item.customMode(), nullptr);
    }
    EXPECT_EQ(forms[1].modeName(), "");
    // Compares whole arrays: text read up to the zero would be "GS" with or without the 'x' at
    // index 20.
    EXPECT_EQ(forms[2].modeNameBytes(), name);
}

TEST(SongItem, CopyOwnsItsOwnCustomMode) {
    SongItem item("/m/a.mid", "A");
    item.setModeName("<custom>");
    auto mode = std::make_unique<ModeRecord>();
    initModeRecord(*mode);
    mode->NumberOfPorts = 3;
    item.setCustomMode(std::move(mode));
    item.setTime(185);
    item.setVolume(80);

    SongItem copy(item);
    ASSERT_NE(copy.customMode(), nullptr);
    EXPECT_NE(copy.customMode(), item.customMode());
    // The change goes through the original's record, 3 to 1; the copy must still read 3, which
    // fails if both point at one record.
    item.customMode()->NumberOfPorts = 1;
    EXPECT_EQ(copy.customMode()->NumberOfPorts, 3);
    EXPECT_TRUE(copy.hasCustomModeName());
    EXPECT_EQ(copy.time(), 185);
    EXPECT_EQ(copy.volume(), 80);
    // A copy takes a serial of its own, so the two stay distinguishable even with equal contents.
    EXPECT_NE(copy.serial(), item.serial());

    ModeRecord detected{};
    initModeRecord(detected);
    // A detected mode displaces the custom one: the owned record goes, and the name changes from
    // "<custom>" to "Default".
    copy.setDetectedMode(detected);
    EXPECT_EQ(copy.customMode(), nullptr);
    EXPECT_EQ(copy.modeName(), "Default");
}

// Items share one copy of each mode name; a name changed on one item must not change another's,
// and names taken on several threads at once (the length worker, the window) come out whole.
TEST(SongItem, SharedModeNamesStayPerItem) {
    SongItem a("/m/a.mid", "A");
    SongItem b("/m/b.mid", "B");
    a.setModeName("GS");
    b.setModeName("GS");
    // b held the same name as a until here, so overwriting the shared copy in place would show up
    // in a.
    b.setModeName("XG");
    EXPECT_EQ(a.modeName(), "GS");
    EXPECT_EQ(b.modeName(), "XG");
    ModeNameBytes tail = makeModeName("GS");
    // Index 31 is the last of the 32 bytes. The text still reads "GS", so telling this name from
    // a's takes all the bytes, not the text before the zero.
    tail[31] = 'y';
    b.setModeNameBytes(tail);
    EXPECT_EQ(a.modeNameBytes(), makeModeName("GS"));
    EXPECT_EQ(b.modeNameBytes(), tail);

    // Sized before the threads start, since they hold a reference to the vector; each thread
    // writes just its own element.
    std::vector<SongItem> items(8);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < items.size(); ++t) {
        threads.emplace_back([&items, t] {
            for (int i = 0; i < 200; ++i) items[t].setModeName("Mode " + std::to_string(t * 1000 + i % 50));
        });
    }
    for (std::thread& thread : threads) thread.join();
    // The last turn has i = 199, and 199 % 50 = 49, so the item of thread 3 must end on "Mode
    // 3049".
    for (size_t t = 0; t < items.size(); ++t) EXPECT_EQ(items[t].modeName(), "Mode " + std::to_string(t * 1000 + 49));
}

TEST(SongItem, VolumeAndTimeStayInRange) {
    SongItem item;
    item.setVolume(150);
    EXPECT_EQ(item.volume(), 100);
    item.setVolume(-5);
    EXPECT_EQ(item.volume(), 0);
    EXPECT_TRUE(item.setTimeIfUnknown(30));
    // The first time to arrive wins: 40 is refused and 30 stays.
    EXPECT_FALSE(item.setTimeIfUnknown(40));
    EXPECT_EQ(item.time(), 30);
}

TEST(ModeName, CutsAt31BytesNeverInsideADoubleByteCharacter) {
    EXPECT_EQ(std::strlen(makeModeName(std::string(40, 'a')).data()), 31u);
    // 30 ASCII bytes and then "曲" (8B C8): the character does not fit and is left out.
    std::string name = std::string(30, 'a') + "\x8B\xC8";
    EXPECT_EQ(std::string(makeModeName(name).data()), std::string(30, 'a'));
}

struct PathCase {
    const char* path;
    const char* archive;  // "" for an ordinary path
    const char* member;
    const char* display;
    const char* folder;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.path; }

class SongPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(SongPaths, SplitAsTheArchiveRuleSays) {
    const PathCase& c = GetParam();
    auto member = splitArchivePath(c.path);
    EXPECT_EQ(member.has_value(), *c.archive != '\0');
    if (member) {
        EXPECT_EQ(member->archive, c.archive);
        EXPECT_EQ(member->member, c.member);
        // Joining must restore the exact path, also for an empty member: "/m/pack.lzh" and "" give
        // "/m/pack.lzh/" with its slash.
        EXPECT_EQ(joinArchivePath(member->archive, member->member), c.path);
    }
    EXPECT_EQ(displayName(c.path), c.display);
    EXPECT_EQ(SongFolder(c.path), c.folder);
}

// An archive is a path component that ends in .lzh in any case and has a slash after it. So
// "x.lzh.d" is an ordinary folder, "a.Lzh" is split, and "/m/old.lzh" stays a plain file. The
// folder of a member is the one that holds the archive, not a folder inside it.
INSTANTIATE_TEST_SUITE_P(
    Table, SongPaths,
    ::testing::Values(PathCase{"/m/song.mid", "", "", "song.mid", "/m"},
                      PathCase{"/m/PACK.LZH/SONG01.MID", "/m/PACK.LZH", "SONG01.MID", "SONG01.MID", "/m"},
                      PathCase{"/m/x.lzh.d/a.Lzh/sub/b.rcp", "/m/x.lzh.d/a.Lzh", "sub/b.rcp", "b.rcp", "/m/x.lzh.d"},
                      PathCase{"/m/old.lzh", "", "", "old.lzh", "/m"},
                      // the archive with no member named: still the archive's item
                      PathCase{"/m/pack.lzh/", "/m/pack.lzh", "", "", "/m"}, PathCase{"/a.mid", "", "", "a.mid", "/"}));

struct CompareCase {
    const char* a;
    const char* b;
    int sign;
};
void PrintTo(const CompareCase& c, std::ostream* os) {
    for (const char* p : {c.a, c.b}) {
        // Goes through unsigned char because a signed char 0x83 would widen to ffffff83. Hex keeps
        // CP932 bytes readable in the test output.
        for (; *p; ++p) *os << std::hex << (static_cast<unsigned>(static_cast<unsigned char>(*p)));
        *os << "_";
    }
}

class CompareIgnoringCase_Table : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareIgnoringCase_Table, Orders) {
    const CompareCase& c = GetParam();
    int r = compareIgnoringCase(c.a, c.b);
    // Reduces the result to -1, 0 or 1, since the size of a nonzero result is not part of the
    // contract.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
}

// In the last row the second bytes, 41 and 61, are "A" and "a" in ASCII. Folding byte by byte
// would call the two characters equal; folding by character keeps them apart, with 41 before 61.
INSTANTIATE_TEST_SUITE_P(Table, CompareIgnoringCase_Table,
                         ::testing::Values(CompareCase{"C:\\A\\X.MID", "c:\\a\\x.mid", 0},
                                           CompareCase{"/m/Song.MID", "/m/song.mid", 0}, CompareCase{"abc", "ABD", -1},
                                           CompareCase{"ab", "a", 1},
                                           // CP932 text: full-width letters fold; "ア" (83 41) is not "ア" with 'a'.
                                           CompareCase{"\x82\x60\x82\x61", "\x82\x81\x82\x82", 0},
                                           CompareCase{"\x83\x41", "\x83\x61", -1}));

}  // namespace
}  // namespace vorla
