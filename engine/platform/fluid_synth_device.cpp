#include "engine/platform/fluid_synth_device.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "engine/platform/synth_event_queue.h"

namespace vorla {

std::string fluidSynthVersion() { return fluid_version_str(); }

namespace {

// Guards g_lastLibraryError, since the library may log from its audio thread while another thread
// builds a diagnostic.
std::mutex g_logMutex;
std::string g_lastLibraryError;  // the last error FluidSynth logged

// Called from C code, so no exception may leave it. Less severe levels have higher numbers and are
// dropped; a later error replaces an earlier one.
void keepFluidError(int level, const char* message, void*) {
    if (level > FLUID_ERR || !message) return;
    try {
        std::lock_guard lock(g_logMutex);
        g_lastLibraryError = message;
    } catch (...) {
    }
}

// The variadic signature is the one ALSA requires of an error handler. Installing an empty one
// keeps its messages off stderr.
void discardAlsaError(const char*, int, const char*, int, const char*, ...) {}

// GLib's log function type (domain, level flags, message, user data), declared here so that
// the engine needs GLib only as the library FluidSynth already loaded.
using GLogFunction = void (*)(const char*, int, const char*, void*);
void discardGLibMessage(const char*, int, const char*, void*) {}

using SetDefaultHandler = GLogFunction (*)(GLogFunction, void*);

// What the libraries' message handlers were before quietLibraries, put back when the engine is
// unloaded: no library may keep a handler that points into the engine's code.
bool g_quieted = false;
fluid_log_function_t g_fluidHandlers[FLUID_DBG + 1] = {};
SetDefaultHandler g_setGLibHandler = nullptr;
GLogFunction g_glibHandler = nullptr;

void quietGLib() {
    void* symbol = ::dlsym(RTLD_DEFAULT, "g_log_set_default_handler");
    if (!symbol) return;
    g_setGLibHandler = reinterpret_cast<SetDefaultHandler>(symbol);
    g_glibHandler = g_setGLibHandler(discardGLibMessage, nullptr);
}

// FluidSynth loads a SoundFont's samples in parallel through OpenMP where it was built with it
// (as Debian's is), and the helper threads then spin for a while at full speed: a third of a
// CPU second per load on a machine with many cores, more than the loading itself. One thread
// loads the small and middle-sized SoundFonts players use about as fast, without the spinning.
// The setting is the calling thread's own; the engine's threads run no other OpenMP work.
void loadOnThisThreadOnly() {
    using SetNumThreads = void (*)(int);
    void* symbol = ::dlsym(RTLD_DEFAULT, "omp_set_num_threads");
    void* library = nullptr;
    if (!symbol) {  // the engine itself was loaded without making its libraries global
        library = ::dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD);
        if (library) symbol = ::dlsym(library, "omp_set_num_threads");
    }
    if (symbol) reinterpret_cast<SetNumThreads>(symbol)(1);
    if (library) ::dlclose(library);
}

// FluidSynth calls this once for each option; data is the vector passed by audioDrivers. An option
// that cannot be stored is skipped, because an exception must not cross the C library.
void collectOption(void* data, const char*, const char* option) {
    try {
        static_cast<std::vector<std::string>*>(data)->push_back(option);
    } catch (...) {
    }
}

// Swapping empties the stored text as it is read, so one error is reported at most once.
std::string takeLastError() {
    std::lock_guard lock(g_logMutex);
    std::string text;
    text.swap(g_lastLibraryError);
    return text;
}

// Appends the library's own error in brackets when there is one, for example "Vorla Synth: cannot
// create the synth (reason)". A null target returns first and leaves the stored error in place.
void setDiagnostic(std::string* diagnostic, const std::string& what) {
    if (!diagnostic) return;
    try {
        std::string detail = takeLastError();
        *diagnostic = "Vorla Synth: " + what + (detail.empty() ? std::string() : " (" + detail + ")");
    } catch (...) {
    }
}

// The device number the synth answers to in System Exclusive messages: the usual 0x10 of
// the GS and XG resets (0x7F, "all devices", is always accepted).
constexpr int kSysExDeviceId = 0x10;

bool parseWhole(const char*& text, long& value) {
    if (*text < '0' || *text > '9') return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    if (errno != 0) return false;
    text = end;
    return true;
}

}  // namespace

