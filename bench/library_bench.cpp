// The song library at collection size: a 10,000-song list file read and written, sorting by
// title, the string search, and adding a folder of 2,000 generated songs through the engine's
// title probe. "heap_MB" is the heap that 10,000 songs take, "bytes_per_song" one song's share.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/library/engine_song_prober.h"
#include "app/library/list_file.h"
#include "app/library/song_library.h"
#include "app/modes/mode_storage.h"
#include "bench/support/built_in_modes.h"
#include "engine/formats/song_probe.h"
#include "shared/cp932.h"
#include "tests/app/library/support/quiet_library_host.h"
#include "tests/support/scratch_folder.h"

namespace vorla {
namespace {

constexpr int kItems = 10000;
constexpr int kFolderSongs = 2000;

using test::NoProber;
using test::QuietHost;

using bench::builtInModes;

// The library is built from references to the host and the prober, so they are declared first and
// destroyed last.
struct Collection {
    QuietHost host;
    NoProber prober;
    SongLibrary library{host, prober, nullptr, builtInModes(), 1, LengthWorkerOptions{}};
};

// 10,000 songs as a collection has them: folders of about 50 songs, Japanese titles.
void fill(SongLibrary& library) {
    const std::string kana = cp932::fromUtf8("ガンダム　メドレー").value();
    // The fixed seed gives the same titles, times and volumes in every run, which keeps results
    // comparable. The order of the calls to random() below is part of that: moving one changes all
    // the data after it.
    std::mt19937 random(7);
    FileList& files = library.files();
    files.beginBulk();
    for (int i = 0; i < kItems; ++i) {
        // Integer division puts 50 songs in each of 200 folders; song 125 goes to folder2.
        std::string path =
            "/home/user/MIDI/collection/folder" + std::to_string(i / 50) + "/SONG" + std::to_string(i) + ".MID";
        // Every third title starts with the kana text, 3,334 of the 10,000.
        std::string title = (i % 3 == 0 ? kana : std::string("Symphony No.")) + std::to_string(random() % 100000);
        auto item = std::make_unique<SongItem>(std::move(path), std::move(title));
        item->setModeName(i % 4 == 0 ? "XG" : "GS");
        item->setTime(static_cast<int32_t>(random() % 600));
        item->setVolume(static_cast<int32_t>(random() % 101));
        files.addItem(std::move(item));
    }
    files.endBulk();
    // The end of a bulk run starts the background length calculation. It is stopped here so that
    // its thread does not disturb what the callers measure.
    library.stopLengthWorker();
}

void BM_WriteListFile(benchmark::State& state) {
    Collection c;
    fill(c.library);
    size_t bytes = 0;
    for (auto _ : state) {
        std::string data = writeListFile(c.library.files());
        bytes = data.size();
        benchmark::DoNotOptimize(data);
    }
    state.counters["file_KB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_WriteListFile)->Unit(benchmark::kMillisecond);

void BM_ReadListFile(benchmark::State& state) {
    std::string data;
    {
        // The inner scope destroys the source collection before timing starts, leaving only the
        // file's bytes.
        Collection c;
        fill(c.library);
        data = writeListFile(c.library.files());
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Each read starts from an empty library. Building it, stopping its worker and freeing its
        // 10,000 songs all happen while the clock is paused, so the time is that of readListFile
        // alone.
        auto c = std::make_unique<Collection>();
        state.ResumeTiming();
        readListFile(data, c->library.files(), c->host);
        state.PauseTiming();
        c->library.stopLengthWorker();
        c.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadListFile)->Unit(benchmark::kMillisecond);

void BM_SortByTitle(benchmark::State& state) {
    Collection c;
    fill(c.library);
    // This is the order in which fill() added the songs, with random numbers in the titles.
    // Restoring it before each iteration keeps the sort from being handed the list it has just
    // sorted.
    std::vector<SongItem*> shuffled;
    for (int i = 0; i < kItems; ++i) shuffled.push_back(c.library.files().getItem(i));
    // The play list gets the file indexes 0, 7, 14 up to 693, so the sort runs with play entries
    // that refer to the files it moves.
    for (int i = 0; i < 100; ++i) c.library.plays().addIndex(i * 7);
    for (auto _ : state) {
        state.PauseTiming();
        c.library.files().reorder(shuffled);
        state.ResumeTiming();
        c.library.sort(ListKind::Files, static_cast<int>(SortKey::Title));
    }
}
BENCHMARK(BM_SortByTitle)->Unit(benchmark::kMillisecond);

void BM_StringSearch(benchmark::State& state) {
    Collection c;
    fill(c.library);
    // The needle is hiragana while the titles hold katakana, so a plain byte comparison would find
    // nothing. If the search treats the two as equal, "found" is 3,334.
    const std::string needle = cp932::fromUtf8("がんだむ").value();
    int found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Emptying the play list untimed gives every search the same starting point.
        c.library.plays().deleteAllItems();
        state.ResumeTiming();
        found = c.library.stringSearch(needle);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_StringSearch)->Unit(benchmark::kMillisecond);

void BM_ItemsHeap(benchmark::State& state) {
    double megabytes = 0;
    double perSong = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto c = std::make_unique<Collection>();
        // Two baselines are taken: heap_MB counts from before the collection exists and so
        // includes the empty library, while bytes_per_song counts from here and leaves it out. The
        // counters show the last iteration.
        const size_t empty = mallinfo2().uordblks;
        fill(c->library);
        megabytes = static_cast<double>(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
        perSong = static_cast<double>(mallinfo2().uordblks - empty) / kItems;
        c.reset();
    }
    state.counters["heap_MB"] = megabytes;
    // What one song costs on the heap (the item, its texts, its slot in the list), and the item
    // object alone.
    state.counters["bytes_per_song"] = perSong;
    state.counters["item_bytes"] = static_cast<double>(sizeof(SongItem));
}
BENCHMARK(BM_ItemsHeap)->Unit(benchmark::kMillisecond)->Iterations(3);

// A format-0 song of one bar with its title in a track-name event.
std::string generatedSong(int n) {
    std::string title = "Generated song " + std::to_string(n);
    std::string track;
    // The explicit lengths are needed because the literals contain zero bytes, at which a plain C
    // string would end. The title length fits the single length byte, as it stays below 128:
    // "Generated song 9999" has 19 characters.
    track += std::string("\x00\xFF\x03", 3) + static_cast<char>(title.size()) + title;
    track += std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7);
    // The delta 83 60 is 3 * 128 + 96 = 480 ticks, one beat at the header's division of 0x01E0.
    // Four such notes make 1,920 ticks, or 2 s at the tempo of 500,000 microseconds per beat set
    // above.
    for (int i = 0; i < 4; ++i) track += std::string("\x00\x90\x3C\x64\x83\x60\x80\x3C\x00", 9);
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string song("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xE0", 14);
    const uint32_t size = static_cast<uint32_t>(track.size());
    song += "MTrk";
    for (int shift : {24, 16, 8, 0}) song += static_cast<char>((size >> shift) & 0xFF);
    return song + track;
}

class SongFolder {
public:
    explicit SongFolder(int songs = kFolderSongs) {
        for (int i = 0; i < songs; ++i) {
            // Even numbers get .MID and odd ones .mid, so both spellings occur. The length
            // benchmark rebuilds these names itself, so the two expressions must stay the same.
            std::ofstream(path + "/song" + std::to_string(i) + (i % 2 ? ".mid" : ".MID"), std::ios::binary)
                << generatedSong(i);
        }
        // With this extra file in the folder, a "songs" counter above 2,000 would show that
        // something other than a song was added.
        std::ofstream(path + "/readme.txt") << "not a song\n";
    }
    // The order matters: path is initialised from scratch, and both are ready before the
    // constructor body writes the files.
    test::ScratchFolder scratch{"vorla-bench"};
    std::string path = scratch.path();
};

void BM_AddFolderSongs(benchmark::State& state) {
    SongFolder folder;
    QuietHost host;
    EngineSongProber prober(ProbeFunctions{&probeFileTitle, &probeFileLength});
    int added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto library = std::make_unique<SongLibrary>(host, prober, nullptr, builtInModes(), 1, LengthWorkerOptions{});
        state.ResumeTiming();
        // The bulk bracket is inside the timed part, so the cost of closing it, including the
        // start of the length worker, is counted; stopping the worker is not.
        library->files().beginBulk();
        library->addFolderSongs(folder.path);
        library->files().endBulk();
        state.PauseTiming();
        added = library->files().count();
        library->stopLengthWorker();
        library.reset();
        state.ResumeTiming();
    }
    state.counters["songs"] = added;
    // kIsRate divides the total number of songs over all iterations by the measured time.
    state.counters["songs_per_s"] = benchmark::Counter(
        static_cast<double>(added) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AddFolderSongs)->Unit(benchmark::kMillisecond);

// The background length calculation after 10,000 songs were added: from the end of the bulk run
// (which starts it, at idle priority, as in the program) until the last length is stored.
void BM_LengthsAfterAddingTenThousandSongs(benchmark::State& state) {
    constexpr int kSongs = 10000;
    SongFolder folder(kSongs);
    QuietHost host;
    EngineSongProber prober(ProbeFunctions{&probeFileTitle, &probeFileLength});
    int known = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto library = std::make_unique<SongLibrary>(host, prober, nullptr, builtInModes(), 1, LengthWorkerOptions{});
        FileList& files = library->files();
        files.beginBulk();
        for (int i = 0; i < kSongs; ++i) {
            // The items get a fixed title and no time, so no title is probed here and the lengths
            // are left for the worker to find.
            files.addItem(std::make_unique<SongItem>(
                folder.path + "/song" + std::to_string(i) + (i % 2 ? ".mid" : ".MID"), "Generated song"));
        }
        // The clock has to run before endBulk, because that call starts the worker.
        state.ResumeTiming();
        files.endBulk();
        library->lengthWorker().waitUntilDone();
        state.PauseTiming();
        known = 0;
        // A time of zero or more counts as known. The count must come before the reset, since
        // files refers into the library.
        for (int i = 0; i < files.count(); ++i) known += files.getItem(i)->time() >= 0;
        library.reset();
        state.ResumeTiming();
    }
    state.counters["songs_with_length"] = known;
    state.SetLabel("goal: under 10 s");
}
BENCHMARK(BM_LengthsAfterAddingTenThousandSongs)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vorla

BENCHMARK_MAIN();
