// The playback controller on the real engine (libvorla95.so, into the capture devices) playing a
// dense song:
//   DisplayTick       CPU per display tick with a player hook that reads the status block as a
//                     player face does (no painting);
//   GuiThreadShare    the GUI thread's CPU over wall time while the song plays at the default
//                     55 ms display interval with note-on notifications delivered to the hook;
//   GuiThreadIdle     the same loop with nothing playing, what the event loop costs by itself.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/archive/archive_access.h"
#include "app/control/vorla_view.h"
#include "app/library/engine_song_prober.h"
#include "app/library/files_song_archive.h"
#include "app/library/song_library.h"
#include "app/settings/memory_settings_store.h"
#include "app/settings/settings_groups.h"
#include "shared/status_access.h"
#include "tests/engine/support/smf_builder.h"
#include "tests/support/scratch_folder.h"

namespace {

using namespace vorla;

class Boxes final : public MessageBoxes {
public:
    MessageAnswer show(std::string_view, std::string_view, MessageIcon, MessageButtons) override {
        return MessageAnswer::Ok;
    }
};

class Host final : public LibraryHost {
public:
    bool askYesNo(std::string_view) override { return true; }
    void showMessage(std::string_view) override {}
};

// A player face that takes what a face shows from the status block and counts the meters' input.
class ReadingPlayer final : public PlayerDisplay {
public:
    uint64_t sum = 0;
    uint64_t notes = 0;
    void songChanged(const SongItem*) override {}
    void songLoaded(const SongItem&, const StatusBlock&) override {}
    bool displayTick(const StatusBlock& status) override {
        sum += VOR_STATUS_GET(&status, CurrentTime) + VOR_STATUS_GET(&status, Bar) + VOR_STATUS_GET(&status, Tempo);
        for (int port = 0; port < 4; ++port) {
            for (int channel = 0; channel < 16; ++channel) {
                sum += statusLoad<uint8_t>(&status, channelOffset(port, channel, VOR_CHANNEL_FIELD(Level)));
            }
        }
        return true;
    }
    void noteOn(int, int, int velocity) override {
        ++notes;
        sum += static_cast<uint64_t>(velocity);
    }
    void progressText(std::string_view) override {}
    void refresh() override {}
};

// 16 channels, a note on every channel every 20 ticks (about 770 note-ons a second), 60 s.
test::Bytes denseSong() {
    test::TrackBuilder track;
    track.event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
    const int steps = 60 * 1000 / 21;
    for (int step = 0; step < steps; ++step) {
        for (uint8_t ch = 0; ch < 16; ++ch) {
            track.event(0, {static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(40 + step % 40), 90});
        }
        for (uint8_t ch = 0; ch < 16; ++ch) {
            track.event(ch == 0 ? 20 : 0, {static_cast<uint8_t>(0x80 | ch), static_cast<uint8_t>(40 + step % 40), 0});
        }
    }
    track.end();
    return test::smfFile(0, 480, {track});
}

struct Player {
    // First, so that they go after the engine that writes into them.
    test::ScratchFolder capture{"vorla-bench-capture"};
    test::ScratchFolder run{"vorla-bench-run"};
    EngineApi api;
    MemorySettingsStore settings;
    SettingsGroups groups{settings};
    Boxes boxes;
    Host host;
    std::unique_ptr<archive::EngineTempFolder> temp;
    std::unique_ptr<archive::ArchiveAccess> access;
    std::unique_ptr<FilesSongArchive> songArchive;
    std::unique_ptr<EngineSongProber> prober;
    std::unique_ptr<CVorlaView> view;
    std::unique_ptr<SongLibrary> library;
    ReadingPlayer player;
    std::string error;

    Player() {
        setenv("VORLA_MIDI_CAPTURE", capture.path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", run.path().c_str(), 1);
        if (!api.load(VORLA_ENGINE_SO)) {
            error = api.error();
            return;
        }
        temp = std::make_unique<archive::EngineTempFolder>(api);
        access = std::make_unique<archive::ArchiveAccess>(*temp);
        songArchive = std::make_unique<FilesSongArchive>(*access);
        prober = std::make_unique<EngineSongProber>(api);
        view = std::make_unique<CVorlaView>(api, groups, boxes, access.get());
        library = std::make_unique<SongLibrary>(host, *prober, songArchive.get(), *view->modeTable());
        view->setPlayerDisplay(&player);
        view->setLibrary(library.get());
        view->onCreateWindow();
        view->onInitialUpdate();
        std::string song = run.file("dense.mid");
        test::Bytes bytes = denseSong();
        std::ofstream(song, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        auto item = std::make_unique<SongItem>(song, "dense");
        item->setModeName("Default");
        library->plays().addIndex(library->files().addItem(std::move(item)));
    }
    ~Player() {
        if (view) view->onDestroyWindow();
        library.reset();
        view.reset();
    }
    // Starts the song and runs the event loop until it plays.
    bool startPlaying() {
        if (!view) return false;
        view->selectEntry(0, true);
        QElapsedTimer waited;
        waited.start();
        while (view->statusState() != kStatePlaying && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return view->statusState() == kStatePlaying;
    }
};

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void DisplayTick(benchmark::State& state) {
    Player rig;
    if (!rig.startPlaying()) {
        state.SkipWithError(("the song does not play: " + rig.error).c_str());
        return;
    }
    int64_t ticks = 0;
    for (auto _ : state) {
        rig.view->displayTick();
        if (++ticks % 64 == 0) {
            // The queued notifications are the other measurement's business.
            state.PauseTiming();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(rig.player.sum);
}
// cpu_time is this thread's CPU per tick; the engine's own threads are not counted.
BENCHMARK(DisplayTick)->Unit(benchmark::kMicrosecond);

// The GUI thread's CPU share over 5-second runs of the event loop.
void runLoop(benchmark::State& state, Player& rig) {
    double cpu = 0;
    double wall = 0;
    uint64_t notes = rig.player.notes;
    for (auto _ : state) {
        QElapsedTimer clock;
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        double cpuStart = threadCpuSeconds();
        clock.start();
        loop.exec();
        cpu += threadCpuSeconds() - cpuStart;
        wall += static_cast<double>(clock.nsecsElapsed()) * 1e-9;
    }
    state.counters["gui_cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0;
    state.counters["note_ons_per_s"] = wall > 0 ? static_cast<double>(rig.player.notes - notes) / wall : 0;
}

void GuiThreadShare(benchmark::State& state) {
    Player rig;
    if (!rig.startPlaying()) {
        state.SkipWithError(("the song does not play: " + rig.error).c_str());
        return;
    }
    runLoop(state, rig);
}
BENCHMARK(GuiThreadShare)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The same loop with the display timer running and nothing playing: what the event loop costs
// by itself.
void GuiThreadIdle(benchmark::State& state) {
    Player rig;
    if (!rig.view) {
        state.SkipWithError(("no engine: " + rig.error).c_str());
        return;
    }
    runLoop(state, rig);
}
BENCHMARK(GuiThreadIdle)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
