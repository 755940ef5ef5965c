// The engine's output devices as vorla-cli names them: numbers as mode records store them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/mode_table.h"
#include "tools/cli/cli_engine.h"

namespace vorla::cli {

struct DeviceEntry {
    int32_t number = 0;
    std::string name;  // UTF-8
};

std::vector<DeviceEntry> listDevices(Session& session);
// The device the mapper opens; -1 when there is none.
int32_t mapperDevice(Session& session);

// "--device" text: a number, "mapper", or a device name (exact, else the one device whose
// name contains the text without regard to ASCII case). false with error set.
bool resolveDevice(Session& session, const std::string& text, uint16_t& device, std::string& error);

// The built-in synth's device number; -1 when it is not in the list.
int32_t builtInSynth(Session& session);

// One of the engine's vorGetDeviceInfo texts ("soundfont", "soundfont-error", "warnings").
std::string deviceInfo(Session& session, const char* key);

// "vorla-cli: COMMAND: warning: ..." on stderr for each VORLA_* value that is not used, but
// for the variable `overridden` (one the command line replaced, or null).
void printEnvironmentWarnings(Session& session, const std::string& command, const char* overridden = nullptr);

// The built-in synth failed (engine error number 3) because its SoundFont cannot be loaded:
// true with line set to "SOUNDFONT: text; hint" (text the engine's). false when that was not
// the cause.
bool soundFontFailure(Session& session, uint32_t errorNumber, const std::string& text, std::string& line);

// What the ports of a mode record play on, for a person: "0 Vorla Synth, SoundFont PATH",
// "the mapper (1 SC-88 128:0)", several joined with "; ". "" when every port is off.
std::string describeOutput(Session& session, const ModeRecord& record);

}  // namespace vorla::cli
