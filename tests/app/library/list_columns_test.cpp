// Columns, cell formats, widths and the lists' fonts and colours as the settings keep them.
#include <gtest/gtest.h>

#include "app/library/list_columns.h"
#include "app/library/song_item.h"
#include "app/library/vorla_doc.h"
#include "app/settings/memory_settings_store.h"

namespace vorla {
namespace {

// An unknown time gives an empty cell. Minutes are padded to two places with a space, and the text
// stops at 60:00: 4000 seconds would be 66:40 but show as 60:00. Volumes are padded to three
// digits, so the percent signs line up.
TEST(ListColumns, TimesAndVolumesAsTheCellsShowThem) {
    const struct {
        int32_t seconds;
        const char* shown;
    } times[] = {{-1, ""}, {0, " 0:00"}, {61, " 1:01"}, {3599, "59:59"}, {3600, "60:00"}, {4000, "60:00"}};
    for (const auto& c : times) EXPECT_EQ(formatTime(c.seconds), c.shown) << c.seconds;
    const struct {
        int32_t percent;
        const char* shown;
    } volumes[] = {{7, "  7%"}, {0, "  0%"}, {100, "100%"}};
    for (const auto& c : volumes) EXPECT_EQ(formatVolume(c.percent), c.shown) << c.percent;
}

TEST(ListColumns, CellTextsOfAnItem) {
    SongItem item("/music/PACK.LZH/SONG01.MID", "\x83\x5e\x83\x43\x83\x67\x83\x8b");  // "タイトル" in CP932
    item.setModeName("GS");
    item.setTime(75);
    item.setVolume(7);
    // The path runs through an archive, and the cell shows only the last part, the member's name.
    EXPECT_EQ(cellText(item, ColumnKind::FileName), "SONG01.MID");
    EXPECT_EQ(cellText(item, ColumnKind::Title), item.title());
    EXPECT_EQ(cellText(item, ColumnKind::Mode), "GS");
    EXPECT_EQ(cellText(item, ColumnKind::Time), " 1:15");
    EXPECT_EQ(cellText(item, ColumnKind::Volume), "  7%");
}

// Each bit of the mask switches one column on: 2 is the title and 16 the volume. The columns come
// out in the order of ColumnKind, and a mask of 0 gives none.
TEST(ListColumns, MaskGivesColumnsInKindOrder) {
    const struct {
        int mask;
        std::vector<ColumnKind> kinds;
    } cases[] = {
        {15, {ColumnKind::FileName, ColumnKind::Title, ColumnKind::Mode, ColumnKind::Time}},
        {16 | 2, {ColumnKind::Title, ColumnKind::Volume}},
        {0, {}},
    };
    for (const auto& c : cases) {
        std::vector<ColumnKind> kinds;
        for (const ListColumn& column : columnsForMask(c.mask)) {
            kinds.push_back(column.kind);
            // Title is the one column that takes up changes of the window's width; the others stay
            // fixed.
            EXPECT_EQ(column.grows, column.kind == ColumnKind::Title);
        }
        EXPECT_EQ(kinds, c.kinds) << c.mask;
    }
}

TEST(ListColumns, DefaultWidthsAndTheGrowingTitle) {
    // The mode, time and volume columns are 8 wider than their metrics of 60, 30 and 25. The title
    // gets what is left of the window after the other columns, the 16 passed in and 4 more: 400 -
    // 257 = 143. At 100 nothing is left and it gets 30.
    const ColumnMetrics metrics{7, 60, 30, 25};
    const struct {
        int window;
        int title;
    } cases[] = {{400, 400 - 98 - 68 - 38 - 33 - 16 - 4}, {100, 30}};
    for (const auto& c : cases) {
        std::vector<ListColumn> columns = columnsForMask(31);
        setDefaultWidths(columns, metrics, c.window, 16);
        std::vector<int> widths;
        for (const ListColumn& column : columns) widths.push_back(column.width);
        EXPECT_EQ(widths, (std::vector<int>{98, c.title, 68, 38, 33})) << c.window;
    }
    std::vector<ListColumn> columns = columnsForMask(3);
    setDefaultWidths(columns, metrics, 300, 16);
    // The title starts at 300 - 98 - 16 - 4 = 182 and grows to 232. Shrinking by 1000 would make
    // it negative, so it stops at the minimum, and the file name column is left alone both times.
    growColumns(columns, 50);
    EXPECT_EQ(columns[1].width, 300 - 98 - 16 - 4 + 50);
    EXPECT_EQ(columns[0].width, 98);
    growColumns(columns, -1000);
    EXPECT_EQ(columns[1].width, kMinimumGrownWidth);
}

TEST(ListColumns, StoredWidthsBelowTenAreTakenAsTen) {
    MemorySettingsStore store;
    store.writeNumber(kFileListSection, "wFilename", 5);
    store.writeNumber(kFileListSection, "wMode", 120);
    std::vector<ListColumn> columns = columnsForMask(15);
    // A recognisable width in every column shows afterwards which ones the store replaced.
    for (ListColumn& column : columns) column.width = 50;
    readColumnWidths(store, columns);
    EXPECT_EQ(columns[0].width, 10);
    EXPECT_EQ(columns[1].width, 50);  // not stored: the computed width stays
    EXPECT_EQ(columns[2].width, 120);
    columns[3].width = 44;
    writeColumnWidths(store, columns);
    EXPECT_EQ(store.readNumber(kFileListSection, "wTime", 0), 44);
    // Only columns present in the list are written. Mask 15 leaves out the volume, so no key
    // appears for it.
    EXPECT_FALSE(store.contains(kFileListSection, "wVolume"));
}

TEST(ListAppearanceSettings, DefaultColours) {
    const ListAppearance files = defaultAppearance(false), plays = defaultAppearance(true);
    EXPECT_EQ(files.colours.background, 0u);
    // A colour is one number: the first part in the lowest byte, the second times 256, the third
    // times 65536.
    EXPECT_EQ(files.colours.selectedBackground, 100u * 65536 + 50 * 256 + 50);
    EXPECT_EQ(files.colours.selectedText, 0xFFFFFFu);
    EXPECT_EQ(files.colours.text, 128u * 65536 + 255 * 256 + 128);
    EXPECT_EQ(plays.colours.text, 255u * 65536 + 128 * 256 + 255);
}

TEST(ListAppearanceSettings, WrittenAsDecimalTextAndReadBack) {
    MemorySettingsStore store;
    ListAppearance a;
    // The lowest 32-bit height and the highest italic value test the ends of the ranges.
    // 2147483648 does not fit an int, hence the subtraction.
    a.font = {"ＭＳ ゴシック", -2147483647 - 1, 700, 255};
    a.colours = {colourValue(1, 2, 3), 16777215, 0, 65536};
    writeListAppearance(store, "PlayList", a);
    // Both lists keep their appearance in the same section; the prefix passed in keeps their keys
    // apart.
    EXPECT_EQ(store.readText(kFileListSection, "PlayList_Height", ""), "-2147483648");
    // colourValue(1, 2, 3) is 3 * 65536 + 2 * 256 + 1 = 197121.
    EXPECT_EQ(store.readText(kFileListSection, "PlayList_ForeColor", ""), "197121");
    EXPECT_EQ(store.readText(kFileListSection, "PlayList_BackColor", ""), "16777215");
    // The face name is UTF-8 in the program and CP932 in the store, so reading has to convert it
    // back.
    EXPECT_EQ(store.readText(kFileListSection, "PlayList_Name", ""),
              "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e");
    const ListAppearance back = readListAppearance(store, "PlayList", defaultAppearance(true));
    EXPECT_EQ(back.font.faceName, a.font.faceName);
    EXPECT_EQ(back.font.height, a.font.height);
    EXPECT_EQ(back.font.weight, 700);
    EXPECT_EQ(back.font.italic, 255);
    EXPECT_EQ(back.colours.text, a.colours.text);
    EXPECT_EQ(back.colours.background, 16777215u);
    EXPECT_EQ(back.colours.selectedText, 0u);
    EXPECT_EQ(back.colours.selectedBackground, 65536u);
}

TEST(ListAppearanceSettings, MissingOrOutOfRangeTextsFallBack) {
    const ListAppearance defaults = defaultAppearance(false);
    // Colours run from 0 to 16777215 and italic up to 255; one more falls back to the default.
    // Hexadecimal, empty text and trailing letters are refused as a whole, while spaces around a
    // number are accepted. Height and weight may be negative.
    const struct {
        const char* key;
        const char* text;
        bool kept;  // the stored value is taken
    } cases[] = {
        {"FileList_ForeColor", "16777216", false}, {"FileList_ForeColor", "-1", false},
        {"FileList_ForeColor", "0x00FF00", false}, {"FileList_ForeColor", "", false},
        {"FileList_ForeColor", "12abc", false},    {"FileList_ForeColor", " 4242 ", true},
        {"FileList_Italic", "256", false},         {"FileList_Italic", "1", true},
        {"FileList_Height", "2147483648", false},  {"FileList_Height", "-20", true},
        {"FileList_Weight", "-5", true},           {"FileList_SelBackColor", "16777215", true},
    };
    for (const auto& c : cases) {
        // A new store for each case, so that its one key is the only thing stored.
        MemorySettingsStore store;
        store.writeText(kFileListSection, c.key, c.text);
        const ListAppearance read = readListAppearance(store, "FileList", defaults);
        const std::string key = c.key;
        // Picks the value that belongs to the case's key. A key not named here is read as the
        // selected background, so a case for another setting needs its own line.
        auto field = [&key](const ListAppearance& a) -> int64_t {
            if (key == "FileList_ForeColor") return a.colours.text;
            if (key == "FileList_Italic") return a.font.italic;
            if (key == "FileList_Height") return a.font.height;
            if (key == "FileList_Weight") return a.font.weight;
            return a.colours.selectedBackground;
        };
        const int64_t value = field(read), fallback = field(defaults);
        // The expected number is parsed from the same text with the widest limits, so " 4242 " is
        // compared as 4242. A refused text must leave the default.
        if (c.kept)
            EXPECT_EQ(value, parseStoredDecimal(c.text, INT64_MIN, INT64_MAX).value()) << c.key << " " << c.text;
        else
            EXPECT_EQ(value, fallback) << c.key << " '" << c.text << "'";
    }
    // Nothing stored: the defaults, the face name included.
    const ListAppearance none = readListAppearance(MemorySettingsStore{}, "FileList", defaults);
    EXPECT_EQ(none.font.faceName, defaults.font.faceName);
    EXPECT_EQ(none.colours.text, defaults.colours.text);
}

}  // namespace
}  // namespace vorla