bool parseAudioPeriod(const char* text, AudioPeriod& period) noexcept {
    if (!text) return false;
    long frames = 0;
    long count = AudioPeriod{}.count;
    if (!parseWhole(text, frames)) return false;
    if (*text == 'x' || *text == 'X') {
        ++text;
        if (!parseWhole(text, count)) return false;
    }
    if (*text != '\0' || frames < AudioPeriod::kMinFrames || frames > AudioPeriod::kMaxFrames ||
        count < AudioPeriod::kMinCount || count > AudioPeriod::kMaxCount) {
        return false;
    }
    period.frames = static_cast<int>(frames);
    period.count = static_cast<int>(count);
    return true;
}

namespace {
constexpr const char* kPulseDriver = "pulseaudio";
}  // namespace

AudioPeriod effectiveAudioPeriod(const AudioPeriod& period, const std::string& driver) noexcept {
    if (period.frames != 0) return period;
    return driver == kPulseDriver ? AudioPeriod{2048, 2} : AudioPeriod{1024, 2};
}

double audioLatencyMs(const AudioPeriod& period, const std::string& driver, double sampleRate) noexcept {
    const AudioPeriod used = effectiveAudioPeriod(period, driver);
    const int buffered = driver == kPulseDriver ? used.frames : used.frames * used.count;
    return 1000.0 * (buffered + used.frames) / sampleRate;
}

namespace {

// A channel or system message to the synth, on whichever thread plays it.
void applyShort(fluid_synth_t* synth, const uint8_t* bytes, size_t count) {
    const int status = bytes[0];
    const int channel = status & 0x0F;
    const int d1 = count > 1 ? bytes[1] & 0x7F : 0;
    const int d2 = count > 2 ? bytes[2] & 0x7F : 0;
    // A note-off for a note that is not sounding "fails"; that is no fault of the message, so
    // the results are not looked at.
    switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth, channel, d1); break;
    case 0x90: fluid_synth_noteon(synth, channel, d1, d2); break;  // velocity 0 is a note-off
    case 0xA0: fluid_synth_key_pressure(synth, channel, d1, d2); break;
    case 0xB0: fluid_synth_cc(synth, channel, d1, d2); break;
    case 0xC0: fluid_synth_program_change(synth, channel, d1); break;
    case 0xD0: fluid_synth_channel_pressure(synth, channel, d1); break;
    case 0xE0: fluid_synth_pitch_bend(synth, channel, d1 | (d2 << 7)); break;
    default:
        if (status == 0xFF) fluid_synth_system_reset(synth);
        break;  // other system messages mean nothing to the synth
    }
}

// One whole message: an F0..F7 exclusive message or a short one.
void applyMessage(fluid_synth_t* synth, const uint8_t* bytes, size_t count) {
    if (bytes[0] != 0xF0) {
        applyShort(synth, bytes, count);
    } else if (count > 2 && count - 2 <= INT_MAX) {
        fluid_synth_sysex(synth, reinterpret_cast<const char*>(bytes + 1), static_cast<int>(count - 2), nullptr,
                          nullptr, nullptr, 0);
    }
}

// What the synth does anything with: channel messages, a system reset, exclusive messages.
bool meansSomething(const uint8_t* bytes) { return bytes[0] < 0xF0 || bytes[0] == 0xF0 || bytes[0] == 0xFF; }

int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How long a sender waits for room in the queue before it drops a message: the audio thread
// takes a buffer's events every few tens of milliseconds, so a full queue means it has stalled.
constexpr int kFullQueueWaitMs = 500;

}  // namespace

struct FluidSynthDevice::Impl {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    bool wantsAudio = false;    // false: opened without audio output, rendered by the caller
    bool callerDriven = false;  // kCallerDriver: the caller's thread asks for the buffers
    bool playing = false;       // the driver (or the caller's thread) renders; guarded by sendMutex
    bool stalled = false;       // a message was dropped on a full queue; guarded by sendMutex
    std::string driverName;
    double sampleRate = 44100.0;
    SilenceGate gate{44100.0};  // used by the audio thread only
    std::mutex sendMutex;       // the senders: the port entries that share the synth
    std::unique_ptr<SynthEventQueue> queue;

