// The mode table's defaults, the built-in modes, and the table's place in the settings:
//
//   MidiMode                TimerPeriod (number), Modes (the names in table order, joined by ",";
//                           a "," inside a name is written "%2C" and a "%" "%25")
//   MidiMode/<name>         NumberOfPorts, SearchString1, SearchString2, MultiPortMode, UseSmfk32,
//                           SmfkCfgFileName, SmfkOptions
//   MidiMode/<name>/Port<n> DeviceID, InitMode, ResetMessage, SC55map, UseToneFile, ToneFileName
//                           (n = 1..NumberOfPorts)
//
// Stored values that do not fit their field are taken so that they fit:
// - TimerPeriod is clamped to 1..15 ms and NumberOfPorts to 0..4 (0 is what the port quick setup
//   leaves when every port is off);
// - other numbers are cut to the field's width (DeviceID -2 is 0xFFFE, "off");
// - a name is cut to 31 bytes and a search string to 63, at a character boundary (a CP932
//   double-byte character is never split); the mode's values are still read from the section of
//   the name as stored;
// - a converter configuration or tone file name longer than 259 bytes is dropped (left empty):
//   a cut path would name another file;
// - a reset message gives at most its first 128 bytes.
// Texts stop at a zero byte, as the record's strings do.
#pragma once

#include "app/settings/settings_store.h"
#include "shared/mode_table.h"

namespace vorla {

inline constexpr const char* kModeSection = "MidiMode";
inline constexpr uint16_t kMinTimerPeriod = 1;   // milliseconds
inline constexpr uint16_t kMaxTimerPeriod = 15;  // milliseconds
inline constexpr uint16_t kStoredTimerPeriodDefault = 3;
inline constexpr uint16_t kBuiltInTimerPeriod = 5;
inline constexpr uint16_t kBuiltInModeCount = 4;

// Every byte zero, then the defaults: name "Default", one port, all four ports on the MIDI
// mapper with no reset, no SC-55 map and no tone file.
void initModeRecord(ModeRecord& record);
void initPortSettings(PortSettings& port);

// Slots 0..3: "Default", "GS", "GS(SC55map)", "XG"; count 4, timer period 5 ms. Other slots are
// left as they are.
void installBuiltInModes(ModeTable& table);

// Reads the table from the settings. With no stored Modes (or an empty one) the built-in modes
// are installed and saved, and the result is true (nothing was stored: a first start).
// Slots from the mode count on, slot 16 included, are not touched.
bool loadModes(SettingsStore& store, ModeTable& table);

// Replaces the MidiMode section with the table (every value written, defaults too) and flushes
// the store; false when the store could not be written. A mode count above 16 is taken as 16.
bool saveModes(SettingsStore& store, const ModeTable& table);

}  // namespace vorla
