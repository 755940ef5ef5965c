/*
 * Maps a setting's index to its section, key, kind and default through a constant table, and reads
 * or writes the store by that row. The position of a row in the table is its index, so the table
 * and the ProgramSettingIndex enumeration must keep the same order. All four read and write
 * functions go through findProgramSetting, which is the single place where unused and out-of-range
 * indices are turned away. The store holds the values; this code keeps no state of its own.
 */
#include "app/settings/program_settings.h"

#include <array>

namespace vorla {
namespace {

constexpr std::string_view kFileList = kFileListSection;
constexpr std::string_view kSelectedFiles = kSelectedFilesSection;
constexpr std::string_view kMidiPlayer = kMidiPlayerSection;
constexpr std::string_view kSettings = kSettingsSection;

// The 16 custom colours, all white (0x00FFFFFF), as hex-byte text, lowest byte first.
constexpr std::string_view kWhiteColours =
    "FF FF FF 00 FF FF FF 00 FF FF FF 00 FF FF FF 00 FF FF FF 00 FF FF FF 00 FF FF FF 00 FF FF FF 00 "
    "FF FF FF 00 FF FF FF 00 FF FF FF 00 FF FF FF 00 FF FF FF 00 FF FF FF 00 FF FF FF 00 FF FF FF 00";

// The small builders below keep hasDefault and the default fields in agreement, so a table row
// cannot claim a default without giving one.
constexpr ProgramSetting number(std::string_view section, std::string_view key, int64_t value) {
    return {section, key, SettingKind::Number, true, value, {}};
}
// With hasDefault false, the read functions pass on the caller's fallback and the 0 here is not
// used.
constexpr ProgramSetting computedNumber(std::string_view section, std::string_view key) {
    return {section, key, SettingKind::Number, false, 0, {}};
}
constexpr ProgramSetting text(std::string_view section, std::string_view key, std::string_view value) {
    return {section, key, SettingKind::Text, true, 0, value};
}
constexpr ProgramSetting computedText(std::string_view section, std::string_view key) {
    return {section, key, SettingKind::Text, false, 0, {}};
}
// The key of such a row is a prefix and not a value of its own: "FileList" leads to
// "FileList_Name", "FileList_Height" and so on. The indexed read and write functions would use the
// bare key, so the parts need code that builds the full keys.
constexpr ProgramSetting fontGroup(std::string_view section, std::string_view key) {
    return {section, key, SettingKind::FontGroup, false, 0, {}};
}
// An empty key marks a hole in the numbering. The row must stay in the table, because removing it
// would move every later setting to a wrong index.
constexpr ProgramSetting unused() { return {{}, {}, SettingKind::Number, false, 0, {}}; }

// Too many rows fail to compile, but too few do not: the array fills its tail with empty rows,
// which then count as unused. After a row is dropped by mistake, the later indices silently name
// the wrong settings. A new setting needs its row, its enumerator and a larger
// kProgramSettingCount together.
constexpr std::array<ProgramSetting, kProgramSettingCount> kTable = {
    number(kFileList, "Separator", 100),             // 0
    computedText(kFileList, "WindowPos"),            // 1: the current placement
    number(kFileList, "AutoSave", 1),                // 2
    number(kFileList, "AutoLoad", 1),                // 3
    text(kSelectedFiles, "Filename", ""),            // 4
    number(kSelectedFiles, "SelectedNumber", 0),     // 5
    number(kMidiPlayer, "DispMode", 1),              // 6
    number(kMidiPlayer, "Width", 300),               // 7
    text(kSettings, "CustomColors", kWhiteColours),  // 8
    unused(),                                        // 9
    number(kFileList, "AddFile_ExtractLzhFile", 0),  // 10
    fontGroup(kSettings, "ViewerFont"),              // 11: the fixed system font
    fontGroup(kFileList, "FileList"),                // 12
    fontGroup(kFileList, "PlayList"),                // 13
    number(kSettings, "Repeat", 0),                  // 14
    number(kMidiPlayer, "ShowInTaskbar", 0),         // 15
    number(kMidiPlayer, "ShowInTrayNotifyWnd", 0),   // 16
    computedNumber(kFileList, "wFilename"),          // 17
    computedNumber(kFileList, "wTitle"),             // 18
    computedNumber(kFileList, "wMode"),              // 19
    computedNumber(kFileList, "wTime"),              // 20
    computedNumber(kFileList, "wVolume"),            // 21
    number(kMidiPlayer, "ShowTopmost", 1),           // 22
    unused(),                                        // 23
    unused(),                                        // 24
    number(kMidiPlayer, "Dock", 1),                  // 25
    number(kSettings, "Timer", 55),                  // 26: milliseconds
    number(kSettings, "CurrentVersion", 0),          // 27
    number(kMidiPlayer, "Docked", -1),               // 28: -1 = floating
    number(kMidiPlayer, "PosX", 100),                // 29
    number(kMidiPlayer, "PosY", 100),                // 30
    unused(),                                        // 31
    number(kFileList, "Locked", 0),                  // 32
    number(kFileList, "SelectionType", 0),           // 33
    number(kSettings, "StartMargin", 700),           // 34: milliseconds
    number(kSettings, "EndMargin", 700),             // 35: milliseconds
    text(kFileList, "ListFileDir", ""),              // 36
    text(kFileList, "MidiFileDir", ""),              // 37
    number(kSettings, "ReadOptionOnLoad", 0),        // 38
    number(kSettings, "StartupOption1", 0),          // 39
    number(kSettings, "StartupOption2", 0),          // 40
    number(kSettings, "StartupOption3", 0x11),       // 41: show the player only, and play
    number(kSettings, "CloseMidiPlayerAtEnd", 0),    // 42
    number(kFileList, "FileListItem", 15),           // 43
};

}  // namespace

const ProgramSetting* findProgramSetting(int index) noexcept {
    // The range tests stand before the key test because that one already indexes the table.
    if (index < 0 || index >= kProgramSettingCount || kTable[index].key.empty()) return nullptr;
    // The table is constant and lives as long as the program, so callers may keep the pointer and
    // the views in the row.
    return &kTable[index];
}

int64_t readNumberSetting(const SettingsStore& store, int index, int64_t fallback) {
    const ProgramSetting* row = findProgramSetting(index);
    if (!row) return fallback;
    // The row's default wins over the caller's fallback. With nothing stored, kSettingTimer read
    // with fallback 10 gives 55, while kSettingWTitle, which has no default, gives 10.
    return store.readNumber(row->section, row->key, row->hasDefault ? row->numberDefault : fallback);
}

std::string readTextSetting(const SettingsStore& store, int index, std::string_view fallback) {
    const ProgramSetting* row = findProgramSetting(index);
    if (!row) return std::string(fallback);
    // The same precedence as for numbers: kSettingWindowPos has no default, so its caller must
    // supply one through fallback.
    return store.readText(row->section, row->key, row->hasDefault ? row->textDefault : fallback);
}

void writeNumberSetting(SettingsStore& store, int index, int64_t value) {
    // The row's kind is not checked here or in the other three functions, so the caller has to
    // choose the one that suits the row.
    if (const ProgramSetting* row = findProgramSetting(index)) store.writeNumber(row->section, row->key, value);
}

void writeTextSetting(SettingsStore& store, int index, std::string_view value) {
    if (const ProgramSetting* row = findProgramSetting(index)) store.writeText(row->section, row->key, value);
}

}  // namespace vorla
