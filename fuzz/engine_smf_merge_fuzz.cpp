// Any bytes as a Standard MIDI File through the header check and the format-1 merge: never
// out of bounds, and a successful merge leaves a format-0 image that the header check accepts.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/formats/image_writer.h"
#include "engine/formats/smf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static vorla::ImageWriter writer;
    vorla::SongMemory song;
    if (!song.allocate(size)) return 0;
    if (size) std::memcpy(song.start(), data, size);
    vorla::SongHeader header{};
    if (vorla::readSongHeader(song.start(), song.size(), header) != vorla::kLoadOk || header.format != 1) return 0;
    // The multi-port rule comes from the last byte so every mode is reached.
    const uint16_t multiPortMode = size ? data[size - 1] % 3 : 0;
    vorla::MergeResult merged = vorla::mergeTracks(header, song, 0, song.size(), multiPortMode, writer);
    if (merged.result != 0) return 0;
    vorla::SongHeader after{};
    if (vorla::readSongHeader(song.start(), song.size(), after) != vorla::kLoadOk || after.format != 0 ||
        after.tracks != 1) {
        std::abort();
    }
    return 0;
}
