/*
 * Builds the numbered list of MIDI outputs, picks the one behind the mapper and opens devices from
 * it. A scan fills devices_ from one source: the fixed list, the capture folder, or the synth
 * (when a readable SoundFont is found) followed by the ALSA ports; a device's id is its index
 * there. Options are stored as given and overlaid with the environment when they are used. Synth
 * handles share one FluidSynthDevice counted by synthHandles_: the last release stops its audio
 * but keeps the instance for the next open. mutex_ guards this state, and functions ending in
 * Locked expect the caller to hold it.
 */
#include "engine/platform/device_list.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/platform/alsa_device.h"
#include "engine/platform/capture_device.h"

namespace vorla {

namespace {

// The Debian SoundFonts, the GS set first (fluid-soundfont-gs, fluid-soundfont-gm,
// timgm6mb-soundfont), then whatever the system's alternatives point at.
constexpr const char* kDebianSoundFonts[] = {
    "FluidR3_GS.sf2", "FluidR3_GM.sf2", "TimGM6mb.sf2", "default-GS.sf2", "default-GM.sf2",
};

// An empty variable counts as unset, so a non-null result is never an empty string.
const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// A failed access leaves its reason in errno, which environmentWarnings reads afterwards.
bool readableFile(const std::string& path) { return !path.empty() && ::access(path.c_str(), R_OK) == 0; }

// Leaves gain untouched on failure, so callers preload it with their fallback. The whole text must
// be a number: "0.5" is taken, while "0.5x", "nan" and "10.5" are refused.
bool parseGain(const char* text, double& gain) {
    if (!text || !*text) return false;
    // strtod sets errno on a range error but never clears it; a stale value would refuse a good
    // number.
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(value) || value < 0.0 || value > 10.0) {
        return false;
    }
    gain = value;
    return true;
}

// A driver FluidSynth knows, or "none" for no audio output. The list is read once: the
// drivers are those FluidSynth was built with.
bool knownAudioDriver(const std::string& name) {
    if (name == kOfflineDriver) return true;
    static const std::vector<std::string> drivers = FluidSynthDevice::audioDrivers();
    for (const std::string& d : drivers)
        if (d == name) return true;
    return false;
}

// The separator is added only once out holds text, so "alsa" and "jack" give "alsa, jack" with
// none in front.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

std::string formatGain(double gain) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", gain);
    return buffer;
}

// "client:port 128:0" -> "client:port": ALSA addresses change between boots, names do not.
std::string withoutAddress(const std::string& name) {
    // Takes the last space, as the port name may hold spaces itself. The tail must be digits, one
    // colon, digits: "Midi Through:Port-0 14:0" loses "14:0", while "Port 1" has no colon in its
    // tail and stays whole.
    size_t space = name.rfind(' ');
    if (space == std::string::npos) return name;
    std::string tail = name.substr(space + 1);
    size_t colon = tail.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == tail.size()) return name;
    for (size_t i = 0; i < tail.size(); ++i) {
        if (i != colon && (tail[i] < '0' || tail[i] > '9')) return name;
    }
    return name.substr(0, space);
}

}  // namespace

// One open handle on the shared synth: every entry that names the synth (directly or through
// the mapper) plays on the same FluidSynth instance and the same audio connection.
class SynthHandle final : public MidiOutDevice {
public:
    // Does not count itself: openLocked raises synthHandles_ once the handle exists, and the
    // destructor takes it back.
    SynthHandle(DeviceList& list, std::shared_ptr<FluidSynthDevice> synth) noexcept
        : list_(list), synth_(std::move(synth)) {}
    // Calls back into the list, so the list must outlive its handles.
    ~SynthHandle() override { list_.releaseSynth(); }
    // Goes straight to the synth without the list's mutex, so a note does not wait on it during a
    // scan or an open.
    bool sendShort(const uint8_t* bytes, size_t count) noexcept override { return synth_->sendShort(bytes, count); }
    bool sendLong(const uint8_t* bytes, size_t count) noexcept override { return synth_->sendLong(bytes, count); }

private:
    DeviceList& list_;
    std::shared_ptr<FluidSynthDevice> synth_;
};

DeviceList::DeviceList(DeviceOptions options) : options_(std::move(options)) {}

// With a fixed list the scan looks at nothing else, and the mapper is the given index, or none
// when that is out of range.
DeviceList::DeviceList(std::vector<FixedDevice> fixed, int mapper)
    : fixed_(std::move(fixed)), fixedMapper_(mapper), useFixed_(true) {}

