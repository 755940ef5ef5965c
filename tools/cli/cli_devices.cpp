/*
 * Finds output devices by number or name and turns the engine's device texts into lines for the
 * user. Texts come from the session's API through one size-then-copy helper, and an empty string
 * stands for a missing one. Name lookups list the devices anew on each call, so nothing is cached
 * between calls. The output description combines a mode record's ports with those names, the
 * mapper's current device and the SoundFont in use.
 */
#include "tools/cli/cli_devices.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "shared/mode_table.h"
#include "tools/cli/cli_load.h"
#include "tools/cli/cli_options.h"

namespace vorla::cli {

namespace {

constexpr const char kBuiltInSynthName[] = "Vorla Synth";
constexpr uint32_t kErrorDevice = 3;

// Works byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative values other than EOF, which bytes of UTF-8 names can be where char is signed.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A text from an export that copies it into (buffer, size) and returns its length + 1 (0 when
// there is none): asked for its size first, then read whole.
template <class Copy>
std::string sizedText(Copy copy) {
    // Sizes count the terminating zero: "abc" gives 4, an empty text 1 and no text 0. The last two
    // both return an empty string.
    int32_t size = copy(nullptr, 0);
    if (size <= 1) return {};
    std::string text(static_cast<size_t>(size), '\0');
    if (copy(text.data(), size) != size) return {};  // changed in between
    // Drops the terminating zero, which would otherwise stay in the string and break comparisons
    // with the name.
    text.resize(static_cast<size_t>(size - 1));
    return text;
}

std::string deviceName(Session& session, int32_t device) {
    return sizedText([&](char* buffer, int32_t size) { return session.api().vorGetDeviceName(device, buffer, size); });
}

}  // namespace

std::vector<DeviceEntry> listDevices(Session& session) {
    std::vector<DeviceEntry> out;
    int32_t count = session.api().vorGetDeviceCount();
    for (int32_t i = 0; i < count; ++i) out.push_back({i, deviceName(session, i)});
    return out;
}

int32_t mapperDevice(Session& session) { return session.api().vorGetMapperDevice(); }

// Tries "mapper", then a number, then an exact name, then a part of a name without regard to case.
// On failure device is left unchanged and error is set.
bool resolveDevice(Session& session, const std::string& text, uint16_t& device, std::string& error) {
    std::vector<DeviceEntry> devices = listDevices(session);
    if (lower(text) == "mapper") {
        device = kDeviceMapper;
        return true;
    }
    long number = 0;
    // A text taken as a number is not tried as a name afterwards: with three devices, "5" is an
    // error even if a name contains a 5.
    if (parseNumber(text, 0, 0xFFFD, number)) {
        if (number >= static_cast<long>(devices.size())) {
            error = "no output device number " + text + "; 'vorla-cli devices' lists them";
            return false;
        }
        device = static_cast<uint16_t>(number);
        return true;
    }
    // An exact name goes before partial matches, so "Synth" can still be chosen beside "Synth 2",
    // where a partial search would find both.
    for (const DeviceEntry& d : devices) {
        if (d.name == text) {
            device = static_cast<uint16_t>(d.number);
            return true;
        }
    }
    std::vector<const DeviceEntry*> matches;
    for (const DeviceEntry& d : devices)
        if (lower(d.name).find(lower(text)) != std::string::npos) matches.push_back(&d);
    // A partial name counts only when it fits a single device; otherwise the message says whether
    // there were none or several.
    if (matches.size() == 1) {
        device = static_cast<uint16_t>(matches.front()->number);
        return true;
    }
    error = (matches.empty() ? "no output device named '" : "more than one output device matches '") + text +
            "'; 'vorla-cli devices' lists them";
    return false;
}

std::string deviceInfo(Session& session, const char* key) {
    return sizedText([&](char* buffer, int32_t size) { return session.api().vorGetDeviceInfo(key, buffer, size); });
}

void printEnvironmentWarnings(Session& session, const std::string& command, const char* overridden) {
    const std::string warnings = deviceInfo(session, "warnings");
    // Each line begins with the variable's name.
    const std::string skipped = overridden ? std::string(overridden) + " " : std::string();
    size_t start = 0;
    while (start < warnings.size()) {
        size_t end = warnings.find('\n', start);
        // The last line may lack its newline. A final newline adds no empty warning, as start then
        // equals the size.
        if (end == std::string::npos) end = warnings.size();
        const std::string line = warnings.substr(start, end - start);
        // rfind from position 0 tests only the beginning of the line. The space added to the name
        // keeps a variable from also hiding one whose longer name starts the same way.
        if (skipped.empty() || line.rfind(skipped, 0) != 0) printError(command, "warning: " + line);
        start = end + 1;
    }
}

// Returns false, with line untouched, for another error number or when the engine gives no
// SoundFont reason, so the caller can fall back to its usual message.
bool soundFontFailure(Session& session, uint32_t errorNumber, const std::string& text, std::string& line) {
    if (errorNumber != kErrorDevice) return false;
    const std::string why = deviceInfo(session, "soundfont-error");
    if (why.empty()) return false;
    line = deviceInfo(session, "soundfont") + ": " + text + "; " + kSoundFontHint + "VORLA_SOUNDFONT";
    return true;
}

std::string describeOutput(Session& session, const ModeRecord& record) {
    // The record's count is limited before it is used as an index into Ports.
    const int ports = std::clamp<int>(record.NumberOfPorts, 0, kMaxPorts);
    std::vector<uint16_t> seen;
    std::string out;
    bool synth = false;
    const int32_t synthNumber = builtInSynth(session);
    for (int i = 0; i < ports; ++i) {
        const uint16_t id = record.Ports[i].DeviceID;
        // Ports sharing a device name it once. The comparison is by id, so the mapper and the
        // device it leads to can both appear when ports use each.
        if (id == kDeviceOff || std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
        seen.push_back(id);
        const int32_t number = id == kDeviceMapper ? mapperDevice(session) : id;
        std::string name = number >= 0 ? std::to_string(number) + " " + deviceName(session, number) : "no device";
        // builtInSynth gives -1 when there is no such device, and so can the mapper; the test for
        // number >= 0 keeps two missing devices from counting as a match.
        synth = synth || (number >= 0 && number == synthNumber);
        if (!out.empty()) out += "; ";
        out += id == kDeviceMapper ? "the mapper (" + name + ")" : name;
    }
    // The SoundFont is added once after the whole list, as in "0 Vorla Synth, SoundFont none".
    if (synth) {
        const std::string soundFont = deviceInfo(session, "soundfont");
        out += ", SoundFont " + (soundFont.empty() ? std::string("none") : soundFont);
    }
    return out;
}

// The name must match in full and in case. The first match wins, and -1 means that no listed
// device has it.
int32_t builtInSynth(Session& session) {
    for (const DeviceEntry& d : listDevices(session))
        if (d.name == kBuiltInSynthName) return d.number;
    return -1;
}

}  // namespace vorla::cli
