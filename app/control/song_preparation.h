// The song preparation: one worker thread at a time extracts an archive song, sets the song's
// volume and loads it into the engine (vorSetMidiData), then reports on the user-interface
// thread whether the song is loaded. The controller holds its busy counter from start() until
// finished(), so nothing else reaches the engine while it loads.
#pragma once

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/library/song_item.h"
#include "shared/engine_api.h"
#include "shared/mode_table.h"
#include "shared/status_block.h"

namespace vorla {

namespace archive {
class ArchiveAccess;
}

// What the thread works on: copies, so that a list edit on the user-interface thread never
// changes the song under it.
struct SongJob {
    std::string path;  // a file, or "<archive>/<member>"
    int32_t volume = kFullVolume;
    ModeNameBytes modeName{};
    std::unique_ptr<ModeRecord> customMode;  // the song's own mode when its mode is "<CUSTOM>"
    uint64_t serial = 0;                     // the item's serial, to find it again
};

// The job for song, as the thread needs it.
SongJob songJob(const SongItem& song);

inline constexpr const char* kArchiveFailedText = "LZHﾌｧｲﾙが見つからないか、解凍できません";
// A device of the song's mode cannot be opened (the engine's error 3): its text, then the
// engine's reason, then what to do.
inline constexpr const char* kDeviceFailedText = "MIDIデバイスが使用不能です";
inline constexpr const char* kDeviceFailedAdvice = "「MIDIポート簡易設定」で別のMIDIデバイスを選んでください。";
inline constexpr uint32_t kEngineErrorDevice = 3;

class SongPreparation final : public QObject {
    Q_OBJECT

public:
    // Shows a warning (UTF-8) on the user-interface thread and waits for it; the preparation
    // thread calls it.
    using Warn = std::function<void(const std::string& utf8Text)>;

    // Everything passed stays the caller's and outlives this object; status may be null (the
    // song's length is then 0), archive may be null (archive songs then fail).
    SongPreparation(EngineApi& api, const StatusBlock* status, archive::ArchiveAccess* archive, Warn warn,
                    QObject* parent = nullptr);
    // Waits for a thread still running; its result is dropped.
    ~SongPreparation() override;
    SongPreparation(const SongPreparation&) = delete;
    SongPreparation& operator=(const SongPreparation&) = delete;

    // Starts preparing job; false when a preparation is under way or the engine cannot load.
    bool start(SongJob job);
    // From start() until finished() has been emitted (or the preparation was abandoned).
    bool running() const noexcept { return running_; }
    // Waits for the thread to end, calling whileWaiting now and then (it answers the calls the
    // thread waits for). The result is dropped: finished() is not emitted for it.
    void abandon(const std::function<void()>& whileWaiting = {});

signals:
    // On the user-interface thread: the song is loaded (its length in whole seconds), or the
    // preparation failed (seconds -1). serial is the job's.
    void finished(bool loaded, int seconds, quint64 serial);

private:
    void run();  // on the preparation thread
    // The box for an engine that cannot open a device, with its reason; empty for other errors.
    std::string deviceFailure() const;
    Q_INVOKABLE void deliver();

    EngineApi& api_;
    const StatusBlock* status_;
    archive::ArchiveAccess* archive_;
    Warn warn_;

    // The user-interface thread's side.
    bool running_ = false;
    std::thread thread_;
    SongJob job_;  // read by the thread only while it runs

    // The thread's result travels under this lock, not through the queued call.
    std::mutex resultMutex_;
    std::condition_variable threadEnded_;
    bool threadRunning_ = false;  // under resultMutex_
    bool loaded_ = false;         // under resultMutex_
    int32_t seconds_ = -1;        // under resultMutex_
};

}  // namespace vorla
