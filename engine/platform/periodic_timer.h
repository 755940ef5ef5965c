// The real timer: a thread that wakes at absolute deadlines on CLOCK_MONOTONIC and calls the
// tick. It asks for real-time scheduling (SCHED_FIFO) and runs at normal priority when the
// system does not grant it.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "engine/platform/timer.h"

namespace vorla {

class PeriodicTimer final : public Timer {
public:
    PeriodicTimer() = default;
    ~PeriodicTimer() override;
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    uint64_t nowUs() const noexcept override { return monotonicUs(); }
    bool start(uint32_t periodMs, Callback tick) noexcept override;
    void stop() noexcept override;
    bool running() const noexcept override { return running_.load(std::memory_order_acquire); }
    void sleepMs(uint32_t ms) noexcept override;

    // Whether the last started thread got real-time scheduling.
    bool realTime() const noexcept { return realTime_.load(std::memory_order_relaxed); }

private:
    void run(uint32_t periodMs) noexcept;
    void joinFinished() noexcept;

    std::mutex control_;  // start and stop from different threads
    std::thread thread_;
    Callback tick_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> realTime_{false};
};

}  // namespace vorla
