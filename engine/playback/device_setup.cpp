/*
 * Prepares output ports from a mode record. selectMode turns a name into a slot of the mode table,
 * loadModeToneTables loads a record's tone files, and sendResets sends each port its reset unless
 * resetNeeded finds one already seen to be enough. resetKindOf works the other way, naming a raw
 * message by comparing it with the built-in ones.
 */
#include "engine/playback/device_setup.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/platform/timer.h"
#include "engine/playback/sequencer_output.h"
#include "engine/playback/tone_table.h"

namespace vorla {

namespace {

constexpr uint8_t kGmSystemOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
constexpr uint8_t kGsReset[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
constexpr uint8_t kXgSystemOn[] = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};

// ASCII letters compared without regard to case; other bytes as they are.
bool namesEqual(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

int portCount(const ModeRecord& mode) noexcept { return std::min<int>(mode.NumberOfPorts, kMaxPorts); }

}  // namespace

// The bytes are static, so the pointer stays valid; size 0 means no built-in message, as for
// kInitUser.
ResetMessage builtInReset(int32_t initMode) noexcept {
    switch (initMode) {
    case kInitGM: return {kGmSystemOn, sizeof kGmSystemOn};
    case kInitGS: return {kGsReset, sizeof kGsReset};
    case kInitXG: return {kXgSystemOn, sizeof kXgSystemOn};
    default: return {nullptr, 0};
    }
}

uint16_t resetKindOf(const uint8_t* bytes, size_t size) noexcept {
    // Reset kinds are passed as init modes here, so the two sets of constants must keep matching
    // values. The match is exact: kGsReset with 0x11 as its third byte gives kResetNone.
    for (int32_t kind : {kResetGM, kResetGS, kResetXG}) {
        ResetMessage m = builtInReset(kind);
        if (size == m.size && std::memcmp(bytes, m.bytes, size) == 0) return static_cast<uint16_t>(kind);
    }
    return kResetNone;
}

// A name that matches nothing gives 0, the same as a match in the first slot.
int32_t selectMode(ModeTable* table, const char* name, const ModeRecord* custom) noexcept {
    if (!table) return 0;
    std::string_view wanted = name ? std::string_view(name) : std::string_view();
    if (custom && namesEqual(wanted, "<CUSTOM>")) {
        std::memcpy(&table->Modes[kCustomModeSlot], custom, sizeof(ModeRecord));
        return kCustomModeSlot;
    }
    int count = std::min<int>(table->ModeCount, kMaxModes);
    for (int i = 0; i < count; ++i) {
        const ModeRecord& mode = table->Modes[i];
        // The name may fill its array without a terminator, so the length is bounded.
        std::string_view stored(mode.Name, strnlen(mode.Name, sizeof mode.Name));
        if (namesEqual(wanted, stored)) return i;
    }
    return 0;
}

ToneResult loadModeToneTables(const ModeRecord& mode, ToneTables& tones) noexcept {
    const int n = portCount(mode);
    // Going past n to kPorts clears tables left by a mode with more ports. A failed load returns
    // at once, leaving later ports as they were.
    for (int p = 0; p < ToneTables::kPorts; ++p) {
        const PortSettings& port = mode.Ports[p];
        if (p < n && port.UseToneFile) {
            // One byte more than the field, so a name that fills it still ends in zero.
            char name[sizeof port.ToneFileName + 1] = {};
            std::memcpy(name, port.ToneFileName, sizeof port.ToneFileName);
            const ToneResult result = tones.load(p, name);
            if (result != kToneOk) return result;
        } else {
            tones.clear(p);
        }
    }
    return kToneOk;
}

// A GM reset also satisfies kInitGS and kInitXG, but those two do not satisfy each other: kInitGS
// after kResetXG gives true, after kResetGM false.
bool resetNeeded(uint16_t initMode, uint16_t seen) noexcept {
    switch (initMode) {
    case kInitGM: return seen != kResetGM;
    case kInitGS: return seen != kResetGS && seen != kResetGM;
    case kInitXG: return seen != kResetXG && seen != kResetGM;
    case kInitUser: return true;
    default: return false;
    }
}

// Ports are handled in turn, with a wait after each message sent, so three resets take three gaps
// on the timer's clock.
void sendResets(const ModeRecord& mode, const ResetKinds& seen, SequencerOutput& out, Timer& timer) noexcept {
    const int n = portCount(mode);
    for (int p = 0; p < n; ++p) {
        const PortSettings& port = mode.Ports[p];
        if (!resetNeeded(port.InitMode, seen[static_cast<size_t>(p)]) || !out.hasDevice(p)) continue;
        ResetMessage m = port.InitMode == kInitUser
                             ? ResetMessage{port.ResetBytes, std::min<size_t>(port.ResetLength, kMaxResetBytes)}
                             : builtInReset(port.InitMode);
        if (m.size == 0) continue;
        out.longMsg(p, m.bytes, static_cast<uint16_t>(m.size));
        timer.sleepMs(kResetGapMs);  // the module needs the time to reset
    }
}

}  // namespace vorla
