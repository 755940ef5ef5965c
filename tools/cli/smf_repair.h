// The song image the engine holds, written out by convert as a valid format-0 Standard MIDI
// File. Playback reads songs leniently (the header's length ignored, the first track read from
// byte 14 whatever the header says, a track ending where its data ends), so a damaged file can
// load and play; the file convert writes must still be one any reader takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorla::cli {

struct RepairedSong {
    std::vector<uint8_t> bytes;
    // What was mended, one short English phrase each; empty for a song that was valid.
    std::vector<std::string> repairs;
};

// The header ("MThd", length 6, format 0, one track, the image's division) and one track chunk
// of the image's first track, read as playback reads it: its events up to the end-of-track or
// the last whole event, an end-of-track added when missing, the chunk length true. Events no
// file may hold (system common and real-time messages, channel data bytes of 0x80 or more) are
// left out, their time kept; a running status that a file may not rely on (at the start, after
// an exclusive or a meta event) is written out. A valid song comes out byte for byte.
// nullopt when the image holds no header and track start.
std::optional<RepairedSong> repairFormat0(const uint8_t* image, size_t size);

}  // namespace vorla::cli
