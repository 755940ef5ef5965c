// The other-settings sheet's rules without a screen: start-up words, display intervals, blanks,
// and what OK applies, tells and stores.
#include <gtest/gtest.h>

#include <vector>

#include "app/settings/memory_settings_store.h"
#include "app/settings/program_settings.h"
#include "app/settings/settings_groups.h"
#include "app/shell/other_settings_model.h"
#include "tests/app/support/scripted_message_boxes.h"

namespace vorla {
namespace {

TEST(OtherSettingsModel, StartupWordsShowTheStrongestLetterAndAreRebuiltFromNothing) {
    struct Case {
        uint16_t word;
        int group;
        StartupChoice shown;
        uint16_t stored;  // the word rebuilt from what is shown
    };
    // The low three bits are one choice and 0x10 and 0x20 another, and in each the highest set bit
    // wins. 0x06 has 0x02 and 0x04, so group 0 shows 3 and rebuilds 0x04; group 2 knows just off
    // and on there, so it shows 1 and rebuilds 0x01. 0x30 has both upper bits, shows 2 and
    // rebuilds 0x20.
    const Case cases[] = {
        {0x00, 0, {0, 0}, 0x00},   {0x11, 2, {1, 1}, 0x11},  // the one-song default: player only, play
        {0x06, 0, {0, 3}, 0x04},                             // S and H: shown as H, stored as H only
        {0x06, 2, {0, 1}, 0x01},                             // the one-song group offers play or not
        {0x03, 1, {0, 2}, 0x02},   {0x30, 1, {2, 0}, 0x20},  // N wins over M
        {0xFFC8, 0, {0, 0}, 0x00},                           // bits without a letter are dropped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "word " << c.word << " group " << c.group);
        EXPECT_EQ(startupChoiceOf(c.word, c.group), c.shown);
        // Rebuilt from the shown choice alone, so whatever the sheet cannot show is lost from the
        // word.
        EXPECT_EQ(startupWordOf(startupChoiceOf(c.word, c.group)), c.stored);
    }
}

TEST(OtherSettingsModel, DisplayIntervalsAndBlanksStayInTheirRanges) {
    // Looking up a value and looking up an index fall back differently: an interval not in the
    // list gives index 0, while an index beyond either end gives the nearest entry, 10 at -1 and
    // 500 at 10.
    EXPECT_EQ(displayIntervalIndex(55), 4);
    EXPECT_EQ(displayIntervalIndex(500), 9);
    for (int64_t notListed : {0, 56, -10, 100000}) EXPECT_EQ(displayIntervalIndex(notListed), 0) << notListed;
    EXPECT_EQ(displayIntervalAt(-1), 10);
    EXPECT_EQ(displayIntervalAt(10), 500);
    EXPECT_EQ(clampBlank(-1), 0);
    EXPECT_EQ(clampBlank(2001), 2000);
    EXPECT_EQ(clampBlank(1234), 1234);
}

TEST(OtherSettingsModel, ReadingTakesTheDefaultsAndKeepsStoredValuesInRange) {
    MemorySettingsStore store;
    // An empty store has to read the same as a default-made OtherSettings, so the two sets of
    // defaults must be changed together.
    EXPECT_EQ(readOtherSettings(SettingsGroups(store)), OtherSettings{});

    // Each value stored here lies outside what the sheet allows. The blanks move to the nearest
    // limit, 5000 to 2000 and -3 to 0, but 57 is not a listed interval and 7 not a known selection
    // type, so both fall back to 0.
    writeNumberSetting(store, kSettingTimer, 57);
    writeNumberSetting(store, kSettingStartMargin, 5000);
    writeNumberSetting(store, kSettingEndMargin, -3);
    writeNumberSetting(store, kSettingSelectionType, 7);
    // The groups are built anew after the writes, so the values come from the store.
    const OtherSettings read = readOtherSettings(SettingsGroups(store));
    EXPECT_EQ(read.displayIntervalIndex, 0);
    EXPECT_EQ(read.startMargin, 2000);
    EXPECT_EQ(read.endMargin, 0);
    EXPECT_EQ(read.selectionType, 0);
}

// How often each group announced a change.
struct Announced {
    int playback = 0, startup = 0, lists = 0, playerFrame = 0;
};

void count(SettingsGroups& groups, Announced& announced) {
    // The counter is captured by reference, so it must live as long as the groups can still
    // announce; changes made before this call are not counted.
    QObject::connect(&groups.playback, &SettingsGroupSignals::changed, [&announced] { ++announced.playback; });
    QObject::connect(&groups.startup, &SettingsGroupSignals::changed, [&announced] { ++announced.startup; });
    QObject::connect(&groups.lists, &SettingsGroupSignals::changed, [&announced] { ++announced.lists; });
    QObject::connect(&groups.playerFrame, &SettingsGroupSignals::changed, [&announced] { ++announced.playerFrame; });
}

TEST(OtherSettingsModel, TheTaskbarMessageShowsOnlyForAChangeWhileThePlayerIsOpen) {
    struct Case {
        bool changed;
        bool playerOpen;
        bool message;
    };
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(testing::Message() << "changed " << c.changed << " open " << c.playerOpen);
        MemorySettingsStore store;
        SettingsGroups groups(store);
        test::ScriptedMessageBoxes messages;
        const OtherSettings before = readOtherSettings(groups);
        OtherSettings after = before;
        // This makes a change only because an empty store reads the flag as off; were the default
        // on, the rows would mean the opposite.
        after.showInTaskbar = c.changed;
        applyOtherSettings(before, after, groups, c.playerOpen, messages);
        ASSERT_EQ(messages.shown.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(messages.shown[0].text, kTaskbarChangeMessage);
        }
        // The new value is kept (and stored) either way.
        EXPECT_EQ(groups.playerFrame.values().showInTaskbar, c.changed);
        EXPECT_EQ(readNumberSetting(store, kSettingShowInTaskbar), c.changed ? 1 : 0);
    }
}

TEST(OtherSettingsModel, OkSetsEveryGroupAndStoresWhatIsReadBack) {
    MemorySettingsStore store;
    SettingsGroups groups(store);
    Announced announced;
    count(groups, announced);
    test::ScriptedMessageBoxes messages;
    const OtherSettings before = readOtherSettings(groups);
    OtherSettings after = before;
    after.repeat = true;
    after.closePlayerAtEnd = true;
    after.displayIntervalIndex = 6;
    after.startMargin = 0;
    after.endMargin = 2000;
    after.autoSave = false;
    after.autoLoad = false;
    after.readOptionOnLoad = true;
    after.startupOptions = {0x21, 0x14, 0x01};
    after.listColumns = 0x1F;
    after.fileList.colours.text = colourValue(1, 2, 3);
    after.playList.font.faceName = "Verdana";
    after.selectionType = 1;
    after.showInTray = true;
    applyOtherSettings(before, after, groups, false, messages);

    // Index 6 is the interval 200: the group and the store hold the interval itself, not its place
    // in the list.
    EXPECT_EQ(groups.playback.values().displayInterval, 200u);
    EXPECT_EQ(readNumberSetting(store, kSettingTimer), 200);
    EXPECT_EQ(readNumberSetting(store, kSettingFileListItem), 0x1F);
    EXPECT_EQ(readOtherSettings(groups), after);
    // What a program started on this store reads.
    EXPECT_EQ(readOtherSettings(SettingsGroups(store)), after);
    // However many of a group's fields changed, its listeners are told once.
    EXPECT_EQ(announced.playback, 1);
    EXPECT_EQ(announced.startup, 1);
    EXPECT_EQ(announced.lists, 1);
    EXPECT_EQ(announced.playerFrame, 1);

    // The same values again change nothing and announce nothing.
    applyOtherSettings(after, after, groups, false, messages);
    // The sum is still the four announcements from the first call, one for each group.
    EXPECT_EQ(announced.playback + announced.startup + announced.lists + announced.playerFrame, 4);
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace vorla
