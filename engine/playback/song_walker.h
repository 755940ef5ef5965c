// The walk over the song image's single track: the cursor, the running status, and the song
// time and musical position (tempo, bar, beat) of the event at the cursor. It reads events and
// keeps time; what an event does (sending, the status block, notifications) is the sequencer's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/formats/smf_event.h"

namespace vorla {

// One event read from the track.
struct SongEvent {
    uint8_t status = 0;
    uint8_t metaType = 0;           // 0xFF: the meta's type
    const uint8_t* data = nullptr;  // the data bytes (after the count of an exclusive or a meta)
    size_t size = 0;                // how many
    size_t dataAt = 0;              // image offset of data (a program change is mapped in place)
};

class SongWalker {
public:
    static constexpr uint32_t kDefaultTempo = 500'000;  // microseconds per quarter note
    static constexpr uint32_t kMinuteUs = 60'000'000;

    // The song image ("MThd" first; nullptr for none) and its division (at least 1).
    void setSong(uint8_t* image, size_t length, uint32_t division) noexcept;
    uint8_t* image() const noexcept { return image_; }
    size_t length() const noexcept { return length_; }
    uint32_t division() const noexcept { return division_; }

    // Back to the first event: time, position, tempo and time signature as at the start of a
    // song, the first delta read. The running status stays.
    void rewind() noexcept;
    void setRunningStatus(uint8_t status) noexcept { runningStatus_ = status; }

    // The event at the cursor, the cursor moved past it; nullopt once the track has ended (its
    // end event, which the cursor stays on, or data that cannot be read). Playing, every status
    // but a meta's becomes the running status; walking without sending, only channel ones do.
    std::optional<SongEvent> read(bool playing) noexcept;
    // The delta time after an event, added to the song time; false when the track ends there.
    bool readDelta() noexcept;
    bool ended() const noexcept { return ended_; }

    // A tempo meta's value; a time signature meta (numerator, denominator as a power of 2),
    // which starts a new bar unless one starts here anyway.
    void setTempo(uint32_t tempo) noexcept { tempo_ = tempo; }
    void setTimeSignature(uint8_t numerator, uint8_t denominatorPower) noexcept;

    // Song time still to pass until the event at the cursor is due.
    int64_t dueUs() const noexcept { return dueUs_; }
    void setDueUs(int64_t us) noexcept { dueUs_ = us; }
    void pass(int64_t us) noexcept { dueUs_ -= us; }

    // The event at the cursor: song time (whole minutes and microseconds within the minute),
    // ticks from the start, tempo, bar, beat and tick within the beat.
    int32_t minutes() const noexcept { return minutes_; }
    uint32_t timeUs() const noexcept { return timeUs_; }
    uint32_t totalTicks() const noexcept { return totalTicks_; }
    uint32_t tempo() const noexcept { return tempo_; }
    uint16_t bar() const noexcept { return bar_; }
    uint16_t beat() const noexcept { return beat_; }
    uint32_t tickInBeat() const noexcept { return tickInBeat_; }
    uint16_t numerator() const noexcept { return numerator_; }
    uint16_t denominator() const noexcept { return denominator_; }
    uint32_t ticksPerBeat() const noexcept { return ticksPerBeat_; }

private:
    // The track ends at the cursor; nullopt, for read() to return.
    std::nullopt_t end() noexcept {
        ended_ = true;
        return std::nullopt;
    }
    void applyDelta(uint32_t ticks) noexcept;

    uint8_t* image_ = nullptr;
    size_t length_ = 0;
    uint32_t division_ = 480;

    size_t cursor_ = kFirstEventOffset;
    bool ended_ = true;
    uint8_t runningStatus_ = 0;
    int64_t dueUs_ = 0;
    uint32_t timeUs_ = 0;  // 0..59,999,999
    int32_t minutes_ = 0;
    uint32_t totalTicks_ = 0;
    uint32_t tempo_ = kDefaultTempo;
    uint64_t usRest_ = 0;  // ticks x tempo below one microsecond, in 1/division us
    uint16_t bar_ = 1, beat_ = 1;
    uint32_t tickInBeat_ = 0;
    uint16_t numerator_ = 4, denominator_ = 4;
    uint32_t ticksPerBeat_ = 480;
};

}  // namespace vorla
