/*
 * Steps a simulated clock from one due tick to the next. start() sets the first deadline one
 * period ahead; advance() runs the deadlines within its span on the caller's thread.
 */
#include "engine/platform/manual_timer.h"

#include <algorithm>
#include <type_traits>

namespace vorla {

static_assert(std::is_nothrow_move_assignable_v<Timer::Callback>, "start() takes the tick without allocating");

bool ManualTimer::start(uint32_t periodMs, Callback tick) noexcept {
    if (periodMs == 0 || !tick) return false;
    tick_ = std::move(tick);  // a move: nothing is allocated
    periodMs_ = periodMs;
    nextTickUs_ = nowUs() + uint64_t{periodMs} * 1000;
    running_.store(true, std::memory_order_release);
    return true;
}

void ManualTimer::stop() noexcept { running_.store(false, std::memory_order_release); }

void ManualTimer::advance(uint32_t ms) {
    const uint64_t end = nowUs() + uint64_t{ms} * 1000;
    while (running() && nextTickUs_ <= end) {
        nowUs_.store(nextTickUs_, std::memory_order_release);
        ++ticks_;
        Callback tick = tick_;  // the tick may restart the timer with another callback
        const uint64_t tickedAt = nextTickUs_;
        const uint32_t periods = std::max<uint32_t>(tick(), 1);
        // An unchanged deadline means the tick did not call start(). With a 10 ms period, a tick
        // returning 3 is next due 30 ms later.
        if (nextTickUs_ == tickedAt) nextTickUs_ += uint64_t{periodMs_} * 1000 * periods;
    }
    // A tick that slept may already have passed end.
    if (nowUs() < end) nowUs_.store(end, std::memory_order_release);
}

}  // namespace vorla
