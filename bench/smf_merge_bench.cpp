// Format-1 merge speed: a generated 1 MB file of 64 tracks (running status, controllers,
// port metas, a tempo map in track 0) merged into one track. Bytes processed are the file's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/formats/image_writer.h"
#include "engine/formats/smf_reader.h"
#include "tests/engine/support/smf_builder.h"

namespace {

std::vector<uint8_t> largeSmf() {
    constexpr int kTracks = 64;
    // Each track gets 1 MiB / 64 = 16384 bytes less 8 for its chunk header, so 16376.
    constexpr size_t kTrackBytes = (1u << 20) / kTracks - 8;
    std::vector<vorla::test::TrackBuilder> tracks(kTracks);
    for (int t = 0; t < kTracks; ++t) {
        vorla::test::TrackBuilder& track = tracks[static_cast<size_t>(t)];
        const uint8_t ch = static_cast<uint8_t>(t % 16);
        // Tracks past the first 16 use channels 0 to 15 again, so they open with a port meta:
        // tracks 16 to 31 name port 0, tracks 32 to 63 port 1.
        if (t >= 16) track.event(0, {0xFF, 0x21, 0x01, static_cast<uint8_t>(t / 32)});
        size_t i = 0;
        // Stopping 16 bytes short leaves room for the last event, at most 7 bytes with its delta,
        // and for the end of the track.
        while (track.bytes().size() < kTrackBytes - 16) {
            if (t == 0 && i % 200 == 0) {
                // Takes the controller's turn, as 200 is a multiple of 40. The tempo's low byte
                // follows i: i = 200 gives 0x07A1C8, or 500168 microseconds per quarter note.
                track.event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, static_cast<uint8_t>(i)});
            } else if (i % 40 == 0) {
                track.event(7, {static_cast<uint8_t>(0xB0 | ch), 11, static_cast<uint8_t>(i % 128)});
            } else {
                // Note-on then note-off as velocity 0, both in running status after the first.
                const auto delta = static_cast<uint32_t>(10 + (i * 13 + t) % 50);
                const auto key = static_cast<uint8_t>(40 + i % 40);
                const auto velocity = static_cast<uint8_t>(i % 2 ? 0 : 100);
                // The status byte is written anew here because the controller or tempo meta just
                // before it ended the note-on running status.
                if (i % 40 == 1) {
                    track.event(delta, {static_cast<uint8_t>(0x90 | ch), key, velocity});
                } else {
                    track.event(delta, {key, velocity});
                }
            }
            ++i;
        }
        track.end();
    }
    return vorla::test::smfFile(1, 480, tracks);
}

void BM_SmfMerge(benchmark::State& state) {
    const std::vector<uint8_t> file = largeSmf();
    vorla::ImageWriter writer;
    vorla::SongMemory song;
    for (auto _ : state) {
        if (!song.allocate(file.size())) state.SkipWithError("no memory");
        // The song is filled afresh on each pass because mergeTracks gets it writable, so this
        // copy and the header read count in the measured time.
        std::memcpy(song.start(), file.data(), file.size());
        vorla::SongHeader header{};
        if (vorla::readSongHeader(song.start(), song.size(), header) != vorla::kLoadOk) state.SkipWithError("header");
        vorla::MergeResult r = vorla::mergeTracks(header, song, 0, song.size(), 0, writer);
        if (r.result != 0) state.SkipWithError("merge failed");
        benchmark::DoNotOptimize(song.start());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}
BENCHMARK(BM_SmfMerge)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
