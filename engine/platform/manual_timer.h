// A timer whose clock moves only when its owner says so: tests step it by a chosen number of
// milliseconds and an offline renderer runs a song faster than real time. Ticks are called on
// the stepping thread, at multiples of the period since start() (skipping the periods a tick
// says it does not need).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/platform/timer.h"

namespace vorla {

class ManualTimer final : public Timer {
public:
    uint64_t nowUs() const noexcept override { return nowUs_.load(std::memory_order_acquire); }
    bool start(uint32_t periodMs, Callback tick) noexcept override;
    void stop() noexcept override;
    bool running() const noexcept override { return running_.load(std::memory_order_acquire); }
    // Moves the clock on without ticking (the waits between reset messages).
    void sleepMs(uint32_t ms) noexcept override { moveClock(uint64_t{ms} * 1000); }

    // Moves the clock on by ms milliseconds, one period at a time, ticking at each period
    // boundary while the timer runs (a tick may stop it).
    void advance(uint32_t ms);
    uint32_t periodMs() const noexcept { return periodMs_; }
    // Ticks called since construction.
    uint64_t ticks() const noexcept { return ticks_; }

private:
    void moveClock(uint64_t us) noexcept { nowUs_.fetch_add(us, std::memory_order_acq_rel); }

    // Starts at a large value so that differences never see 0 as "the beginning".
    std::atomic<uint64_t> nowUs_{1'000'000'000};
    std::atomic<bool> running_{false};
    Callback tick_;
    uint32_t periodMs_ = 1;
    uint64_t nextTickUs_ = 0;
    uint64_t ticks_ = 0;
};

}  // namespace vorla
