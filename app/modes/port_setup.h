// The MIDI output devices as the mode editors list them, and what the port quick setup
// ("MIDIポート簡易設定") writes into every mode.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/mode_table.h"

namespace vorla {

struct EngineApi;

// The machine's MIDI output devices, as the engine numbers them.
class MidiDevices {
public:
    virtual ~MidiDevices() = default;
    virtual int count() const = 0;
    // UTF-8; device 0..count - 1.
    virtual std::string name(int device) const = 0;
    // The device the MIDI mapper opens (UTF-8), empty when there is none.
    virtual std::string mapperName() const = 0;
    // The outside SMF converter is installed.
    virtual bool converterPresent() const = 0;
};

// The devices of a loaded engine (vorGetDeviceCount, vorGetDeviceName, vorGetSmfk32Version);
// the api stays the caller's. An engine not loaded lists no devices.
class EngineMidiDevices final : public MidiDevices {
public:
    explicit EngineMidiDevices(const EngineApi& api) : api_(api) {}
    int count() const override;
    std::string name(int device) const override;
    std::string mapperName() const override;
    bool converterPresent() const override;

private:
    const EngineApi& api_;
};

inline constexpr const char* kMapperLabel = "MIDI マッパー";
inline constexpr const char* kOffLabel = "-------- OFF --------";

struct DeviceChoice {
    std::string label;  // UTF-8
    uint16_t value;     // the DeviceID it stands for
};

// The mapper (0xFFFF; its label names the device it opens, when there is one), every device
// under its own name (value = its number), and OFF (0xFFFE).
std::vector<DeviceChoice> deviceChoices(const MidiDevices& devices);
// The entry showing deviceId; -1 when none does (a device no longer present).
int deviceChoiceIndex(const std::vector<DeviceChoice>& choices, uint16_t deviceId) noexcept;

using QuickSetupDevices = std::array<uint16_t, kMaxPorts>;

// List k shows port k of the first mode, or OFF beyond its ports.
QuickSetupDevices quickSetupDevices(const ModeTable& table) noexcept;
// n = the last list not OFF (0 when all are): every mode gets n ports, new ones with the
// defaults, port k the device of list k (a list in the middle showing OFF gives an OFF port).
// Everything else of the modes stays.
void applyQuickSetup(ModeTable& table, const QuickSetupDevices& devices) noexcept;

}  // namespace vorla