DeviceList::~DeviceList() = default;

// A null value restores the default gain or audio period and stores an empty string for the text
// options. An unknown key, or a gain or period that does not parse, gives -1 and changes nothing.
int32_t DeviceList::setOption(const char* key, const char* value) noexcept {
    if (!key) return -1;
    try {
        std::lock_guard lock(mutex_);
        DeviceOptions defaults;
        std::string text = value ? value : "";
        if (std::strcmp(key, "soundfont") == 0) {
            options_.soundFont = text;
            scanned_ = false;  // whether the synth is listed may change
        } else if (std::strcmp(key, "gain") == 0) {
            double gain = defaults.gain;
            if (value && !parseGain(value, gain)) return -1;
            options_.gain = gain;
            // The synth follows at once, unless the environment fixes the gain.
            double effective = gain;
            // An unparsable variable leaves effective at the option's gain, matching what
            // withEnvironment does at the next open.
            if (const char* v = environment("VORLA_SYNTH_GAIN")) parseGain(v, effective);
            if (synth_) synth_->setGain(effective);
        } else if (std::strcmp(key, "audio-driver") == 0) {
            // Reaches the synth at the next open made while no handle is out, when openLocked sees
            // a different key.
            options_.audioDriver = text;
        } else if (std::strcmp(key, "mapper-device") == 0) {
            options_.mapperDevice = text;
        } else if (std::strcmp(key, "audio-period") == 0) {
            AudioPeriod period = defaults.audioPeriod;
            if (value && !parseAudioPeriod(value, period)) return -1;
            options_.audioPeriod = period;
        } else {
            return -1;
        }
        return 0;
    } catch (...) {
        return -1;
    }
}

DeviceOptions DeviceList::effectiveOptions() const {
    std::lock_guard lock(mutex_);
    return withEnvironment(options_);
}

// The SoundFont and mapper variables are taken unchecked because findSoundFont and chooseMapper
// have fallbacks of their own. The others are validated here, so a bad value keeps the option.
DeviceOptions DeviceList::withEnvironment(DeviceOptions options) {
    if (const char* v = environment("VORLA_SOUNDFONT")) options.soundFont = v;
    if (const char* v = environment("VORLA_SYNTH_GAIN")) parseGain(v, options.gain);  // a bad value is ignored
    if (const char* v = environment("VORLA_AUDIO_DRIVER"); v && knownAudioDriver(v)) options.audioDriver = v;
    if (const char* v = environment("VORLA_MAPPER_DEVICE")) options.mapperDevice = v;
    if (const char* v = environment("VORLA_AUDIO_PERIOD")) parseAudioPeriod(v, options.audioPeriod);
    return options;
}

