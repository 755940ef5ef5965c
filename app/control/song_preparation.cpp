/*
 * Loads one song into the engine on a worker thread and reports the result through the Qt event
 * loop. songJob copies what the load needs from the list entry; start hands the copy to the
 * thread, where run extracts an archive member if necessary, sets the volume and loads the file.
 * The result is stored under resultMutex_, and a queued deliver then joins the thread and emits
 * finished. abandon is the other way out: it waits for the thread and clears running_, so that a
 * delivery still in the queue returns without a signal.
 */
#include "app/control/song_preparation.h"

#include <QMetaObject>

#include <chrono>

#include "app/archive/archive_access.h"
#include "shared/path_lookup.h"
#include "shared/status_access.h"

namespace vorla {

SongJob songJob(const SongItem& song) {
    SongJob job;
    job.path = song.path();
    job.volume = song.volume();
    job.modeName = song.modeNameBytes();
    // The name goes to the engine as a C string, so the last byte is made a terminator even when
    // the name fills the array.
    job.modeName.back() = '\0';
    if (const ModeRecord* custom = song.customMode()) job.customMode = std::make_unique<ModeRecord>(*custom);
    job.serial = song.serial();
    return job;
}

SongPreparation::SongPreparation(EngineApi& api, const StatusBlock* status, archive::ArchiveAccess* archive, Warn warn,
                                 QObject* parent)
    : QObject(parent), api_(api), status_(status), archive_(archive), warn_(std::move(warn)) {}

SongPreparation::~SongPreparation() { abandon(); }

bool SongPreparation::start(SongJob job) {
    if (running_ || !api_.vorSetMidiData || !api_.vorSetVolume || !api_.vorShowErrorMessage) return false;
    if (thread_.joinable()) thread_.join();  // a run abandoned earlier
    job_ = std::move(job);
    running_ = true;
    {
        // Raised before the thread exists, so that a delivery left over from an abandoned run sees
        // a run in progress and does not join it early.
        std::lock_guard hold(resultMutex_);
        threadRunning_ = true;
    }
    thread_ = std::thread([this] {
        run();
        {
            std::lock_guard hold(resultMutex_);
            threadRunning_ = false;
        }
        threadEnded_.notify_all();
        QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
    });
    return true;
}

void SongPreparation::run() {
    bool loaded = false;
    int32_t seconds = -1;
    std::string songPath = job_.path;
    bool ready = true;
    if (isArchiveMemberPath(job_.path)) {
        archive::Extracted extracted = archive_ ? archive_->prepareForPlay(job_.path) : archive::Extracted{};
        if (extracted.ok()) {
            songPath = extracted.path;
        } else {
            if (warn_) warn_(kArchiveFailedText);
            ready = false;
        }
    }
    if (ready) {
        api_.vorSetVolume(job_.volume);
        if (api_.vorSetMidiData(songPath.c_str(), job_.modeName.data(), job_.customMode.get()) != 0) {
            if (const std::string failure = deviceFailure(); !failure.empty() && warn_)
                warn_(failure);
            else
                api_.vorShowErrorMessage();
        } else {
            loaded = true;
            // The length is in milliseconds and the division drops the rest: 83,999 becomes 83
            // seconds.
            seconds = status_ ? static_cast<int32_t>(VOR_STATUS_GET(status_, SongLength) / 1000) : 0;
        }
    }
    std::lock_guard hold(resultMutex_);
    loaded_ = loaded;
    seconds_ = seconds;
}

std::string SongPreparation::deviceFailure() const {
    if (!api_.vorGetLastError || api_.vorGetLastError() != kEngineErrorDevice) return {};
    std::string text = kDeviceFailedText;
    if (api_.vorGetDeviceInfo) {
        // The first call passes no buffer and asks for the size; the second fills a string of that
        // size, which is then cut at its terminator.
        const int32_t size = api_.vorGetDeviceInfo("warnings", nullptr, 0);
        if (size > 1) {
            std::string reasons(static_cast<size_t>(size), '\0');
            api_.vorGetDeviceInfo("warnings", reasons.data(), size);
            reasons.resize(reasons.find('\0'));
            while (!reasons.empty() && reasons.back() == '\n') reasons.pop_back();
            if (!reasons.empty()) text += "\n" + reasons;
        }
    }
    return text + "\n" + kDeviceFailedAdvice;
}

void SongPreparation::deliver() {
    bool loaded = false;
    int32_t seconds = -1;
    {
        std::lock_guard hold(resultMutex_);
        // Nothing runs (the run was abandoned), or a later run has not ended yet: this delivery
        // was queued by an abandoned run, and the running one queues its own.
        if (!running_ || threadRunning_) return;
        loaded = loaded_;
        seconds = seconds_;
    }
    if (thread_.joinable()) thread_.join();
    // Reset before the signal, so that a slot connected to finished can start the next song.
    running_ = false;
    const uint64_t serial = job_.serial;
    job_ = SongJob{};
    emit finished(loaded, seconds, serial);
}

void SongPreparation::abandon(const std::function<void()>& whileWaiting) {
    std::unique_lock hold(resultMutex_);
    // The lock is released around whileWaiting and during the timed wait, since the thread needs
    // it to clear threadRunning_. The 20 ms limit brings the loop back to whileWaiting even while
    // the thread is blocked on a call to this one.
    while (threadRunning_) {
        if (whileWaiting) {
            hold.unlock();
            whileWaiting();
            hold.lock();
        }
        threadEnded_.wait_for(hold, std::chrono::milliseconds(20));
    }
    hold.unlock();
    if (thread_.joinable()) thread_.join();
    running_ = false;
    job_ = SongJob{};
}

}  // namespace vorla
