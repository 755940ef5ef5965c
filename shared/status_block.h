// Live playback status: written by the engine, read by the program without locking.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorla {

// The values of StatusBlock::State; the enum has the same two-byte type as that field.
enum SongState : uint16_t {
    kStateNoSong = 0,
    kStateStopped = 1,
    kStatePaused = 2,
    kStatePlaying = 3,
    kStateFinished = 4,
};

#pragma pack(push, 1)
// One channel in 16 single bytes; channel n of a port starts 1 + 16 * n bytes into its PortStatus.
struct ChannelStatus {
    uint8_t Volume;      // control change 7
    uint8_t Expression;  // control change 11
    uint8_t Pan;         // control change 10
    uint8_t Bank;        // control change 0
    uint8_t Program;
    uint8_t RhythmPart;  // 0 normal part, otherwise a drum part
    uint8_t Reserved[7];
    uint8_t Level;
    uint8_t LeftLevel;
    uint8_t RightLevel;
};

// 257 bytes is an odd size, so ports 1 and 3 start at odd offsets. Atomic access still works
// because these records hold single bytes only; a wider field here would end up misaligned.
// Channel 3 of port 2 starts at 64 + 2 * 257 + 1 + 3 * 16 = 627.
struct PortStatus {
    uint8_t MasterVolume;  // 0..127
    ChannelStatus Channels[16];
};

// A 64-byte head and four ports: 64 + 4 * 257 = 1092 bytes. Fields are read one at a time, so a
// reader can catch Bar from before an update and Beat from after it.
struct StatusBlock {
    uint16_t Reserved0;
    uint16_t State;        // SongState
    uint32_t SongLength;   // milliseconds at normal speed
    uint32_t CurrentTime;  // milliseconds
    uint16_t EndBar;
    uint16_t EndBeat;
    uint16_t EndTick;
    uint16_t Bar;     // from 1
    uint16_t Beat;    // from 1
    uint16_t Tick;    // from 0
    uint32_t Clocks;  // 24ths of a quarter note
    uint32_t Tempo;   // microseconds per quarter note
    uint16_t Speed;   // percent
    uint16_t Port2Flag;
    uint16_t Numerator;
    uint16_t Denominator;
    uint16_t Reserved28;
    uint16_t RecomposerOrigin;
    int16_t KeyShift;  // semitones
    uint16_t Volume;   // percent 0..100
    uint16_t Reserved30[6];
    uint16_t Reserved3C;
    uint16_t Reserved3E;
    PortStatus Ports[4];
};
#pragma pack(pop)

// The structs are packed, so the compiler would not realign a field that a change moved. These
// offsets keep two-byte fields on even addresses and four-byte fields on multiples of 4.
static_assert(sizeof(ChannelStatus) == 16);
static_assert(offsetof(ChannelStatus, Level) == 13);
static_assert(offsetof(ChannelStatus, RightLevel) == 15);
static_assert(sizeof(PortStatus) == 257);
static_assert(offsetof(PortStatus, Channels) == 1);
static_assert(sizeof(StatusBlock) == 1092);
static_assert(offsetof(StatusBlock, State) == 0x02);
static_assert(offsetof(StatusBlock, SongLength) == 0x04);
static_assert(offsetof(StatusBlock, CurrentTime) == 0x08);
static_assert(offsetof(StatusBlock, EndBar) == 0x0C);
static_assert(offsetof(StatusBlock, EndBeat) == 0x0E);
static_assert(offsetof(StatusBlock, EndTick) == 0x10);
static_assert(offsetof(StatusBlock, Bar) == 0x12);
static_assert(offsetof(StatusBlock, Beat) == 0x14);
static_assert(offsetof(StatusBlock, Tick) == 0x16);
static_assert(offsetof(StatusBlock, Clocks) == 0x18);
static_assert(offsetof(StatusBlock, Tempo) == 0x1C);
static_assert(offsetof(StatusBlock, Speed) == 0x20);
static_assert(offsetof(StatusBlock, Port2Flag) == 0x22);
static_assert(offsetof(StatusBlock, Numerator) == 0x24);
static_assert(offsetof(StatusBlock, Denominator) == 0x26);
static_assert(offsetof(StatusBlock, Reserved28) == 0x28);
static_assert(offsetof(StatusBlock, RecomposerOrigin) == 0x2A);
static_assert(offsetof(StatusBlock, KeyShift) == 0x2C);
static_assert(offsetof(StatusBlock, Volume) == 0x2E);
static_assert(offsetof(StatusBlock, Reserved3C) == 0x3C);
static_assert(offsetof(StatusBlock, Reserved3E) == 0x3E);
static_assert(offsetof(StatusBlock, Ports) == 0x40);

}  // namespace vorla
