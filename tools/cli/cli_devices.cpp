#include "tools/cli/cli_devices.h"

#include <algorithm>
#include <cctype>

#include "shared/mode_table.h"
#include "tools/cli/cli_options.h"

namespace vorla::cli {

namespace {

constexpr const char kBuiltInSynthName[] = "Vorla Synth";

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string deviceName(Session& session, int32_t device) {
    int32_t size = session.api().vorGetDeviceName(device, nullptr, 0);
    if (size <= 0) return {};
    std::string name(static_cast<size_t>(size), '\0');
    session.api().vorGetDeviceName(device, name.data(), size);
    name.resize(static_cast<size_t>(size - 1));
    return name;
}

}  // namespace

std::vector<DeviceEntry> listDevices(Session& session) {
    std::vector<DeviceEntry> out;
    int32_t count = session.api().vorGetDeviceCount();
    for (int32_t i = 0; i < count; ++i) out.push_back({i, deviceName(session, i)});
    return out;
}

int32_t mapperDevice(Session& session) { return session.api().vorGetMapperDevice(); }

bool resolveDevice(Session& session, const std::string& text, uint16_t& device, std::string& error) {
    std::vector<DeviceEntry> devices = listDevices(session);
    if (lower(text) == "mapper") {
        device = kDeviceMapper;
        return true;
    }
    long number = 0;
    if (parseNumber(text, 0, 0xFFFD, number)) {
        if (number >= static_cast<long>(devices.size())) {
            error = "no output device number " + text + "; 'vorla-cli devices' lists them";
            return false;
        }
        device = static_cast<uint16_t>(number);
        return true;
    }
    for (const DeviceEntry& d : devices) {
        if (d.name == text) {
            device = static_cast<uint16_t>(d.number);
            return true;
        }
    }
    std::vector<const DeviceEntry*> matches;
    for (const DeviceEntry& d : devices)
        if (lower(d.name).find(lower(text)) != std::string::npos) matches.push_back(&d);
    if (matches.size() == 1) {
        device = static_cast<uint16_t>(matches.front()->number);
        return true;
    }
    error = (matches.empty() ? "no output device named '" : "more than one output device matches '") + text +
            "'; 'vorla-cli devices' lists them";
    return false;
}

int32_t builtInSynth(Session& session) {
    for (const DeviceEntry& d : listDevices(session))
        if (d.name == kBuiltInSynthName) return d.number;
    return -1;
}

}  // namespace vorla::cli
