// Mode table shared between the program (which fills it) and the engine (which reads it).
// Fixed layout: little-endian integers, zero-terminated CP932 strings.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorla {

inline constexpr int kMaxModes = 16;        // slots 0..15 hold the user's modes
inline constexpr int kCustomModeSlot = 16;  // the engine's slot for a song's private mode
inline constexpr int kModeSlots = 17;
inline constexpr int kMaxPorts = 4;
inline constexpr int kMaxResetBytes = 128;

inline constexpr uint16_t kDeviceMapper = 0xFFFF;  // the MIDI mapper
inline constexpr uint16_t kDeviceOff = 0xFFFE;     // the port plays nothing

enum InitMode : uint16_t { kInitOff = 0, kInitGM = 1, kInitGS = 2, kInitXG = 3, kInitUser = 4 };

#pragma pack(push, 1)
struct PortSettings {
    uint16_t DeviceID;     // 0xFFFF mapper, 0xFFFE off, else a device number
    uint16_t InitMode;     // 0 off, 1 GM, 2 GS, 3 XG, 4 ResetBytes
    uint16_t ResetLength;  // 0..128
    uint8_t ResetBytes[128];
    uint8_t SC55map;      // 1 = SC-55 map (for SC-88)
    uint8_t UseToneFile;  // 1 = remap tones through ToneFileName
    char ToneFileName[260];
};

struct ModeRecord {
    char Name[32];  // at most 31 bytes
    char SearchString1[64];
    char SearchString2[64];
    uint16_t Reserved1;
    uint16_t MultiPortMode;  // 0 port metas only, 1 track 2 on port 2, 2 track 17 on port 2
    uint16_t NumberOfPorts;  // 1..4 (0 after a quick setup with every port off)
    uint8_t UseSmfk32;
    char SmfkCfgFileName[260];
    uint8_t Reserved2;
    uint32_t SmfkOptions;  // 1 = /JV, 2 = /P, 4 = /B
    PortSettings Ports[4];
};

struct ModeTable {
    uint16_t ModeCount;    // 1..16
    uint16_t TimerPeriod;  // milliseconds, 1..15
    ModeRecord Modes[17];
};
#pragma pack(pop)

static_assert(sizeof(PortSettings) == 396);
static_assert(offsetof(PortSettings, DeviceID) == 0);
static_assert(offsetof(PortSettings, InitMode) == 2);
static_assert(offsetof(PortSettings, ResetLength) == 4);
static_assert(offsetof(PortSettings, ResetBytes) == 6);
static_assert(offsetof(PortSettings, SC55map) == 134);
static_assert(offsetof(PortSettings, UseToneFile) == 135);
static_assert(offsetof(PortSettings, ToneFileName) == 136);

static_assert(sizeof(ModeRecord) == 2016);
static_assert(offsetof(ModeRecord, Name) == 0);
static_assert(offsetof(ModeRecord, SearchString1) == 32);
static_assert(offsetof(ModeRecord, SearchString2) == 96);
static_assert(offsetof(ModeRecord, Reserved1) == 160);
static_assert(offsetof(ModeRecord, MultiPortMode) == 162);
static_assert(offsetof(ModeRecord, NumberOfPorts) == 164);
static_assert(offsetof(ModeRecord, UseSmfk32) == 166);
static_assert(offsetof(ModeRecord, SmfkCfgFileName) == 167);
static_assert(offsetof(ModeRecord, Reserved2) == 427);
static_assert(offsetof(ModeRecord, SmfkOptions) == 428);
static_assert(offsetof(ModeRecord, Ports) == 432);

static_assert(sizeof(ModeTable) == 34276);
static_assert(offsetof(ModeTable, ModeCount) == 0);
static_assert(offsetof(ModeTable, TimerPeriod) == 2);
static_assert(offsetof(ModeTable, Modes) == 4);

}  // namespace vorla
