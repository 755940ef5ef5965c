/*
 * Checks how a song's path, title, memo and reset type lead to a slot in the mode table. The tests
 * go from the inside out: one search string against one text, then the whole choice over the
 * built-in modes, then the cutting of the home folder from a path before it is searched. Results
 * are mostly compared by the name in the chosen slot, so a failure shows which mode won. One test
 * replaces HOME for the whole process and puts it back at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/modes/mode_detection.h"
#include "app/modes/mode_storage.h"
#include "app/modes/normalise_text.h"
#include "shared/cp932.h"
#include "tests/app/modes/support/text_cases.h"

namespace vorla {
namespace {

struct MatchCase {
    const char* search;
    const char* text;
    // Without a value the reset type is unknown, and a "#" entry can then match only as plain
    // text.
    std::optional<int32_t> systemType;
    bool matches;
};
void PrintTo(const MatchCase& c, std::ostream* os) {
    // The strings are printed as hex, and an absent type as -1, which no listed case uses.
    printHex(os, {c.search, c.text});
    *os << c.systemType.value_or(-1);
}

class MatchSearchString_Entries : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchSearchString_Entries, MatchAsListed) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(matchSearchString(normaliseText(c.search), normaliseText(c.text), c.systemType), c.matches)
        << "'" << c.search << "' in '" << c.text << "'";
}

// Entries are split at commas and trimmed, and an empty one matches nothing: "XG,  ,MU80" finds
// "mu80" through its third entry, while ",," finds nothing in any text. "#gs" matches type 2
// whatever the text says. "55" is found inside "track55.mid", so an entry need not be a whole
// word.
INSTANTIATE_TEST_SUITE_P(
    Table, MatchSearchString_Entries,
    ::testing::Values(MatchCase{" MU80 ", "song for mu80", std::nullopt, true},
                      MatchCase{"XG,  ,MU80", "mu80", std::nullopt, true}, MatchCase{"   ", "   ", std::nullopt, false},
                      MatchCase{",,", "anything", std::nullopt, false}, MatchCase{"", "", std::nullopt, false},
                      MatchCase{"#gs", "nothing here", 2, true}, MatchCase{"#GS", "nothing here", 3, false},
                      MatchCase{"#XG", "nothing here", std::nullopt, false},
                      MatchCase{"#XG", "a #xg text", std::nullopt, true}, MatchCase{"#GM,piano", "piano", 1, true},
                      MatchCase{"55", "track55.mid", std::nullopt, true}));

struct DetectCase {
    const char* name;
    const char* path;
    const char* title;  // UTF-8
    const char* memo;
    // Goes into Reset: 2 leads to "GS" and 3 to "XG", while 0 leaves the choice to the texts.
    int32_t systemType;
    const char* mode;
};
void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.name; }

class DetectMode_BuiltIn : public ::testing::TestWithParam<DetectCase> {
protected:
    void SetUp() override { installBuiltInModes(table_); }
    ModeTable table_{};
};

TEST_P(DetectMode_BuiltIn, ChoosesTheListedMode) {
    const DetectCase& c = GetParam();
    FileInformation info{};
    info.Reset = c.systemType;
    // The path goes in as UTF-8, but title and memo as CP932, so the full-width "ＸＧ" in a path is
    // found only if the callee converts the path itself.
    int slot = detectModeSlot(table_, c.path, sjis(c.title), sjis(c.memo), &info);
    EXPECT_STREQ(table_.Modes[slot].Name, c.mode);
}

// "sc-88 xg version" fits both "GS" in slot 1 (by "88") and "XG" in slot 3, and the higher slot
// must win.
INSTANTIATE_TEST_SUITE_P(Table, DetectMode_BuiltIn,
                         ::testing::Values(DetectCase{"XgReset", "/m/a.mid", "", "", 3, "XG"},
                                           DetectCase{"FullWidthGsTitle", "/m/a.mid", "ＧＳ対応", "", 0, "GS"},
                                           DetectCase{"Sc55InPath", "/m/SC55/a.mid", "", "", 0, "GS(SC55map)"},
                                           DetectCase{"Track55", "/m/TRACK55.MID", "", "", 0, "GS(SC55map)"},
                                           DetectCase{"Nothing", "/m/a.mid", "piano solo", "", 0, "Default"},
                                           DetectCase{"XgBeforeGs88", "/m/a.mid", "sc-88 xg version", "", 0, "XG"},
                                           DetectCase{"GsReset", "/m/a.mid", "", "", 2, "GS"},
                                           DetectCase{"MemoSaysMu80", "/m/a.rcp", "", "ＭＵ８０用", 0, "XG"},
                                           DetectCase{"Utf8PathKana", "/m/ＸＧ曲.mid", "", "", 0, "XG"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DetectMode, PathBelowHome) {
    const struct {
        const char* path;
        const char* home;
        const char* searched;
    } cases[] = {
        {"/home/bgs/music/a.mid", "", "/music/a.mid"},                // any user's home folder
        {"/home/bgs", "", ""},                                        // the folder itself
        {"/home/xg88/a.lzh/gs.mid", "/home/other", "/a.lzh/gs.mid"},  // an archive member keeps its name
        {"/srv/gs55/songs/a.mid", "/srv/gs55", "/songs/a.mid"},       // $HOME elsewhere
        {"/srv/gs55/songs/a.mid", "/srv/gs55/", "/songs/a.mid"},      // with a trailing '/'
        {"/srv/gs555/a.mid", "/srv/gs55", "/srv/gs555/a.mid"},        // a folder that only begins like it
        {"/home//a.mid", "", "/home//a.mid"},                         // no name: nothing cut
        {"/home/", "", "/home/"},
        {"/mnt/home/gs/a.mid", "/", "/mnt/home/gs/a.mid"},  // "/" is no home folder to cut
        {"relative/a.mid", "", "relative/a.mid"},
    };
    for (const auto& c : cases) EXPECT_EQ(pathBelowHome(c.path, c.home), c.searched) << c.path << " in " << c.home;
}

TEST(DetectMode, TheHomeFolderNamesNoMode) {
    ModeTable table{};
    installBuiltInModes(table);
    const char* saved = std::getenv("HOME");
    // Copied before setenv, which may invalidate the string that getenv returned.
    const std::string kept = saved ? saved : "";
    setenv("HOME", "/srv/xg-user", 1);
    const struct {
        const char* path;
        const char* mode;
    } cases[] = {
        {"/home/bgs/music/a.mid", "Default"},  // "gs" in the user's name only
        {"/home/sc88/a.mid", "Default"},
        {"/srv/xg-user/a.mid", "Default"},        // $HOME's own path
        {"/home/bgs/SC55/a.mid", "GS(SC55map)"},  // the rest of the path still counts
        {"/home/bgs/xg/a.mid", "XG"},
        {"/srv/xg-user-2/a.mid", "XG"},  // not below $HOME
    };
    for (const auto& c : cases)
        EXPECT_STREQ(table.Modes[detectModeSlot(table, c.path, "", "", nullptr)].Name, c.mode) << c.path;
    // A HOME that was not set is removed again, not left behind as an empty string.
    if (saved)
        setenv("HOME", kept.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(DetectMode, TopModeWithoutSearchStringsDecidesWhatNothingElseMatches) {
    ModeTable table{};
    installBuiltInModes(table);
    std::swap(table.Modes[0], table.Modes[3]);  // "XG" on top, "Default" in slot 3
    // "XG" has an empty SearchString2 already, so slot 0 now has nothing to match with and can win
    // only as the fallback.
    std::memset(table.Modes[0].SearchString1, 0, sizeof table.Modes[0].SearchString1);
    EXPECT_STREQ(table.Modes[detectModeSlot(table, "/m/a.mid", "plain", "", nullptr)].Name, "XG");
    // Slots past the count are not looked at.
    table.ModeCount = 2;
    // Slot 2 would now match the title, but with a count of 2 only slots 0 and 1 compete; "GS"
    // does not match, so slot 0 remains.
    std::strcpy(table.Modes[2].SearchString1, "plain");
    EXPECT_EQ(detectModeSlot(table, "/m/a.mid", "plain", "", nullptr), 0);
}

}  // namespace
}  // namespace vorla
