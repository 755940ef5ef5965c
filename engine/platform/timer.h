// The engine's periodic timer and monotonic clock. The sequencer gets "now" and its ticks only
// through this interface, so the same code runs on the real timer thread and on the manual
// timer that a test or an offline renderer steps.
#pragma once

#include <cstdint>
#include <functional>

namespace vorla {

class Timer {
public:
    // A tick returns how many periods may pass before the next one is needed (1 = the next
    // period): the timer sleeps through periods in which nothing is due, on the same grid of
    // deadlines.
    using Callback = std::function<uint32_t()>;

    virtual ~Timer() = default;

    // Monotonic time in microseconds; only differences mean anything.
    virtual uint64_t nowUs() const noexcept = 0;
    // The same clock in whole milliseconds, wrapping like a 32-bit millisecond counter.
    uint32_t nowMs() const noexcept { return static_cast<uint32_t>(nowUs() / 1000); }

    // Calls tick at multiples of periodMs (1 or more) until stop(). false when the timer cannot
    // run; a running timer is stopped first.
    virtual bool start(uint32_t periodMs, Callback tick) noexcept = 0;
    // Ends the ticks. From another thread it returns after a tick in progress has finished;
    // from inside tick it only makes that tick the last one.
    virtual void stop() noexcept = 0;
    virtual bool running() const noexcept = 0;

    // Waits ms milliseconds on this clock (the manual timer just moves its clock on).
    virtual void sleepMs(uint32_t ms) noexcept = 0;
};

// The system's monotonic millisecond counter (CLOCK_MONOTONIC), wrapping at 2^32.
uint32_t timeGetTime() noexcept;
// The same clock in microseconds.
uint64_t monotonicUs() noexcept;

}  // namespace vorla
