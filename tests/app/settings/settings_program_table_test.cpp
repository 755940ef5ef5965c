// The program-wide settings by index.
#include <gtest/gtest.h>

#include <string>

#include "app/settings/memory_settings_store.h"
#include "app/settings/program_settings.h"

namespace vorla {
namespace {

// Checks the access to program settings by index, where a table supplies the section, the key and
// in some rows a default, and a SettingsStore holds the values. Reads are tried on an empty store
// to see which default wins; writes are checked through the store's own names, and one value
// written by name is read back by index. Indices without a row read as the caller's fallback and
// write nothing.
TEST(ProgramSettingsTest, EmptyStoreGivesTheDefaults) {
    const MemorySettingsStore empty;
    struct Case {
        int index;
        int64_t expected;
    };
    const Case numbers[] = {
        {kSettingSeparator, 100},
        {kSettingAutoLoad, 1},
        {kSettingDispMode, 1},
        {kSettingWidth, 300},
        {kSettingShowTopmost, 1},
        {kSettingTimer, 55},
        {kSettingDocked, -1},
        {kSettingStartMargin, 700},
        {kSettingStartupOption3, 17},
        {kSettingFileListItem, 15},
        {kSettingWTitle, -7},  // no default of its own: the caller's
        {9, -7},               // unused row
    };
    // The fallback -7 is no row's default, so it shows up just where the table has none.
    for (const Case& c : numbers) EXPECT_EQ(readNumberSetting(empty, c.index, -7), c.expected) << c.index;

    const std::string colours = readTextSetting(empty, kSettingCustomColors);
    // 191 characters are 64 two-digit bytes with 63 blanks between them.
    EXPECT_EQ(colours.size(), 191u);
    EXPECT_EQ(colours.substr(0, 12), "FF FF FF 00 ");
    EXPECT_EQ(colours.substr(colours.size() - 3), " 00");
    EXPECT_EQ(readTextSetting(empty, kSettingWindowPos, "10,10,200,200,1"), "10,10,200,200,1");
    // An empty default in the table still counts as one and beats the caller's text, unlike the
    // window position above, which has none.
    EXPECT_EQ(readTextSetting(empty, kSettingFilename, "ignored"), "");
}

TEST(ProgramSettingsTest, IndicesNameTheirSectionAndKey) {
    MemorySettingsStore store;
    writeNumberSetting(store, kSettingAddFileExtractLzhFile, 1);
    writeTextSetting(store, kSettingMidiFileDir, "/home/user/midi");
    writeNumberSetting(store, 31, 5);  // unused: nothing written
    writeNumberSetting(store, 44, 5);  // past the table
    writeNumberSetting(store, -1, 5);
    EXPECT_EQ(store.readNumber("File List", "AddFile_ExtractLzhFile", 0), 1);
    EXPECT_EQ(store.readText("File List", "MidiFileDir", ""), "/home/user/midi");
    // The two valid writes are there and the three with unusable indices added nothing.
    EXPECT_EQ(store.values().size(), 2u);
    store.writeNumber("MIDI Player", "PosX", 640);
    EXPECT_EQ(readNumberSetting(store, kSettingPosX), 640);

    const ProgramSetting* font = findProgramSetting(kSettingViewerFont);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->kind, SettingKind::FontGroup);
    EXPECT_EQ(font->section, "Settings");
    for (int unused : {9, 23, 24, 31, 44}) EXPECT_EQ(findProgramSetting(unused), nullptr) << unused;
}

}  // namespace
}  // namespace vorla