// Applies the same tests as the code that uses each variable; if the two drift apart, the "using
// ..." part of a warning no longer tells what is in effect.
std::vector<std::string> DeviceList::environmentWarnings() {
    std::vector<std::string> out;
    std::lock_guard lock(mutex_);
    const DeviceOptions used = withEnvironment(options_);
    auto quoted = [](const char* value) {
        // The parentheses matter: braces would build a two-character string from the 1 and the
        // quote.
        std::string text(1, '\'');
        text.append(value).push_back('\'');
        return text;
    };
    if (const char* v = environment("VORLA_SYNTH_GAIN")) {
        double gain = 0.0;
        if (!parseGain(v, gain)) {
            out.push_back("VORLA_SYNTH_GAIN " + quoted(v) + " is not a number from 0 to 10; using " +
                          formatGain(used.gain));
        }
    }
    if (const char* v = environment("VORLA_AUDIO_DRIVER"); v && !knownAudioDriver(v)) {
        // withEnvironment has skipped the unknown name, so used.audioDriver is still the option's
        // driver.
        out.push_back("VORLA_AUDIO_DRIVER " + quoted(v) + " is not an audio driver (they are: " +
                      joined(FluidSynthDevice::audioDrivers()) + ", none); using " +
                      (used.audioDriver.empty() ? std::string("FluidSynth's default") : used.audioDriver));
    }
    if (const char* v = environment("VORLA_AUDIO_PERIOD")) {
        AudioPeriod period;
        if (!parseAudioPeriod(v, period)) {
            out.push_back("VORLA_AUDIO_PERIOD " + quoted(v) + " is not FRAMES or FRAMESxCOUNT (frames " +
                          std::to_string(AudioPeriod::kMinFrames) + " to " + std::to_string(AudioPeriod::kMaxFrames) +
                          ", count " + std::to_string(AudioPeriod::kMinCount) + " to " +
                          std::to_string(AudioPeriod::kMaxCount) + "); using " +
                          (used.audioPeriod.frames == 0 ? std::string("the default")
                                                        : std::to_string(used.audioPeriod.frames) + "x" +
                                                              std::to_string(used.audioPeriod.count)));
        }
    }
    if (const char* v = environment("VORLA_SOUNDFONT"); v && !readableFile(v)) {
        // Taken before findSoundFont, whose own access calls can overwrite errno.
        const std::string why = std::strerror(errno);
        // used already carries the variable's unreadable path, so the search moves on to the
        // folders; a path given through setOption is not tried.
        const std::string found = findSoundFont(used);
        out.push_back("VORLA_SOUNDFONT " + quoted(v) + " cannot be read (" + why + "); " +
                      (found.empty() ? std::string("no other SoundFont found") : "using " + found));
    }
    ensureScannedLocked();
    // Fixed and capture lists ignore the mapper option, and an empty list offers no choice, so the
    // variable is not checked for them.
    if (const char* v = environment("VORLA_MAPPER_DEVICE");
        v && !devices_.empty() && !useFixed_ && devices_.front().kind != DeviceKind::Capture) {
        std::vector<DeviceInfo> infos;
        for (const Device& d : devices_) infos.push_back({d.name, d.kind});
        // The list is not empty here, so chooseMapper cannot return -1 and the index below is
        // valid.
        const int32_t chosen = chooseMapper(infos, v);
        const bool named = namedDevice(infos, v) >= 0;
        if (!named) {
            out.push_back("VORLA_MAPPER_DEVICE " + quoted(v) + " names no output device; the mapper is " +
                          std::to_string(chosen) + " " + devices_[static_cast<size_t>(chosen)].name);
        }
    }
    return out;
}

std::string DeviceList::soundFont() const {
    std::lock_guard lock(mutex_);
    return findSoundFont(withEnvironment(options_));
}

// Describes the latest attempt to build a synth; reusing a kept one leaves it as it was.
std::string DeviceList::soundFontError() const {
    std::lock_guard lock(mutex_);
    return soundFontError_;
}

// The configured path wins, then the folders in order, each tried with the whole file list:
// TimGM6mb.sf2 in the first folder beats FluidR3_GS.sf2 in the second. An empty result makes
// scanLocked list no synth.
std::string DeviceList::findSoundFont(const DeviceOptions& options) {
    if (readableFile(options.soundFont)) return options.soundFont;
    for (const std::string& folder : options.soundFontFolders) {
        for (const char* file : kDebianSoundFonts) {
            std::string path = folder + "/" + file;
            if (readableFile(path)) return path;
        }
    }
    return {};
}

// Ids are indexes, so after a new scan an id may name another device. Devices already open are not
// touched.
void DeviceList::scanLocked() {
    devices_.clear();
    scanned_ = true;
    if (useFixed_) {
        for (size_t i = 0; i < fixed_.size(); ++i) {
            // The number keeps the index into fixed_, where openLocked finds the function that
            // opens the device.
            devices_.push_back({fixed_[i].name, DeviceKind::Fixed, {}, static_cast<int>(i)});
        }
        return;
    }
    // A capture folder replaces the synth and the ALSA ports altogether. No log is created until
    // its device is opened.
    if (const char* folder = environment(kCaptureVariable)) {
        for (int n = 0; n < kCaptureDeviceCount; ++n) {
            devices_.push_back({CaptureDevice::deviceName(n), DeviceKind::Capture, folder, n});
        }
        return;
    }
    // The entry keeps the path found now, and openLocked loads that one; this is why changing the
    // soundfont option forces a new scan.
    std::string soundFont = findSoundFont(withEnvironment(options_));
    if (!soundFont.empty()) devices_.push_back({kSynthName, DeviceKind::Synth, soundFont, 0});
    for (std::string& port : AlsaDevice::listPorts()) {
        devices_.push_back({std::move(port), DeviceKind::Alsa, {}, 0});
    }
}

void DeviceList::ensureScannedLocked() {
    if (!scanned_) scanLocked();
}

void DeviceList::refresh() noexcept {
    try {
        std::lock_guard lock(mutex_);
        scanLocked();
    } catch (...) {
    }
}

