#include "engine/playback/notification_queue.h"

#include "engine/playback/engine.h"
#include "shared/notifications.h"

namespace vorla {

NotificationQueue::NotificationQueue(Notifier& notifier) : notifier_(notifier) {}

NotificationQueue::~NotificationQueue() {
    std::lock_guard lock(threadMutex_);
    if (thread_.joinable()) {
        quit();
        thread_.join();
    }
}

void NotificationQueue::push(uint32_t message, uintptr_t wParam, intptr_t lParam) noexcept {
    std::lock_guard lock(mutex_);
    try {
        queue_.push_back({message, wParam, lParam});
        size_.store(queue_.size(), std::memory_order_release);
    } catch (...) {  // out of memory: the program misses one meter update
    }
}

void NotificationQueue::wake() noexcept {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wakeup_.notify_one();
}

void NotificationQueue::quit() noexcept {
    push(VN_QUIT, 0, 0);
    wake();
}

bool NotificationQueue::startThread() noexcept {
    std::lock_guard lock(threadMutex_);
    if (thread_.joinable()) {
        quit();  // a thread that was not asked to end yet
        thread_.join();
    }
    {
        // Quit requests left behind for a thread that had already ended must not end this one.
        std::lock_guard qlock(mutex_);
        std::erase_if(queue_, [](const Notification& n) { return n.message == VN_QUIT; });
        size_.store(queue_.size(), std::memory_order_release);
    }
    try {
        thread_ = std::thread([this] { run(); });
    } catch (...) {  // no thread to be had (std::system_error) or no memory for it: error 14
        return false;
    }
    return true;
}

void NotificationQueue::join() noexcept {
    std::lock_guard lock(threadMutex_);
    if (thread_.joinable()) thread_.join();
}

void NotificationQueue::run() noexcept {
    std::vector<Notification> batch;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            // Suspended until the tick resumes it; entries queued before a resume that came
            // while it was posting are taken with the next batch.
            wakeup_.wait(lock, [this] { return woken_ && !queue_.empty(); });
            woken_ = false;
            batch.swap(queue_);
            queue_.clear();
            size_.store(0, std::memory_order_release);
        }
        bool quitRequested = false;
        for (const Notification& n : batch) {
            if (n.message == VN_QUIT) {
                quitRequested = true;
            } else {
                notifier_.post(n.message, n.wParam, n.lParam);
            }
        }
        batch.clear();
        if (quitRequested) return;
    }
}

}  // namespace vorla