    // One message from a sender: to the audio thread while it plays, else to the synth.
    void send(const uint8_t* bytes, size_t count) {
        std::lock_guard lock(sendMutex);
        if (!playing) {
            applyMessage(synth, bytes, count);
            return;
        }
        if (!meansSomething(bytes)) return;
        const int64_t sent = steadyNanos();  // under the lock: the queue's order is the time order
        for (int waited = 0; !queue->push(bytes, count, sent); ++waited) {
            // An audio thread that ended (its sound server went away) never empties the queue
            // again: after one wait the senders drop at once, so the sequencer and a stop are
            // not held half a second per message.
            if (stalled || waited >= kFullQueueWaitMs) {
                stalled = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stalled = false;
    }

    // Renders the buffer in pieces with the events between them.
    struct BufferSink final : SynthEventQueue::Sink {
        fluid_synth_t* synth;
        bool run;
        int nfx;
        float** fx;
        int nout;
        float** out;
        void render(int from, int count) noexcept override {
            if (!run) return;
            static constexpr int kMaxBuffers = 64;
            float* dry[kMaxBuffers];
            float* effects[kMaxBuffers];
            if (nout > kMaxBuffers || nfx > kMaxBuffers || nout < 0 || nfx < 0) return;
            for (int i = 0; i < nout; ++i) dry[i] = out[i] + from;
            for (int i = 0; i < nfx; ++i) effects[i] = fx[i] + from;
            if (nfx == 0 && nout >= 2) {
                // Drivers without buffers of their own for the effects get them mixed into the dry ones.
                float* mixed[4] = {dry[0], dry[1], dry[0], dry[1]};
                fluid_synth_process(synth, count, 4, mixed, nout, dry);
            } else {
                fluid_synth_process(synth, count, nfx, effects, nout, dry);
            }
        }
        void apply(const uint8_t* bytes, size_t count) noexcept override { applyMessage(synth, bytes, count); }
    };

    // The driver's callback: its buffers come zeroed, so a silent synth is simply not run; events
    // waiting to be played count as sound.
    static int render(void* data, int frames, int nfx, float* fx[], int nout, float* out[]) {
        auto* self = static_cast<Impl*>(data);
        const int64_t now = steadyNanos();
        const int sounding = fluid_synth_get_active_voice_count(self->synth) + (self->queue->pending() ? 1 : 0);
        BufferSink sink;
        sink.synth = self->synth;
        sink.run = self->gate.render(sounding, frames);
        sink.nfx = nfx;
        sink.fx = fx;
        sink.nout = nout;
        sink.out = out;
        self->queue->play(now, frames, sink);
        return FLUID_OK;
    }

    // The reverse of the order of creation: the driver pulls sound from the synth, and the synth
    // uses the settings, so each user goes before what it uses.
    ~Impl() {
        if (driver) delete_fluid_audio_driver(driver);  // stops the audio thread first
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

void FluidSynthDevice::quietLibraries() noexcept {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) {
            g_fluidHandlers[level] = fluid_set_log_function(level, keepFluidError, nullptr);
        }
        snd_lib_error_set_handler(discardAlsaError);
        quietGLib();
        g_quieted = true;
    });
}

void FluidSynthDevice::restoreLibraries() noexcept {
    if (!g_quieted) return;
    g_quieted = false;
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level) {
        fluid_set_log_function(level, g_fluidHandlers[level] ? g_fluidHandlers[level] : fluid_default_log_function,
                               nullptr);
    }
    snd_lib_error_set_handler(nullptr);
    if (g_setGLibHandler && g_glibHandler) g_setGLibHandler(g_glibHandler, nullptr);
}

// Asks a temporary settings object for the permitted values of "audio.driver". If it cannot be
// created the list is empty, so knownAudioDriver then accepts only "none".
std::vector<std::string> FluidSynthDevice::audioDrivers() {
    quietLibraries();
    std::vector<std::string> drivers;
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return drivers;
    fluid_settings_foreach_option(settings, "audio.driver", &drivers, collectOption);
    delete_fluid_settings(settings);
    return drivers;
}

