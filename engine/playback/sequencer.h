// The sequencer: turns elapsed time on the timer into song time and plays the due events of
// the song image's single track through the output, keeping the status block up to date and
// queueing notifications for the program. The song walker reads the events and keeps song
// time; run without sending, the same walk chases controller state for a seek and scans a
// song after loading.
//
// It knows no threads: the timer calls tick(). Its state is shared between the timer thread
// and the exports, so it is kept under one lock; the transport exports are serialised by a
// second one, taken before it.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "engine/playback/device_setup.h"
#include "engine/playback/song_walker.h"
#include "shared/mode_table.h"
#include "shared/status_block.h"

namespace vorla {

class NotificationQueue;
class SequencerOutput;
class Timer;
class ToneTables;
class Trace;

// Engine play states.
enum PlayState : int32_t { kPlayPortsClosed = 0, kPlayReady = 1, kPlayPaused = 2, kPlayPlaying = 3 };

class Sequencer {
public:
    static constexpr int32_t kStartGuard = 70;         // song microseconds the first ticks use up
    static constexpr int32_t kClockLeadMs = 70;        // clock ms starts this far below 0
    static constexpr uint64_t kResetPauseUs = 55'000;  // wall time held back after a reset

    Sequencer(Timer& timer, SequencerOutput& out, NotificationQueue& notifications, ToneTables& tones,
              Trace& trace) noexcept;
    ~Sequencer();
    Sequencer(const Sequencer&) = delete;
    Sequencer& operator=(const Sequencer&) = delete;

    // The shared status block (null: a block of the sequencer's own, speed and volume 100).
    void attachStatus(StatusBlock* status) noexcept;
    StatusBlock* status() noexcept { return status_; }

    // The current mode's port count (the port meta limit, the volume) and SC-55 map switches.
    void setMode(const ModeRecord& mode) noexcept;

    // Preparation after loading, the sequencer's part: takes the song image (a format-0 image
    // starting with "MThd", length bytes, written into by the drum map), scans it to the end
    // (song length, end position, port-2 flag, resets the song sends per port) and resets the
    // position and the channel state. The reset messages come next (sendResets, with
    // resetKindsSeen()), then reapplyVolume().
    void prepare(uint8_t* image, size_t length, uint32_t division) noexcept;
    ResetKinds resetKindsSeen() const noexcept;
    // Sends a volume below 100 again to every channel (after the resets).
    void reapplyVolume() noexcept;
    // Forgets the song (vorUnsetMidiData, after stop); the image may be freed afterwards.
    void releaseSong() noexcept;
    bool hasSong() const noexcept;

    // Transport. initPorts runs vorInit when the ports are closed (0 done). Results as the
    // exports give them; error() holds the engine error number of a failure. What initPorts
    // throws (it allocates) passes through, with the play state and the clock as they were.
    int32_t play(uint32_t periodMs, const std::function<int32_t()>& initPorts);
    void pause(uint32_t periodMs) noexcept;
    // Stops the clock and keeps the song and the ports (vorStop2).
    void stop() noexcept;
    // 0 without a song, 1 when the position moved.
    int32_t seek(int32_t ms, uint32_t periodMs, const std::function<int32_t()>& initPorts);
    int16_t setSpeed(int16_t percent) noexcept;
    void setVolume(int32_t percent) noexcept;
    void shiftKey(int16_t semitones) noexcept;
    // vorUpdateMSTime: the position fields of the status block for the present moment (the
    // start while a load is in progress).
    void updatePosition(bool loading = false) noexcept;

    int32_t playState() const noexcept { return playState_.load(std::memory_order_acquire); }
    // vorInit sets kPlayReady, vorFinish kPlayPortsClosed (after stop).
    void setPlayState(int32_t state) noexcept { playState_.store(state, std::memory_order_release); }
    bool timerRunning() const noexcept;
    uint32_t error() const noexcept { return error_.load(std::memory_order_relaxed); }

    // The timer's callback: returns the number of periods the timer may let pass before the
    // next tick (nothing becomes due before), at most kMaxIdleMs.
    uint32_t tick() noexcept;
    static constexpr uint32_t kMaxIdleMs = 20;

    // Song milliseconds played (may be negative at the start).
    int32_t clockMs() const noexcept;

private:
    enum class Walk { Play, Chase, Scan };

    // All below run under mutex_.
    void resetPosition() noexcept;
    void resetChannels() noexcept;
    void chase(int32_t ms) noexcept;
    bool walkEvent(Walk walk) noexcept;
    bool dispatch(int64_t songUs) noexcept;
    void channelMessage(Walk walk, uint8_t status, uint8_t d1, uint8_t d2, size_t programAt) noexcept;
    void programChange(Walk walk, int channel, size_t programAt, uint8_t program) noexcept;
    void systemExclusive(Walk walk, const uint8_t* data, size_t size) noexcept;
    void meta(Walk walk, uint8_t type, const uint8_t* data, size_t size) noexcept;
    void updateLevels(int port, int channel) noexcept;
    void updateAllLevels() noexcept;
    void applyVolume() noexcept;
    void send(const uint8_t* bytes, size_t count) noexcept;
    void notify(uint32_t message, uintptr_t wParam, intptr_t lParam) noexcept;
    void stopTimerLocked() noexcept;  // from inside a tick
    uint32_t periodsToNextTick() const noexcept;
    int64_t songUsSinceTick(uint64_t now) const noexcept;
    // Counts the song time since the last tick as played, as a tick would without dispatching.
    void catchUp() noexcept;

    // Under transport_ only.
    bool startTimer(uint32_t periodMs) noexcept;
    void stopTimer() noexcept;
    int32_t playLocked(uint32_t periodMs, const std::function<int32_t()>& initPorts);
    void pauseLocked(uint32_t periodMs) noexcept;
    void stopLocked() noexcept;

    uint8_t channelByte(int port, int channel, size_t field) const noexcept;
    void setChannelByte(int port, int channel, size_t field, uint8_t value) noexcept;

    Timer& timer_;
    SequencerOutput& out_;
    NotificationQueue& notifications_;
    ToneTables& tones_;
    Trace& trace_;

    std::mutex transport_;
    mutable std::mutex mutex_;

    StatusBlock ownStatus_{};
    StatusBlock* status_ = &ownStatus_;

    // Mode.
    int portCount_ = 1;
    std::array<bool, 4> sc55map_{};

    // Song: the walk over its track, and the port its events go to.
    SongWalker walker_;
    int port_ = 0;
    ResetKinds resetSeen_{};

    // Clock.
    int32_t clockMs_ = -kClockLeadMs;
    int32_t subMsRestUs_ = 0;
    uint64_t speedRest_ = 0;  // elapsed x speed not yet turned into song microseconds
    uint64_t lastTickUs_ = 0;
    bool firstTick_ = false;
    int64_t startGuard_ = 0;
    bool resetPause_ = false;
    uint64_t resetTimeUs_ = 0;
    bool timerRunning_ = false;
    uint32_t periodMs_ = 1;
    uint64_t lastWakeUs_ = 0;  // when the notification thread was last resumed
    // The least time between two resumes of the notification thread. Every resume costs two
    // context switches (tens of microseconds on a virtual machine), more than a whole tick's
    // work; the program draws what the notifications show at the display's rate (60 Hz), so
    // resuming it more often shows nothing sooner.
    static constexpr uint64_t kNotifyGapUs = 16'000;

    std::atomic<int32_t> playState_{kPlayPortsClosed};
    std::atomic<uint32_t> error_{0};
};

}  // namespace vorla
