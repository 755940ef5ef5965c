// Tone lines, tone files (.ltn) and the tone tables of a mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/playback/device_setup.h"
#include "engine/playback/errors.h"
#include "engine/playback/tone_table.h"

namespace vorla::test {
namespace {

namespace fs = std::filesystem;

// Only the pairs in mapped are compared with the expected bank; other banks are covered just by
// the map-twice check.
struct LineCase {
    const char* line;
    std::vector<std::pair<uint8_t, uint8_t>> mapped;  // bank -> bank
};

class ToneLine : public ::testing::TestWithParam<LineCase> {};

// The expected rule: a listed bank maps to itself, any other to the multiple of 8 at or below it
// if that is listed, and otherwise to 0. With "0,8,16", bank 17 gives 16, but 24 gives 0 because
// 24 is not in the list.
TEST_P(ToneLine, MapsEachBankToAListedOneOrItsGroupOrZero) {
    ToneMap map{};
    ASSERT_TRUE(parseToneLine(GetParam().line, map));
    for (auto [from, to] : GetParam().mapped) EXPECT_EQ(map[from], to) << "bank " << int(from);
    // Mapping twice is mapping once.
    for (size_t v = 0; v < 128; ++v) EXPECT_EQ(map[map[v]], map[v]);
}

// Blanks around a number are accepted, but anything other than a comma after them ends the list
// without an error, so "0,64 junk,80" keeps 64 and loses 80. A line with no numbers at all still
// parses, and the banks checked for it go to 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, ToneLine,
    ::testing::Values(LineCase{"0,8,16", {{0, 0}, {8, 8}, {9, 8}, {17, 16}, {24, 0}, {3, 0}, {127, 0}}},
                      LineCase{"1", {{1, 1}, {0, 0}, {2, 0}}},
                      LineCase{" 0 ,\t8 , 127", {{8, 8}, {15, 8}, {127, 127}, {126, 0}, {120, 0}}},
                      LineCase{"", {{0, 0}, {5, 0}, {64, 0}}},
                      LineCase{"; not a comment inside the list", {{0, 0}, {1, 0}}},
                      LineCase{"24 32 40", {{24, 24}, {31, 24}, {32, 0}}},  // the list ends at "32"
                      LineCase{"56,\r", {{56, 56}, {63, 56}, {64, 0}}},
                      LineCase{"0,64 junk,80", {{64, 64}, {80, 0}, {70, 64}}},
                      LineCase{"000127", {{127, 0}, {12, 12}, {0, 0}}}));  // five digits: 12, then "7" ends it

// 127 is the last valid bank. "99999" fits in the five digits read for one number, so it is
// refused for its value and not split as "000127" is.
TEST(ToneLine, NumbersAbove127AreRejected) {
    ToneMap map{};
    EXPECT_FALSE(parseToneLine("0,128", map));
    EXPECT_FALSE(parseToneLine("99999", map));
    EXPECT_TRUE(parseToneLine("127", map));
}

// Even programs get the list "8,0" and odd ones "0,0", so a table shifted by one line shows up.
// Program 5 gets tone5 instead. The text in between follows each tone line, the last included, and
// must bring its own line end.
std::string toneFile(const std::string& version, int toneLines, bool drumLine, const std::string& between = "",
                     const std::string& tone5 = "0") {
    std::string text = version + "\r\n; generated\r\n";
    for (int p = 0; p < toneLines; ++p) {
        text += (p == 5 ? tone5 : std::to_string(p % 2 ? 0 : 8) + ",0") + "\r\n";
        text += between;
    }
    if (drumLine) text += "0,8,16,24,25,32\r\n";
    return text;
}

// The name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores, and it must be unique; hence Version0_5 for "0.5".
struct FileCase {
    const char* name;
    std::string text;
    int32_t result;
};

class ToneFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(ToneFile, IsReadOrRejected) {
    ToneFileTables tables;
    EXPECT_EQ(parseToneFile(GetParam().text, tables), GetParam().result);
}

// A file needs the word "Version" in this exact case, 128 tone lines and then a drum line.
// Versions 0.5 and 1.00 pass while 1.5 and 2 do not, and one bank above 127 rejects the whole
// file.
INSTANTIATE_TEST_SUITE_P(
    Files, ToneFile,
    ::testing::Values(FileCase{"Version1", toneFile("Version 1", 128, true), kToneOk},
                      FileCase{"Version0_5", toneFile("Version 0.5", 128, true), kToneOk},
                      FileCase{"Version1_00", toneFile("Version 1.00", 128, true), kToneOk},
                      FileCase{"Version2", toneFile("Version 2", 128, true), kToneBadFormat},
                      FileCase{"Version1_5", toneFile("Version 1.5", 128, true), kToneBadFormat},
                      FileCase{"NoVersionWord", toneFile("version 1", 128, true), kToneBadFormat},
                      FileCase{"NoDrumLine", toneFile("Version 1", 128, false), kToneBadFormat},
                      FileCase{"TooFewToneLines", toneFile("Version 1", 127, false), kToneBadFormat},
                      FileCase{"Empty", "", kToneBadFormat},
                      FileCase{"ToneAbove127", toneFile("Version 1", 128, true, "", "3,200"), kToneBadFormat},
                      FileCase{"CommentsBetween", toneFile("Version 1", 128, true, "  ; comment\n\t;x\n"), kToneOk}),
    [](const auto& info) { return std::string(info.param.name); });

// Program 5 alone lists 40, so bank 41 gives 40 only if its line landed in row 5. Rows 4 and 3
// check the neighbours: bank 9 gives 8 in the even row and 0 in the odd one. In the drum list 25
// is present and stays, while 26 falls back to 24.
TEST(ToneFile, CommentLinesDoNotShiftTheProgramNumbers) {
    ToneFileTables plain, commented;
    ASSERT_EQ(parseToneFile(toneFile("Version 1", 128, true, "", "40"), plain), kToneOk);
    ASSERT_EQ(parseToneFile(toneFile("Version 1", 128, true, " ;between\n", "40"), commented), kToneOk);
    EXPECT_EQ(plain.bankMap[5][41], 40);
    EXPECT_EQ(commented.bankMap[5][41], 40);
    EXPECT_EQ(commented.bankMap[4][9], 8);
    EXPECT_EQ(commented.bankMap[3][9], 0);
    EXPECT_EQ(commented.drumMap[25], 25);
    EXPECT_EQ(commented.drumMap[26], 24);
    EXPECT_EQ(commented.drumMap[33], 32);
    EXPECT_EQ(commented.drumMap[40], 0);
}

class ToneFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/vorla-tone-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is handed to load().
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return (dir_ / name).string();
    }
    fs::path dir_;
};

