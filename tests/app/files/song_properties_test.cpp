// The texts and choices of the MIDI file properties window, without a screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/files/song_properties.h"

namespace vorla {
namespace {

TEST(SongProperties, Texts) {
    const struct {
        uint64_t bytes;
        const char* size;
    } sizes[] = {{0, "0 KB"}, {1, "1 KB"}, {1024, "1 KB"}, {1025, "2 KB"}, {5ull << 32, "20971520 KB"}};
    // Sizes round up to whole kilobytes, so 1025 bytes give 2 KB. The last case is 21474836480
    // bytes, which no longer fits in 32 bits; divided by 1024 it is 20971520.
    for (const auto& c : sizes) EXPECT_EQ(sizeText(c.bytes), c.size) << c.bytes;

    const struct {
        int32_t seconds;
        const char* text;
    } times[] = {{-1, "不明"},       {-7, "不明"},       {0, "0 分 00 秒"},
                 {59, "0 分 59 秒"}, {61, "1 分 01 秒"}, {6000, "100 分 00 秒"}};
    // Any negative length reads as unknown. Minutes are not carried into hours, so 6000 seconds
    // stay 100 minutes, and only the seconds are padded to two digits.
    for (const auto& c : times) EXPECT_EQ(playingTimeText(c.seconds), c.text) << c.seconds;

    const struct {
        int volume, step, after;
    } volumes[] = {{50, 10, 60}, {95, 10, 100}, {5, -10, 0}, {0, -1, 0}, {100, 1, 100}};
    // The result is held within 0 to 100: 95 + 10 stops at 100, and 5 - 10 stops at 0.
    for (const auto& c : volumes) EXPECT_EQ(steppedVolume(c.volume, c.step), c.after);
}

TEST(SongProperties, ModificationTimeAsYearMonthDayAndTime) {
    const char* saved = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer from getenv. The pointer is later
    // only tested for null, to tell an unset variable from an empty one.
    const std::string before = saved ? saved : "";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(modificationTimeText(0), "1970/01/01 00:00:00");
    EXPECT_EQ(modificationTimeText(1767323045), "2026/01/02 03:04:05");
    if (saved)
        setenv("TZ", before.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(SongProperties, MemoLines) {
    const std::string line28(28, 'a'), line30(30, 'b');
    const struct {
        const char* label;
        std::string memo;
        const char* kind;
        std::string lines;
    } cases[] = {
        {"short memo", "abc", "RCM-PC98V2.0(C)COME ON MUSIC (RCP)", "abc\r\n"},
        {"28 wide with a trailing part", line28 + "xy", "RCM-PC98V2.0(C)COME ON MUSIC (RCP)", line28 + "\r\nxy\r\n"},
        {"30 wide for G36", line30 + line30, "COME ON MUSIC RECOMPOSER RCP3.0 (G36)",
         line30 + "\r\n" + line30 + "\r\n"},
        {"at most 12 lines", std::string(13 * 28, 'c'), "R",
         [] {
             std::string s;
             for (int i = 0; i < 12; ++i) s += std::string(28, 'c') + "\r\n";
             return s;
         }()},
    };
    // Lines break after 28 characters, or 30 for the G36 kind, and each ends in CR LF. An exact
    // multiple adds no empty line: 60 characters at 30 give two lines. Of 13 * 28 characters the
    // last 28 are dropped.
    for (const auto& c : cases) EXPECT_EQ(memoLines(c.memo, c.kind), c.lines) << c.label;
    // An empty title or memo leaves out its heading too. With a memo, a blank line closes the
    // text.
    EXPECT_EQ(informationText("SMF Format 1", 3, "", ""), "Type: SMF Format 1\r\nTracks: 3\r\n");
    EXPECT_EQ(informationText("R", 18, "T", "m"), "Type: R\r\nTracks: 18\r\nTitle: T\r\nRCP Memo:\r\nm\r\n\r\n");
}

TEST(SongProperties, GreyedRelatedFiles) {
    const struct {
        const char* name;
        bool greyed;
    } cases[] = {{"a.mid", true},  {"A.MID", true},   {"a.Cm6", true},  {"song.r36", true},
                 {"x.lzh", true},  {"pic.mag", true}, {"a.txt", false}, {"a.doc", false},
                 {"a.wrd", false}, {"mid", false},    {".mid", true},   {"a.midi", false}};
    // Only the whole extension counts, in either case: ".mid" matches with nothing before the dot,
    // while "mid" has no dot and "a.midi" has a longer extension.
    for (const auto& c : cases) EXPECT_EQ(isGreyedRelatedFile(c.name), c.greyed) << c.name;
}

TEST(SongProperties, ModeChoiceOwnsTheCustomRecord) {
    ModeRecord blank{};
    std::strcpy(blank.Name, "Default");
    ModeRecord entryRecord{};
    std::strcpy(entryRecord.Name, "mine");
    entryRecord.NumberOfPorts = 3;
    const std::vector<std::string> names{"Default", "GS"};

    // The mode name is matched ignoring case, so "gs" finds "GS" at index 1. A table mode has no
    // own record.
    ModeChoice named(names, "gs", nullptr, blank);
    EXPECT_EQ(named.selected(), 1);
    EXPECT_EQ(named.ownRecord(), nullptr);
    named.select(named.customIndex());
    ASSERT_NE(named.ownRecord(), nullptr);
    EXPECT_STREQ(named.ownRecord()->Name, "Default") << "a new own record has the defaults";
    named.select(0);
    EXPECT_EQ(named.ownRecord(), nullptr);

    ModeChoice custom(names, "<custom>", &entryRecord, blank);
    EXPECT_TRUE(custom.customSelected());
    ASSERT_NE(custom.ownRecord(), nullptr);
    // The entry's record is copied: the pointer differs but the port count of 3 is carried over,
    // so changes made in the window do not reach the entry directly.
    EXPECT_NE(custom.ownRecord(), &entryRecord);
    EXPECT_EQ(custom.ownRecord()->NumberOfPorts, 3);

    ModeChoice gone(names, "Deleted mode", nullptr, blank);
    EXPECT_EQ(gone.selected(), -1) << "a mode no longer in the table selects nothing";
    EXPECT_EQ(gone.items().back(), "<CUSTOM>");
}

}  // namespace
}  // namespace vorla
