#include "app/library/length_worker.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <new>

namespace vorla {

namespace {

// The calling thread's disk requests wait for every other process's (the idle I/O class), so
// reading thousands of songs never holds up the song that plays or a folder being opened.
void idleDiskPriority() {
    constexpr int kWhoProcess = 1;  // a thread id; 0 is the calling thread
    constexpr int kClassIdle = 3;
    constexpr int kClassShift = 13;
    syscall(SYS_ioprio_set, kWhoProcess, 0, kClassIdle << kClassShift);
}

}  // namespace

LengthWorker::LengthWorker(LengthSource& source, SongProber& prober, SongArchive* archive, LibraryHost& host,
                           LengthWorkerOptions options)
    : source_(source), prober_(prober), archive_(archive), host_(host), options_(options) {}

LengthWorker::~LengthWorker() { stop(); }

void LengthWorker::start() {
    std::unique_lock lock(mutex_);
    if (running_) {
        position_ = 0;
        return;
    }
    // A worker that ended by itself has cleared running_; its thread is about to return. It
    // takes the lock once more on its way out, so it is joined without holding it.
    std::thread finished = std::move(thread_);
    lock.unlock();
    if (finished.joinable()) finished.join();
    lock.lock();
    running_ = true;
    exited_ = false;
    done_ = false;
    position_ = 0;
    ++started_;
    try {
        thread_ = std::thread(&LengthWorker::run, this);
    } catch (const std::system_error&) {
        running_ = false;  // no thread: lengths stay unknown until the next start
        done_ = true;
        exited_ = true;
    }
}

void LengthWorker::stop() {
    {
        std::unique_lock lock(mutex_);
        if (running_) {
            running_ = false;
            // Back to normal priority so that the stop is not held up by busy threads. Leaving
            // the idle class may be refused without privileges; the worker then still ends at
            // its next check, which follows each song.
            if (thread_.joinable() && options_.idlePriority) {
                sched_param param{};
                pthread_setschedparam(thread_.native_handle(), SCHED_OTHER, &param);
            }
            wake_.notify_all();
        }
    }
    // The worker never waits for the user-interface thread, so joining cannot deadlock.
    if (thread_.joinable()) thread_.join();
    host_.repaintFileList();
}

void LengthWorker::rewindAround(const std::function<void()>& change) {
    std::lock_guard lock(mutex_);
    change();
    if (running_) position_ = 0;
}

bool LengthWorker::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

uint64_t LengthWorker::threadsStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

void LengthWorker::waitUntilDone() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return done_ && exited_; });
}

int32_t LengthWorker::measure(const std::string& path) {
    std::optional<RealFile> file = getRealFile(path, archive_);
    if (!file) return -1;
    return prober_.probeLength(file->path());
}

void LengthWorker::finish(std::unique_lock<std::mutex>& lock) {
    running_ = false;
    done_ = true;
    finished_.notify_all();
    lock.unlock();
}

void LengthWorker::deliver() {
    if (pending_.empty()) return;
    try {
        source_.storeLengths(pending_);
    } catch (const std::bad_alloc&) {  // the songs left unknown are measured at the next start
    }
    pending_.clear();
}

void LengthWorker::run() {
    runSteps();
    deliver();
    std::lock_guard lock(mutex_);
    exited_ = true;
    finished_.notify_all();
}

void LengthWorker::runSteps() {
    if (options_.idlePriority) {
        sched_param param{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
        idleDiskPriority();
    }
    auto lastRepaint = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!running_) {
            finish(lock);
            return;
        }
        const size_t index = position_++;
        lock.unlock();

        std::optional<LengthSource::Entry> entry = source_.lengthEntry(index);
        if (!entry) {
            deliver();
            lock.lock();
            // A restart that came in meanwhile sends the worker back to the top.
            if (running_ && position_ == 0) continue;
            finish(lock);
            host_.repaintFileList();
            return;
        }
        if (entry->time < 0) {
            int32_t seconds = measure(entry->path);
            if (seconds >= 0) {
                if (pending_.empty()) firstPending_ = std::chrono::steady_clock::now();
                try {
                    pending_.push_back({entry->serial, index, seconds});
                } catch (const std::bad_alloc&) {
                    deliver();  // what was gathered goes now; this song is measured again later
                }
            }
        }
        auto now = std::chrono::steady_clock::now();
        if (pending_.size() >= options_.batchSize ||
            (!pending_.empty() && now - firstPending_ >= options_.batchDelay)) {
            deliver();
        }

        lock.lock();
        if (!running_) {
            lock.unlock();
            deliver();  // nothing measured is thrown away
            lock.lock();
            finish(lock);
            return;
        }
        if (position_ >= source_.lengthEntryCount()) {
            lock.unlock();
            deliver();
            lock.lock();
            // A restart that came in while the lengths were handed over starts again.
            if (running_ && position_ == 0) continue;
            finish(lock);
            host_.repaintFileList();
            return;
        }
        if (now - lastRepaint > options_.repaintInterval) {
            lock.unlock();
            host_.repaintFileList();
            lock.lock();
            lastRepaint = now;
        }
        if (options_.pause.count() > 0) wake_.wait_for(lock, options_.pause, [this] { return !running_; });
    }
}

}  // namespace vorla
