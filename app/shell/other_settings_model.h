// The working copy of the other-settings sheet and the rules it edits by: the display-interval
// list, the blank range, the start-up option words and the list-column bit set. The sheet edits
// a copy of the settings groups' values; applyOtherSettings() is its OK.
#pragma once

#include <array>
#include <cstdint>
#include "app/commands/command_ids.h"
#include "app/commands/message_boxes.h"
#include "app/settings/settings_groups.h"

namespace vorla {

// Display intervals offered by the sheet, milliseconds; the sheet keeps the index.
inline constexpr std::array<int, 10> kDisplayIntervals = {10, 20, 30, 40, 55, 100, 200, 300, 400, 500};
// Index of an interval; 0 (the first entry) for one not in the list.
int displayIntervalIndex(int64_t milliseconds) noexcept;
// Interval at an index, the index kept within the list.
int displayIntervalAt(int index) noexcept;

// Blanks before and after a song, milliseconds.
inline constexpr int kBlankMaximum = 2000;
int clampBlank(int64_t milliseconds) noexcept;

// Bits of a start-up option word; the letters are the command-line switches.
enum StartupFlag : uint16_t {
    kStartupPlay = 0x01,         // P
    kStartupInOrder = 0x02,      // S
    kStartupShuffle = 0x04,      // H
    kStartupPlayerOnly = 0x10,   // M
    kStartupBothWindows = 0x20,  // N
};

// One group of the start-up options dialog: the window combo (0 file list, 1 player (/M),
// 2 both (/N)) and the play combo (0 none, 1 /P, 2 /S, 3 /H; the one-song group offers 0 and 1).
struct StartupChoice {
    int window = 0;
    int play = 0;
    bool operator==(const StartupChoice&) const = default;
};
inline constexpr int kStartupGroupCount = 3;
inline constexpr int kOneSongStartupGroup = 2;  // "MIDIファイル"
// The strongest letter wins: N over M, H over S over P.
StartupChoice startupChoiceOf(uint16_t word, int group) noexcept;
// The word rebuilt from nothing, one letter per combo.
uint16_t startupWordOf(StartupChoice choice) noexcept;

// Columns of the lists (File List\FileListItem) and their commands in menu 175.
struct ListColumnEntry {
    uint32_t bit;
    int command;  // its item in menu 175
};
inline constexpr std::array<ListColumnEntry, 5> kListColumnEntries = {{
    {0x01, kCmdColumnFileName},
    {0x02, kCmdColumnTitle},
    {0x04, kCmdColumnMode},
    {0x08, kCmdColumnTime},
    {0x10, kCmdColumnVolume},
}};

struct OtherSettings {
    bool repeat = false;
    bool closePlayerAtEnd = false;
    int displayIntervalIndex = 4;  // 55 ms
    int startMargin = 700;         // milliseconds, 0..2000
    int endMargin = 700;
    bool autoSave = true;
    bool autoLoad = true;
    bool readOptionOnLoad = false;
    std::array<uint16_t, kStartupGroupCount> startupOptions = {0, 0, 0x11};
    uint32_t listColumns = 15;
    ListAppearance fileList = defaultAppearance(false);
    ListAppearance playList = defaultAppearance(true);
    int selectionType = 0;  // 0 a click adds to the play list, 1 a double-click does
    bool showInTaskbar = false;
    bool showInTray = false;
    bool operator==(const OtherSettings&) const = default;
};

// The sheet's values: those of the program's settings groups.
OtherSettings readOtherSettings(const SettingsGroups& groups);

// The line break is "\n", as message boxes here break lines.
inline constexpr const char* kTaskbarChangeMessage =
    "「MIDI Playerをタスクバーに表示」の設定の変更は\nMIDI Playerを起動し直したときに反映されます。";

// OK of the sheet: tells the user when the taskbar change waits for the player to reopen
// (playerOpen), then sets every group; each is in the settings file at once, and the windows
// showing it follow (the tray icon, the display timer, the lists' looks, columns and selection).
void applyOtherSettings(const OtherSettings& before, const OtherSettings& after, SettingsGroups& groups,
                        bool playerOpen, MessageBoxes& messages);

}  // namespace vorla
