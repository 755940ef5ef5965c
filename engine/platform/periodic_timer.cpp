#include "engine/platform/periodic_timer.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace vorla {

namespace {

constexpr long kNsPerSecond = 1'000'000'000L;

void addNs(timespec& t, long ns) noexcept {
    t.tv_nsec += ns;
    while (t.tv_nsec >= kNsPerSecond) {
        t.tv_nsec -= kNsPerSecond;
        ++t.tv_sec;
    }
}

bool before(const timespec& a, const timespec& b) noexcept {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

void sleepUntil(const timespec& deadline) noexcept {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

// The timer whose thread this is, so stop() knows when it is called from inside a tick.
thread_local const PeriodicTimer* t_ownTimer = nullptr;

}  // namespace

uint64_t monotonicUs() noexcept {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1'000'000u + static_cast<uint64_t>(t.tv_nsec) / 1000u;
}

uint32_t timeGetTime() noexcept { return static_cast<uint32_t>(monotonicUs() / 1000); }

PeriodicTimer::~PeriodicTimer() {
    stop();
    joinFinished();
}

void PeriodicTimer::joinFinished() noexcept {
    if (thread_.joinable() && t_ownTimer != this) thread_.join();
}

bool PeriodicTimer::start(uint32_t periodMs, Callback tick) noexcept {
    if (periodMs == 0 || !tick) return false;
    stop();
    std::lock_guard lock(control_);
    joinFinished();                        // a thread that ended itself from inside its tick
    if (thread_.joinable()) return false;  // started from inside a tick: cannot replace it
    try {
        tick_ = std::move(tick);
        stopRequested_.store(false, std::memory_order_relaxed);
        running_.store(true, std::memory_order_release);
        thread_ = std::thread([this, periodMs] { run(periodMs); });
    } catch (...) {  // std::system_error when no thread can be made, bad_alloc
        running_.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

void PeriodicTimer::stop() noexcept {
    stopRequested_.store(true, std::memory_order_release);
    if (t_ownTimer == this) return;  // from inside a tick: the thread ends after it
    std::lock_guard lock(control_);
    joinFinished();
}

void PeriodicTimer::run(uint32_t periodMs) noexcept {
    t_ownTimer = this;
    // Real-time priority keeps wake-ups on time on a busy machine; without the right to it
    // (no CAP_SYS_NICE or rtprio limit) the thread silently stays at normal priority.
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 9;
    realTime_.store(pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0, std::memory_order_relaxed);

    const long periodNs = static_cast<long>(periodMs) * 1'000'000L;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    addNs(deadline, periodNs);
    while (!stopRequested_.load(std::memory_order_acquire)) {
        sleepUntil(deadline);
        if (stopRequested_.load(std::memory_order_acquire)) break;
        const uint32_t periods = std::max<uint32_t>(tick_(), 1);
        addNs(deadline, periodNs * static_cast<long>(periods));
        // After a stall, skip the missed deadlines instead of firing them back to back: the
        // tick measures the time that passed itself. The phase of the deadlines is kept.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        while (before(deadline, now)) addNs(deadline, periodNs);
    }
    running_.store(false, std::memory_order_release);
}

void PeriodicTimer::sleepMs(uint32_t ms) noexcept {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += ms / 1000;
    addNs(deadline, static_cast<long>(ms % 1000) * 1'000'000L);
    sleepUntil(deadline);
}

}  // namespace vorla
