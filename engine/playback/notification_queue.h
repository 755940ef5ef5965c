// The queue of notifications the sequencer hands to the program. The timer tick appends and
// wakes the notification thread; the thread takes the whole queue under the lock and posts the
// entries through the notifier outside it, in order. The quit request ends the thread after
// the batch it arrives in. One thread runs per play run (from timer start to timer stop).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace vorla {

class Notifier;

struct Notification {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

class NotificationQueue {
public:
    explicit NotificationQueue(Notifier& notifier);
    ~NotificationQueue();
    NotificationQueue(const NotificationQueue&) = delete;
    NotificationQueue& operator=(const NotificationQueue&) = delete;

    // Appends one entry (any thread; an entry that cannot be stored is dropped).
    void push(uint32_t message, uintptr_t wParam, intptr_t lParam) noexcept;
    // Tested without the lock by the timer tick before waking the thread.
    bool empty() const noexcept { return size_.load(std::memory_order_acquire) == 0; }
    // Resumes the notification thread if it waits.
    void wake() noexcept;
    // Starts a notification thread, first joining one that has ended. false when no thread
    // can be made.
    bool startThread() noexcept;
    // Queues the quit request and wakes the thread; the thread ends after posting what is
    // queued before it.
    void quit() noexcept;
    // Waits for the thread to end (it must have been asked to quit).
    void join() noexcept;

private:
    void run() noexcept;

    Notifier& notifier_;
    std::mutex mutex_;
    std::condition_variable wakeup_;
    std::vector<Notification> queue_;
    std::atomic<size_t> size_{0};
    bool woken_ = false;  // under mutex_
    std::mutex threadMutex_;
    std::thread thread_;
};

}  // namespace vorla
