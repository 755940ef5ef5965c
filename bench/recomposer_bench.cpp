// Recomposer conversion speed on a generated 36-track RCP song of about 1.5 MB: notes of
// mixed gates (some queued, some inline), loops, same-measure references and controls.
// Bytes processed are the RCP file's bytes. The length probe walks the same file.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/formats/image_writer.h"
#include "engine/formats/recomposer.h"
#include "engine/formats/song_probe.h"
#include "shared/vorla95.h"

namespace {

// Builds one synthetic RCP file in memory and times two readers of it, the full conversion and the
// length probe. The file is a header of 0x586 bytes followed by 36 track blocks, each a 44-byte
// block header and a run of four-byte events. Everything derives from the track and event indexes,
// so both benchmarks see identical bytes on every run.
std::vector<uint8_t> largeRcp() {
    constexpr int kTracks = 36;
    constexpr int kEventsPerTrack = 11000;
    std::vector<uint8_t> f(0x586, 0);
    std::memcpy(f.data(), "RCM-PC98V2.0(C)COME ON MUSIC\r\n", 30);
    f[0x1C0] = 48;
    f[0x1C1] = 120;
    f[0x1C2] = 4;
    f[0x1C3] = 4;
    f[0x1E6] = kTracks;
    for (int t = 0; t < kTracks; ++t) {
        std::vector<uint8_t> ev;
        auto put = [&](uint8_t c, uint8_t s, uint8_t g, uint8_t v) { ev.insert(ev.end(), {c, s, g, v}); };
        put(0xE2, 0, static_cast<uint8_t>(t), 0);
        put(0xEB, 0, 7, 100);
        // Leaves room for the three events a loop adds and the closing one. Each track ends up
        // with 10,993 events.
        while (ev.size() / 4 < kEventsPerTrack - 8) {
            // Counts the events already written, including all three of a loop, so after a loop at
            // 448 the next index is 451 and the control due at 450 is passed over.
            size_t i = ev.size() / 4;
            if (i % 64 == 0) {
                put(0xF9, 0, 0, 0);  // a two-pass loop over one note
                put(static_cast<uint8_t>(48 + i % 24), 12, 6, 90);
                put(0xF8, 2, 0, 0);
            } else if (i % 50 == 0) {
                put(0xEB, 6, 11, static_cast<uint8_t>(i % 128));
            } else {
                // Alternate short gates (inline note-offs) and long ones (queued, overlapping).
                uint8_t gate = i % 3 == 0 ? 40 : 10;
                put(static_cast<uint8_t>(36 + (i * 7) % 60), 12, gate, static_cast<uint8_t>(60 + i % 60));
            }
        }
        put(0xFE, 0, 0, 0);
        std::vector<uint8_t> block(44, 0);
        block.insert(block.end(), ev.begin(), ev.end());
        // The length is little-endian and includes the 44-byte header: 44 + 10,993 * 4 = 44,016,
        // stored as F0 AB. It has to stay below 65,536 to fit these two bytes, which limits
        // kEventsPerTrack.
        block[0] = static_cast<uint8_t>(block.size());
        block[1] = static_cast<uint8_t>(block.size() >> 8);
        block[4] = static_cast<uint8_t>(t % 32);
        f.insert(f.end(), block.begin(), block.end());
    }
    return f;
}

void BM_RcpConvert(benchmark::State& state) {
    const std::vector<uint8_t> file = largeRcp();
    vorla::RecomposerConverter converter;
    vorla::ImageWriter writer;
    vorla::SongMemory song;
    for (auto _ : state) {
        if (!song.allocate(file.size())) state.SkipWithError("no memory");
        // The result is left in the same song memory, so every pass needs a fresh copy of the
        // input. That copy is part of the measured time.
        std::memcpy(song.start(), file.data(), file.size());
        if (!converter.convert(vorla::RecomposerKind::Rcp, song, writer)) state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(song.start());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
    state.counters["limited_tracks"] = converter.limitedTracks();
}
BENCHMARK(BM_RcpConvert)->Unit(benchmark::kMillisecond);

void BM_RcpLengthProbe(benchmark::State& state) {
    const std::vector<uint8_t> file = largeRcp();
    VorMemorySource source{};
    // The source only points into file, which therefore has to outlive the loop.
    source.data = file.data();
    source.length = static_cast<int32_t>(file.size());
    int32_t seconds = 0;
    for (auto _ : state) {
        seconds = vorla::probeFileLength(&source);
        benchmark::DoNotOptimize(seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
    state.counters["seconds"] = seconds;
}
BENCHMARK(BM_RcpLengthProbe)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
