/*
 * Checks how the player's design is laid out, stored and upgraded: the default design, the rows
 * its Show values produce, and the settings text it is written to and read from. buildRowTable
 * turns a design into part lists, two rows for each side, and the row tests read those lists. The
 * storage tests run savePlayerDesign, loadPlayerDesign and upgradePlayerSettings on an in-memory
 * store, made anew for each case so that values can't leak between cases. The loader is handed the
 * defaults and replaces only what the store holds in a usable form.
 */
#include "app/player/player_design.h"

#include <gtest/gtest.h>

#include <optional>

#include "app/settings/memory_settings_store.h"
#include "app/settings/program_settings.h"

namespace vorla {
namespace {

// A fixed table, so the expected faces don't depend on the fonts installed where the tests run.
const DefaultFontTable kFonts = {DefaultFont{"ＭＳ Ｐゴシック"}, DefaultFont{"ＭＳ Ｐゴシック"}, DefaultFont{"Arial"},
                                 DefaultFont{"Verdana"}};

// The surface is no part and has no number here; its section, "MIDI Player/(Surface)", is spelled
// out where it is needed.
std::string section(int part) { return std::string("MIDI Player/") + std::string(partName(part)); }

TEST(PlayerDesign, DefaultRowsOfBothSides) {
    const RowTable rows = buildRowTable(defaultPlayerDesign(kFonts));
    // Cut at rowLength, so the unused slots behind a row's end don't enter the comparison.
    const auto row = [&](int side, int r) {
        std::vector<int> parts(rows[side][r].begin(), rows[side][r].begin() + rowLength(rows[side][r]));
        return parts;
    };
    EXPECT_EQ(row(kSideA, 0), (std::vector<int>{kFileName, kTitle, kButtons, kPowerButton, kLogo}));
    EXPECT_EQ(row(kSideA, 1), (std::vector<int>{kSongNumber, kTime, kPosition, kTempo, kPosBar, kLevel, kLevel2}));
    EXPECT_EQ(row(kSideB, 0), (std::vector<int>{kTitle, kTime, kLevel2, kButtons, kPowerButton}));
    EXPECT_TRUE(row(kSideB, 1).empty());
}

// A Show value names a row and a slot: 0 to 14 in the upper row, 1000 to 1014 in the lower. Parts
// are sorted by slot, so kTempo at 1000 comes before kTime at 1001, and the first free slot ends
// the row: with 0, 1 and 3 taken, the part at 3 is not shown.
TEST(PlayerDesign, RowsFromShowValues) {
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> shows;  // part, Show on side A
        std::vector<int> upper;
        std::vector<int> lower;
    } cases[] = {
        {"same slot twice: the later part wins", {{kFileName, 0}, {kTime, 0}}, {kTime}, {}},
        {"0, 1, 3: the gap ends the row", {{kFileName, 0}, {kTitle, 1}, {kMode, 3}}, {kFileName, kTitle}, {}},
        {"lower row slots", {{kTitle, 0}, {kTime, 1001}, {kTempo, 1000}}, {kTitle}, {kTempo, kTime}},
        {"lower row starting with a gap is empty", {{kTitle, 0}, {kTime, 1001}}, {kTitle}, {}},
        {"999 hides", {{kTitle, 0}, {kTime, 999}}, {kTitle}, {}},
    };
    for (const auto& c : cases) {
        PlayerDesign d = defaultPlayerDesign(kFonts);
        // The defaults already fill slots on side A; all are hidden first, or they would mix with
        // the parts of the case.
        for (auto& p : d.parts) p.show[kSideA] = -1;
        for (auto [part, show] : c.shows) d.parts[static_cast<size_t>(part)].show[kSideA] = normaliseShow(show);
        const RowTable rows = buildRowTable(d);
        const auto& upper = rows[kSideA][0];
        const auto& lower = rows[kSideA][1];
        EXPECT_EQ(std::vector<int>(upper.begin(), upper.begin() + rowLength(upper)), c.upper) << c.what;
        EXPECT_EQ(std::vector<int>(lower.begin(), lower.begin() + rowLength(lower)), c.lower) << c.what;
    }
}

// Both ranges are tested at their edges: 14 and 1014 are the last slots, 15 and 1015 already hide
// the part. Whatever lies outside them, 999 included, becomes the one value -1.
TEST(PlayerDesign, ShowNormalised) {
    const struct {
        int64_t stored;
        int show;
    } cases[] = {{-1, -1},  {-7, -1},     {0, 0},       {14, 14},   {15, -1},
                 {999, -1}, {1000, 1000}, {1014, 1014}, {1015, -1}, {99999, -1}};
    for (const auto& c : cases) EXPECT_EQ(normaliseShow(c.stored), c.show) << c.stored;
}

// Each pair is {side B, side A}, as kSideB is index 0: the title gets Show 1003 on side B and 2 on
// side A. The two values of a pair differ, so a save or load that swapped the sides would not give
// an equal design.
PlayerDesign changedDesign() {
    PlayerDesign d = defaultPlayerDesign(kFonts);
    d.surface.topColor = {rgb(1, 2, 3), rgb(4, 5, 6)};
    d.surface.texture = {"b.bmp", "/textures/a.png"};
    d.surface.opacity = {0, 100};
    PartSettings& title = d.parts[kTitle];
    title.show = {1003, 2};
    title.font[kSideB] = {"ＭＳ ゴシック", -20, 400, 0};
    title.showFileName = {0, 1};
    title.drawEx = {0, 1};
    PartSettings& time = d.parts[kTime];
    time.style = {3, 2};
    time.eraseZero = {0, 1};
    time.foreColor = {0xFFFFFF, 0};
    d.parts[kLevel].color3 = {rgb(9, 9, 9), rgb(8, 8, 8)};
    d.parts[kLogo].color2 = {rgb(7, 7, 7), 0};
    d.parts[kButtons].foreColor = {rgb(1, 1, 1), rgb(2, 2, 2)};
    d.parts[kPowerButton].show = {-1, 1014};
    return d;
}

TEST(PlayerDesign, WrittenAndReadBackOnBothSides) {
    MemorySettingsStore store;
    const PlayerDesign d = changedDesign();
    savePlayerDesign(store, d);
    EXPECT_EQ(loadPlayerDesign(store, defaultPlayerDesign(kFonts)), d);
    // Stored as decimal text, side B with "1" and side A with "2".
    EXPECT_EQ(store.readText(section(kTitle), "Show1", ""), "1003");
    EXPECT_EQ(store.readText(section(kTitle), "Show2", ""), "2");
    // Colours are written in decimal too: 0xFFFFFF is 16777215.
    EXPECT_EQ(store.readText(section(kTime), "ForeColor1", ""), "16777215");
    EXPECT_EQ(store.readText(section(kTitle), "Font1_Height", ""), "-20");
    EXPECT_EQ(store.readText("MIDI Player/(Surface)", "Texture2", ""), "/textures/a.png");
    // changedDesign leaves the position bar alone, so this is its default, written all the same:
    // the fifth part of side A's lower row, 1000 + 4.
    EXPECT_EQ(store.readText(section(kPosBar), "Show2", ""), "1004");
    EXPECT_FALSE(store.contains(section(kPosBar), "ForeColor1"));  // a bar keeps only Show
}

// Each value is judged alone: a bad one leaves its default in place and doesn't stop the others
// from loading. The cases sit at the limits, such as opacity 100 against 101, and colour 16777216,
// one above 0xFFFFFF.
TEST(PlayerDesign, ValuesOutOfRangeFallBackOneByOne) {
    const PlayerDesign defaults = defaultPlayerDesign(kFonts);
    const struct {
        int part;  // -1: the surface
        const char* key;
        const char* stored;
        bool kept;
    } cases[] = {
        {-1, "Opacity2", "101", false},        {-1, "Opacity2", "100", true},
        {-1, "TopColor1", "16777216", false},  {-1, "TopColor1", "-1", false},
        {-1, "BottomColor2", "12x", false},    {kTime, "Style2", "4", false},
        {kTime, "Style2", "3", true},          {kTempo, "Style1", "2", false},
        {kTitle, "ShowFileName2", "2", false}, {kTime, "EraseZero1", "0", true},
        {kFileName, "DrawEx2", "-1", false},   {kTitle, "Font2_Italic", "256", false},
        {kTitle, "Font2_Height", "-30", true}, {kLevel, "Color3_", "5", false},  // not a key of the part: ignored
        {kLevel, "Color31", "5", true},        {kTitle, "Show2", "", false},
        {kTitle, "Show2", "999", true},  // a number: read, then normalised to hidden
    };
    for (const auto& c : cases) {
        MemorySettingsStore store;
        const std::string sec = c.part < 0 ? "MIDI Player/(Surface)" : section(c.part);
        store.writeText("MIDI Player/Time", "Style1", "2");  // a good value beside the bad one
        store.writeText(sec, c.key, c.stored);
        const PlayerDesign d = loadPlayerDesign(store, defaults);
        // What loading must give when the tested value is refused: the defaults plus the good
        // neighbour. A value counts as kept if the result differs from this, so a case marked kept
        // needs a value unlike the default.
        PlayerDesign neighbourOnly = defaults;
        neighbourOnly.parts[kTime].style[kSideB] = 2;
        EXPECT_EQ(d.parts[kTime].style[kSideB], 2) << c.key << "=" << c.stored;
        EXPECT_EQ(d != neighbourOnly, c.kept) << c.key << "=" << c.stored;
    }
}

// Only the height is stored, so face, weight 700 and italic 1 must come from the design passed in
// as defaults.
TEST(PlayerDesign, FontKeepsTheCurrentValueOfWhatIsMissing) {
    MemorySettingsStore store;
    store.writeText(section(kTitle), "Font2_Height", "-18");
    const PlayerDesign defaults = defaultPlayerDesign(kFonts);
    const FontSpec font = loadPlayerDesign(store, defaults).parts[kTitle].font[kSideA];
    EXPECT_EQ(font, (FontSpec{kFonts[0].faceName, -18, 700, 1}));
}

// Version 2000 is the limit: below it, or without a number, the stored player settings are dropped
// and loading gives the defaults again.
TEST(PlayerDesign, VersionUpgrade) {
    const struct {
        const char* what;
        std::optional<int64_t> version;
        bool designKept;
    } cases[] = {
        {"no version: the old design is dropped", std::nullopt, false},
        {"1999: dropped", 1999, false},
        {"2000: kept, version raised", 2000, true},
        {"2511: kept", 2511, true},
        {"newer: kept and not lowered", 2600, true},
    };
    for (const auto& c : cases) {
        MemorySettingsStore store;
        savePlayerDesign(store, changedDesign());
        // Width is no part of the design; it shows whether the drop reaches the other player
        // settings as well.
        store.writeNumber("MIDI Player", "Width", 420);
        if (c.version) writeNumberSetting(store, kSettingCurrentVersion, *c.version);
        upgradePlayerSettings(store);
        const PlayerDesign loaded = loadPlayerDesign(store, defaultPlayerDesign(kFonts));
        EXPECT_EQ(loaded == changedDesign(), c.designKept) << c.what;
        EXPECT_EQ(store.contains("MIDI Player", "Width"), c.designKept) << c.what;
        // The larger of the stored version and 2511 remains: 1999 and 2000 both become 2511, 2600
        // stays 2600, and a missing one counts as 0 and becomes 2511.
        EXPECT_EQ(readNumberSetting(store, kSettingCurrentVersion), std::max<int64_t>(c.version.value_or(0), 2511))
            << c.what;
    }
}

// A missing version number alone does not mean old settings. With no number and no stored parts
// the options are kept; stored parts, or a number below the limit, mark the store as old and the
// options go.
TEST(PlayerDesign, ANewUsersStoreLosesNothingAtTheFirstUpgrade) {
    const struct {
        const char* what;
        std::optional<int64_t> version;
        bool parts;
        bool kept;
    } cases[] = {
        {"new user: only options chosen before the player ever opened", std::nullopt, false, true},
        {"older version without a version number, with parts", std::nullopt, true, false},
        {"older version with its number, without parts", 1500, false, false},
    };
    for (const auto& c : cases) {
        MemorySettingsStore store;
        writeNumberSetting(store, kSettingShowInTrayNotifyWnd, 1);
        writeNumberSetting(store, kSettingShowInTaskbar, 1);
        if (c.parts) savePlayerDesign(store, changedDesign());
        if (c.version) writeNumberSetting(store, kSettingCurrentVersion, *c.version);
        upgradePlayerSettings(store);
        // After a drop the option reads as 0, its value when nothing is stored.
        EXPECT_EQ(readNumberSetting(store, kSettingShowInTrayNotifyWnd), c.kept ? 1 : 0) << c.what;
        EXPECT_EQ(readNumberSetting(store, kSettingShowInTaskbar), c.kept ? 1 : 0) << c.what;
        EXPECT_EQ(readNumberSetting(store, kSettingCurrentVersion), kPlayerSettingsVersion) << c.what;
    }
}

}  // namespace
}  // namespace vorla
