// The song-format rules every reader of song bytes shares: how a song is recognised by its
// first bytes, the header's limits, and how many bytes an event takes after its status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "engine/formats/byte_reader.h"

namespace vorla {

inline constexpr char kSmfMagic[] = "MThd";    // 4 bytes
inline constexpr char kTrackMagic[] = "MTrk";  // 4 bytes
inline constexpr size_t kChunkMagicLength = 4;
inline constexpr char kRcpMagic[] = "RCM-PC98V2.0(C)COME ON MUSIC";  // 28 bytes
inline constexpr size_t kRcpMagicLength = sizeof kRcpMagic - 1;
inline constexpr char kG36Magic[] = "COME ON MUSIC RECOMPOSER RCP3.0";  // 31 bytes and a 0 byte
inline constexpr size_t kG36MagicLength = sizeof kG36Magic;             // the 0 byte included
// Some tools write a 128-byte header of their own before the "MThd".
inline constexpr size_t kSmfPrefixSize = 128;
// Ticks per quarter note above this (an SMPTE division has its top bit set, so it is above
// too) or 0 are refused.
inline constexpr uint16_t kMaxDivision = 1920;
// Header chunk and the head of the first track chunk: where the first delta time stands.
inline constexpr size_t kFirstEventOffset = 22;

enum class SongKind { Unknown, Smf, PrefixedSmf, Rcp, G36 };

inline bool bytesAt(const uint8_t* data, size_t size, size_t offset, const char* text, size_t count) noexcept {
    return data && size >= offset && size - offset >= count && std::memcmp(data + offset, text, count) == 0;
}

// The kind of song the bytes hold, by their first bytes: "MThd", the Recomposer magics, or
// "MThd" after a 128-byte prefix.
inline SongKind identifySong(const uint8_t* data, size_t size) noexcept {
    if (bytesAt(data, size, 0, kSmfMagic, kChunkMagicLength)) return SongKind::Smf;
    if (bytesAt(data, size, 0, kRcpMagic, kRcpMagicLength)) return SongKind::Rcp;
    if (bytesAt(data, size, 0, kG36Magic, kG36MagicLength)) return SongKind::G36;
    if (bytesAt(data, size, kSmfPrefixSize, kSmfMagic, kChunkMagicLength)) return SongKind::PrefixedSmf;
    return SongKind::Unknown;
}

// Data bytes after a channel status (0x80..0xEF): one for program change and channel
// pressure, two for the rest.
constexpr size_t channelDataBytes(uint8_t status) noexcept { return (status & 0xE0) == 0xC0 ? 1 : 2; }

// The bytes after 0xF5. The merge and the sequencer give it none, like the other undefined
// system statuses; the length probe reads one byte after it, so the lengths it measured for
// files holding 0xF5 stay what the library has stored for them.
enum class UndefinedF5 { NoData, OneByte };

// Bytes an event takes after its status byte, the status at data[0] not included: data bytes
// of a channel event, the count and the bytes of an exclusive, type, count and data of a meta.
// nullopt when a count cannot be read before size ends. Whether the bytes themselves are all
// there is for the caller to check against what remains.
inline std::optional<size_t> eventSize(uint8_t status, const uint8_t* data, size_t size,
                                       UndefinedF5 f5 = UndefinedF5::NoData) noexcept {
    if (status < 0xF0) return channelDataBytes(status);
    switch (status) {
    case 0xF0:
    case 0xF7: {
        ByteReader r(data, size);
        auto count = r.varLen();
        if (!count) return std::nullopt;
        return r.position() + size_t{*count};
    }
    case 0xF1:
    case 0xF3: return 1;
    case 0xF2: return 2;
    case 0xF5: return f5 == UndefinedF5::OneByte ? 1 : 0;
    case 0xFF: {
        ByteReader r(data, size);
        if (!r.u8()) return std::nullopt;
        auto count = r.varLen();
        if (!count) return std::nullopt;
        return r.position() + size_t{*count};
    }
    default:  // 0xF4, 0xF6, 0xF8..0xFE carry no data
        return 0;
    }
}

}  // namespace vorla