TEST_F(ToneFolder, LoadActivatesAndAFailedLoadKeepsTheOldTables) {
    ToneTables tones;
    // With "0,8" for program 5, bank 9 maps to 8, which differs both from the 9 of an inactive
    // port and from the 0 that the default list would give.
    const std::string good = write("sc55.ltn", toneFile("Version 1", 128, true, "", "0,8"));
    EXPECT_FALSE(tones.active(1));
    EXPECT_EQ(tones.mapBank(1, 5, 9), 9);  // inactive: as it is
    ASSERT_EQ(tones.load(1, good.c_str()), kToneOk);
    EXPECT_TRUE(tones.active(1));
    EXPECT_EQ(tones.mapBank(1, 5, 9), 8);
    EXPECT_EQ(tones.mapDrum(1, 26), 24);

    // Three ways to fail, none of which may touch the tables already active on port 1.
    EXPECT_EQ(tones.load(1, write("bad.ltn", "Version 3\n").c_str()), kToneBadFormat);
    EXPECT_EQ(tones.load(1, (dir_ / "missing.ltn").c_str()), kToneCannotOpen);
    EXPECT_EQ(tones.load(1, dir_.c_str()), kToneCannotOpen);  // a folder
    EXPECT_TRUE(tones.active(1));
    EXPECT_EQ(tones.mapBank(1, 5, 9), 8);

    // A null path is a request to clear the port, not an error. Port 7 is refused even though the
    // file is good, with the same result as a file that cannot be opened.
    EXPECT_EQ(tones.load(1, nullptr), kToneOk);
    EXPECT_FALSE(tones.active(1));
    EXPECT_EQ(tones.load(7, good.c_str()), kToneCannotOpen);
}

// On a case-sensitive file system the lower-case path does not exist, so load() has to find the
// file by comparing names without regard to case.
TEST_F(ToneFolder, ANameInAnotherCaseIsFound) {
    ToneTables tones;
    write("SC88.LTN", toneFile("Version 1", 128, true));
    EXPECT_EQ(tones.load(0, (dir_ / "sc88.ltn").c_str()), kToneOk);
}

TEST(ToneResult, ErrorNumbers) {
    EXPECT_EQ(toneResultError(kToneOk), kErrNone);
    EXPECT_EQ(toneResultError(kToneCannotOpen), kErrToneFileOpen);
    EXPECT_EQ(toneResultError(kToneBadFormat), kErrToneFileFormat);
    EXPECT_EQ(toneResultError(kToneNoMemory), kErrNoMemory);
}

TEST_F(ToneFolder, ModeTablesLoadForUsedPortsAndClearTheOthers) {
    const std::string good = write("a.ltn", toneFile("Version 1", 128, true));
    ToneTables tones;
    // All four ports start active, so that a port left alone by loadModeToneTables() would be told
    // apart from one it cleared.
    for (int p = 0; p < 4; ++p) ASSERT_EQ(tones.load(p, good.c_str()), kToneOk);
    ModeRecord mode{};
    mode.NumberOfPorts = 2;
    mode.Ports[0].UseToneFile = 1;
    std::snprintf(mode.Ports[0].ToneFileName, sizeof mode.Ports[0].ToneFileName, "%s", good.c_str());
    mode.Ports[2].UseToneFile = 1;  // beyond the port count: cleared all the same
    std::snprintf(mode.Ports[2].ToneFileName, sizeof mode.Ports[2].ToneFileName, "%s", good.c_str());
    EXPECT_EQ(loadModeToneTables(mode, tones), kToneOk);
    EXPECT_TRUE(tones.active(0));
    EXPECT_FALSE(tones.active(1));
    EXPECT_FALSE(tones.active(2));
    EXPECT_FALSE(tones.active(3));

    // Port 0 still has its good file here, so its success must not hide the failure of port 1.
    mode.Ports[1].UseToneFile = 1;
    std::snprintf(mode.Ports[1].ToneFileName, sizeof mode.Ports[1].ToneFileName, "%s/none.ltn", dir_.c_str());
    EXPECT_EQ(loadModeToneTables(mode, tones), kToneCannotOpen);
}

}  // namespace
}  // namespace vorla::test
