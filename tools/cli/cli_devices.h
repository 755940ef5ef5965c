// The engine's output devices as vorla-cli names them: numbers as mode records store them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace vorla::cli
