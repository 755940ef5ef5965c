// The built-in synth "Vorla Synth": FluidSynth with one SoundFont. It plays to the sound
// server through one of FluidSynth's audio drivers, or, opened without a driver, is rendered
// by the caller (vorla-cli's WAV rendering). It takes the GM System On, GS Reset and
// XG System On messages (which also switch its bank-select style) and bank selects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/midi_device.h"

namespace vorla {

// The built-in synth's gain unless one is set: loud, yet dense GS and XG songs (all 16
// channels at full expression) keep about 3 dB below full scale, where 0.5 clipped them.
inline constexpr double kDefaultSynthGain = 0.3;

// The audio buffer of the synth's driver: count periods of frames each; 0 frames is the default
// for the driver. A music player wants little work per second more than the few milliseconds an
// instrument needs, so the default buffers about 46 ms at 44.1 kHz: FluidSynth's PulseAudio driver
// asks the server for a buffer of one period, so there it is one period of 2048 frames (the
// driver wakes 22 times a second, where FluidSynth's own 64 frames wake it 689 times); the other
// drivers buffer every period, so there it is 2 periods of 1024. The events sent meanwhile wait
// one period more (they are placed in the period that stands for the time they were sent), so a
// note sounds about 93 ms after its send with PulseAudio and 70 ms with the others. One period of
// 1024 with PulseAudio (46 ms in all) cost 17 % more CPU on a light song and let the stream run
// dry now and then on a machine loaded with busy loops, so the default stays.
struct AudioPeriod {
    static constexpr int kMinFrames = 64;
    static constexpr int kMaxFrames = 8192;
    static constexpr int kMinCount = 2;
    static constexpr int kMaxCount = 64;
    int frames = 0;
    int count = 2;
    bool operator==(const AudioPeriod&) const = default;
};

// "FRAMES" (2 periods) or "FRAMESxCOUNT", e.g. "256" or "128x4"; false for anything else or a
// value out of range.
bool parseAudioPeriod(const char* text, AudioPeriod& period) noexcept;
// The period used with a driver (a FluidSynth driver name): the one set, else the default.
AudioPeriod effectiveAudioPeriod(const AudioPeriod& period, const std::string& driver) noexcept;
// How long after its send a note sounds, in milliseconds at the sample rate: what the driver
// buffers and the one period the events wait.
double audioLatencyMs(const AudioPeriod& period, const std::string& driver, double sampleRate) noexcept;

struct SynthConfig {
    std::string soundFont;            // path of the .sf2/.sf3 file
    double gain = kDefaultSynthGain;  // FluidSynth's master gain, 0..10
    std::string audioDriver;          // FluidSynth driver name ("pulseaudio", "alsa", ...); empty:
                                      // FluidSynth's default; kOfflineDriver: no audio output
    double sampleRate = 44100.0;      // Hz
    AudioPeriod period;               // the driver's buffer
};

// Whether the audio callback has to run the synth: while a voice sounds, and for the tail of
// the effects after the last one ends (the reverb rings on). Past that the synth would only
// compute silence, so the driver is handed the zeros it has already.
class SilenceGate {
public:
    explicit SilenceGate(double sampleRate) noexcept : tailFrames_(static_cast<long long>(sampleRate * kTailSeconds)) {}
    static constexpr double kTailSeconds = 3.0;
    // Called once per callback with the voices sounding now and the frames asked for.
    bool render(int activeVoices, int frames) noexcept {
        if (activeVoices > 0) {
            quietFrames_ = 0;
            return true;
        }
        if (quietFrames_ >= tailFrames_) return false;
        quietFrames_ += frames;
        return true;
    }

private:
    long long tailFrames_;
    long long quietFrames_ = 0;
};

// The audio-driver value that opens the synth without audio output, for rendering.
inline constexpr const char* kOfflineDriver = "none";
// The audio-driver value for an audio thread of the caller's own instead of one of FluidSynth's
// drivers: the caller hands renderPeriod each buffer as a driver would, and what is sent meanwhile
// is placed in those buffers as with a driver.
inline constexpr const char* kCallerDriver = "caller";

// The version of the FluidSynth library loaded, "2.3.1".
std::string fluidSynthVersion();

class FluidSynthDevice final : public MidiOutDevice {
public:
    // nullptr when the SoundFont cannot be loaded or the audio driver cannot be started (no
    // sound server, no audio device); *diagnostic then holds one line saying why, and
    // *soundFontFailed whether the SoundFont was the cause.
    static std::unique_ptr<FluidSynthDevice> open(const SynthConfig& config, std::string* diagnostic,
                                                  bool* soundFontFailed = nullptr) noexcept;
    ~FluidSynthDevice() override;
    FluidSynthDevice(const FluidSynthDevice&) = delete;
    FluidSynthDevice& operator=(const FluidSynthDevice&) = delete;

    bool sendShort(const uint8_t* bytes, size_t count) noexcept override;
    // The buffer is split into its messages (see forEachMidiMessage).
    bool sendLong(const uint8_t* bytes, size_t count) noexcept override;

    // While a driver plays, what is sent goes to the audio thread with the time it was sent and
    // sounds at its place in the buffer that stands for that time (one buffer later); without a
    // driver it reaches the synth at once.
    //
    // Offline use only (opened with kOfflineDriver): renders frames of stereo float samples
    // into left and right (each at least frames long). false for a synth opened for audio
    // output, whose driver renders by itself.
    bool renderFloat(size_t frames, float* left, float* right) noexcept;
    // Opened with kCallerDriver and started: fills left and right with the next buffer of
    // frames exactly as a driver's callback would (the call stands for the driver asking now).
    bool renderPeriod(int frames, float* left, float* right) noexcept;
    // The audio output of a synth opened with a driver: started by open, stopped when the
    // last user closes it, so that the loaded SoundFont can be kept for the next opening.
    // startAudio: false (and *diagnostic) when the driver cannot be started.
    bool startAudio(std::string* diagnostic) noexcept;
    void stopAudio() noexcept;
    // Back to the state of a freshly opened synth (GS bank-select style, channels reset).
    void resetToDefaults() noexcept;
    // Changes the gain (0..10) while the synth plays.
    void setGain(double gain) noexcept;
    bool offline() const noexcept;
    double sampleRate() const noexcept;

    // Routes FluidSynth's log, GLib's default log (the SoundFont loaders print through it) and
    // libasound's error printing away from stderr (once while the engine is loaded); FluidSynth's
    // last error text is kept for the diagnostics.
    static void quietLibraries() noexcept;
    // Puts the handlers quietLibraries replaced back, when the engine is unloaded.
    static void restoreLibraries() noexcept;
    // The audio drivers this FluidSynth was built with ("alsa", "pulseaudio", ...).
    static std::vector<std::string> audioDrivers();

private:
    struct Impl;  // FluidSynth's objects
    explicit FluidSynthDevice(std::unique_ptr<Impl> impl) noexcept;

    std::unique_ptr<Impl> impl_;
};

}  // namespace vorla
