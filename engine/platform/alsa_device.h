// Writable ALSA sequencer ports, reached through RtMidi. Each opened device is an RtMidi
// output of our own client "Vorla95" connected to the port. Without a sequencer (no
// /dev/snd/seq) there are simply no such ports; nothing is printed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/midi_device.h"

namespace vorla {

inline constexpr const char* kAlsaClientName = "Vorla95";

// The version of the RtMidi library loaded, "5.0.0".
std::string rtMidiVersion();

class AlsaDevice final : public MidiOutDevice {
public:
    // The writable ports under the names the system gives them ("client:port c:p"), our own
    // client's ports left out. Empty without a sequencer.
    static std::vector<std::string> listPorts() noexcept;
    // Opens the port of that name; nullptr (and *diagnostic) when it is gone or refuses.
    static std::unique_ptr<AlsaDevice> open(const std::string& portName, std::string* diagnostic) noexcept;
    ~AlsaDevice() override;
    AlsaDevice(const AlsaDevice&) = delete;
    AlsaDevice& operator=(const AlsaDevice&) = delete;

    bool sendShort(const uint8_t* bytes, size_t count) noexcept override;
    // The buffer goes out message by message (see forEachMidiMessage): the sequencer takes
    // one event at a time.
    bool sendLong(const uint8_t* bytes, size_t count) noexcept override;

private:
    struct Impl;
    explicit AlsaDevice(std::unique_ptr<Impl> impl) noexcept;

    std::unique_ptr<Impl> impl_;
};

}  // namespace vorla
