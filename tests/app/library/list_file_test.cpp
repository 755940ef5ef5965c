/*
 * Checks the text form of a song list in both directions, then the saving of such text to disk.
 * Songs built in memory go through the writer and are compared with exact text, then read into a
 * second, empty library and compared again. Two tables feed the reader hand-made text: one varies
 * headers, item lines and cut-off data, the other puts a single line inside a custom mode block.
 * Each test builds its own library or folder, so no list contents carry over from one case to the
 * next.
 */
#include "app/library/list_file.h"

#include <gtest/gtest.h>
#include <limits.h>

#include <cstring>

#include "app/modes/mode_storage.h"
#include "app/modes/reset_message.h"
#include "tests/app/library/support/library_fakes.h"

namespace vorla::test {
namespace {

using Strings = std::vector<std::string>;

// Flattens a list to one text line per song, path|title|mode|time|volume, so a whole list compares
// with a single string and a failure shows every field. Custom mode records are not part of this
// text, so tests that care about them must compare them separately.
std::string rows(const FileList& files) {
    std::string out;
    for (int i = 0; i < files.count(); ++i) {
        const SongItem& item = *files.getItem(i);
        out += item.path() + "|" + item.title() + "|" + std::string(item.modeName()) + "|" +
               std::to_string(item.time()) + "|" + std::to_string(item.volume()) + "\n";
    }
    return out;
}

// Builds a song in an archive with a two-port custom mode. The time is left unset on purpose: it
// stays at -1 and is written as "-1:00". Port 0 keeps the DeviceID that initModeRecord gave it,
// which shows up in the file as 65535.
std::unique_ptr<SongItem> workedItem() {
    auto item = std::make_unique<SongItem>("/m/PACK.LZH/SONG2.MID", "Song two");
    item->setModeName("<CUSTOM>");
    auto mode = std::make_unique<ModeRecord>();
    initModeRecord(*mode);
    mode->NumberOfPorts = 2;
    mode->Ports[0].InitMode = kInitGS;
    mode->Ports[1].DeviceID = 0;
    mode->Ports[1].InitMode = kInitUser;
    setResetMessage(mode->Ports[1], "F0 7E 7F 09 01 F7");
    // The item takes ownership of the record here, so it must be filled in before this line;
    // afterwards it is reached through customMode().
    item->setCustomMode(std::move(mode));
    item->setVolume(80);
    return item;
}

TEST(ListFileWriter, WritesTheHeaderAndTheWorkedItem) {
    LibraryFixture f;
    f.files().addItem(workedItem());
    // NumberOfPorts=2 gives lines for Port0 and Port1 alone. A reset message appears just for the
    // port that has one, and untouched settings such as MultiPortMode have no line. The block
    // stands between the mode line and the time, closed by <END>, and every line ends in CR LF,
    // the last one too.
    const std::string expected =
        "VORLA_FILE_LIST 3.1\r\nWIN32\r\nFTMIV\r\n"
        "/m/PACK.LZH/SONG2.MID\r\nSong two\r\n<CUSTOM>\r\nNumberOfPorts=2\r\nPort0.DeviceID=65535\r\n"
        "Port0.InitMode=2\r\nPort1.DeviceID=0\r\nPort1.InitMode=4\r\nPort1.ResetMessage=F0 7E 7F 09 01 F7\r\n"
        "<END>\r\n-1:00\r\n80\r\n";
    EXPECT_EQ(writeListFile(f.files()), expected);
}

// Minutes are not carried into hours: 3725 seconds is 62 * 60 + 5 and becomes "62:05". Seconds are
// padded to two digits, so 185 gives "3:05". The unset time -1 has a form of its own, "-1:00",
// which the reader turns back into -1.
TEST(ListFileWriter, WritesTimesAsMinutesAndTwoDigitSeconds) {
    struct Case {
        int seconds;
        const char* line;
    } cases[] = {{185, "3:05"}, {3725, "62:05"}, {0, "0:00"}, {-1, "-1:00"}};
    for (const Case& c : cases) {
        SongItem item("/a", "");
        item.setTime(c.seconds);
        // The line breaks on both sides make this match a whole line. Without the leading one, an
        // expected "2:05" would also be found inside "62:05".
        EXPECT_NE(writeListItem(item).find(std::string("\r\n") + c.line + "\r\n"), std::string::npos) << c.seconds;
    }
}

// Writes four different songs, reads them into a second library and compares both. The songs cover
// a custom record with few settings, no record at all, a custom mode name lacking its record, and
// a record with many settings changed.
TEST(ListFile, RoundTripKeepsCustomModesTimesAndVolumes) {
    LibraryFixture f;
    f.files().addItem(workedItem());
    auto plain = std::make_unique<SongItem>("/m/b.mid", "");
    // 31 characters is the longest mode name the reader takes; the ModeLineTooLong case in the
    // table below shows that 32 end the reading.
    plain->setModeName(std::string(31, 'm'));
    plain->setTime(185);
    // Volume 0 must come back as 0 and not be mistaken for a missing value, which reads as 100.
    plain->setVolume(0);
    f.files().addItem(std::move(plain));
    auto bare = std::make_unique<SongItem>("/m/c.mid", "C");
    bare->setModeName("<custom>");  // no record: the mode line only
    f.files().addItem(std::move(bare));
    auto full = workedItem();
    full->setPath("/m/d.mid");
    ModeRecord& m = *full->customMode();
    m.MultiPortMode = 2;
    m.UseSmfk32 = 1;
    std::strcpy(m.SmfkCfgFileName, "/m/conv.cfg");
    m.SmfkOptions = 5;
    // Ports[3] is the fourth port, so the count has to be 4 for the settings below to belong to a
    // port in use and reach the file.
    m.NumberOfPorts = 4;
    m.Ports[3].SC55map = 1;
    m.Ports[3].UseToneFile = 1;
    std::strcpy(m.Ports[3].ToneFileName, "/m/tones.ltn");
    f.files().addItem(std::move(full));
    // Queues a song in the source library so that the check for an empty play list after reading
    // means something: the file carries the songs but not the queue.
    f.plays().addIndex(0);

    const std::string written = writeListFile(f.files());
    LibraryFixture g;
    EXPECT_EQ(readListFile(written, g.files(), g.host), ListReadResult::Read);
    // This stops the test on a mismatch, because the lines below index the items that were read
    // without checking the count again.
    ASSERT_EQ(rows(g.files()), rows(f.files()));
    EXPECT_EQ(g.plays().count(), 0);
    // "<custom>" without a record comes back with a default one instead of eating the next lines.
    ASSERT_NE(g.files().getItem(2)->customMode(), nullptr);
    EXPECT_EQ(g.files().getItem(2)->customMode()->NumberOfPorts, 1);
    // Items 0 and 3 were given full records. Item 1 has no custom mode, and item 2 had no record
    // to compare with.
    for (int i : {0, 3}) {
        ASSERT_NE(g.files().getItem(i)->customMode(), nullptr);
        ModeRecord expected = *f.files().getItem(i)->customMode();
        // memcmp looks at the whole record, including the bytes after the end of the name. The
        // name field is therefore zeroed first and then set to the fixed name the reader gives a
        // custom record.
        std::memset(expected.Name, 0, sizeof expected.Name);
        std::strcpy(expected.Name, "<CUSTOM>");
        EXPECT_EQ(std::memcmp(g.files().getItem(i)->customMode(), &expected, sizeof expected), 0) << i;
    }
    // A second write must give the same bytes. Item 2 now has a default record that its source
    // lacked, so the writer has to produce the same text for a missing record and for a default
    // one.
    EXPECT_EQ(writeListFile(g.files()), written);
}

// One reader input with all its visible effects: the return value, the resulting songs in the
// format of rows(), and the messages shown to the user. The name also becomes part of the test's
// name, so it may hold only letters, digits and underscores and must be unique in the table.
struct ReadCase {
    const char* name;
    std::string data;
    ListReadResult result;
    std::string rows;
    Strings messages;
};
// GoogleTest finds this function through the argument's namespace and prints the case name on
// failure instead of the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

const char* kHeader = "VORLA_FILE_LIST 3.1\r\nWIN32\r\nFTMIV\r\n";
// Expected for a wrong system word, a missing format word, an unreadable version and a last line
// without its line feed. Data that stops at a line end inside an item gives Partial with no
// message at all.
const char* kBadFormat = "ﾌｧｲﾙのﾌｫｰﾏｯﾄが不正です";

class ListFileReader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ListFileReader, ReadsWhatTheFileHolds) {
    const ReadCase& c = GetParam();
    LibraryFixture f;
    // Refused goes with an empty list in the table, while Partial keeps the songs that were read.
    // An over-long path loses just its own item and reading goes on with /b, but an over-long mode
    // line ends the reading, so the later /c is not taken.
    EXPECT_EQ(readListFile(c.data, f.files(), f.host), c.result);
    // How many lines an item has depends on the header: two without one (path, title), three in
    // version 2.5 (plus mode) and five from 3.0 on (plus time and volume). Values that are not in
    // the file come out as mode Default, time -1 and volume 100.
    EXPECT_EQ(rows(f.files()), c.rows);
    EXPECT_EQ(f.host.messages, c.messages);
}

// Volumes are clamped to 0..100, so 150 becomes 100 and -5 becomes 0. "0:7" is 7 seconds, while
// "-3:10" and "abc" both give the unknown time -1. An empty volume line means 100. In
// TitleCutToItsBound byte 255 would be the first half of a double-byte character, so 254 bytes are
// kept; the plain title of 'u' characters keeps all 255.
INSTANTIATE_TEST_SUITE_P(
    Table, ListFileReader,
    ::testing::Values(
        ReadCase{"ClampsVolumes",
                 std::string(kHeader) + "/a\r\n\r\nGS\r\n3:05\r\n150\r\n/b\r\nB\r\nXG\r\n0:7\r\n-5\r\n",
                 ListReadResult::Read,
                 "/a||GS|185|100\n/b|B|XG|7|0\n",
                 {}},
        ReadCase{"Version2",
                 "VORLA_FILE_LIST 2.5\r\nDOS\r\n/a\r\nA\r\nGS\r\n/b\r\nB\r\nXG\r\n",
                 ListReadResult::Read,
                 "/a|A|GS|-1|100\n/b|B|XG|-1|100\n",
                 {}},
        ReadCase{"Version30",
                 "VORLA_FILE_LIST 3.0\r\nWIN32\r\nFTMIV\r\n/a\r\nA\r\nGS\r\n1:00\r\n50\r\n",
                 ListReadResult::Read,
                 "/a|A|GS|60|50\n",
                 {}},
        ReadCase{"Version32",
                 "VORLA_FILE_LIST 3.2\r\nWIN32\r\nFTMIV\r\n/a\r\nA\r\nGS\r\n1:00\r\n50\r\n",
                 ListReadResult::Refused,
                 "",
                 {"サポートされていないファイルのバージョンです。\r\n最新版を使ってください。"}},
        ReadCase{"Version4",
                 "VORLA_FILE_LIST 4.0\r\n",
                 ListReadResult::Refused,
                 "",
                 {"サポートされていないファイルのバージョンです。\r\n最新版を使ってください。"}},
        ReadCase{"Headerless",
                 "C:\\SONGS\\A.MID\r\nFirst\r\nC:\\SONGS\\B.MID\r\n\r\n",
                 ListReadResult::Read,
                 "C:\\SONGS\\A.MID|First|Default|-1|100\nC:\\SONGS\\B.MID||Default|-1|100\n",
                 {}},
        ReadCase{
            "BadSystemWord", "VORLA_FILE_LIST 3.1\r\nLINUX\r\nFTMIV\r\n", ListReadResult::Refused, "", {kBadFormat}},
        ReadCase{
            "MissingFormatWord", "VORLA_FILE_LIST 3.1\r\nWIN32\r\n/a\r\n", ListReadResult::Refused, "", {kBadFormat}},
        ReadCase{"UnreadableVersion",
                 "VORLA_FILE_LIST x.y\r\nWIN32\r\nFTMIV\r\n",
                 ListReadResult::Refused,
                 "",
                 {kBadFormat}},
        ReadCase{"LastLineWithoutLineFeed",
                 std::string(kHeader) + "/a\r\nA\r\nGS\r\n1:00\r\n50\r\n/b\r\nB\r\nGS\r\n1:00\r\n50",
                 ListReadResult::Partial,
                 "/a|A|GS|60|50\n/b|B|GS|60|50\n",
                 {kBadFormat}},
        ReadCase{"CutInsideAnItem",
                 std::string(kHeader) + "/a\r\nA\r\nGS\r\n1:00\r\n50\r\n/b\r\nB\r\n",
                 ListReadResult::Partial,
                 "/a|A|GS|60|50\n",
                 {}},
        ReadCase{"CutInsideABlock",
                 std::string(kHeader) + "/a\r\nA\r\nGS\r\n1:00\r\n50\r\n/b\r\nB\r\n<CUSTOM>\r\nNumberOfPorts=1\r\n",
                 ListReadResult::Partial,
                 "/a|A|GS|60|50\n",
                 {}},
        ReadCase{"ModeLineTooLong",
                 std::string(kHeader) + "/a\r\nA\r\nGS\r\n1:00\r\n50\r\n/b\r\nB\r\n" + std::string(32, 'm') +
                     "\r\n1:00\r\n50\r\n/c\r\nC\r\nGS\r\n1:00\r\n50\r\n",
                 ListReadResult::Partial,
                 "/a|A|GS|60|50\n",
                 {}},
        ReadCase{"SamePathTwice",
                 std::string(kHeader) + "/a\r\nA\r\nGS\r\n1:00\r\n50\r\n/A\r\nB\r\nGS\r\n1:00\r\n50\r\n",
                 ListReadResult::Read,
                 "/a|A|GS|60|50\n/A|B|GS|60|50\n",
                 {}},
        // Each field keeps what it can hold: a title its 255 bytes (never half a double-byte
        // character), a path what the system allows (an item with a longer one is left out).
        ReadCase{"TitleCutToItsBound",
                 std::string(kHeader) + "/a\r\n" + std::string(254, 't') + "\x82\xA0\x82\xA0\r\nGS\r\n1:00\r\n50\r\n" +
                     "/b\r\n" + std::string(1 << 20, 'u') + "\r\nGS\r\n1:00\r\n50\r\n",
                 ListReadResult::Read,
                 "/a|" + std::string(254, 't') + "|GS|60|50\n/b|" + std::string(255, 'u') + "|GS|60|50\n",
                 {}},
        ReadCase{"PathBeyondTheSystemsBound",
                 std::string(kHeader) + "/" + std::string(PATH_MAX, 'p') + "\r\nA\r\nGS\r\n1:00\r\n50\r\n" +
                     "/b\r\nB\r\nGS\r\n1:00\r\n50\r\n",
                 ListReadResult::Partial,
                 "/b|B|GS|60|50\n",
                 {}},
        ReadCase{"LongBlockLineSkippedPastItsBound",
                 std::string(kHeader) + "/a\r\nA\r\n<CUSTOM>\r\nNumberOfPorts=2" + std::string(100000, ' ') +
                     "\r\n<END>\r\n1:00\r\n50\r\n",
                 ListReadResult::Read,
                 "/a|A|<CUSTOM>|60|50\n",
                 {}},
        ReadCase{"LineFeedsOnlyAndOddTimes",
                 "VORLA_FILE_LIST 3.1\nWIN32\nFTMIV\n/a\nA\nGS\n-3:10\n\n/b\nB\nGS\nabc\n7\n",
                 ListReadResult::Read,
                 "/a|A|GS|-1|100\n/b|B|GS|-1|7\n",
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// One line of a custom mode block and a test of the record it leads to. The check is a plain
// function pointer, so the lambdas in the table must not capture anything.
struct BlockCase {
    const char* name;
    const char* line;
    // Checked on the read record.
    bool (*check)(const ModeRecord&);
};
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

// The path part is 260 characters long, and the table expects it to be dropped altogether, not
// shortened. The string lives at namespace scope because BlockCase keeps just a pointer to its
// characters.
const std::string kLongName = "SmfkCfgFileName=/" + std::string(259, 'x');

class ListFileBlockKeys : public ::testing::TestWithParam<BlockCase> {};

// Puts the line under test between "<Custom>" and "<end>", whose mixed case shows that both
// markers match in any letter case. The reading has to succeed even for a bad line, since such a
// line must not spoil the song around it.
TEST_P(ListFileBlockKeys, AreTakenAsTheRulesSay) {
    LibraryFixture f;
    const std::string data =
        std::string(kHeader) + "/a\r\n\r\n<Custom>\r\n" + GetParam().line + "\r\n<end>\r\n-1:00\r\n100\r\n";
    ASSERT_EQ(readListFile(data, f.files(), f.host), ListReadResult::Read);
    ASSERT_NE(f.files().getItem(0)->customMode(), nullptr);
    EXPECT_TRUE(GetParam().check(*f.files().getItem(0)->customMode()));
}

// Numbers are read leniently: blanks and a sign may come first and reading stops at the first
// other character, so "  +3x" is 3. A port count of 9 is limited to 4, while 65539 is cut to 16
// bits and leaves 65539 - 65536 = 3. The "Port" prefix must match in case, but the field name
// after the dot need not. Reset text with a half byte, as in "F0 7", leaves the message empty.
INSTANTIATE_TEST_SUITE_P(
    Table, ListFileBlockKeys,
    ::testing::Values(
        BlockCase{"LowerPortPrefixIgnored", "port0.DeviceID=1",
                  [](const ModeRecord& m) { return m.Ports[0].DeviceID == kDeviceMapper; }},
        BlockCase{"FieldNameAnyCase", "Port0.deviceid=1", [](const ModeRecord& m) { return m.Ports[0].DeviceID == 1; }},
        BlockCase{"Port4Ignored", "Port4.DeviceID=1",
                  [](const ModeRecord& m) {
                      // Port numbers run from 0 to 3. Looking at all the ports shows that the
                      // value for Port4 did not land in a neighbouring one either.
                      for (const PortSettings& p : m.Ports) {
                          if (p.DeviceID != kDeviceMapper) return false;
                      }
                      return true;
                  }},
        BlockCase{"KeyAnyCaseWithBlanksAndSign", "numberofports=  +3x",
                  [](const ModeRecord& m) { return m.NumberOfPorts == 3; }},
        BlockCase{"PortsAboveFourTakenAsFour", "NumberOfPorts=9",
                  [](const ModeRecord& m) { return m.NumberOfPorts == 4; }},
        BlockCase{"CutToTheFieldWidth", "Port1.InitMode=65539",
                  [](const ModeRecord& m) { return m.Ports[1].InitMode == 3; }},
        BlockCase{"InvalidResetText", "Port2.ResetMessage=F0 7",
                  [](const ModeRecord& m) { return m.Ports[2].ResetLength == 0; }},
        BlockCase{
            "ResetText", "Port2.ResetMessage=f0 41 10 42 12 40 00 7F 00 41 F7",
            [](const ModeRecord& m) { return m.Ports[2].ResetLength == 11 && m.Ports[2].ResetBytes[10] == 0xF7; }},
        BlockCase{"LongFileNameDropped", kLongName.c_str(),
                  [](const ModeRecord& m) { return m.SmfkCfgFileName[0] == '\0'; }},
        BlockCase{"UnknownAndMalformedLinesIgnored", "=3", [](const ModeRecord& m) { return m.NumberOfPorts == 1; }},
        BlockCase{"NameIsCustom", "Whatever=1", [](const ModeRecord& m) { return std::string(m.Name) == "<CUSTOM>"; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A successful save replaces the old text completely. A save into a folder that does not exist
// reports failure through its return value, and the earlier file must still hold what it held
// before.
TEST(ListFile, SavingReplacesTheFileWholeOrNotAtAll) {
    ScratchFolder folder;
    const std::string path = folder.write("list.mls", "old contents");
    EXPECT_TRUE(writeFileAtomically(path, "new contents"));
    EXPECT_EQ(readWholeFile(path), "new contents");
    EXPECT_FALSE(writeFileAtomically(folder.file("missing/list.mls"), "x"));
    EXPECT_EQ(readWholeFile(path), "new contents");
}

}  // namespace
}  // namespace vorla::test
