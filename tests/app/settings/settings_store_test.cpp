// The settings store's behaviour, the same for the in-memory store and the file store (which is
// written and opened again before every check).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/settings/ini_settings_store.h"
#include "app/settings/memory_settings_store.h"
#include "tests/app/settings/support/settings_fixture.h"
#include "tests/app/settings/support/settings_temp_folder.h"

namespace vorla {
namespace {

// Runs one set of tests on both kinds of SettingsStore, so that code tested with the in-memory
// store can expect the same answers from the file. SetUp creates the store named by the test
// parameter. Tests write through store() and read through reopened(), which for the file kind
// saves, closes and loads again, and for the memory kind hands back the same object.
enum class Backend { Memory, File };

class SettingsStoreTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Memory)
            store_ = std::make_unique<MemorySettingsStore>();
        else
            store_ = std::make_unique<IniSettingsStore>(folder_.file("settings.ini"));
    }
    SettingsStore& store() { return *store_; }
    // What a later run of the program would see.
    SettingsStore& reopened() {
        if (GetParam() == Backend::File) {
            EXPECT_TRUE(store_->flush());
            // The old store is destroyed before the new one is built, so the two are not open on
            // one file together. With the file store, references taken earlier from store() or
            // reopened() are invalid from here on.
            store_.reset();
            store_ = std::make_unique<IniSettingsStore>(folder_.file("settings.ini"));
        }
        return *store_;
    }

private:
    // Declared before store_ and therefore destroyed after it: a store that saves on destruction
    // still finds its folder.
    test::SettingsTempFolder folder_;
    std::unique_ptr<SettingsStore> store_;
};

TEST_P(SettingsStoreTest, KeepsEveryValueAsWritten) {
    const auto values = test::trickyValues();
    for (const auto& v : values) {
        if (v.isNumber)
            store().writeNumber(v.section, v.key, v.number);
        else
            store().writeText(v.section, v.key, v.text);
    }
    SettingsStore& s = reopened();
    for (const auto& v : values) {
        SCOPED_TRACE("[" + v.section + "] " + v.key);
        // Presence is checked separately from the value, so an empty text still has to count as
        // stored.
        EXPECT_TRUE(s.contains(v.section, v.key));
        if (v.isNumber)
            EXPECT_EQ(s.readNumber(v.section, v.key, 12345), v.number);
        else
            EXPECT_EQ(s.readText(v.section, v.key, "<missing>"), v.text);
    }
}

TEST_P(SettingsStoreTest, MissingValuesGiveTheCallersDefault) {
    store().writeNumber("Settings", "Timer", 30);
    SettingsStore& s = reopened();
    EXPECT_EQ(s.readNumber("Settings", "timer", 55), 55);  // names keep their case
    EXPECT_EQ(s.readNumber("Nowhere", "Timer", -1), -1);
    EXPECT_EQ(s.readText("Settings", "Missing", "fallback"), "fallback");
    EXPECT_FALSE(s.contains("Settings", "Missing"));
    EXPECT_FALSE(s.contains("Settings", ""));
}

TEST_P(SettingsStoreTest, NumbersAndTextsReadAsEachOther) {
    struct Case {
        const char* stored;
        int64_t expected;  // -99 = the fallback
    };
    // Blanks around the number and a single sign are accepted; otherwise the whole text must be a
    // decimal integer that fits 64 bits. "12abc" is not read as 12, and the 20-digit number lies
    // beyond the largest value of 19 digits.
    const Case cases[] = {
        {"42", 42},   {" -7 ", -7},  {"+3", 3},    {"12abc", -99},
        {"", -99},    {"0x10", -99}, {"+-1", -99}, {"99999999999999999999", -99},
        {"1.5", -99}, {"-", -99},
    };
    // Each text serves as its own key too, so keys with blanks, dots and signs are covered along
    // the way.
    for (const Case& c : cases) store().writeText("Numbers", c.stored, c.stored);
    store().writeNumber("Numbers", "Written", -12);
    SettingsStore& s = reopened();
    for (const Case& c : cases) {
        if (!*c.stored) continue;  // an empty key names no value
        EXPECT_EQ(s.readNumber("Numbers", c.stored, -99), c.expected) << '"' << c.stored << '"';
    }
    EXPECT_EQ(s.readText("Numbers", "Written", ""), "-12");
}