FluidSynthDevice::FluidSynthDevice(std::unique_ptr<Impl> impl) noexcept : impl_(std::move(impl)) {}

FluidSynthDevice::~FluidSynthDevice() = default;

std::unique_ptr<FluidSynthDevice> FluidSynthDevice::open(const SynthConfig& config, std::string* diagnostic,
                                                         bool* soundFontFailed) noexcept {
    quietLibraries();
    if (soundFontFailed) *soundFontFailed = false;
    try {
        takeLastError();
        std::unique_ptr<Impl> impl(new (std::nothrow) Impl);
        if (!impl) return nullptr;
        impl->settings = new_fluid_settings();
        if (!impl->settings) {
            setDiagnostic(diagnostic, "cannot create the synth settings");
            return nullptr;
        }
        double gain = config.gain < 0.0 ? 0.0 : config.gain > 10.0 ? 10.0 : config.gain;
        fluid_settings_setnum(impl->settings, "synth.gain", gain);
        fluid_settings_setnum(impl->settings, "synth.sample-rate", config.sampleRate);
        fluid_settings_setint(impl->settings, "synth.device-id", kSysExDeviceId);
        const bool offline = config.audioDriver == kOfflineDriver;
        const bool callerDriven = config.audioDriver == kCallerDriver;
        if (!offline && !callerDriven && !config.audioDriver.empty() &&
            fluid_settings_setstr(impl->settings, "audio.driver", config.audioDriver.c_str()) != FLUID_OK) {
            setDiagnostic(diagnostic, "unknown audio driver \"" + config.audioDriver + "\"");
            return nullptr;
        }
        // The driver that will play: the one named, else FluidSynth's own default.
        std::string driver = config.audioDriver;
        char* defaultDriver = nullptr;
        if (driver.empty() && fluid_settings_dupstr(impl->settings, "audio.driver", &defaultDriver) == FLUID_OK &&
            defaultDriver) {
            driver = defaultDriver;
        }
        fluid_free(defaultDriver);
        const AudioPeriod period = effectiveAudioPeriod(config.period, driver);
        fluid_settings_setint(impl->settings, "audio.period-size", period.frames);
        fluid_settings_setint(impl->settings, "audio.periods", period.count);
        impl->synth = new_fluid_synth(impl->settings);
        if (!impl->synth) {
            setDiagnostic(diagnostic, "cannot create the synth");
            return nullptr;
        }
        loadOnThisThreadOnly();
        if (fluid_synth_sfload(impl->synth, config.soundFont.c_str(), 1) == FLUID_FAILED) {
            setDiagnostic(diagnostic, "cannot load the SoundFont " + config.soundFont);
            if (soundFontFailed) *soundFontFailed = true;
            return nullptr;
        }
        fluid_settings_getnum(impl->settings, "synth.sample-rate", &impl->sampleRate);
        impl->gate = SilenceGate(impl->sampleRate);
        impl->wantsAudio = !offline;
        impl->callerDriven = callerDriven;
        impl->driverName = config.audioDriver;
        if (impl->wantsAudio) {
            impl->queue.reset(new (std::nothrow) SynthEventQueue(impl->sampleRate));
            if (!impl->queue) return nullptr;
        }
        std::unique_ptr<FluidSynthDevice> device(new (std::nothrow) FluidSynthDevice(std::move(impl)));
        if (device && !device->startAudio(diagnostic)) return nullptr;
        return device;
    } catch (...) {
        return nullptr;
    }
}