int32_t DeviceList::count() noexcept {
    try {
        std::lock_guard lock(mutex_);
        ensureScannedLocked();
        return static_cast<int32_t>(devices_.size());
    } catch (...) {
        return 0;
    }
}

std::vector<DeviceInfo> DeviceList::devices() {
    std::lock_guard lock(mutex_);
    ensureScannedLocked();
    std::vector<DeviceInfo> out;
    for (const Device& d : devices_) out.push_back({d.name, d.kind});
    return out;
}

// Tries three readings in turn: index, exact name, name without its ALSA address. With three
// devices "2" is an index, while "7" is out of range and is compared as a name. Returns -1 when
// nothing matches.
int32_t DeviceList::namedDevice(const std::vector<DeviceInfo>& devices, const std::string& wanted) {
    const auto count = static_cast<int32_t>(devices.size());
    if (wanted.empty()) return -1;
    char* end = nullptr;
    errno = 0;
    long number = std::strtol(wanted.c_str(), &end, 10);
    // Text that does not start with a number leaves end on a character other than NUL, so it
    // cannot pass for index 0.
    if (errno == 0 && *end == '\0' && number >= 0 && number < count) return static_cast<int32_t>(number);
    for (int32_t i = 0; i < count; ++i) {
        if (devices[static_cast<size_t>(i)].name == wanted) return i;
    }
    for (int32_t i = 0; i < count; ++i) {
        // A wanted "Synth:out 128:0" finds "Synth:out 130:0" here. The first match wins when
        // several ports share a name, so the exact pass has to run before this one.
        if (withoutAddress(devices[static_cast<size_t>(i)].name) == withoutAddress(wanted)) return i;
    }
    return -1;
}

// Takes the named device, else the synth, else the first entry; -1 comes back only for an empty
// list.
int32_t DeviceList::chooseMapper(const std::vector<DeviceInfo>& devices, const std::string& wanted) {
    if (devices.empty()) return -1;
    if (int32_t named = namedDevice(devices, wanted); named >= 0) return named;
    for (int32_t i = 0; i < static_cast<int32_t>(devices.size()); ++i) {
        if (devices[static_cast<size_t>(i)].kind == DeviceKind::Synth) return i;
    }
    return 0;
}

// Needs a scanned list. The mapper option counts only for real devices; checking the front entry
// is enough because a scan never mixes capture devices with others.
int32_t DeviceList::mapperLocked(const DeviceOptions& options) const {
    if (devices_.empty()) return -1;
    if (useFixed_) return fixedMapper_ >= 0 && fixedMapper_ < static_cast<int>(devices_.size()) ? fixedMapper_ : -1;
    if (devices_.front().kind == DeviceKind::Capture) return 0;
    std::vector<DeviceInfo> infos;
    for (const Device& d : devices_) infos.push_back({d.name, d.kind});
    return chooseMapper(infos, options.mapperDevice);
}

int32_t DeviceList::mapperDevice() noexcept {
    try {
        std::lock_guard lock(mutex_);
        ensureScannedLocked();
        return mapperLocked(withEnvironment(options_));
    } catch (...) {
        return -1;
    }
}

// An id of -1 means the mapper. An id outside the list, or a mapper that has no device, gives an
// empty name.
std::string DeviceList::name(int32_t id) {
    std::lock_guard lock(mutex_);
    ensureScannedLocked();
    if (id == -1) id = mapperLocked(withEnvironment(options_));
    if (id < 0 || id >= static_cast<int32_t>(devices_.size())) return {};
    return devices_[static_cast<size_t>(id)].name;
}

