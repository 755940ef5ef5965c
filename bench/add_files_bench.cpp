// The add-files dialog's search at collection size: a tree of 2,000 folders holding 20,000
// songs, one folder in twenty with an LZH archive, searched with its sub-folders through the
// engine's title probe and mode detection. "songs_per_s" counts the songs listed (warm: the tree
// is in the page cache after the first run); "first_song_ms" is the time from the start of the
// search to the first song listed. The folder of 10,000 songs is timed as the dialog adds it:
// search, OK, and the background lengths.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "app/archive/archive_access.h"
#include "app/files/add_files.h"
#include "app/library/engine_song_prober.h"
#include "app/library/files_song_archive.h"
#include "app/library/song_library.h"
#include "app/modes/mode_detection.h"
#include "app/modes/mode_storage.h"
#include "bench/support/built_in_modes.h"
#include "engine/formats/song_probe.h"
#include "tests/engine/support/smf_builder.h"
#include "tests/support/scratch_folder.h"

namespace vorla {
namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 2000;
constexpr int kSongsPerFolder = 10;

using bench::builtInModes;

// A format-0 song of one bar with its title in a track-name event.
std::string song(int n) {
    const std::string title = "Generated song " + std::to_string(n);
    test::TrackBuilder track;
    test::Bytes name = {0xFF, 0x03, uint8_t(title.size())};
    for (char c : title) name.push_back(uint8_t(c));
    track.raw({0x00}).raw(name).event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    for (int i = 0; i < 4; ++i) track.event(0, {0x90, 0x3C, 0x64}).event(480, {0x80, 0x3C, 0x00});
    track.end();
    const test::Bytes bytes = test::smfFile(0, 480, {track});
    return std::string(bytes.begin(), bytes.end());
}

// The tree: root/aNN/fNNNN/ with ten songs each; in every twentieth folder one of the ten is an
// archive of one song (the tests' plain.lzh).
class SongTree {
public:
    SongTree() {
        fs::create_directories(temp + "/EXT");
        const fs::path lzh = fs::path(__FILE__).parent_path().parent_path() / "tests/app/archive/fixtures/plain.lzh";
        std::ifstream in(lzh, std::ios::binary);
        const std::string archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (int f = 0; f < kFolders; ++f) {
            const std::string folder = root + "/songs/a" + std::to_string(f / 100) + "/f" + std::to_string(f);
            fs::create_directories(folder);
            for (int s = 0; s < kSongsPerFolder; ++s) {
                const bool packed = f % 20 == 0 && s == 0 && !archive.empty();
                std::ofstream(folder + "/song" + std::to_string(s) + (packed ? ".lzh" : ".mid"), std::ios::binary)
                    << (packed ? archive : song(f * kSongsPerFolder + s));
            }
            std::ofstream(folder + "/readme.txt") << "not a song\n";
        }
    }
    test::ScratchFolder scratch{"vorla-addbench"};
    std::string root = scratch.path();
    std::string temp = root + "/~VORTMP~";
};

class QuietProgress final : public SearchProgress {
public:
    void processPendingMessages() override {}
    void showProgress() override {}
    void setProgressCount(unsigned) override {}
    bool cancelled() override { return false; }
    void closeProgress() override {}
    void tellAborted() override {}
};

// The engine's probe, noting when it first recognised a song (from any of the search's threads).
class FirstSongProber final : public SongProber {
public:
    std::optional<TitleProbe> probeTitle(const std::string& file) override {
        std::optional<TitleProbe> probe = engine_.probeTitle(file);
        std::lock_guard lock(mutex_);
        if (probe && !first) first = std::chrono::steady_clock::now();
        return probe;
    }
    int32_t probeLength(const std::string& file) override { return engine_.probeLength(file); }
    std::optional<std::chrono::steady_clock::time_point> first;

private:
    std::mutex mutex_;
    EngineSongProber engine_{ProbeFunctions{&probeFileTitle, &probeFileLength}};
};

void BM_SearchSongTree(benchmark::State& state) {
    SongTree tree;
    archive::FixedTempFolder temp(tree.temp);
    archive::ArchiveAccess access(temp);
    const bool archives = access.load();
    FilesSongArchive lzh(access);
    QuietProgress progress;
    const ModeDetector detect = [](std::string_view path, std::string_view title, std::string_view memo,
                                   const FileInformation* info) {
        return std::string(builtInModes().Modes[detectModeSlot(builtInModes(), path, title, memo, info)].Name);
    };
    size_t listed = 0;
    double firstMs = 0;
    for (auto _ : state) {
        FirstSongProber prober;
        AddFilesSearch search(prober, &lzh, detect, progress);
        const auto start = std::chrono::steady_clock::now();
        search.openFolder(tree.root + "/songs");
        search.searchSubfolders();
        listed = search.songs().size();
        if (prober.first) firstMs = std::chrono::duration<double, std::milli>(*prober.first - start).count();
    }
    state.counters["songs"] = double(listed);
    state.counters["archives"] = archives ? 1 : 0;
    state.counters["first_song_ms"] = firstMs;
    state.counters["songs_per_s"] =
        benchmark::Counter(double(listed) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SearchSongTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A folder of 10,000 songs added as the dialog adds it: the folder's search, then OK, which puts
// every listed song into the file list in one bulk run (as the add-files command does); then the
// background lengths (at idle priority, as in the program) until every song has its length.
void BM_AddTenThousandSongFolder(benchmark::State& state) {
    constexpr int kSongs = 10000;
    test::ScratchFolder scratch{"vorla-addbench"};
    for (int s = 0; s < kSongs; ++s) {
        std::ofstream(scratch.path() + "/song" + std::to_string(s) + ".mid", std::ios::binary) << song(s);
    }
    QuietProgress progress;
    struct NoHost final : LibraryHost {
        bool askYesNo(std::string_view) override { return true; }
        void showMessage(std::string_view) override {}
    } host;
    EngineSongProber prober{ProbeFunctions{&probeFileTitle, &probeFileLength}};
    double searchMs = 0, okMs = 0, lengthsMs = 0;
    int added = 0;
    for (auto _ : state) {
        SongLibrary library(host, prober, nullptr, builtInModes(), 1, LengthWorkerOptions{});
        const ModeDetector detect = [&library](std::string_view path, std::string_view title, std::string_view memo,
                                               const FileInformation* info) {
            SongItem probe{std::string(path), std::string(title)};
            library.detectMode(probe, path, title, memo, info);
            return std::string(probe.modeName());
        };
        const auto t0 = std::chrono::steady_clock::now();
        AddFilesSearch search(prober, nullptr, detect, progress);
        search.openFolder(scratch.path());
        std::vector<FoundSong> songs = search.songs();
        const auto t1 = std::chrono::steady_clock::now();
        FileList& files = library.files();
        files.beginBulk();
        for (FoundSong& found : songs) {
            auto item = std::make_unique<SongItem>(std::move(found.path), std::move(found.title));
            item->setModeName(found.modeName);
            files.addItem(std::move(item));
        }
        files.endBulk();
        const auto t2 = std::chrono::steady_clock::now();
        library.lengthWorker().waitUntilDone();
        const auto t3 = std::chrono::steady_clock::now();
        added = files.count();
        for (int i = 0; i < added; ++i) {
            if (files.getItem(i)->time() < 0) state.SkipWithError("a song has no length");
        }
        searchMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        okMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        lengthsMs += std::chrono::duration<double, std::milli>(t3 - t2).count();
    }
    const double n = double(state.iterations());
    state.counters["songs"] = added;
    state.counters["search_ms"] = searchMs / n;
    state.counters["ok_ms"] = okMs / n;
    state.counters["lengths_ms"] = lengthsMs / n;
}
BENCHMARK(BM_AddTenThousandSongFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vorla

BENCHMARK_MAIN();
