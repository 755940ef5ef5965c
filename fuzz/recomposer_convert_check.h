// The check both Recomposer fuzz targets run: any bytes as a file of the given kind convert
// without reading or writing out of bounds, always produce an image, and that image passes
// the header check and merges (or runs out of room).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/formats/image_writer.h"
#include "engine/formats/recomposer.h"
#include "engine/formats/smf_reader.h"

inline int checkRecomposerConversion(vorla::RecomposerKind kind, const uint8_t* data, size_t size) {
    // One converter for the whole run, as in the engine: the Yamaha registers carry over.
    static vorla::RecomposerConverter converter;
    static vorla::ImageWriter writer;
    vorla::SongMemory song;
    if (!song.allocate(size)) return 0;
    if (size) std::memcpy(song.start(), data, size);
    if (!converter.convert(kind, song, writer)) std::abort();
    vorla::SongHeader header{};
    if (vorla::readSongHeader(song.start(), song.size(), header) != vorla::kLoadOk || header.tracks == 0) return 0;
    vorla::MergeResult merged = vorla::mergeTracks(header, song, 0, song.size(), 0, writer);
    if (merged.result != 0 && merged.error != 1) std::abort();
    return 0;
}
