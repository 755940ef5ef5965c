// Start-up of the program: from the application object's creation to the first paint of the
// main frame, with an empty list and with a list file of 10,000 and 100,000 songs loaded at start,
// and the resident memory once the songs are loaded. The program runs in-process on the offscreen
// platform (xcb when DISPLAY is set) with the real engine, in a scratch folder of its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "app/library/list_file.h"
#include "app/library/song_item.h"
#include "app/library/song_library.h"
#include "app/shell/program/vorla_app.h"
#include "app/shell/windows/main_frame.h"
#include "tests/support/scratch_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Answers every message box with Ok at once, so that no box waits for a user while the clock runs.
class Quiet final : public vorla::MessageBoxes {
public:
    vorla::MessageAnswer show(std::string_view, std::string_view, vorla::MessageIcon, vorla::MessageButtons) override {
        return vorla::MessageAnswer::Ok;
    }
};

// Notes the first paint event of the widget it is installed on. The filter returns false, so the
// event still reaches the widget and painting goes on as usual.
class FirstPaint final : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted = true;
        return false;
    }
};

// Finds the VmRSS line of the process status; stol skips the blanks after the colon and stops
// before the unit. Returns 0 where there is no such file or line.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// A list file of n songs (the songs need not exist: nothing probes them at start).
std::string writeList(const vorla::test::ScratchFolder& dir, int n) {
    const std::string path = dir.file("big.mls");
    // The list is written by the list writer, as the program writes it.
    struct NoHost final : vorla::LibraryHost {
        bool askYesNo(std::string_view) override { return true; }
        void showMessage(std::string_view) override {}
    } host;
    struct NoProber final : vorla::SongProber {
        std::optional<vorla::TitleProbe> probeTitle(const std::string&) override { return std::nullopt; }
        int32_t probeLength(const std::string&) override { return -1; }
    } prober;
    static vorla::ModeTable modes{};
    vorla::SongLibrary library(host, prober, nullptr, modes);
    library.files().beginBulk();  // the paths are new: no search through the list for each
    for (int i = 0; i < n; ++i) {
        const std::string song = "/music/collection/" + std::to_string(i / 100) + "/SONG" + std::to_string(i) + ".MID";
        library.files().addItem(std::make_unique<vorla::SongItem>(song, "Song number " + std::to_string(i)));
    }
    library.files().endBulk();
    library.stopLengthWorker();
    vorla::writeFileAtomically(path, vorla::writeListFile(library.files()));
    return path;
}

// Times one start per iteration, by hand: scratch files are made before the clock starts, and the
// checks, the memory reading and the shutdown come after it stops. With songs at 0 the list path
// stays empty.
void startUp(benchmark::State& state, int songs) {
    const vorla::test::ScratchFolder dir("vorla-startup-bench");
    const std::string list = songs > 0 ? writeList(dir, songs) : std::string();
    long resident = 0;
    int run = 0;
    for (auto _ : state) {
        // Each run has its own folder, so settings or data saved by one start cannot change the
        // next.
        const QString folder = QString::fromStdString(dir.file("run" + std::to_string(run++)));
        const std::string settings = (folder + QStringLiteral("/settings.ini")).toStdString();
        QDir().mkpath(folder);
        // The temporary stream is closed at the end of this statement, so the settings are on disk
        // before the application is created.
        std::ofstream(settings) << "[Settings]\nTimer=55\n[Selected%20Files]\nFilename=" << list << "\n";
        // Declared before the application, which is handed its address, so it is destroyed after
        // it even when the loop is left by break.
        Quiet boxes;
        vorla::AppEnvironment env;
        env.settingsPath = settings;
        env.dataFolder = (folder + QStringLiteral("/data")).toStdString();
        env.instanceFolder = (folder + QStringLiteral("/run")).toStdString();
        env.boxes = &boxes;
        env.quickSetup = [](vorla::CVorlaView&) {};

        const auto start = Clock::now();
        auto app = std::make_unique<vorla::CVorlaApp>(env);
        FirstPaint paint;
        bool started = app->initInstance({});
        // The frame is there to be watched only after initInstance succeeds, so the filter sees
        // the paints delivered by the event loop below.
        if (started) app->mainFrame()->centralWidget()->installEventFilter(&paint);
        // Gives up after 30 seconds, so a window that never paints ends the benchmark with an
        // error instead of hanging it.
        QElapsedTimer limit;
        limit.start();
        while (started && !paint.painted && limit.elapsed() < 30000) QApplication::processEvents();
        const auto end = Clock::now();
        if (!started || !paint.painted) {
            state.SkipWithError("the main frame was not painted");
            break;
        }
        // Seconds, as manual timing expects; this is the only time reported for the iteration.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // A start that painted quickly but loaded fewer songs must not count as a result.
        if (app->library()->files().count() != songs) {
            state.SkipWithError("the list was not loaded whole");
            break;
        }
        // The highest reading of all the runs is kept, in KiB, and turned into MiB for the
        // counter.
        resident = std::max(resident, residentKiB());
        // The application is closed and destroyed before the next iteration creates another in the
        // same process.
        app->mainFrame()->close();
        app->exitInstance();
        app.reset();
    }
    state.counters["songs"] = songs;
    state.counters["resident_MiB"] = static_cast<double>(resident) / 1024.0;
}

void BM_StartEmptyList(benchmark::State& state) { startUp(state, 0); }
void BM_StartTenThousandSongs(benchmark::State& state) { startUp(state, 10000); }
void BM_StartHundredThousandSongs(benchmark::State& state) { startUp(state, 100000); }

BENCHMARK(BM_StartEmptyList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartTenThousandSongs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// Goal: the first paint under 150 ms.
BENCHMARK(BM_StartHundredThousandSongs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform when the QApplication is constructed, so the variable must be set
    // before that.
    if (!getenv("QT_QPA_PLATFORM") && !getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
