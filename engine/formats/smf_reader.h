// Reading the MThd header of a song image and merging a format-1 file into one track.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/formats/image_writer.h"
#include "engine/formats/load_result.h"
#include "engine/formats/song_memory.h"

namespace vorla {

// Copies the first 14 bytes into header (host order) and checks format and division: kLoadOk,
// kLoadBadFormat or kLoadBadDivision.
int32_t readSongHeader(const uint8_t* image, size_t length, SongHeader& header) noexcept;

struct MergeResult {
    int32_t result = 0;  // 0 ok, 1 failed
    uint32_t error = 0;  // engine error number when failed: 1 no memory, 2 bad format
};

// Merges the format-1 image at song.start() + imageOffset (imageLength bytes) into one track.
// multiPortMode: 0 port metas only, 1 tracks 2.. on port 1, 2 tracks 17.. on port 1.
// On success the song block holds the merged image (whole committed blocks). A format error
// leaves the song block as it was; a failed commit leaves it released.
MergeResult mergeTracks(const SongHeader& header, SongMemory& song, size_t imageOffset, size_t imageLength,
                        uint16_t multiPortMode, ImageWriter& writer) noexcept;

}  // namespace vorla