TEST_P(SettingsStoreTest, SectionPathsIgnoreEmptyNames) {
    // Doubled and trailing slashes add no level, so this is section MidiMode/GS. A slash in a key
    // does add one: Port1/DeviceID in the next line is DeviceID in section MidiMode/GS/Port1.
    store().writeNumber("MidiMode//GS/", "NumberOfPorts", 2);
    store().writeNumber("MidiMode/GS", "Port1/DeviceID", 3);
    store().writeNumber("MidiMode/GS", "", 9);  // names nothing: not stored
    SettingsStore& s = reopened();
    EXPECT_EQ(s.readNumber("MidiMode/GS", "NumberOfPorts", 0), 2);
    EXPECT_EQ(s.readNumber("/MidiMode/GS/Port1", "DeviceID", 0), 3);
    // Children are direct ones: Port1 is listed below MidiMode/GS but not here.
    EXPECT_EQ(s.childSections("MidiMode"), std::vector<std::string>{"GS"});
    EXPECT_EQ(s.childSections("MidiMode/GS"), std::vector<std::string>{"Port1"});
    // A section is not a value, even when its name is asked for as a key.
    EXPECT_FALSE(s.contains("MidiMode", "GS"));
}

TEST_P(SettingsStoreTest, DeleteSectionRemovesEverythingBelowAndNothingBeside) {
    store().writeNumber("MidiMode", "TimerPeriod", 5);
    store().writeNumber("MidiMode/GS", "NumberOfPorts", 1);
    store().writeNumber("MidiMode/GS/Port1", "DeviceID", 0);
    store().writeNumber("MidiMode/XG", "NumberOfPorts", 1);
    // This name and the next begin with "MidiMode" without lying below it. Comparing prefixes
    // without the separator would delete them too.
    store().writeNumber("MidiModeX", "Kept", 1);
    store().writeNumber("MidiMode GS", "Kept", 1);
    store().writeNumber("Other", "Kept", 1);
    // The expected order is by character, so the blank in "MidiMode GS" sorts before the X.
    EXPECT_EQ(reopened().childSections(""),
              (std::vector<std::string>{"MidiMode", "MidiMode GS", "MidiModeX", "Other"}));
    EXPECT_EQ(store().childSections("MidiMode"), (std::vector<std::string>{"GS", "XG"}));

    store().deleteSection("MidiMode/GS");
    SettingsStore& s = reopened();
    EXPECT_FALSE(s.contains("MidiMode/GS", "NumberOfPorts"));
    EXPECT_FALSE(s.contains("MidiMode/GS/Port1", "DeviceID"));
    EXPECT_TRUE(s.contains("MidiMode/XG", "NumberOfPorts"));
    EXPECT_TRUE(s.contains("MidiMode", "TimerPeriod"));

    s.deleteSection("MidiMode");
    // A new reference is needed because reopened() may have destroyed the store behind s.
    SettingsStore& after = reopened();
    EXPECT_FALSE(after.contains("MidiMode", "TimerPeriod"));
    EXPECT_FALSE(after.contains("MidiMode/XG", "NumberOfPorts"));
    EXPECT_TRUE(after.childSections("MidiMode").empty());
    for (const char* kept : {"MidiModeX", "MidiMode GS", "Other"}) EXPECT_TRUE(after.contains(kept, "Kept")) << kept;
}

TEST_P(SettingsStoreTest, DeleteValueRemovesOnlyThatValue) {
    store().writeText("Selected Files", "Filename", "/home/user/Default.mls");
    store().writeNumber("Selected Files", "SelectedNumber", 3);
    store().deleteValue("Selected Files", "Filename");
    // Deleting a value that does not exist must do no harm to the others.
    store().deleteValue("Selected Files", "NeverThere");
    SettingsStore& s = reopened();
    EXPECT_FALSE(s.contains("Selected Files", "Filename"));
    EXPECT_EQ(s.readNumber("Selected Files", "SelectedNumber", 0), 3);
}

INSTANTIATE_TEST_SUITE_P(Backends, SettingsStoreTest, ::testing::Values(Backend::Memory, Backend::File),
                         [](const auto& info) { return info.param == Backend::Memory ? "Memory" : "File"; });

}  // namespace
}  // namespace vorla
