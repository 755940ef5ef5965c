// The player face's display tick: CPU per tick of both sides of the default design while a
// dense song plays (the status fields moving, about 110 note-ons between two ticks, the parts
// that changed drawn and copied to the window), and the process's CPU with the player open and
// ticking every 55 ms for a few seconds, as a share of one core. The engine's own status refresh
// is measured by the sequencer bench; here the status block is written as the engine would.
//   player_bench                      (about 15 s)
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "app/player/player_skin.h"
#include "app/player/windows/mp_frame.h"
#include "app/player/windows/player_skin_view.h"
#include "app/settings/memory_settings_store.h"
#include "app/settings/program_settings.h"
#include "bench/support/widget_bench_main.h"
#include "shared/cp932.h"

namespace vorla {
namespace {

constexpr int kNotesPerTick = 110;  // a dense song: 2000 note-ons per second
constexpr int kTickMs = 55;

// The status of a song at 120 bpm, 480 ticks per beat, at song time t ms.
void advance(StatusBlock& s, uint32_t t) {
    s.CurrentTime = t;
    const uint32_t ticks = t * 960 / 1000;
    s.Bar = static_cast<uint16_t>(1 + ticks / 1920);
    s.Beat = static_cast<uint16_t>(1 + ticks / 480 % 4);
    s.Tick = static_cast<uint16_t>(ticks % 480);
    s.Tempo = 500000 - (t / 1000 % 8) * 1000;  // a tempo that drifts, as ritardandos do
}

std::unique_ptr<CMpFrame> openPlayer(MemorySettingsStore& store, StatusBlock& status, int side) {
    writeNumberSetting(store, kSettingCurrentVersion, 2511);
    writeNumberSetting(store, kSettingDispMode, side);
    status = StatusBlock{};
    status.State = kStatePlaying;
    status.SongLength = 600000;
    status.EndBar = 301;
    status.EndBeat = 1;
    status.Speed = 100;
    status.Volume = 100;
    status.Port2Flag = 1;
    for (auto& port : status.Ports)
        for (auto& c : port.Channels) {
            c.Level = 120;
            c.LeftLevel = 100;
            c.RightLevel = 90;
        }
    auto frame = std::make_unique<CMpFrame>(store, nullptr);
    PlayerSkin& skin = frame->view()->skin();
    skin.setStatusBlock(&status);
    frame->show();
    SongDisplay song;
    song.hasEntry = true;
    song.path = "/music/SET.LZH/DENSE.MID";
    song.title = cp932::fromUtf8Lossy("密な曲 ～ Dense Song");
    song.number = 3;
    song.count = 20;
    skin.songChanged(song);
    skin.songLoaded(0);
    return frame;
}

void oneTick(PlayerSkinView& view, StatusBlock& status, uint32_t& t, uint32_t& note) {
    PlayerSkin& skin = view.skin();
    t += kTickMs;
    advance(status, t);
    for (int i = 0; i < kNotesPerTick; ++i, ++note) skin.noteOn(note % 4, note * 7 % 16, 40 + note * 13 % 88);
    if (skin.tick(t)) {
        const QRect dirty = skin.takeDirty();
        view.repaint(dirty);
    }
}

void BM_DisplayTick(benchmark::State& state) {
    MemorySettingsStore store;
    StatusBlock status;
    auto frame = openPlayer(store, status, static_cast<int>(state.range(0)));
    PlayerSkinView& view = *frame->view();
    uint32_t t = 0;
    uint32_t note = 0;
    for (auto _ : state) oneTick(view, status, t, note);
    state.counters["face_width"] = view.skin().size().width();
    state.SetLabel(state.range(0) == kSideA ? "side A" : "side B");
}
BENCHMARK(BM_DisplayTick)->Arg(kSideA)->Arg(kSideB)->MeasureProcessCPUTime()->UseRealTime();

double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// The player open and ticking on its 55 ms timer through the event loop, as in the program.
void BM_ProcessCpuAt55ms(benchmark::State& state) {
    MemorySettingsStore store;
    StatusBlock status;
    auto frame = openPlayer(store, status, kSideA);
    PlayerSkinView& view = *frame->view();
    double cpu = 0;
    double wall = 0;
    int ticks = 0;
    for (auto _ : state) {
        uint32_t t = 0;
        uint32_t note = 0;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            PlayerSkin& skin = view.skin();
            t += kTickMs;
            advance(status, t);
            for (int i = 0; i < kNotesPerTick; ++i, ++note) skin.noteOn(note % 4, note * 7 % 16, 40 + note * 13 % 88);
            skin.tick(t);
            view.flushFace();
            ++ticks;
        });
        const double cpu0 = processCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        timer.start(kTickMs);
        loop.exec();
        timer.stop();
        cpu += processCpuSeconds() - cpu0;
        wall += static_cast<double>(clock.elapsed()) / 1000.0;
    }
    state.counters["cpu_percent_of_core"] = wall > 0 ? 100.0 * cpu / wall : 0;
    state.counters["ticks_per_s"] = wall > 0 ? ticks / wall : 0;
}
BENCHMARK(BM_ProcessCpuAt55ms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vorla

int main(int argc, char** argv) { return vorla::bench::runWidgetBenchmarks(argc, argv); }