bool FluidSynthDevice::startAudio(std::string* diagnostic) noexcept {
    if (!impl_->wantsAudio || impl_->driver) return true;
    try {
        {
            std::lock_guard lock(impl_->sendMutex);
            if (impl_->playing) return true;  // the caller's own audio thread
            impl_->queue->reset();
            impl_->stalled = false;
            impl_->gate = SilenceGate(impl_->sampleRate);
            impl_->playing = true;
        }
        if (impl_->callerDriven) return true;
        takeLastError();
        impl_->driver = new_fluid_audio_driver2(impl_->settings, &Impl::render, impl_.get());
        if (impl_->driver) return true;
        {
            std::lock_guard lock(impl_->sendMutex);
            impl_->playing = false;
        }
        char* name = nullptr;
        std::string driverName = impl_->driverName;
        if (driverName.empty() && fluid_settings_dupstr(impl_->settings, "audio.driver", &name) == FLUID_OK && name) {
            driverName = name;
        }
        fluid_free(name);
        setDiagnostic(diagnostic, "no audio output through \"" + driverName + "\"");
    } catch (...) {
    }
    return false;
}

void FluidSynthDevice::stopAudio() noexcept {
    if (impl_->driver) {
        delete_fluid_audio_driver(impl_->driver);  // the sound server's stream closes with it
        impl_->driver = nullptr;
    }
    {
        // What was still queued is dropped: the next opening resets the synth anyway.
        std::lock_guard lock(impl_->sendMutex);
        if (!impl_->playing) return;
        impl_->playing = false;
        impl_->queue->reset();
        impl_->stalled = false;
    }
    fluid_synth_all_sounds_off(impl_->synth, -1);
}

void FluidSynthDevice::resetToDefaults() noexcept {
    // What a freshly made synth has: the GS bank-select style and every channel reset.
    static constexpr uint8_t kGsReset[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    try {
        impl_->send(kGsReset, sizeof kGsReset);
    } catch (...) {
    }
}

void FluidSynthDevice::setGain(double gain) noexcept {
    // Limits the gain to the same 0 to 10 range as open, so both routes give the same result.
    fluid_synth_set_gain(impl_->synth, static_cast<float>(gain < 0.0 ? 0.0 : gain > 10.0 ? 10.0 : gain));
}

bool FluidSynthDevice::offline() const noexcept { return !impl_->wantsAudio; }

double FluidSynthDevice::sampleRate() const noexcept { return impl_->sampleRate; }

bool FluidSynthDevice::sendShort(const uint8_t* bytes, size_t count) noexcept {
    if (count == 0 || !(bytes[0] & 0x80)) return false;
    if (bytes[0] == 0xF0) return true;  // an exclusive message comes through sendLong
    try {
        impl_->send(bytes, count > 3 ? 3 : count);
    } catch (...) {
    }
    return true;
}

bool FluidSynthDevice::sendLong(const uint8_t* bytes, size_t count) noexcept {
    try {
        forEachMidiMessage(bytes, count, [this](const uint8_t* message, size_t length) {
            if (message[0] != 0xF0 || length > 2) impl_->send(message, length);
        });
    } catch (...) {
    }
    return true;
}

// Refused when the synth was opened for audio, because there the driver's thread pulls the sound.
// Zero frames succeed without touching the buffers.
bool FluidSynthDevice::renderFloat(size_t frames, float* left, float* right) noexcept {
    if (!offline() || !left || !right) return false;
    constexpr size_t kPiece = 1 << 16;  // frames per FluidSynth call
    size_t done = 0;
    while (done < frames) {
        // FluidSynth takes an int frame count, so long requests go in pieces: 150000 frames become
        // 65536, 65536 and 18928.
        int n = static_cast<int>(frames - done < kPiece ? frames - done : kPiece);
        // Offset 0 and step 1 write each channel to its own array without interleaving. If a later
        // piece fails, the earlier ones have already been written.
        if (fluid_synth_write_float(impl_->synth, n, left + done, 0, 1, right + done, 0, 1) != FLUID_OK) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool FluidSynthDevice::renderPeriod(int frames, float* left, float* right) noexcept {
    if (!impl_->callerDriven || frames <= 0 || !left || !right) return false;
    {
        std::lock_guard lock(impl_->sendMutex);
        if (!impl_->playing) return false;
    }
    std::fill(left, left + frames, 0.0f);  // a driver's buffers come zeroed
    std::fill(right, right + frames, 0.0f);
    float* out[2] = {left, right};
    Impl::render(impl_.get(), frames, 0, nullptr, 2, out);
    return true;
}

}  // namespace vorla
