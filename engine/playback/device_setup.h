// Preparing the sound modules of the current mode: choosing the mode by name, the tone tables
// of its ports, and the reset message each port's module gets before a song.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/formats/tone_file.h"
#include "shared/file_info.h"
#include "shared/mode_table.h"

namespace vorla {

class SequencerOutput;
class Timer;
class ToneTables;

// The reset kinds (kResetNone, kResetGM, kResetGS, kResetXG of shared/file_info.h) the
// preparation scan notes per port.
using ResetKinds = std::array<uint16_t, 4>;

struct ResetMessage {
    const uint8_t* bytes;
    size_t size;
};
// The built-in messages, 0xF0 to 0xF7 (InitMode 1..3); size 0 for any other kind.
ResetMessage builtInReset(int32_t initMode) noexcept;
// The kind of a complete System Exclusive message (0xF0 .. 0xF7) when it is exactly one of
// the built-in resets, else kResetNone.
uint16_t resetKindOf(const uint8_t* bytes, size_t size) noexcept;

// vorSetMode: "<CUSTOM>" (ASCII letters in any case) with a record copies the record into slot
// 16 and selects it; otherwise the first of the table's modes whose name is equal without
// regard to case; mode 0 when none is. table may be null (then 0).
int32_t selectMode(ModeTable* table, const char* name, const ModeRecord* custom) noexcept;

// The first step of vorInit: each port below the mode's port count loads its tone file when
// the mode asks for one, every other port is cleared. Returns the first failing ToneResult
// (kToneOk when all loaded); the ports after a failing one are left as they were.
ToneResult loadModeToneTables(const ModeRecord& mode, ToneTables& tones) noexcept;

// Whether the port's InitMode message is to be sent, given the reset the song itself sends
// last to that port.
bool resetNeeded(uint16_t initMode, uint16_t seen) noexcept;

// Sends each port's reset message (ports below the mode's port count, by their InitMode, left
// out when the song brings its own) as one long message, waiting 60 ms on the timer after
// each one sent. Ports without a device get nothing.
void sendResets(const ModeRecord& mode, const ResetKinds& seen, SequencerOutput& out, Timer& timer) noexcept;

inline constexpr uint32_t kResetGapMs = 60;

}  // namespace vorla
