// The background thread that fills in the lengths of the file list's songs. It runs at idle
// priority, for the processor and for the disk, so it takes only time that playback and the
// windows leave; it measures song after song without a pause, and hands the lengths to the
// list in batches, so the list's lock is taken once for many songs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/library/library_services.h"

namespace vorla {

// What the worker sees of the file list. Every call takes the list's lock, which deletions take
// too, so the worker never touches an item that is gone.
class LengthSource {
public:
    struct Entry {
        uint64_t serial;
        std::string path;
        int32_t time;
    };
    virtual ~LengthSource() = default;
    // The item at index; nullopt past the end.
    virtual std::optional<Entry> lengthEntry(size_t index) = 0;
    virtual size_t lengthEntryCount() = 0;
    struct Length {
        uint64_t serial;
        size_t index;  // where the item was seen
        int32_t seconds;
    };
    // Stores each length in the item with its serial if it is still in the list and its time is
    // still unknown.
    virtual void storeLengths(const std::vector<Length>& lengths) = 0;
};

struct LengthWorkerOptions {
    std::chrono::milliseconds pause{0};               // between two songs
    std::chrono::milliseconds repaintInterval{2000};  // the file list is repainted at most this often
    bool idlePriority = true;
    size_t batchSize = 256;                     // lengths handed over at once...
    std::chrono::milliseconds batchDelay{100};  // ...or when the first of them is this old
};

class LengthWorker {
public:
    LengthWorker(LengthSource& source, SongProber& prober, SongArchive* archive, LibraryHost& host,
                 LengthWorkerOptions options = {});
    ~LengthWorker();
    LengthWorker(const LengthWorker&) = delete;
    LengthWorker& operator=(const LengthWorker&) = delete;

    // Starts the worker; when it runs, sends it back to the top of the list.
    void start();
    // Stops the worker and waits for its thread; then repaints the file list.
    void stop();
    // Runs change, a removal or reordering of the list's items, so that a running worker goes
    // back to the top in the same step: a song moved to a place it has passed is not missed.
    // change takes the list's lock itself (after the worker's, as the worker takes them).
    void rewindAround(const std::function<void()>& change);

    bool running() const;
    // Threads started so far (a restart of a running worker starts none).
    uint64_t threadsStarted() const;
    // Blocks until the worker has finished and made its last call (for a caller that needs all
    // lengths).
    void waitUntilDone();

private:
    void run();
    void runSteps();
    int32_t measure(const std::string& path);
    void finish(std::unique_lock<std::mutex>& lock);
    // Hands the gathered lengths to the list (called without the lock).
    void deliver();

    LengthSource& source_;
    SongProber& prober_;
    SongArchive* archive_;
    LibraryHost& host_;
    const LengthWorkerOptions options_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    bool running_ = false;
    bool done_ = true;
    bool exited_ = true;  // the thread has made its last call (the final repaint)
    size_t position_ = 0;
    uint64_t started_ = 0;
    std::thread thread_;
    // The worker thread's own.
    std::vector<LengthSource::Length> pending_;
    std::chrono::steady_clock::time_point firstPending_;
};

}  // namespace vorla
