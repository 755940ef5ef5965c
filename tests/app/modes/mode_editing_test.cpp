// The editing rules below the mode dialogs, where the dialogs' tests do not reach them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/modes/mode_editing.h"
#include "app/modes/mode_storage.h"
#include "app/modes/port_setup.h"
#include "tests/support/scratch_folder.h"

namespace vorla {
namespace {

// Each call gives a separate table with the four built-in modes, so a case can change its table
// without affecting the next one.
std::unique_ptr<ModeTable> builtIn() {
    auto table = std::make_unique<ModeTable>();
    std::memset(table.get(), 0, sizeof *table);
    installBuiltInModes(*table);
    return table;
}

// Folding each byte by itself would turn 0x61 into 0x41 even as the second half of a double-byte
// character and make two different names equal. The comparison therefore has to step by CP932
// characters. A trailing space counts as part of the name.
TEST(ModeEditing, NamesComparedWithAsciiCaseOnly) {
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"GS", "gs", true},
        {"Default", "DEFAULT", true},
        {"GS", "GS ", false},
        {"\x83\x41", "\x83\x61", false},          // ア and ャ: the second byte is not a letter to fold
        {"\x82\x60", "\x82\x60", true},           // Ａ
        {"\xC3\x81\x41", "\xC3\x81\x61", false},  // ﾃ and a double-byte character, though valid UTF-8 too
    };
    for (const auto& c : cases) EXPECT_EQ(modeNamesEqual(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

// Entry i of the order is the old index of the mode that moves to slot i: {3, 0, 1, 2} brings XG
// from slot 3 to the top. An order that is too short, repeats an index or leaves the range 0 to 3
// is refused, and the first mode stays where it was.
TEST(ModeEditing, ReorderTakesOnlyAWholeOrder) {
    const struct {
        std::vector<int> order;
        bool taken;
    } cases[] = {
        {{3, 0, 1, 2}, true}, {{0, 1, 2}, false}, {{0, 1, 2, 2}, false}, {{0, 1, 2, 4}, false}, {{-1, 1, 2, 3}, false},
    };
    for (const auto& c : cases) {
        auto table = builtIn();
        EXPECT_EQ(reorderModes(*table, c.order), c.taken);
        EXPECT_STREQ(table->Modes[0].Name, c.taken ? "XG" : "Default");
    }
}

// A refused delete returns -1. The accepted one, of the port at index 1, returns 0.
TEST(ModeEditing, DeletesKeepTheirLimits) {
    auto table = builtIn();
    EXPECT_EQ(deleteMode(*table, 4), -1) << "no such mode";
    EXPECT_EQ(deleteMode(*table, -1), -1);
    table->ModeCount = 1;
    EXPECT_EQ(deleteMode(*table, 0), -1) << "the last mode stays";
    ModeRecord& record = table->Modes[0];
    EXPECT_EQ(deletePort(record, 0), -1) << "port 1 stays";
    record.NumberOfPorts = 2;
    record.Ports[1].DeviceID = 7;
    EXPECT_EQ(deletePort(record, 1), 0);
    EXPECT_EQ(record.NumberOfPorts, 1);
    EXPECT_EQ(record.Ports[1].DeviceID, kDeviceMapper) << "the freed slot has the defaults";
}

TEST(ModeEditing, FileNamesMustExistAndFit) {
    const test::ScratchFolder scratch("vorla-mode-files");
    const std::filesystem::path root = scratch.path();
    // A real file whose path is 259 bytes, one too many for the record.
    std::filesystem::path deep = root;
    while (deep.string().size() < 200) deep /= "dddddddddd";
    // The length is spread over nested folders because common file systems limit a single name to
    // 255 bytes, less than the paths needed here.
    std::filesystem::create_directories(deep);
    const std::string base = deep.string() + "/";
    // The 4 is the length of ".ltn". With a base of 205 bytes, 49 letters make 205 + 49 + 4 = 258,
    // the longest path this check accepts.
    const std::string fits = base + std::string(258 - base.size() - 4, 'f') + ".ltn";
    const std::string tooLong = base + std::string(259 - base.size() - 4, 'f') + ".ltn";
    // Both files exist, so the longer one can be refused only for its length.
    for (const std::string& path : {fits, tooLong}) std::ofstream(path) << "x";
    // Stored in upper case and looked up in lower case below, so on a case-sensitive file system
    // the check must search without regard to case.
    const std::string upper = root.string() + "/TONES.LTN";
    std::ofstream(upper) << "x";
    const struct {
        std::string path;
        FieldCheck check;
    } cases[] = {
        {"", FieldCheck::Ok},
        {fits, FieldCheck::Ok},
        {tooLong, FieldCheck::TooLong},
        {root.string() + "/none.ltn", FieldCheck::NotFound},
        {root.string() + "/tones.ltn", FieldCheck::Ok},  // found as the engine finds it
    };
    for (const auto& c : cases) EXPECT_EQ(checkFileName(c.path), c.check) << c.path.size() << " " << c.path;
}

// A tick and its name survive only together. A kept tick becomes exactly 1, whatever non-zero
// value it had (2 and 5 here), and the converter's options go back to 0 when the converter is
// dropped.
TEST(ModeEditing, TidyOnOk) {
    const struct {
        const char* label;
        uint8_t useConverter;
        const char* cfg;
        uint8_t useTone;
        const char* tone;
        uint8_t keptConverter;
        const char* keptCfg;
        uint32_t keptOptions;
        uint8_t keptTone;
        const char* keptToneName;
    } cases[] = {
        {"both ticked with names", 2, "a.cfg", 5, "a.ltn", 1, "a.cfg", 6, 1, "a.ltn"},
        {"ticked without names", 1, "", 1, "", 0, "", 0, 0, ""},
        {"names without ticks", 0, "a.cfg", 0, "a.ltn", 0, "", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto table = builtIn();
        // The first and the last mode are used, and in each the second port, so a tidy that
        // stopped at the first mode or port would fail.
        for (int m : {0, 3}) {
            ModeRecord& r = table->Modes[m];
            r.NumberOfPorts = 2;
            r.UseSmfk32 = c.useConverter;
            setRecordText(r.SmfkCfgFileName, c.cfg);
            r.SmfkOptions = 6;
            r.Ports[1].UseToneFile = c.useTone;
            setRecordText(r.Ports[1].ToneFileName, c.tone);
        }
        tidyModes(*table);
        for (int m : {0, 3}) {
            const ModeRecord& r = table->Modes[m];
            EXPECT_EQ(r.UseSmfk32, c.keptConverter);
            EXPECT_STREQ(r.SmfkCfgFileName, c.keptCfg);
            EXPECT_EQ(r.SmfkOptions, c.keptOptions);
            EXPECT_EQ(r.Ports[1].UseToneFile, c.keptTone);
            EXPECT_STREQ(r.Ports[1].ToneFileName, c.keptToneName);
        }
    }
}

// Whole numbers from 1 to 15 are taken, with spaces around them and a leading zero allowed.
// Anything after the digits refuses the text as a whole, so "3ms" is not read as 3.
TEST(ModeEditing, TimerPeriodText) {
    const struct {
        const char* text;
        std::optional<uint16_t> period;
    } cases[] = {{"1", 1},  {" 15 ", 15},         {"0", std::nullopt},   {"16", std::nullopt},
                 {"05", 5}, {"-3", std::nullopt}, {"3ms", std::nullopt}, {"99999", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(parseTimerPeriod(c.text), c.period) << c.text;
}

// The mapper and device 0 share the name "Synth", so the two choices can be told apart only by
// their device numbers.
class FixedDevices final : public MidiDevices {
public:
    int count() const override { return 2; }
    std::string name(int device) const override { return device == 0 ? "Synth" : "Port"; }
    std::string mapperName() const override { return "Synth"; }
    bool converterPresent() const override { return false; }
};

// The choices are the mapper at 0, the devices at 1 and 2, and "off" at 3, so device 1 is found at
// index 2. An unknown device gives -1 and does not fall back to the mapper.
TEST(PortSetup, AStoredDeviceNoLongerPresentShowsNothing) {
    const std::vector<DeviceChoice> choices = deviceChoices(FixedDevices());
    EXPECT_EQ(deviceChoiceIndex(choices, kDeviceMapper), 0);
    EXPECT_EQ(deviceChoiceIndex(choices, 1), 2);
    EXPECT_EQ(deviceChoiceIndex(choices, kDeviceOff), 3);
    EXPECT_EQ(deviceChoiceIndex(choices, 5), -1);
}

}  // namespace
}  // namespace vorla
