// Playback timing on the real timer through the capture devices: lateness of each event
// against its ideal wall time (median, p99, max) and the CPU used per second of playback, for
// timer periods of 1 and 5 ms; the drift of the last event of a one-hour song at 500 %; the
// resident memory while a 1 MB song plays. Figures are reported as counters, nothing fails.
// The *_Counting variants play on a device that only notes the time of each message in memory,
// so the engine's own cost shows apart from the capture log's write per message, and
// Floor_TimerWakeupsOnly wakes the real timer as often with nothing to do: what the machine
// charges for the wake-ups alone.
//   sequencer_bench --benchmark_filter='Lateness|Floor'   (about 40 s)
//   sequencer_bench --benchmark_filter=HourDrift     (12 minutes of wall time)
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/device_list.h"
#include "engine/platform/periodic_timer.h"
#include "engine/playback/engine.h"
#include "engine/playback/notification_queue.h"
#include "engine/playback/port_table.h"
#include "engine/playback/sequencer.h"
#include "engine/playback/sequencer_output.h"
#include "engine/playback/sequencer_status.h"
#include "engine/playback/tone_table.h"
#include "engine/playback/trace.h"
#include "tests/engine/support/capture_log.h"
#include "tests/engine/support/smf_builder.h"

namespace vorla {
namespace {

constexpr uint32_t kDivision = 480;
constexpr uint32_t kTempo = 500'000;  // us per quarter note

// The real timer, noting when the tick from which song time counts began (the second tick:
// the first two are taken by the start guard, and elapsed time counts from the second).
class StampTimer final : public Timer {
public:
    uint64_t nowUs() const noexcept override { return monotonicUs(); }
    bool start(uint32_t periodMs, Callback tick) noexcept override {
        ticks_ = 0;
        return inner_.start(periodMs, [this, tick] {
            totalTicks_.fetch_add(1, std::memory_order_relaxed);
            if (++ticks_ == 2) origin_.store(monotonicUs());
            return tick();
        });
    }
    void stop() noexcept override { inner_.stop(); }
    bool running() const noexcept override { return inner_.running(); }
    void sleepMs(uint32_t ms) noexcept override { inner_.sleepMs(ms); }
    uint64_t origin() const noexcept { return origin_.load(); }
    bool realTime() const noexcept { return inner_.realTime(); }
    uint64_t totalTicks() const noexcept { return totalTicks_.load(std::memory_order_relaxed); }

private:
    PeriodicTimer inner_;
    std::atomic<uint64_t> totalTicks_{0};
    int ticks_ = 0;  // only on the timer thread
    std::atomic<uint64_t> origin_{0};
};

struct Song {
    std::vector<uint8_t> image;
    std::vector<uint64_t> eventTicks;  // tick of every channel message, in order
};

// steps groups of four channel messages (all channels in turn), `delta` ticks apart.
Song denseSong(size_t steps, uint32_t delta, size_t padTo = 0) {
    Song song;
    test::TrackBuilder track;
    uint64_t tick = 0;
    for (size_t k = 0; k < steps; ++k) {
        const auto ch = static_cast<uint8_t>(k % 16);
        const auto other = static_cast<uint8_t>((k + 8) % 16);
        const auto note = static_cast<uint8_t>(36 + k % 60);
        const uint32_t d = k == 0 ? 0 : delta;
        tick += d;
        track.event(d, {static_cast<uint8_t>(0x90 | ch), note, 100})
            .event(0, {static_cast<uint8_t>(0x80 | other), static_cast<uint8_t>(36 + (k + 52) % 60), 0})
            .event(0, {static_cast<uint8_t>(0xB0 | ch), 11, static_cast<uint8_t>(k % 128)})
            .event(0, {static_cast<uint8_t>(0xE0 | other), 0, static_cast<uint8_t>(k % 128)});
        for (int i = 0; i < 4; ++i) song.eventTicks.push_back(tick);
    }
    // Filler that plays nothing (a text event), for a song image of a given size.
    if (padTo > track.bytes().size() + 64) {
        const size_t text = padTo - track.bytes().size() - 64;
        track.event(0, {0xFF, 0x01}).raw(test::varLen(static_cast<uint32_t>(text))).raw(test::Bytes(text, 'x'));
    }
    track.end();
    song.image = test::mergedImage(kDivision, track.bytes());
    return song;
}

uint64_t cpuUs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1'000'000u + static_cast<uint64_t>(t.tv_nsec) / 1000u;
}

long residentKb() {
    std::ifstream in("/proc/self/statm");
    long size = 0, resident = 0;
    in >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A device that keeps only the time and bytes of each short message, in memory reserved before
// playing: no system call and no allocation per message.
struct Stamp {
    uint64_t micros;
    uint8_t bytes[3];
    uint8_t count;
};

class CountingDevice final : public MidiOutDevice {
public:
    explicit CountingDevice(std::vector<Stamp>& log) : log_(log) {}
    bool sendShort(const uint8_t* bytes, size_t count) noexcept override {
        if (log_.size() < log_.capacity() && count <= 3) {
            Stamp& s = log_.emplace_back(Stamp{monotonicUs(), {}, static_cast<uint8_t>(count)});
            std::copy(bytes, bytes + count, s.bytes);
        }
        return true;
    }
    bool sendLong(const uint8_t*, size_t) noexcept override { return true; }

private:
    std::vector<Stamp>& log_;
};

enum class Backend { Capture, Counting };

// The engine's playback parts on the capture devices in a fresh folder, or on one counting
// device.
class Player {
public:
    explicit Player(Backend backend = Backend::Capture)
        : backend_(backend),
          folder_(backend == Backend::Capture ? makeFolder() : std::string()),
          devices(makeDevices(backend, counted_)) {
        ModeRecord mode{};
        mode.NumberOfPorts = 1;
        for (auto& p : mode.Ports) p.DeviceID = kDeviceOff;
        mode.Ports[0].DeviceID = 0;
        ports.init(mode);
        sequencer.setMode(mode);
        sequencer.setPlayState(kPlayReady);
    }
    ~Player() {
        sequencer.stop();
        ports.finish();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    struct Run {
        uint64_t wallUs = 0, cpuUs = 0, originUs = 0, ticks = 0;
    };
    // Plays the song to its end (or for at most limitMs of wall time).
    Run play(Song& song, uint32_t periodMs, int16_t speed, uint32_t limitMs = 0,
             const std::function<void()>& whilePlaying = {}) {
        sequencer.prepare(song.image.data(), song.image.size(), kDivision);
        sequencer.setSpeed(speed);
        const uint64_t wall0 = monotonicUs(), cpu0 = cpuUs(), ticks0 = timer.totalTicks();
        sequencer.play(periodMs, {});
        while (VOR_STATUS_GET(sequencer.status(), State) != kStateFinished) {
            // Looked at seldom: the waiting here counts in the process's CPU time too.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (whilePlaying) whilePlaying();
            if (limitMs && monotonicUs() - wall0 > uint64_t{limitMs} * 1000) break;
        }
        Run run{monotonicUs() - wall0, cpuUs() - cpu0, timer.origin(), timer.totalTicks() - ticks0};
        sequencer.stop();
        queue.join();
        return run;
    }
    std::vector<test::CapturedMessage> captured() const {
        std::vector<test::CapturedMessage> out;
        std::vector<test::CapturedMessage> all;
        if (backend_ == Backend::Capture) {
            all = test::readCapture(folder_, 0);
        } else {
            for (const Stamp& s : counted_) all.push_back({s.micros, {s.bytes, s.bytes + s.count}});
        }
        for (auto& m : all) {
            if (m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0xB0 && m.bytes[1] == 120) continue;  // stop
            out.push_back(std::move(m));
        }
        return out;
    }
    bool realTime() const { return timer.realTime(); }

private:
    static std::string makeFolder() {
        char name[] = "/tmp/vorla-bench-XXXXXX";
        if (!mkdtemp(name)) return "/tmp";
        setenv(kCaptureVariable, name, 1);
        return name;
    }
    static std::unique_ptr<DeviceList> makeDevices(Backend backend, std::vector<Stamp>& log) {
        if (backend == Backend::Capture) return std::make_unique<DeviceList>();
        log.reserve(1u << 20);
        std::vector<DeviceList::FixedDevice> fixed;
        fixed.push_back({"Counter", [&log] { return std::make_unique<CountingDevice>(log); }});
        return std::make_unique<DeviceList>(std::move(fixed), 0);
    }
    Backend backend_;
    std::string folder_;
    std::vector<Stamp> counted_;

public:
    std::unique_ptr<DeviceList> devices;
    Trace trace;
    PortTable ports{*devices, trace};
    PortTableOutput output{ports};
    Notifier notifier;
    NotificationQueue queue{notifier};
    ToneTables tones;
    StampTimer timer;
    Sequencer sequencer{timer, output, queue, tones, trace};
};

struct Lateness {
    double median = 0, p99 = 0, max = 0, last = 0;
    size_t matched = 0;
};

// Lateness of each captured message against origin + its song time at the speed, in us.
Lateness lateness(const Song& song, const std::vector<test::CapturedMessage>& captured, uint64_t origin,
                  int16_t speed) {
    std::vector<double> late;
    const size_t n = std::min(song.eventTicks.size(), captured.size());
    for (size_t i = 0; i < n; ++i) {
        const double songUs = static_cast<double>(song.eventTicks[i]) * kTempo / kDivision;
        const double ideal = static_cast<double>(origin) + songUs * 100.0 / speed;
        late.push_back(static_cast<double>(captured[i].micros) - ideal);
    }
    Lateness out;
    out.matched = n;
    if (late.empty()) return out;
    out.last = late.back();
    std::sort(late.begin(), late.end());
    out.median = late[late.size() / 2];
    out.p99 = late[std::min(late.size() - 1, late.size() * 99 / 100)];
    out.max = late.back();
    return out;
}

// CPU and tick figures of a run; CPU time is the whole process's (timer, notification and main
// threads).
void reportClock(benchmark::State& state, const Player::Run& run, bool realTime) {
    state.counters["cpu_pct_of_core"] = 100.0 * static_cast<double>(run.cpuUs) / static_cast<double>(run.wallUs);
    state.counters["ticks_per_s"] = 1e6 * static_cast<double>(run.ticks) / static_cast<double>(run.wallUs);
    state.counters["cpu_us_per_tick"] =
        run.ticks ? static_cast<double>(run.cpuUs) / static_cast<double>(run.ticks) : 0.0;
    state.counters["realtime_prio"] = realTime ? 1 : 0;
}

void report(benchmark::State& state, const Lateness& l, const Player::Run& run, const Player& player) {
    state.counters["late_median_us"] = l.median;
    state.counters["late_p99_us"] = l.p99;
    state.counters["late_max_us"] = l.max;
    state.counters["last_late_us"] = l.last;
    state.counters["events"] = static_cast<double>(l.matched);
    reportClock(state, run, player.realTime());
}

// About 7.3 s: 4000 events on all channels, 7.29 ms apart in groups of four.
void Lateness_DenseSong(benchmark::State& state, Backend backend) {
    const auto period = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        Player player(backend);
        Song song = denseSong(1000, 7);
        Player::Run run = player.play(song, period, 100);
        report(state, lateness(song, player.captured(), run.originUs, 100), run, player);
    }
}
BENCHMARK_CAPTURE(Lateness_DenseSong, Capture, Backend::Capture)
    ->Arg(1)
    ->Arg(5)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Lateness_DenseSong, Counting, Backend::Counting)
    ->Arg(1)
    ->Arg(5)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The cost of the clock alone: 7 s of song with nothing to play.
void Idle_EmptySong(benchmark::State& state, Backend backend) {
    const auto period = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        Player player(backend);
        Song song = denseSong(2, kDivision * 14);
        Player::Run run = player.play(song, period, 100);
        report(state, lateness(song, player.captured(), run.originUs, 100), run, player);
    }
}
BENCHMARK_CAPTURE(Idle_EmptySong, Capture, Backend::Capture)
    ->Arg(1)
    ->Arg(5)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Idle_EmptySong, Counting, Backend::Counting)
    ->Arg(1)
    ->Arg(5)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The floor the machine sets: the real timer with a tick that does nothing, woken as often as
