/*
 * Edits the mode table in memory: modes are added, deleted, reordered and reset, ports are added
 * and deleted, and typed names, paths and timer values are checked. Used records stay packed at
 * the front of fixed arrays with a count beside them; a delete closes the gap and initialises the
 * freed last record again. Bad indexes and orders are refused without a change. appendMode does
 * not check the name it is given, so checkNewModeName has to be called first.
 */
#include "app/modes/mode_editing.h"

#include <algorithm>
#include <cstring>

#include "app/modes/mode_storage.h"
#include "shared/cp932.h"
#include "shared/path_lookup.h"

namespace vorla {
namespace {

// Keeps every index below the result inside Modes, whatever count the table holds. Unlike in
// detectModeSlot, a count of 0 stays 0.
int modeCount(const ModeTable& table) noexcept { return std::clamp<int>(table.ModeCount, 0, kMaxModes); }

int portCount(const ModeRecord& record) noexcept { return std::clamp<int>(record.NumberOfPorts, 0, kMaxPorts); }

}  // namespace

// Mode names are always CP932, as the mode table stores them: unlike namesEqualIgnoringCase, a
// name that also reads as UTF-8 ("\xC3\x81A") is still walked as CP932, so the "A" after the
// lead byte 0x81 stays a trail byte and is not folded.
bool modeNamesEqual(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // A lead byte and its trail byte must match exactly. A lead byte that ends the name has no
        // partner and is compared alone below.
        if (cp932::isLeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (foldAscii(static_cast<unsigned char>(a[i])) != foldAscii(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

NameCheck checkNewModeName(const ModeTable& table, std::string_view name) {
    // The limit is in bytes, so a double-byte character counts as two. Only the first failing
    // check is reported.
    if (name.size() > kMaxModeNameBytes) return NameCheck::TooLong;
    static constexpr std::string_view kRefused = "[]<>\\/;:.*?\"|";
    if (name.find_first_of(kRefused) != std::string_view::npos) return NameCheck::BadSymbol;
    for (int i = 0; i < modeCount(table); ++i)
        if (modeNamesEqual(recordText(table.Modes[i].Name), name)) return NameCheck::Duplicate;
    return NameCheck::Ok;
}

std::string_view nameCheckMessage(NameCheck check) noexcept {
    switch (check) {
    case NameCheck::TooLong: return mode_messages::kNameTooLong;
    case NameCheck::BadSymbol: return mode_messages::kBadSymbol;
    case NameCheck::Duplicate: return mode_messages::kDuplicateName;
    case NameCheck::Ok: break;
    }
    return {};
}

bool canAddMode(const ModeTable& table) noexcept { return modeCount(table) < kMaxModes; }

int appendMode(ModeTable& table, std::string_view name) {
    if (!canAddMode(table)) return -1;
    const int index = modeCount(table);
    ModeRecord& record = table.Modes[index];
    initModeRecord(record);
    setRecordText(record.Name, name);
    // The count is stored from the clamped index, so it is back in range after an append even if
    // it was not before.
    table.ModeCount = static_cast<uint16_t>(index + 1);
    return index;
}

// The last remaining mode cannot be deleted. The result is the slot to go on with: of 4 modes,
// deleting slot 1 returns 1, the mode that moved up, and deleting slot 3 returns 0.
int deleteMode(ModeTable& table, int index) {
    const int count = modeCount(table);
    if (count < 2 || index < 0 || index >= count) return -1;
    // The ranges overlap, hence memmove. With 4 modes and index 1, two records move down; for the
    // last slot the size is zero.
    std::memmove(&table.Modes[index], &table.Modes[index + 1],
                 sizeof(ModeRecord) * static_cast<size_t>(count - index - 1));
    initModeRecord(table.Modes[count - 1]);
    table.ModeCount = static_cast<uint16_t>(count - 1);
    return index < count - 1 ? index : 0;
}

// The timer period belongs to the whole table and not to a mode, so it is kept across the reset.
void resetModes(ModeTable& table) {
    const uint16_t timer = table.TimerPeriod;
    for (int i = kBuiltInModeCount; i < kMaxModes; ++i) initModeRecord(table.Modes[i]);
    installBuiltInModes(table);
    table.TimerPeriod = timer;
}

// order[i] is the old slot of the record that ends up in slot i: {2, 0, 1} puts the old slot 2
// first. With the right size, no repeats and no value out of range, every slot occurs exactly
// once, so no mode is lost or doubled.
bool reorderModes(ModeTable& table, const std::vector<int>& order) {
    const int count = modeCount(table);
    if (static_cast<int>(order.size()) != count) return false;
    std::vector<bool> seen(static_cast<size_t>(count), false);
    for (int slot : order) {
        if (slot < 0 || slot >= count || seen[static_cast<size_t>(slot)]) return false;
        seen[static_cast<size_t>(slot)] = true;
    }
    // Records are gathered in a copy first, since writing in place would overwrite some that are
    // still to be read.
    std::vector<ModeRecord> records(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) records[static_cast<size_t>(i)] = table.Modes[order[static_cast<size_t>(i)]];
    std::copy(records.begin(), records.end(), table.Modes);
    return true;
}

void copyModeSettings(ModeRecord& target, const ModeRecord& source) noexcept {
    if (&target == &source) return;
    char name[sizeof target.Name];
    std::memcpy(name, target.Name, sizeof name);
    // The whole record is assigned and the name put back, so a field added to ModeRecord later is
    // copied too.
    target = source;
    std::memcpy(target.Name, name, sizeof name);
}

// Returns where the name is now, so the caller's selection can follow it; at the top or with a bad
// index nothing moves.
int moveUp(std::vector<std::string>& names, int index) {
    if (index <= 0 || index >= static_cast<int>(names.size())) return index;
    std::swap(names[static_cast<size_t>(index)], names[static_cast<size_t>(index - 1)]);
    return index - 1;
}

int moveDown(std::vector<std::string>& names, int index) {
    if (index < 0 || index + 1 >= static_cast<int>(names.size())) return index;
    std::swap(names[static_cast<size_t>(index)], names[static_cast<size_t>(index + 1)]);
    return index + 1;
}

int addPort(ModeRecord& record) {
    const int count = portCount(record);
    if (count >= kMaxPorts) return -1;
    initPortSettings(record.Ports[count]);
    record.NumberOfPorts = static_cast<uint16_t>(count + 1);
    return count;
}

// Port 0 cannot be deleted, so a record with one port keeps it. The result follows deleteMode: of
// 3 ports, deleting 1 returns 1 and deleting 2 returns 0.
int deletePort(ModeRecord& record, int index) {
    const int count = portCount(record);
    if (index < 1 || index >= count) return -1;
    std::memmove(&record.Ports[index], &record.Ports[index + 1],
                 sizeof(PortSettings) * static_cast<size_t>(count - index - 1));
    initPortSettings(record.Ports[count - 1]);
    record.NumberOfPorts = static_cast<uint16_t>(count - 1);
    return index < count - 1 ? index : 0;
}

FieldCheck checkFileName(std::string_view path) {
    if (path.empty()) return FieldCheck::Ok;
    // The lookup comes before the length check, so an overlong path that does not exist is
    // reported as NotFound.
    if (path.find('\0') != std::string_view::npos || !findPathIgnoringCase(std::string(path)))
        return FieldCheck::NotFound;
    return path.size() <= kMaxFileNameBytes ? FieldCheck::Ok : FieldCheck::TooLong;
}

bool fitsSearchString(std::string_view text) noexcept { return text.size() <= kMaxSearchStringBytes; }

std::string_view fieldCheckMessage(FieldCheck check) noexcept {
    switch (check) {
    case FieldCheck::NotFound: return mode_messages::kFileNotFound;
    case FieldCheck::TooLong: return mode_messages::kTextTooLong;
    case FieldCheck::Ok: break;
    }
    return {};
}

std::optional<uint16_t> parseTimerPeriod(std::string_view text) noexcept {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // At most four characters keep the value within 9999, so the sum cannot overflow; leading
    // zeros count towards the four. Signs fail the digit check.
    if (text.empty() || text.size() > 4) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < kMinTimerPeriod || value > kMaxTimerPeriod) return std::nullopt;
    return static_cast<uint16_t>(value);
}

void tidyModeRecord(ModeRecord& record) noexcept {
    // Must run before the next test: a flag without a file name is switched off here, and the
    // branch below then clears the options as well.
    if (record.UseSmfk32 != 0 && record.SmfkCfgFileName[0] == '\0') record.UseSmfk32 = 0;
    if (record.UseSmfk32 == 0) {
        std::memset(record.SmfkCfgFileName, 0, sizeof record.SmfkCfgFileName);
        record.SmfkOptions = 0;
    } else {
        // Any other non-zero value becomes 1, so the flag is only ever 0 or 1 afterwards.
        record.UseSmfk32 = 1;
    }
    for (int p = 0; p < portCount(record); ++p) {
        PortSettings& port = record.Ports[p];
        if (port.SC55map != 0) port.SC55map = 1;
        // The same rule as for the record: the flag is on only with a file name, and a name is
        // kept only while the flag is on.
        if (port.UseToneFile != 0 && port.ToneFileName[0] == '\0') port.UseToneFile = 0;
        if (port.UseToneFile == 0)
            std::memset(port.ToneFileName, 0, sizeof port.ToneFileName);
        else
            port.UseToneFile = 1;
    }
}

void tidyModes(ModeTable& table) noexcept {
    for (int i = 0; i < modeCount(table); ++i) tidyModeRecord(table.Modes[i]);
}

}  // namespace vorla
