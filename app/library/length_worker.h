// The background thread that fills in the lengths of the file list's songs, one song at a time
// with a pause between songs, at idle priority.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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
    // Stores the length in the item with this serial if it is still in the list and its time is
    // still unknown (index: where it was seen).
    virtual void storeLength(uint64_t serial, size_t index, int32_t seconds) = 0;
};

struct LengthWorkerOptions {
    std::chrono::milliseconds pause{50};              // between two songs
    std::chrono::milliseconds repaintInterval{2000};  // the file list is repainted at most this often
    bool idlePriority = true;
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
};

}  // namespace vorla