// for the dense song (a group of events every 7.29 ms, each on the next 1 ms boundary), for as
// long. What the machine charges for a wake-up alone shows here, apart from the engine's work.
void Floor_TimerWakeupsOnly(benchmark::State& state) {
    constexpr double kGroupUs = 7.0 * kTempo / kDivision;
    constexpr uint64_t kGroups = 1000;
    for (auto _ : state) {
        PeriodicTimer timer;
        std::atomic<uint64_t> ticks{0};
        std::atomic<bool> done{false};
        uint64_t group = 0;  // only on the timer thread
        const uint64_t wall0 = monotonicUs(), cpu0 = cpuUs();
        timer.start(1, [&]() -> uint32_t {
            ticks.fetch_add(1, std::memory_order_relaxed);
            if (++group == kGroups) {
                done.store(true);
                return 1;
            }
            const auto boundary = [](uint64_t g) { return static_cast<uint64_t>(std::ceil(g * kGroupUs / 1000.0)); };
            return static_cast<uint32_t>(std::max<uint64_t>(boundary(group + 1) - boundary(group), 1));
        });
        while (!done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        timer.stop();
        reportClock(state, Player::Run{monotonicUs() - wall0, cpuUs() - cpu0, 0, ticks.load()}, timer.realTime());
    }
}
BENCHMARK(Floor_TimerWakeupsOnly)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One hour of song (a group of four events every second) at 500 %: 12 minutes of wall time.
void HourDrift_Speed500(benchmark::State& state) {
    for (auto _ : state) {
        Player player;
        Song song = denseSong(3601, kDivision * 2);
        Player::Run run = player.play(song, 1, 500);
        report(state, lateness(song, player.captured(), run.originUs, 500), run, player);
    }
}
BENCHMARK(HourDrift_Speed500)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Resident memory beyond the process's baseline while a 1 MB song plays (3 s).
void Memory_OneMegabyteSong(benchmark::State& state) {
    for (auto _ : state) {
        const long baseline = residentKb();
        long peak = baseline;
        {
            Player player;
            Song song = denseSong(40'000, 7, 1u << 20);
            player.play(song, 1, 100, 3'000, [&] { peak = std::max(peak, residentKb()); });
        }
        state.counters["resident_beyond_baseline_mb"] = static_cast<double>(peak - baseline) / 1024.0;
        state.counters["baseline_mb"] = static_cast<double>(baseline) / 1024.0;
    }
}
BENCHMARK(Memory_OneMegabyteSong)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace vorla

BENCHMARK_MAIN();
