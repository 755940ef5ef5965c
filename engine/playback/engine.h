// The one engine object of the process: everything the exports work on. Created when the
// library is attached, destroyed when it is detached.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/formats/image_writer.h"
#include "engine/formats/song_memory.h"
#include "engine/platform/device_list.h"
#include "engine/platform/periodic_timer.h"
#include "engine/platform/smfk_plugin.h"
#include "engine/platform/temp_folder.h"
#include "engine/playback/notification_queue.h"
#include "engine/playback/port_table.h"
#include "engine/playback/sequencer.h"
#include "engine/playback/sequencer_output.h"
#include "engine/playback/tone_table.h"
#include "engine/playback/trace.h"
#include "shared/mode_table.h"
#include "shared/status_block.h"
#include "shared/vorla95.h"

namespace vorla {

class EngineLoading;  // engine/playback/engine_load.h

// The program's notification target, copied in by vorSetHwnd; safe to use from any thread.
// Once setTarget returns, no post to the earlier target is still running on another thread, so
// the caller may free its context. (send and messageBox wait for the target itself and are not
// waited for: the target may be answering them on the very thread that changes it.)
class Notifier {
public:
    void setTarget(const VorNotificationTarget* target) noexcept;
    bool hasTarget() const noexcept;
    void post(uint32_t message, uintptr_t wParam, intptr_t lParam) noexcept;
    intptr_t send(uint32_t message, uintptr_t wParam, intptr_t lParam) noexcept;
    // Without a target the text goes to stderr (as UTF-8) and the answer is OK; converting it
    // allocates (std::bad_alloc).
    int32_t messageBox(const char* textCp932, const char* captionCp932, uint32_t flags);

private:
    VorNotificationTarget snapshot() const noexcept;

    mutable std::mutex mutex_;
    std::condition_variable postsDone_;
    int posting_ = 0;  // posts running outside the lock, on any thread
    VorNotificationTarget target_{};
};

class Engine {
public:
    Engine();   // attach
    ~Engine();  // detach
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void setError(uint32_t number) noexcept { lastError_.store(number, std::memory_order_relaxed); }
    uint32_t lastError() const noexcept { return lastError_.load(std::memory_order_relaxed); }

    int32_t setTimerMode32(int32_t mode32) noexcept;
    int32_t setPointers(ModeTable** modeTable, StatusBlock** statusBlock) noexcept;
    // Builds the message text: throws std::bad_alloc (the export answers IDOK).
    int32_t showErrorMessage();
    int32_t writeToMidiFile(const char* path) noexcept;

    ModeTable* modeTable() noexcept { return modeTable_.get(); }
    // The current mode: an index 0..16 into the mode table (0 until the first selection).
    // Without a table (vorSetPointers not called) a default record stands in.
    std::atomic<int32_t> currentModeIndex{0};
    const ModeRecord& currentMode() const noexcept;
    StatusBlock* statusBlock() noexcept { return statusBlock_.get(); }

    Trace trace;
    Notifier notifier;
    TempFolder tempFolder;
    SmfkPlugin smfk;

    // The MIDI output devices and the table of opened ones. The table comes after the trace
    // and the list it uses, so it goes first at detach and closes every device.
    DeviceList devices;
    PortTable ports{devices, trace};

    // Playback: the timer, the notification thread's queue, the tone tables and the
    // sequencer, which goes first at detach and stops the timer.
    PeriodicTimer timer;
    NotificationQueue notifications{notifier};
    ToneTables tones;
    PortTableOutput output{ports};
    Sequencer sequencer{timer, output, notifications, tones, trace};

    // vorSetMode: selects the current mode by name (slot 16 for "<CUSTOM>" with a record).
    void setMode(const char* name, const ModeRecord* custom) noexcept;
    // vorInit: the current mode's tone tables, then its ports. 0 done, 1 failed (error set).
    // Opening a port allocates: out of memory it throws std::bad_alloc.
    int32_t init();
    // vorFinish: stops the clock, then closes every port.
    int32_t finish() noexcept;
    // The preparation after loading: scan of the song, position and channel state, the reset
    // message of each port, a volume below 100 sent again.
    void prepareSong(const SongDescription& song) noexcept;
    // Transport (vorPlay, vorPause, vorStop2, vorStop, vorSeek) and vorUpdateMSTime.
    int32_t play();  // may open the ports (init)
    void pause() noexcept;
    void stopKeepingPorts() noexcept;  // vorStop2
    void stop() noexcept;
    int32_t seek(int32_t ms);  // as play
    void updateMsTime() noexcept;
    // vorSetToneTable: 0 done, 1 cannot open, 2 bad format, 3 no memory (error set).
    int32_t setToneTable(int32_t port, const char* file) noexcept;
    // The mode table's timer period, 1..15 ms.
    uint32_t timerPeriod() const noexcept;

    // The loaded song (written by the loader, read by the sequencer, the writer).
    SongMemory song;
    SongDescription songDesc;
    ImageWriter writer;

    // vorSetMidiData (0 loaded, else the load result) and vorUnsetMidiData (engine_load.cpp).
    int32_t setMidiData(const void* source, const char* modeName, const ModeRecord* customMode) noexcept;
    void unsetMidiData() noexcept;
    // The load steps and their state (WRD text, setup file names); goes before the song at detach.
    EngineLoading& loading() noexcept { return *loading_; }

private:
    std::atomic<uint32_t> lastError_{0};
    std::unique_ptr<ModeTable> modeTable_;
    std::unique_ptr<StatusBlock> statusBlock_;
    std::unique_ptr<EngineLoading> loading_;
};

// The process's engine, created on first use.
Engine& engine();
// Tears the engine down (library detach).
void destroyEngine() noexcept;

}  // namespace vorla
