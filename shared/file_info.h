// The information record filled by the title probe.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorla {

enum ResetKind : int32_t { kResetNone = 0, kResetGM = 1, kResetGS = 2, kResetXG = 3 };

#pragma pack(push, 1)
struct FileInformation {
    char Kind[64];  // "SMF Format 1", "RCM-PC98V2.0(C)COME ON MUSIC (RCP)", ...
    int32_t Tracks;
    int32_t Reset;  // ResetKind found near the start of a Standard MIDI File
    int32_t Zero;   // always 0
};
#pragma pack(pop)

static_assert(sizeof(FileInformation) == 76);
static_assert(offsetof(FileInformation, Tracks) == 64);
static_assert(offsetof(FileInformation, Reset) == 68);
static_assert(offsetof(FileInformation, Zero) == 72);

}  // namespace vorla