std::unique_ptr<MidiOutDevice> DeviceList::openLocked(const Device& device, const DeviceOptions& options) {
    switch (device.kind) {
    case DeviceKind::Capture: {
        auto capture = CaptureDevice::open(device.address, device.number);
        if (!capture)
            diagnostic_ = device.name + ": cannot write " + CaptureDevice::logPath(device.address, device.number);
        return capture;
    }
    case DeviceKind::Alsa: {
        std::string why;
        auto port = AlsaDevice::open(device.name, &why);
        if (!port) diagnostic_ = why;
        return port;
    }
    case DeviceKind::Synth: {
        // Holds the settings that decide whether a kept synth can be reused: path, driver and
        // period, such as "alsa" and "256x4" on lines of their own. Gain is left out because
        // setGain changes it on an existing instance.
        const std::string key = device.address + '\n' + options.audioDriver + '\n' +
                                std::to_string(options.audioPeriod.frames) + 'x' +
                                std::to_string(options.audioPeriod.count);
        // Only an idle synth is replaced. While a handle is open, a further open shares the
        // running instance whatever the key says, without resetting it under the notes being
        // played.
        if (synth_ && synthHandles_ == 0 && key != synthKey_) synth_.reset();  // other settings now
        std::string why;
        if (!synth_) {
            SynthConfig config;
            config.soundFont = device.address;
            config.gain = options.gain;
            config.audioDriver = options.audioDriver;
            config.period = options.audioPeriod;
            bool soundFontFailed = false;
            std::unique_ptr<FluidSynthDevice> opened = FluidSynthDevice::open(config, &why, &soundFontFailed);
            // A successful build clears the earlier error too.
            soundFontError_ = soundFontFailed ? why : std::string();
            if (!opened) {
                diagnostic_ = why;
                return nullptr;
            }
            synth_ = std::shared_ptr<FluidSynthDevice>(std::move(opened));
            synthKey_ = key;
        } else if (synthHandles_ == 0) {
            // Kept from before: opened again as a fresh synth would be.
            synth_->resetToDefaults();
            synth_->setGain(options.gain);
            // The last release stopped the audio, so it has to be started again. On failure the
            // synth stays kept with no handles, and the next open retries.
            if (!synth_->startAudio(&why)) {
                diagnostic_ = why;
                return nullptr;
            }
        }
        std::unique_ptr<MidiOutDevice> handle(new (std::nothrow) SynthHandle(*this, synth_));
        // Counted only when the handle exists: one that could not be allocated has no destructor
        // to take the count back.
        if (handle) ++synthHandles_;
        return handle;
    }
    case DeviceKind::Fixed: {
        const FixedDevice& fixed = fixed_[static_cast<size_t>(device.number)];
        // An entry without an open function is treated like one that fails to open.
        auto opened = fixed.open ? fixed.open() : nullptr;
        if (!opened) diagnostic_ = device.name + ": cannot be opened";
        return opened;
    }
    }
    return nullptr;
}

std::unique_ptr<MidiOutDevice> DeviceList::open(int32_t id) noexcept {
    try {
        std::lock_guard lock(mutex_);
        // Read once, so the mapper choice and the synth settings come from the same options.
        DeviceOptions options = withEnvironment(options_);
        ensureScannedLocked();
        // Cleared for each attempt, so lastDiagnostic does not report an older failure after a
        // successful open.
        diagnostic_.clear();
        int32_t index = id == -1 ? mapperLocked(options) : id;
        if (index < 0 || index >= static_cast<int32_t>(devices_.size())) {
            diagnostic_ =
                id == -1 ? "no MIDI output device for the mapper" : "no MIDI output device " + std::to_string(id);
            return nullptr;
        }
        Device device = devices_[static_cast<size_t>(index)];
        return openLocked(device, options);
    } catch (...) {
        return nullptr;
    }
}

// Does not take the mutex itself, since both calls below lock it on their own.
std::vector<std::string> DeviceList::warnings() {
    std::vector<std::string> lines = environmentWarnings();
    if (std::string why = lastDiagnostic(); !why.empty()) lines.push_back(std::move(why));
    return lines;
}

std::string DeviceList::lastDiagnostic() const {
    std::lock_guard lock(mutex_);
    return diagnostic_;
}

// Going from two handles to one changes nothing audible; going from one to none stops the audio.
// synth_ stays, so an open with the same key reuses it instead of building another.
void DeviceList::releaseSynth() noexcept {
    std::lock_guard lock(mutex_);
    if (synthHandles_ > 0 && --synthHandles_ == 0 && synth_) synth_->stopAudio();
}

// Copies the shared pointer under the mutex and renders outside it: a long render does not block
// the list, and the synth cannot be destroyed meanwhile. With no handle open it returns false and
// leaves the buffers alone.
bool DeviceList::renderSynth(size_t frames, float* left, float* right) noexcept {
    std::shared_ptr<FluidSynthDevice> synth;
    {
        std::lock_guard lock(mutex_);
        if (synthHandles_ > 0) synth = synth_;
    }
    return synth && synth->renderFloat(frames, left, right);
}

double DeviceList::synthSampleRate() const noexcept {
    std::lock_guard lock(mutex_);
    // Without a synth this is the default rate, which openLocked also uses because it never sets
    // config.sampleRate.
    return synth_ ? synth_->sampleRate() : SynthConfig{}.sampleRate;
}

}  // namespace vorla
