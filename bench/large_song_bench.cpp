// A format-1 song of 8.4 MB (16 tracks of dense notes, the size of the largest files found in
// real collections) through the real libvorla95.so on the capture devices: loaded from memory
// (read, merged into one track, scanned), started until its first note reaches the device,
// stopped, and written as a format-0 file. Each step is also shown alone as a counter.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "shared/engine_api.h"
#include "shared/mode_table.h"
#include "shared/status_block.h"
#include "tests/support/scratch_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// 16 tracks of 175,000 notes in running status, one tick apart: 8.4 MB.
Bytes eightMegabyteSong() {
    constexpr size_t kTracks = 16;
    constexpr size_t kNotes = 175000;
    // The header says format 1, 16 tracks and a division of 0x01E0, which is 480 ticks per beat.
    Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, kTracks, 0x01, 0xE0};
    for (size_t t = 0; t < kTracks; ++t) {
        // Track t starts at tick t and then steps by 16, so its event i falls on tick t + 16 * i.
        // For example, track 3 has events at 3, 19 and 35. The tracks interleave without sharing a
        // tick, and the merge has to switch tracks at every event.
        Bytes track = {static_cast<uint8_t>(t), static_cast<uint8_t>(0x90 | t), 60, 64};
        for (size_t i = 1; i < kNotes; ++i) {
            track.insert(track.end(), {static_cast<uint8_t>(kTracks), static_cast<uint8_t>(i % 128),
                                       static_cast<uint8_t>(i % 2 ? 0 : 64)});
        }
        track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
        // The chunk length is stored high byte first. Each track is 4 + 174,999 * 3 + 4 = 525,005
        // bytes, written as 00 08 02 CD.
        const auto n = static_cast<uint32_t>(track.size());
        file.insert(file.end(), {'M', 'T', 'r', 'k', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        file.insert(file.end(), track.begin(), track.end());
    }
    return file;
}

// A file that does not exist counts as empty, so the device log can be polled before anything has
// created it.
off_t fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_LargeSong_LoadPlayConvert(benchmark::State& state) {
    // The folders are declared before the engine object, so they are destroyed after it.
    vorla::test::ScratchFolder capture("vorla-bench-capture");
    vorla::test::ScratchFolder tmp("vorla-bench-tmp");
    vorla::test::ScratchFolder out("vorla-bench-out");
    // Both variables are set before the library is loaded, so nothing it reads while loading can
    // miss them.
    setenv("VORLA_MIDI_CAPTURE", capture.path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1);
    vorla::EngineApi api;
    if (!api.load(VORLA_ENGINE_SO)) {
        state.SkipWithError(api.error().c_str());
        return;
    }
    VorModeTable* modes = nullptr;
    VorStatusBlock* status = nullptr;
    api.vorSetPointers(&modes, &status);
    auto* table = reinterpret_cast<vorla::ModeTable*>(modes);
    table->ModeCount = 1;
    table->TimerPeriod = 1;
    vorla::ModeRecord& mode = table->Modes[0];
    std::strcpy(mode.Name, "GS");
    mode.NumberOfPorts = 1;
    // All ports are switched off first, then port 0 alone gets device 0, whose log is the one
    // polled below.
    for (auto& p : mode.Ports) p.DeviceID = vorla::kDeviceOff;
    mode.Ports[0].DeviceID = 0;

    const Bytes song = eightMegabyteSong();
    const std::string log = capture.path() + "/device-0.log";
    const std::string written = out.path() + "/song.mid";
    double loadMs = 0, playMs = 0, convertMs = 0;
    for (auto _ : state) {
        VorMemorySource source{};
        // The source only points into the song, which therefore has to outlive the loop.
        source.data = song.data();
        source.length = static_cast<int32_t>(song.size());
        auto t0 = Clock::now();
        if (api.vorSetMidiData(&source, "GS", nullptr) != 0) {
            state.SkipWithError("the song did not load");
            break;
        }
        loadMs += msSince(t0);
        // The log may already hold output from earlier iterations, so only growth beyond this size
        // counts. Taken after vorPlay, the size could include the first note, and the wait would
        // miss it. The wait ends after 5 s at the latest, so a silent device cannot hang the run.
        const off_t before = fileSize(log);
        auto t1 = Clock::now();
        api.vorPlay();
        while (fileSize(log) == before && msSince(t1) < 5000) std::this_thread::yield();
        api.vorStop2();
        playMs += msSince(t1);
        auto t2 = Clock::now();
        if (api.vorWriteToMidiFile(written.c_str()) != 0) {
            state.SkipWithError("the song was not written");
            break;
        }
        convertMs += msSince(t2);
        api.vorUnsetMidiData();
    }
    // Both failure breaks also arrive here, so the engine is finished on those paths too.
    api.vorFinish();
    const double n = static_cast<double>(state.iterations());
    state.counters["file_MB"] = static_cast<double>(song.size()) / 1e6;
    state.counters["load_ms"] = loadMs / n;
    state.counters["first_note_ms"] = playMs / n;
    state.counters["convert_ms"] = convertMs / n;
    state.SetLabel("goal: under 200 ms in all");
}
BENCHMARK(BM_LargeSong_LoadPlayConvert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
