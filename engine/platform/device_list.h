// The MIDI output devices the engine can open, numbered as the modes store them:
//   0            "Vorla Synth", the built-in FluidSynth synth, when a SoundFont is found;
//   then         every writable ALSA sequencer port (our own left out), named as the system
//                names them;
//   0xFFFF (-1)  the MIDI mapper: the configured default device, else the built-in synth,
//                else the first port.
// With VORLA_MIDI_CAPTURE=DIR the list is exactly "Capture 0".."Capture 3" (the mapper is
// Capture 0), which log what they are sent into DIR (see capture_device.h).
//
// Options reach the list through setOption (the vorSetOption export); these environment
// variables override them (a value that cannot be used is left out, and environmentWarnings
// says so):
//   "soundfont"      VORLA_SOUNDFONT      SoundFont file, tried before the Debian SoundFonts
//   "gain"           VORLA_SYNTH_GAIN     synth gain 0..10 (default 0.3)
//   "audio-driver"   VORLA_AUDIO_DRIVER   FluidSynth audio driver; "none": no audio output,
//                                         the caller renders (renderSynth)
//   "mapper-device"  VORLA_MAPPER_DEVICE  the mapper's device: a device number or name
//   "audio-period"   VORLA_AUDIO_PERIOD   the synth's audio buffer: "FRAMES" or "FRAMESxCOUNT"
//                                         (default: about 46 ms, see AudioPeriod)
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/platform/fluid_synth_device.h"
#include "engine/platform/midi_device.h"

namespace vorla {

inline constexpr const char* kSynthName = "Vorla Synth";
inline constexpr const char* kCaptureVariable = "VORLA_MIDI_CAPTURE";
inline constexpr const char* kSoundFontFolder = "/usr/share/sounds/sf2";

struct DeviceOptions {
    std::string soundFont;
    double gain = kDefaultSynthGain;
    std::string audioDriver;
    std::string mapperDevice;
    AudioPeriod audioPeriod;
    // Searched in order after soundFont, each for the Debian SoundFonts, the GS set first.
    std::vector<std::string> soundFontFolders{kSoundFontFolder};
};

enum class DeviceKind { Synth, Alsa, Capture, Fixed };

struct DeviceInfo {
    std::string name;
    DeviceKind kind;
};

class DeviceList {
public:
    using Opener = std::function<std::unique_ptr<MidiOutDevice>()>;
    struct FixedDevice {
        std::string name;
        Opener open;  // nullptr result: the device cannot be opened
    };

    explicit DeviceList(DeviceOptions options = {});
    // Exactly these devices, the mapper being fixed[mapper] (a test's own backends).
    DeviceList(std::vector<FixedDevice> fixed, int mapper);
    // Every device opened from the list must be closed before the list goes.
    ~DeviceList();
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    // 0 taken; -1 for an unknown key or a value that does not parse. A null value restores
    // the default. The gain applies to an open synth at once; the mapper device at the next
    // open; the SoundFont and audio driver when the synth is next opened (a new SoundFont also
    // makes the list be looked at again); the audio period when the synth is next opened.
    int32_t setOption(const char* key, const char* value) noexcept;
    // The options with the environment applied.
    DeviceOptions effectiveOptions() const;
    // One line for each environment variable whose value is not used, with the value used
    // instead ("VORLA_SYNTH_GAIN 'loud' is not a number from 0 to 10; using 0.3").
    std::vector<std::string> environmentWarnings();
    // Those lines, then why the last device that could not be opened failed (when one did):
    // what the user is told beside a "device cannot be used" error.
    std::vector<std::string> warnings();
    // The SoundFont the built-in synth plays with; empty when there is none.
    std::string soundFont() const;
    // Why the SoundFont could not be loaded, when that is why the synth last failed to open;
    // empty otherwise.
    std::string soundFontError() const;

    // Looks for devices again (ports come and go). The list is also made on first use.
    void refresh() noexcept;
    int32_t count() noexcept;
    // The name of device 0..count-1, or of the mapper's device for -1; empty when out of range.
    std::string name(int32_t id);
    std::vector<DeviceInfo> devices();
    // The device the mapper stands for; -1 when the list is empty.
    int32_t mapperDevice() noexcept;

    // Opens device 0..count-1, or the mapper's device for -1. nullptr when the number is
    // outside the list or the device cannot be opened; lastDiagnostic() says why.
    std::unique_ptr<MidiOutDevice> open(int32_t id) noexcept;
    std::string lastDiagnostic() const;

    // Renders from the built-in synth while it is open without audio output; false (and
    // nothing written) otherwise. For offline rendering, e.g. to a WAV file.
    bool renderSynth(size_t frames, float* left, float* right) noexcept;
    // The synth's sample rate in Hz (the open synth's, else the one it will open with).
    double synthSampleRate() const noexcept;

    // The mapper rule: the device named by `wanted` (its number, its name, or its name without
    // the trailing ALSA address "c:p"), else the built-in synth, else the first device; -1 for
    // an empty list.
    static int32_t chooseMapper(const std::vector<DeviceInfo>& devices, const std::string& wanted);
    // The device `wanted` names, by the mapper rule's first steps; -1 when it names none.
    static int32_t namedDevice(const std::vector<DeviceInfo>& devices, const std::string& wanted);

    // The SoundFont the synth would use: options.soundFont when it is a readable file, else
    // the first Debian SoundFont found; empty when there is none.
    static std::string findSoundFont(const DeviceOptions& options);

private:
    struct Device {
        std::string name;
        DeviceKind kind;
        std::string address;  // SoundFont path, capture folder
        int number = 0;       // capture number, fixed-device index
    };

    static DeviceOptions withEnvironment(DeviceOptions options);
    void scanLocked();
    void ensureScannedLocked();
    int32_t mapperLocked(const DeviceOptions& options) const;
    std::unique_ptr<MidiOutDevice> openLocked(const Device& device, const DeviceOptions& options);

    mutable std::mutex mutex_;
    DeviceOptions options_;
    std::vector<FixedDevice> fixed_;
    int fixedMapper_ = 0;
    bool useFixed_ = false;
    bool scanned_ = false;
    std::vector<Device> devices_;
    std::string diagnostic_;
    std::string soundFontError_;
    // The one synth: shared by every open handle (the mapper and device 0 play on the same
    // instance), kept with its SoundFont loaded but its audio stopped while no handle is open.
    std::shared_ptr<FluidSynthDevice> synth_;
    std::string synthKey_;  // SoundFont, audio driver and period it was made with
    int synthHandles_ = 0;

    friend class SynthHandle;
    void releaseSynth() noexcept;
};

}  // namespace vorla
