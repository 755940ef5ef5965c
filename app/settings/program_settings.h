// The program-wide settings, addressed by their index in one table of 44 (section, key) rows.
// Indices 9, 23, 24 and 31 are not used by this program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/settings/settings_store.h"

namespace vorla {

// The sections of the table's rows; "Selected Files" also keeps the play list of the list file
// loaded at start.
inline constexpr std::string_view kFileListSection = "File List";
inline constexpr std::string_view kSelectedFilesSection = "Selected Files";
inline constexpr std::string_view kMidiPlayerSection = "MIDI Player";
inline constexpr std::string_view kSettingsSection = "Settings";

enum class SettingKind : uint8_t {
    Number,
    Text,
    FontGroup,  // several values "<key>_Name", "<key>_Height", ... (the list windows' fonts)
};

struct ProgramSetting {
    std::string_view section;
    std::string_view key;
    SettingKind kind;
    bool hasDefault;  // false: the owner computes it (window placement, widths, fonts)
    int64_t numberDefault;
    std::string_view textDefault;
};

enum ProgramSettingIndex : int {
    kSettingSeparator = 0,
    kSettingWindowPos = 1,
    kSettingAutoSave = 2,
    kSettingAutoLoad = 3,
    kSettingFilename = 4,
    kSettingSelectedNumber = 5,
    kSettingDispMode = 6,
    kSettingWidth = 7,
    kSettingCustomColors = 8,
    kSettingAddFileExtractLzhFile = 10,
    kSettingViewerFont = 11,
    kSettingFileList = 12,
    kSettingPlayList = 13,
    kSettingRepeat = 14,
    kSettingShowInTaskbar = 15,
    kSettingShowInTrayNotifyWnd = 16,
    kSettingWFilename = 17,
    kSettingWTitle = 18,
    kSettingWMode = 19,
    kSettingWTime = 20,
    kSettingWVolume = 21,
    kSettingShowTopmost = 22,
    kSettingDock = 25,
    kSettingTimer = 26,
    kSettingCurrentVersion = 27,
    kSettingDocked = 28,
    kSettingPosX = 29,
    kSettingPosY = 30,
    kSettingLocked = 32,
    kSettingSelectionType = 33,
    kSettingStartMargin = 34,
    kSettingEndMargin = 35,
    kSettingListFileDir = 36,
    kSettingMidiFileDir = 37,
    kSettingReadOptionOnLoad = 38,
    kSettingStartupOption1 = 39,
    kSettingStartupOption2 = 40,
    kSettingStartupOption3 = 41,
    kSettingCloseMidiPlayerAtEnd = 42,
    kSettingFileListItem = 43,
};
inline constexpr int kProgramSettingCount = 44;

// The row of an index; nullptr for an unused or out-of-range index.
const ProgramSetting* findProgramSetting(int index) noexcept;

// Reads and writes by index. A read gives the table's default, or fallback for a row without
// one (and for an unused index, which reads nothing); a write to an unused index does nothing.
int64_t readNumberSetting(const SettingsStore& store, int index, int64_t fallback = 0);
std::string readTextSetting(const SettingsStore& store, int index, std::string_view fallback = {});
void writeNumberSetting(SettingsStore& store, int index, int64_t value);
void writeTextSetting(SettingsStore& store, int index, std::string_view value);

}  // namespace vorla
