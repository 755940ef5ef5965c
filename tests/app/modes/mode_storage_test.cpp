// The mode table's defaults, built-in modes, and its loading from and saving to the settings.
#include "app/modes/mode_storage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/modes/reset_message.h"
#include "app/settings/ini_settings_store.h"
#include "app/settings/memory_settings_store.h"
#include "tests/app/settings/support/settings_temp_folder.h"

namespace vorla {
namespace {

// Every byte is zeroed, padding included, because the tests compare records with memcmp and
// recognise an untouched slot by its empty name.
std::unique_ptr<ModeTable> newTable() {
    auto table = std::make_unique<ModeTable>();
    std::memset(table.get(), 0, sizeof(ModeTable));
    return table;
}

// Makes EXPECT_EQ compare contents instead of pointers. The field must hold a terminating zero.
std::string text(const char* field) { return field; }

// Writes the value and zeros the rest of the field, since sameBytes also sees what follows the
// terminator. The value must be shorter than the field, so that one zero remains. A failed
// ASSERT_LT leaves only this function: the field stays as it was and the calling test goes on,
// marked as failed.
template <size_t N>
void put(char (&field)[N], const std::string& value) {
    ASSERT_LT(value.size(), N);
    std::memset(field, 0, N);
    std::memcpy(field, value.data(), value.size());
}

// The bytes count up from 1, so the byte at index i is i + 1 and a cut message shows where it
// ends: after 128 bytes the last one is 128.
std::string hexPairs(int count) {
    std::vector<uint8_t> bytes(count);
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
    return encodeResetMessage(bytes);
}

// Compares padding and the bytes behind each terminator too, so both records must start from
// zeroed memory or from initModeRecord.
bool sameBytes(const ModeRecord& a, const ModeRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ModeRecordTest, NewRecordsHaveTheDefaults) {
    ModeRecord record;
    // The 0x5A filling makes any byte that initModeRecord leaves unwritten show up in the
    // comparison below.
    std::memset(&record, 0x5A, sizeof record);
    initModeRecord(record);
    EXPECT_EQ(text(record.Name), "Default");
    EXPECT_EQ(record.NumberOfPorts, 1);
    // Everything else is zero except each port's device, the MIDI mapper.
    ModeRecord expected;
    // Built by hand, not with initModeRecord, so that the function is not compared with itself.
    std::memset(&expected, 0, sizeof expected);
    std::memcpy(expected.Name, "Default", 7);
    expected.NumberOfPorts = 1;
    for (PortSettings& port : expected.Ports) port.DeviceID = 0xFFFF;
    EXPECT_TRUE(sameBytes(record, expected));

    // A port initialised on its own must equal a port inside a new record, byte for byte.
    PortSettings port;
    std::memset(&port, 0x5A, sizeof port);
    initPortSettings(port);
    EXPECT_EQ(std::memcmp(&port, &expected.Ports[0], sizeof port), 0);
}

TEST(ModeRecordTest, BuiltInModes) {
    auto table = newTable();
    installBuiltInModes(*table);
    EXPECT_EQ(table->ModeCount, 4);
    EXPECT_EQ(table->TimerPeriod, 5);
    struct Expected {
        const char* name;
        const char* search1;
        const char* search2;
        uint8_t sc55map;
    };
    const Expected expected[] = {
        {"Default", "", "", 0},
        {"GS", "", "#GS,GS,88", 0},
        {"GS(SC55map)", "55", "", 1},
        {"XG", "#XG,XG,MU80,MU50,MU90,MU10,CS1x", "", 0},
    };
    for (int i = 0; i < 4; ++i) {
        const ModeRecord& mode = table->Modes[i];
        SCOPED_TRACE(expected[i].name);
        // Needs no memset, because initModeRecord sets every byte, as the test above checks.
        ModeRecord reference;
        initModeRecord(reference);
        put(reference.Name, expected[i].name);
        put(reference.SearchString1, expected[i].search1);
        put(reference.SearchString2, expected[i].search2);
        // The map flag belongs to the first port alone; the other ports keep their defaults.
        reference.Ports[0].SC55map = expected[i].sc55map;
        EXPECT_TRUE(sameBytes(mode, reference));
    }
}

// One run of loadModes: stored fills an empty store beforehand, and check sees the table and also
// the store, since loading may write to it.
struct EdgeCase {
    const char* name;
    bool builtIn;  // what LoadModes returns
    std::function<void(SettingsStore&)> stored;
    std::function<void(const ModeTable&, const SettingsStore&)> check;
};

// Sections count ports from 1 while the Ports array counts from 0, so port 1 here ends up in
// Ports[0]. The InitMode of 4 tells a port that was read from one with defaults, which has 0.
void storePort(SettingsStore& store, const std::string& mode, int port, const std::string& reset) {
    std::string section = "MidiMode/" + mode + "/Port" + std::to_string(port);
    store.writeNumber(section, "InitMode", 4);
    store.writeText(section, "ResetMessage", reset);
}

TEST(ModeStorageTest, LoadsWhatIsStored) {
    const EdgeCase cases[] = {
        {"an empty store gives the built-in modes and stores them", true, [](SettingsStore&) {},
         [](const ModeTable& t, const SettingsStore& s) {
             auto builtIn = newTable();
             installBuiltInModes(*builtIn);
             ASSERT_EQ(t.ModeCount, 4);
             EXPECT_EQ(t.TimerPeriod, 5);
             for (int i = 0; i < 4; ++i) EXPECT_TRUE(sameBytes(t.Modes[i], builtIn->Modes[i])) << i;
             // The built-in modes are written to the store as well, so the next load finds a list
             // of names there.
             EXPECT_EQ(s.readText("MidiMode", "Modes", ""), "Default,GS,GS(SC55map),XG");
             EXPECT_EQ(s.readNumber("MidiMode", "TimerPeriod", 0), 5);
             EXPECT_EQ(s.readText("MidiMode/XG", "SearchString1", ""), "#XG,XG,MU80,MU50,MU90,MU10,CS1x");
             EXPECT_EQ(s.readNumber("MidiMode/GS(SC55map)/Port1", "SC55map", 0), 1);
         }},
        {"an empty Modes value counts as none stored", true,
         [](SettingsStore& s) {
             s.writeText("MidiMode", "Modes", "");
             // With no names stored this 9 is ignored: the built-in table brings its own 5, which
             // also replaces the 9 in the store.
             s.writeNumber("MidiMode", "TimerPeriod", 9);
         },
         [](const ModeTable& t, const SettingsStore& s) {
             EXPECT_EQ(t.ModeCount, 4);
             EXPECT_EQ(t.TimerPeriod, 5);
             EXPECT_EQ(s.readNumber("MidiMode", "TimerPeriod", 0), 5);
         }},
        {"Default and GS without a timer period: two modes, 3 ms", false,
         [](SettingsStore& s) { s.writeText("MidiMode", "Modes", "Default,GS"); },
         [](const ModeTable& t, const SettingsStore& s) {
             ASSERT_EQ(t.ModeCount, 2);
             // A stored list without a period gets 3, not the 5 that comes with the built-in
             // modes.
             EXPECT_EQ(t.TimerPeriod, 3);
             EXPECT_EQ(text(t.Modes[0].Name), "Default");
             EXPECT_EQ(text(t.Modes[1].Name), "GS");
             // The built-in "GS" has "#GS,GS,88" here. A stored mode of the same name does not
             // inherit it.
             EXPECT_EQ(text(t.Modes[1].SearchString2), "") << "a missing mode key gives the defaults";
             EXPECT_FALSE(s.contains("MidiMode", "TimerPeriod")) << "nothing is written back";
         }},
        {"a blank after the comma starts the second name", false,
         [](SettingsStore& s) {
             s.writeText("MidiMode", "Modes", "Default, GS");
             // Both spellings of the section exist with different values, so the result shows that
             // the blank belongs to the section name too.
             s.writeText("MidiMode/ GS", "SearchString1", "blank");
             s.writeText("MidiMode/GS", "SearchString1", "no blank");
         },
         [](const ModeTable& t, const SettingsStore&) {
             ASSERT_EQ(t.ModeCount, 2);
             EXPECT_EQ(text(t.Modes[1].Name), " GS");
             EXPECT_EQ(text(t.Modes[1].SearchString1), "blank");
         }},
        {"sixteen names are read, a seventeenth is not", false,
         [](SettingsStore& s) {
             std::string names;
             for (int i = 1; i <= 17; ++i) {
                 // Gives "M1,M2,...,M17", each mode with its own number as MultiPortMode, so that
                 // slot 15 can be seen to hold the values of M16 and not just its name.
                 names.append(i > 1 ? ",M" : "M").append(std::to_string(i));
                 s.writeNumber("MidiMode/M" + std::to_string(i), "MultiPortMode", i);
             }
             s.writeText("MidiMode", "Modes", names);
         },
         [](const ModeTable& t, const SettingsStore&) {
             ASSERT_EQ(t.ModeCount, 16);
             EXPECT_EQ(text(t.Modes[15].Name), "M16");
             EXPECT_EQ(t.Modes[15].MultiPortMode, 16);
             // Index 16 is the slot after the sixteen listed modes. Its name is still the zero
             // from newTable, so M17 was not put there.
             EXPECT_EQ(t.Modes[16].Name[0], 0) << "the private mode's slot is not touched";
         }},
        {"reset messages: eleven mixed-case pairs, a lone digit, 130 pairs, no text", false,
         [](SettingsStore& s) {
             s.writeText("MidiMode", "Modes", "U");
             s.writeNumber("MidiMode/U", "NumberOfPorts", 4);
             storePort(s, "U", 1, "f0 41 10 42 12 40 00 7F 00 41 F7");
             // The single digit at the end voids the whole message: the length becomes 0, and the
             // five complete pairs before it are not kept.
             storePort(s, "U", 2, "F0 7E 7F 09 01 F");
             storePort(s, "U", 3, hexPairs(130));
         },
         [](const ModeTable& t, const SettingsStore&) {
             const ModeRecord& m = t.Modes[0];
             EXPECT_EQ(m.Ports[0].ResetLength, 11);
             EXPECT_EQ(m.Ports[0].ResetBytes[0], 0xF0);
             EXPECT_EQ(m.Ports[0].ResetBytes[10], 0xF7);
             EXPECT_EQ(m.Ports[1].ResetLength, 0);
             EXPECT_EQ(m.Ports[1].ResetBytes[0], 0);
             // Of 130 pairs the first 128 are kept, and hexPairs gives the byte at index 127 the
             // value 128.
             EXPECT_EQ(m.Ports[2].ResetLength, 128);
             EXPECT_EQ(m.Ports[2].ResetBytes[127], 128);
             // Port 4 is within NumberOfPorts but has no section, so it keeps its defaults, with
             // InitMode 0 instead of the 4 that storePort writes.
             EXPECT_EQ(m.Ports[3].ResetLength, 0);
             EXPECT_EQ(m.Ports[3].InitMode, 0);
         }},
        {"ports past NumberOfPorts are not read", false,
         [](SettingsStore& s) {
             s.writeText("MidiMode", "Modes", "Two");
             s.writeNumber("MidiMode/Two", "NumberOfPorts", 2);
             for (int p = 1; p <= 4; ++p) s.writeNumber("MidiMode/Two/Port" + std::to_string(p), "DeviceID", p);
         },
         [](const ModeTable& t, const SettingsStore&) {
             const ModeRecord& m = t.Modes[0];
             EXPECT_EQ(m.Ports[0].DeviceID, 1);
             EXPECT_EQ(m.Ports[1].DeviceID, 2);
             // The stored 3 and 4 are passed over, and the default device of a new record remains.
             EXPECT_EQ(m.Ports[2].DeviceID, 0xFFFF);
             EXPECT_EQ(m.Ports[3].DeviceID, 0xFFFF);
         }},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own store and table, because a load may write the built-in modes into
        // the store. An ASSERT that fails inside check ends that lambda only, and the loop goes on
        // with the next case.
        MemorySettingsStore store;
        c.stored(store);
        auto table = newTable();
        EXPECT_EQ(loadModes(store, *table), c.builtIn);
        c.check(*table, store);
    }
}

TEST(ModeStorageTest, ValuesOutsideTheLimitsAreTakenSoThatTheyFit) {
    const std::string long40(40, 'n');
    const std::string kanji = "\x89\xB9";  // 音 in CP932
    // 30 ASCII bytes and a double-byte character: 32 bytes, the character cannot be cut in half.
    const std::string splitName = std::string(30, 'a') + kanji;
    // 1 + 300 + 4 = 305 bytes. A file name that is too long is dropped whole, unlike names and
    // search strings, which are cut: a shortened path would name another file.
    const std::string longPath = std::string("/").append(300, 'p').append(".ltn");
    const std::string fittingPath = std::string("/").append(254, 'p').append(".ltn");  // 259 bytes
    // One value under one key. The variant keeps numbers and text apart, since a number may also
    // have been stored as text, and "3" must then still be read as 3.
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        std::variant<int64_t, std::string> stored;
        std::function<void(const ModeTable&)> check;
    };
    // The timer period is held within 1 to 15 and the port count within 0 to 4, starting from the
    // full stored value, so 65537 gives 4. DeviceID and SmfkOptions keep their low bits instead:
    // -2 becomes 0xFFFE and 0x100000007 becomes 7. A search string holds 63 bytes; with 62 letters
    // and a double-byte character the 63rd would be a lone lead byte, so 62 remain.
    const Case cases[] = {
        {"timer period 0", "MidiMode", "TimerPeriod", int64_t{0},
         [](const ModeTable& t) { EXPECT_EQ(t.TimerPeriod, 1); }},
        {"timer period 16", "MidiMode", "TimerPeriod", int64_t{16},
         [](const ModeTable& t) { EXPECT_EQ(t.TimerPeriod, 15); }},
        {"timer period -5", "MidiMode", "TimerPeriod", int64_t{-5},
         [](const ModeTable& t) { EXPECT_EQ(t.TimerPeriod, 1); }},
        {"timer period 15", "MidiMode", "TimerPeriod", int64_t{15},
         [](const ModeTable& t) { EXPECT_EQ(t.TimerPeriod, 15); }},
        {"nine ports", "MidiMode/M", "NumberOfPorts", int64_t{9},
         [](const ModeTable& t) { EXPECT_EQ(t.Modes[0].NumberOfPorts, 4); }},
        {"65537 ports (not cut to 1)", "MidiMode/M", "NumberOfPorts", int64_t{65537},
         [](const ModeTable& t) { EXPECT_EQ(t.Modes[0].NumberOfPorts, 4); }},
        {"no ports", "MidiMode/M", "NumberOfPorts", int64_t{0},
         [](const ModeTable& t) { EXPECT_EQ(t.Modes[0].NumberOfPorts, 0); }},
        {"negative ports", "MidiMode/M", "NumberOfPorts", int64_t{-1},
         [](const ModeTable& t) { EXPECT_EQ(t.Modes[0].NumberOfPorts, 0); }},
        {"device -2 is cut to off", "MidiMode/M/Port1", "DeviceID", int64_t{-2},
         [](const ModeTable& t) { EXPECT_EQ(t.Modes[0].Ports[0].DeviceID, 0xFFFE); }},
        {"converter options cut to 32 bits", "MidiMode/M", "SmfkOptions", int64_t{0x100000007},
         [](const ModeTable& t) { EXPECT_EQ(t.Modes[0].SmfkOptions, 7u); }},
        {"a number stored as text", "MidiMode/M/Port1", "DeviceID", std::string("3"),
         [](const ModeTable& t) { EXPECT_EQ(t.Modes[0].Ports[0].DeviceID, 3); }},
        {"a number that is no number", "MidiMode/M/Port1", "DeviceID", std::string("three"),
         [](const ModeTable& t) { EXPECT_EQ(t.Modes[0].Ports[0].DeviceID, 0xFFFF); }},
        {"a 64-byte search string", "MidiMode/M", "SearchString1", std::string(64, 's'),
         [](const ModeTable& t) { EXPECT_EQ(text(t.Modes[0].SearchString1), std::string(63, 's')); }},
        {"a search string ending in a split character", "MidiMode/M", "SearchString2", std::string(62, 's') + kanji,
         [](const ModeTable& t) { EXPECT_EQ(text(t.Modes[0].SearchString2), std::string(62, 's')); }},
        {"a search string that fits is kept as it is, even a lone lead byte at its end", "MidiMode/M", "SearchString1",
         std::string(61, 's') + "\x83",
         [](const ModeTable& t) { EXPECT_EQ(text(t.Modes[0].SearchString1), std::string(61, 's') + "\x83"); }},
        {"a search string with a zero byte", "MidiMode/M", "SearchString2", std::string("ab\0cd", 5),
         [](const ModeTable& t) { EXPECT_EQ(text(t.Modes[0].SearchString2), "ab"); }},
        {"a tone file name of 259 bytes", "MidiMode/M/Port1", "ToneFileName", fittingPath,
         [fittingPath](const ModeTable& t) { EXPECT_EQ(text(t.Modes[0].Ports[0].ToneFileName), fittingPath); }},
        {"a tone file name longer than 259 bytes", "MidiMode/M/Port1", "ToneFileName", longPath,
         [](const ModeTable& t) { EXPECT_EQ(text(t.Modes[0].Ports[0].ToneFileName), ""); }},
        {"a converter file name longer than 259 bytes", "MidiMode/M", "SmfkCfgFileName", longPath,
         [](const ModeTable& t) { EXPECT_EQ(text(t.Modes[0].SmfkCfgFileName), ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemorySettingsStore store;
        // The single mode "M" lands in Modes[0]. Its port count defaults to 1, which is enough for
        // the "Port1" section to be read in the cases that store no count.
        store.writeText("MidiMode", "Modes", "M");
        if (auto* n = std::get_if<int64_t>(&c.stored))
            store.writeNumber(c.section, c.key, *n);
        else
            store.writeText(c.section, c.key, std::get<std::string>(c.stored));
        auto table = newTable();
        loadModes(store, *table);
        // Had the list of names not been accepted, the built-in modes would give a count of 4 and
        // check would look at the wrong record.
        ASSERT_EQ(table->ModeCount, 1);
        c.check(*table);
    }

    // Names: cut to 31 bytes, never inside a character; the values come from the stored name.
    for (const std::string& name : {long40, splitName}) {
        MemorySettingsStore store;
        // The second name shows that cutting the first one does not disturb the reading of the
        // rest of the list.
        store.writeText("MidiMode", "Modes", name + ",Next");
        // The section carries the full name. Looking it up by the cut name would miss it and leave
        // MultiPortMode at 0.
        store.writeNumber("MidiMode/" + name, "MultiPortMode", 2);
        auto table = newTable();
        loadModes(store, *table);
        ASSERT_EQ(table->ModeCount, 2);
        const std::string kept = text(table->Modes[0].Name);
        // The 40 letters are cut to 31. In the other name byte 31 is the first half of the
        // character, so that half goes as well and 30 letters remain.
        EXPECT_EQ(kept, name.substr(0, name == long40 ? 31 : 30));
        EXPECT_EQ(table->Modes[0].MultiPortMode, 2);
        EXPECT_EQ(text(table->Modes[1].Name), "Next");
    }
}

// A table that uses every field: four ports, own reset bytes, tone files, converter settings.
std::unique_ptr<ModeTable> fullTable() {
    auto table = newTable();
    installBuiltInModes(*table);
    table->TimerPeriod = 2;
    // Slots 0 to 3 hold the built-in modes, so own modes start at slot 4.
    ModeRecord& full = table->Modes[4];
    initModeRecord(full);
    put(full.Name, "\x83\x5C\x83\x74\x83\x67 88Pro");  // ソフト 88Pro: 0x5C inside a name
    put(full.SearchString1, "\x95\x5C,SC-88");
    put(full.SearchString2, "#88");
    full.MultiPortMode = 2;
    full.NumberOfPorts = 4;
    full.UseSmfk32 = 1;
    put(full.SmfkCfgFileName, "/home/user/smfk/convert.cfg");
    full.SmfkOptions = 1 | 2 | 4;
    for (int p = 0; p < 4; ++p) {
        PortSettings& port = full.Ports[p];
        port.DeviceID = p == 3 ? 0xFFFE : static_cast<uint16_t>(p);
        port.InitMode = static_cast<uint16_t>(p + 1);
        // The lengths are 6, 7, 8 and 128; the last is the longest message that loading keeps.
        port.ResetLength = static_cast<uint16_t>(p == 3 ? 128 : 6 + p);
        // The values differ by port and wrap at 256. For the second port they run F1, F8, FF, and
        // then 0x106 is stored as 06.
        for (int b = 0; b < port.ResetLength; ++b) port.ResetBytes[b] = static_cast<uint8_t>(0xF0 + b * 7 + p);
        port.SC55map = p & 1;
        port.UseToneFile = 1;
        put(port.ToneFileName, "/home/user/tones/port" + std::to_string(p + 1) + ".ltn");
    }
    ModeRecord& quick = table->Modes[5];  // what the port quick setup leaves with every port off
    initModeRecord(quick);
    put(quick.Name, "Off");
    quick.NumberOfPorts = 0;
    ModeRecord& comma = table->Modes[6];  // the list of names is joined by ","
    initModeRecord(comma);
    // Holds both characters that need escaping in the list of names: the comma that separates
    // names and the "%" that starts an escape.
    put(comma.Name, "GS,XG 100%");
    comma.MultiPortMode = 1;
    table->ModeCount = 7;
    return table;
}

// Goes through the slots that were saved and compares whole records, so a field that is not stored
// or read back shows up as a difference. Slots past the count are not compared.
void expectSameModes(const ModeTable& loaded, const ModeTable& saved) {
    EXPECT_EQ(loaded.ModeCount, saved.ModeCount);
    EXPECT_EQ(loaded.TimerPeriod, saved.TimerPeriod);
    for (int i = 0; i < saved.ModeCount; ++i)
        EXPECT_TRUE(sameBytes(loaded.Modes[i], saved.Modes[i])) << "slot " << i << " " << saved.Modes[i].Name;
}

TEST(ModeStorageTest, SavedTablesLoadByteForByte) {
    auto saved = fullTable();
    MemorySettingsStore store;
    ASSERT_TRUE(saveModes(store, *saved));
    auto loaded = newTable();
    loadModes(store, *loaded);
    expectSameModes(*loaded, *saved);
    // In the list "," becomes %2C and "%" becomes %25, so the last name is not split in two when
    // read.
    EXPECT_EQ(store.readText("MidiMode", "Modes", ""),
              "Default,GS,GS(SC55map),XG,\x83\x5C\x83\x74\x83\x67 88Pro,Off,GS%2CXG 100%25");
    // Section names carry the mode's name unescaped, unlike the list.
    EXPECT_EQ(store.readNumber("MidiMode/GS,XG 100%", "MultiPortMode", 0), 1);
    // Port2 is Ports[1], with a length of 6 + 1 = 7 bytes, written as upper-case pairs with blanks
    // between them.
    EXPECT_EQ(store.readText("MidiMode/\x83\x5C\x83\x74\x83\x67 88Pro/Port2", "ResetMessage", ""),
              "F1 F8 FF 06 0D 14 1B");
}

TEST(ModeStorageTest, SavedTablesSurviveTheSettingsFile) {
    const test::SettingsTempFolder folder;  // outlives the stores, which write when destroyed
    const std::string path = folder.file("settings.ini");
    auto saved = fullTable();
    {
        IniSettingsStore store(path);
        ASSERT_TRUE(saveModes(store, *saved));
    }
    // Opened after the first store has been destroyed, so what it reads has been through the file
    // and not just through memory.
    IniSettingsStore reopened(path);
    auto loaded = newTable();
    loadModes(reopened, *loaded);
    expectSameModes(*loaded, *saved);
}

TEST(ModeStorageTest, SavingWritesEveryValueAndOnlyTheModesOfTheTable) {
    MemorySettingsStore store;
    // Leftovers of a mode that the table no longer has. Saving must remove its section together
    // with the port section below it, but leave "Settings" alone, which lies outside "MidiMode".
    store.writeNumber("MidiMode/Gone", "NumberOfPorts", 2);
    store.writeNumber("MidiMode/Gone/Port2", "DeviceID", 1);
    store.writeNumber("Settings", "Timer", 55);
    auto table = newTable();
    installBuiltInModes(*table);
    // "GS(SC55map)" and "XG" are still in slots 2 and 3, but are past the count and must not be
    // saved.
    table->ModeCount = 2;
    table->Modes[1].NumberOfPorts = 3;
    ASSERT_TRUE(saveModes(store, *table));

    EXPECT_EQ(store.childSections("MidiMode"), (std::vector<std::string>{"Default", "GS"}));
    EXPECT_EQ(store.childSections("MidiMode/GS"), (std::vector<std::string>{"Port1", "Port2", "Port3"}));
    EXPECT_EQ(store.childSections("MidiMode/Default"), std::vector<std::string>{"Port1"});
    EXPECT_TRUE(store.contains("Settings", "Timer"));
    // Values that equal the defaults are written too, so each key has to be present even for the
    // plain "Default" mode.
    for (const char* key : {"NumberOfPorts", "SearchString1", "SearchString2", "MultiPortMode", "UseSmfk32",
                            "SmfkCfgFileName", "SmfkOptions"})
        EXPECT_TRUE(store.contains("MidiMode/Default", key)) << key;
    for (const char* key : {"DeviceID", "InitMode", "ResetMessage", "SC55map", "UseToneFile", "ToneFileName"})
        EXPECT_TRUE(store.contains("MidiMode/GS/Port3", key)) << key;
    // The fallback 0 differs from the stored default device, so a missing key would not pass.
    EXPECT_EQ(store.readNumber("MidiMode/GS/Port3", "DeviceID", 0), 65535);
    // The fallback "x" tells a stored empty text from a missing key.
    EXPECT_EQ(store.readText("MidiMode/GS/Port3", "ResetMessage", "x"), "");
}

TEST(ModeStorageTest, DamagedTablesAreSavedWithinTheirFields) {
    auto table = newTable();
    installBuiltInModes(*table);
    // More than the table has slots: taken at its word, this count would make saving read past the
    // end of Modes.
    table->ModeCount = 40;
    for (int i = 4; i < kModeSlots; ++i) {
        initModeRecord(table->Modes[i]);
        std::memset(table->Modes[i].Name, 'x', sizeof table->Modes[i].Name);  // no terminating zero
        // Gives each slot its own first letter: 'E' for slot 4, 'P' for slot 15 and 'Q' for slot
        // 16.
        table->Modes[i].Name[0] = static_cast<char>('A' + i);
        table->Modes[i].NumberOfPorts = 200;
        // Far more than the 128 bytes that a message may have, so saving must stop at that limit
        // and not read on into the neighbouring fields.
        table->Modes[i].Ports[0].ResetLength = 1000;
    }
    MemorySettingsStore store;
    ASSERT_TRUE(saveModes(store, *table));
    auto loaded = newTable();
    loadModes(store, *loaded);
    EXPECT_EQ(loaded->ModeCount, 16);
    const std::string name = text(loaded->Modes[15].Name);
    // The name fills its field without a terminator, so 31 bytes are kept: 'P' and thirty times
    // 'x'.
    EXPECT_EQ(name, std::string(1, 'A' + 15) + std::string(30, 'x'));
    EXPECT_EQ(loaded->Modes[15].NumberOfPorts, 4);
    EXPECT_EQ(loaded->Modes[15].Ports[0].ResetLength, 128);
    // None of the other names contains a 'Q', so finding one would mean that the slot after the
    // sixteen modes was saved.
    EXPECT_EQ(store.readText("MidiMode", "Modes", "").find('Q'), std::string::npos)
        << "slot 16 is not a mode of the table";
}

TEST(ModeStorageTest, ASettingsFileThatCannotBeWrittenIsReported) {
    const test::SettingsTempFolder folder;
    // A folder cannot be opened as a file for writing, so saving fails without relying on file
    // permissions.
    std::filesystem::create_directories(folder.file("settings.ini"));  // a folder where the file should be
    IniSettingsStore store(folder.file("settings.ini"));
    auto table = newTable();
    installBuiltInModes(*table);
    EXPECT_FALSE(saveModes(store, *table));
}

}  // namespace
}  // namespace vorla
