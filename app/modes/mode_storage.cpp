/*
 * Moves the mode table between memory and the settings store and supplies the defaults for both.
 * Loading splits the stored name list, resets a slot to its defaults, then reads the mode's
 * section and one section per port in use over them; saving writes the same keys back from the
 * records. An empty name list makes loading install the built-in modes and save them at once. Both
 * directions build section names with the same helpers, so the keys match.
 */
#include "app/modes/mode_storage.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "app/modes/reset_message.h"
#include "shared/cp932.h"

namespace vorla {
namespace {

// strnlen stops at N, so a field without a zero byte gives its N bytes instead of reading on into
// the next member.
template <size_t N>
std::string_view fieldText(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}

std::string_view beforeZero(std::string_view text) { return text.substr(0, std::min(text.find('\0'), text.size())); }

// A CP932 text that does not fit in N - 1 bytes is cut there, without splitting a double-byte
// character; one that fits is kept byte for byte.
template <size_t N>
void setText(char (&field)[N], std::string_view text) {
    text = beforeZero(text);
    size_t length = text.size();
    if (length > N - 1) {
        // Steps by whole characters from the start, since a trail byte cannot be told from a
        // single byte on its own. With N = 32, 30 single bytes followed by a double-byte character
        // stop at 30, because 30 + 2 exceeds 31. The index stays in range: length never passes N -
        // 1 and the text is longer than that.
        length = 0;
        for (;;) {
            size_t step = cp932::isLeadByte(static_cast<unsigned char>(text[length])) ? 2 : 1;
            if (length + step > N - 1) break;
            length += step;
        }
    }
    // Clearing the whole field first supplies the terminator and removes the rest of an older,
    // longer text. The text must not point into the field itself, or it would be wiped before the
    // copy.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), length);
}

// A file name either fits whole or is left empty.
template <size_t N>
void setFileName(char (&field)[N], std::string_view text) {
    text = beforeZero(text);
    std::memset(field, 0, N);
    if (text.size() <= N - 1) std::memcpy(field, text.data(), text.size());
}

// Modes lists the names joined by ",", but a name may itself hold a ",": there it is written as
// "%2C", and "%" as "%25", so that every name reads back as it was. (Neither byte can be the second
// byte of a CP932 character.) Any other "%" is read as it stands.
std::string escapeName(std::string_view name) {
    std::string escaped;
    for (char c : name) {
        if (c == ',')
            escaped += "%2C";
        else if (c == '%')
            escaped += "%25";
        else
            escaped += c;
    }
    return escaped;
}

std::string unescapeName(std::string_view name) {
    std::string plain;
    for (size_t i = 0; i < name.size(); ++i) {
        // Near the end rest is shorter than three bytes and matches no escape. Decoded output is
        // not scanned again: "%252C" gives "%" and then "2C", so a name spelled "%2C" survives the
        // round trip.
        std::string_view rest = name.substr(i, 3);
        if (rest == "%2C" || rest == "%2c") {
            plain += ',';
            i += 2;
        } else if (rest == "%25") {
            plain += '%';
            i += 2;
        } else {
            plain += name[i];
        }
    }
    return plain;
}

// Takes the plain name, not its escaped form from the Modes list, so loading must unescape before
// it calls this.
std::string modeSection(std::string_view name) {
    std::string section(kModeSection);
    section += '/';
    section.append(name);
    return section;
}

std::string portSection(std::string_view name, int port) {
    // Ports count from 0 in memory but from 1 in the keys: port 0 of "GS" is "MidiMode/GS/Port1".
    return modeSection(name) + "/Port" + std::to_string(port + 1);
}

// Clamps at 64 bits before narrowing; the other way round, a stored 65537 would turn into 1
// instead of the upper limit.
uint16_t clampNumber(int64_t value, uint16_t low, uint16_t high) {
    return static_cast<uint16_t>(std::clamp<int64_t>(value, low, high));
}

// A missing key gives the same value as initPortSettings. The casts keep only the low bits, so a
// stored 256 for the 8-bit SC55map becomes 0.
void readPort(const SettingsStore& store, const std::string& section, PortSettings& port) {
    port.DeviceID = static_cast<uint16_t>(store.readNumber(section, "DeviceID", kDeviceMapper));
    port.InitMode = static_cast<uint16_t>(store.readNumber(section, "InitMode", kInitOff));
    setResetMessage(port, store.readText(section, "ResetMessage", ""));
    port.SC55map = static_cast<uint8_t>(store.readNumber(section, "SC55map", 0));
    port.UseToneFile = static_cast<uint8_t>(store.readNumber(section, "UseToneFile", 0));
    setFileName(port.ToneFileName, store.readText(section, "ToneFileName", ""));
}

void readMode(const SettingsStore& store, std::string_view storedName, ModeRecord& mode) {
    const std::string section = modeSection(storedName);
    mode.NumberOfPorts = clampNumber(store.readNumber(section, "NumberOfPorts", 1), 0, kMaxPorts);
    setText(mode.SearchString1, store.readText(section, "SearchString1", ""));
    setText(mode.SearchString2, store.readText(section, "SearchString2", ""));
    mode.MultiPortMode = static_cast<uint16_t>(store.readNumber(section, "MultiPortMode", 0));
    mode.UseSmfk32 = static_cast<uint8_t>(store.readNumber(section, "UseSmfk32", 0));
    setFileName(mode.SmfkCfgFileName, store.readText(section, "SmfkCfgFileName", ""));
    mode.SmfkOptions = static_cast<uint32_t>(store.readNumber(section, "SmfkOptions", 0));
    // Reads only the ports in use; the others keep what the caller put there, so the record must
    // be initialised beforehand. The clamp above keeps p inside Ports.
    for (int p = 0; p < mode.NumberOfPorts; ++p) readPort(store, portSection(storedName, p), mode.Ports[p]);
}

void writeMode(SettingsStore& store, const ModeRecord& mode) {
    const std::string_view name = fieldText(mode.Name);
    const std::string section = modeSection(name);
    // Limits the count again because the record may come from elsewhere than readMode; the limited
    // number is stored and also bounds the loop over Ports.
    const int ports = std::min<int>(mode.NumberOfPorts, kMaxPorts);
    store.writeNumber(section, "NumberOfPorts", ports);
    store.writeText(section, "SearchString1", fieldText(mode.SearchString1));
    store.writeText(section, "SearchString2", fieldText(mode.SearchString2));
    store.writeNumber(section, "MultiPortMode", mode.MultiPortMode);
    store.writeNumber(section, "UseSmfk32", mode.UseSmfk32);
    store.writeText(section, "SmfkCfgFileName", fieldText(mode.SmfkCfgFileName));
    store.writeNumber(section, "SmfkOptions", mode.SmfkOptions);
    for (int p = 0; p < ports; ++p) {
        const PortSettings& port = mode.Ports[p];
        const std::string portKey = portSection(name, p);
        store.writeNumber(portKey, "DeviceID", port.DeviceID);
        store.writeNumber(portKey, "InitMode", port.InitMode);
        store.writeText(portKey, "ResetMessage", encodeResetMessage(port));
        store.writeNumber(portKey, "SC55map", port.SC55map);
        store.writeNumber(portKey, "UseToneFile", port.UseToneFile);
        store.writeText(portKey, "ToneFileName", fieldText(port.ToneFileName));
    }
}

}  // namespace

void initPortSettings(PortSettings& port) {
    std::memset(&port, 0, sizeof port);
    port.DeviceID = kDeviceMapper;
    port.InitMode = kInitOff;
}

void initModeRecord(ModeRecord& record) {
    std::memset(&record, 0, sizeof record);
    setText(record.Name, "Default");
    record.MultiPortMode = 0;
    record.NumberOfPorts = 1;
    // Sets up every port, not just the one in use, because readMode leaves those past
    // NumberOfPorts alone.
    for (PortSettings& port : record.Ports) initPortSettings(port);
}

void installBuiltInModes(ModeTable& table) {
    ModeRecord* modes = table.Modes;
    // Resets the four slots completely first, so the lines below name only what differs from the
    // defaults.
    for (int i = 0; i < kBuiltInModeCount; ++i) initModeRecord(modes[i]);
    setText(modes[1].Name, "GS");
    setText(modes[1].SearchString2, "#GS,GS,88");
    setText(modes[2].Name, "GS(SC55map)");
    setText(modes[2].SearchString1, "55");
    modes[2].Ports[0].SC55map = 1;
    setText(modes[3].Name, "XG");
    setText(modes[3].SearchString1, "#XG,XG,MU80,MU50,MU90,MU10,CS1x");
    table.ModeCount = kBuiltInModeCount;
    table.TimerPeriod = kBuiltInTimerPeriod;
}

bool loadModes(SettingsStore& store, ModeTable& table) {
    // The fallback for a missing period counts only when Modes has names; otherwise
    // installBuiltInModes overwrites it, giving 5 ms instead of 3.
    table.TimerPeriod = clampNumber(store.readNumber(kModeSection, "TimerPeriod", kStoredTimerPeriodDefault),
                                    kMinTimerPeriod, kMaxTimerPeriod);
    const std::string names = store.readText(kModeSection, "Modes", "");
    if (names.empty()) {
        installBuiltInModes(table);
        saveModes(store, table);
        return true;
    }
    uint16_t count = 0;
    size_t start = 0;
    while (count < kMaxModes) {
        // Splits before unescaping, so an escaped comma cannot end a name. For "Default,GS" the
        // first comma is at 7 and the next name starts at 8; there find gives npos, the rest is
        // taken and the loop ends with a count of 2. Names beyond kMaxModes are ignored.
        size_t comma = names.find(',', start);
        const std::string name = unescapeName(
            std::string_view(names).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        ModeRecord& mode = table.Modes[count];
        initModeRecord(mode);
        setText(mode.Name, name);
        readMode(store, name, mode);
        ++count;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    table.ModeCount = count;
    return false;
}

bool saveModes(SettingsStore& store, const ModeTable& table) {
    const int count = std::min<int>(table.ModeCount, kMaxModes);
    // Must come before the writes, or it would remove the new values along with the old ones.
    store.deleteSection(kModeSection);
    store.writeNumber(kModeSection, "TimerPeriod", table.TimerPeriod);
    std::string names;
    for (int i = 0; i < count; ++i) {
        if (i != 0) names += ',';
        names += escapeName(fieldText(table.Modes[i].Name));
    }
    // With no modes the list is an empty string, which the next loadModes takes as a first start
    // and answers with the built-in modes.
    store.writeText(kModeSection, "Modes", names);
    for (int i = 0; i < count; ++i) writeMode(store, table.Modes[i]);
    return store.flush();
}

}  // namespace vorla
