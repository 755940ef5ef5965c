/*
 * Turns a list of MIDI devices into choices for an editor and carries one device per port between
 * a mode table and the quick setup. deviceChoices works through the MidiDevices interface, which
 * EngineMidiDevices answers from the engine's function pointers, testing them for null before a
 * call. The quick setup reads the first mode only, but writes its result to all modes in the
 * table.
 */
#include "app/modes/port_setup.h"

#include <algorithm>
#include <vector>

#include "app/modes/mode_storage.h"
#include "shared/engine_api.h"

namespace vorla {
namespace {

std::string engineDeviceName(const EngineApi& api, int32_t device) {
    if (!api.vorGetDeviceName) return {};
    // The call without a buffer asks for the size, which includes the terminator: 1 would be an
    // empty name.
    const int32_t size = api.vorGetDeviceName(device, nullptr, 0);
    if (size <= 1) return {};
    std::vector<char> buffer(static_cast<size_t>(size));
    if (api.vorGetDeviceName(device, buffer.data(), size) <= 0) return {};
    // Ends the text even if the engine filled the whole buffer, since the string below is read up
    // to the first zero.
    buffer.back() = '\0';
    return std::string(buffer.data());
}

}  // namespace

int EngineMidiDevices::count() const { return api_.vorGetDeviceCount ? std::max(0, api_.vorGetDeviceCount()) : 0; }

std::string EngineMidiDevices::name(int device) const { return engineDeviceName(api_, device); }

std::string EngineMidiDevices::mapperName() const {
    return count() > 0 ? engineDeviceName(api_, kDeviceMapper) : std::string();
}

bool EngineMidiDevices::converterPresent() const {
    // A version of 0xFFFF counts as no converter; 0 still counts as one.
    return api_.vorGetSmfk32Version && api_.vorGetSmfk32Version() != 0xFFFF;
}

std::vector<DeviceChoice> deviceChoices(const MidiDevices& devices) {
    std::vector<DeviceChoice> choices;
    std::string mapper = kMapperLabel;
    if (const std::string opens = devices.mapperName(); !opens.empty()) mapper += " (" + opens + ")";
    choices.push_back({mapper, kDeviceMapper});
    // Numbers 0xFFFE and 0xFFFF are taken by OFF and the mapper.
    const int count = std::min(devices.count(), static_cast<int>(kDeviceOff));
    for (int i = 0; i < count; ++i) choices.push_back({devices.name(i), static_cast<uint16_t>(i)});
    choices.push_back({kOffLabel, kDeviceOff});
    return choices;
}

int deviceChoiceIndex(const std::vector<DeviceChoice>& choices, uint16_t deviceId) noexcept {
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].value == deviceId) return static_cast<int>(i);
    return -1;
}

QuickSetupDevices quickSetupDevices(const ModeTable& table) noexcept {
    QuickSetupDevices devices;
    // Filled first, so that a table without modes and ports past the mode's own come out as OFF.
    devices.fill(kDeviceOff);
    if (table.ModeCount == 0) return devices;
    const ModeRecord& first = table.Modes[0];
    const int ports = std::min<int>(first.NumberOfPorts, kMaxPorts);
    for (int k = 0; k < ports; ++k) devices[static_cast<size_t>(k)] = first.Ports[k].DeviceID;
    return devices;
}

void applyQuickSetup(ModeTable& table, const QuickSetupDevices& devices) noexcept {
    int used = 0;
    // Searched from the end so that an OFF between two devices still counts: with only lists 1 and
    // 3 set, used is 3 and port 2 becomes an OFF port.
    for (int k = kMaxPorts; k >= 1; --k) {
        if (devices[static_cast<size_t>(k - 1)] != kDeviceOff) {
            used = k;
            break;
        }
    }
    const int modes = std::min<int>(table.ModeCount, kMaxModes);
    for (int i = 0; i < modes; ++i) {
        ModeRecord& record = table.Modes[i];
        const int had = std::min<int>(record.NumberOfPorts, kMaxPorts);
        for (int p = had; p < used; ++p) initPortSettings(record.Ports[p]);
        // Ports dropped from the mode go back to defaults. If it had 4 ports and 2 are used, the
        // loop above does nothing and this one resets index 2 onwards; ports 0 and 1 keep their
        // other settings.
        for (int p = used; p < kMaxPorts; ++p) initPortSettings(record.Ports[p]);
        record.NumberOfPorts = static_cast<uint16_t>(used);
        for (int p = 0; p < used; ++p) record.Ports[p].DeviceID = devices[static_cast<size_t>(p)];
    }
}

}  // namespace vorla
