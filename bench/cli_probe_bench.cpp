// The title and length probes over the generated corpus that bench/run writes (the folder in
// VORLA_BENCH_CORPUS: titles/ holds 10,000 small songs, large/ a few songs of 1 MB), the same
// files its peer reads with python3-mido. Files come from a warm cache.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/formats/song_probe.h"
#include "shared/file_info.h"

namespace {

// Returns an empty list when the variable is unset or the folder cannot be opened, and the
// benchmarks take that as a missing corpus. Sizes are added to bytes, so the caller must start it
// at zero; null skips the sum.
std::vector<std::string> songsIn(const char* sub, uint64_t* bytes) {
    std::vector<std::string> out;
    const char* root = std::getenv("VORLA_BENCH_CORPUS");
    if (!root) return out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(root) + "/" + sub, ec)) {
        out.push_back(entry.path().string());
        if (bytes) *bytes += entry.file_size(ec);
    }
    // Directory order is unspecified; sorting makes runs read the files in the same order.
    std::sort(out.begin(), out.end());
    return out;
}

// One iteration is a pass over all the files, so the time reported is for the whole folder and not
// for one song.
void BM_TitleProbe(benchmark::State& state) {
    const std::vector<std::string> files = songsIn("titles", nullptr);
    if (files.empty()) {
        state.SkipWithError("no corpus: run bench/run, which writes one and sets VORLA_BENCH_CORPUS");
        return;
    }
    char title[256];
    char memo[361];
    vorla::FileInformation info{};
    int64_t found = 0;
    for (auto _ : state) {
        for (const std::string& file : files) {
            // Only a result of 1 counts as recognised. The count runs on across passes and is
            // divided by their number below: 3 passes with 30,000 hits report 10,000.
            found += vorla::probeFileTitle(file.c_str(), title, memo, &info) == 1;
            benchmark::DoNotOptimize(title);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * files.size()));
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["recognised"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TitleProbe)->Unit(benchmark::kMillisecond);

void BM_LengthProbe(benchmark::State& state) {
    uint64_t bytes = 0;
    const std::vector<std::string> files = songsIn("large", &bytes);
    if (files.empty()) {
        state.SkipWithError("no corpus: run bench/run, which writes one and sets VORLA_BENCH_CORPUS");
        return;
    }
    int64_t seconds = 0;
    for (auto _ : state) {
        // Reset for each pass, so the counter shows the total length of one pass however many are
        // run.
        seconds = 0;
        for (const std::string& file : files) seconds += vorla::probeFileLength(file.c_str());
        benchmark::DoNotOptimize(seconds);
    }
    // bytes holds the size of one pass, hence the multiplication by the number of passes.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["seconds"] = static_cast<double>(seconds);
}
BENCHMARK(BM_LengthProbe)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
