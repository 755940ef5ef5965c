// The Recomposer file layout shared by the converter and the length probe: the header, the
// prescan of the track blocks, and the walk over one track's events that follows loops and
// same-measure references. Every read is bounded by the file and by the track's block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/formats/smf_event.h"

namespace vorla {

enum class RecomposerKind { Rcp, G36 };

// Limits of a damaged or endless file. A track stops (and is ended as usual) when it would
// pass one of them.
inline constexpr size_t kRecomposerNesting = 31;           // loop levels, and same-measure levels
inline constexpr size_t kRecomposerExclusiveBytes = 1024;  // one collected exclusive
// Events read (loop repeats counted) per track and per file. The image holds at most 4 MiB,
// about a million written events, so a song that reads more is mostly endless repetition.
inline constexpr uint32_t kRecomposerEventsPerTrack = 1u << 20;
inline constexpr uint64_t kRecomposerEventsPerFile = 1u << 22;
inline constexpr size_t kRecomposerMaxTracks = 255;

// Which kind the first bytes announce (the magics of smf_event.h), if any.
std::optional<RecomposerKind> recomposerKindOf(const uint8_t* data, size_t size) noexcept;

struct RecomposerEvent {
    size_t offset = 0;  // file offset of the event
    uint8_t command = 0;
    uint16_t step = 0;  // RCP 0..255
    uint16_t gate = 0;  // RCP 0..255; G36 the whole 16-bit field
    uint8_t velocity = 0;
    std::array<uint8_t, 6> bytes{};  // the raw event (RCP 4 bytes, G36 6)
    uint8_t gateByte() const noexcept { return static_cast<uint8_t>(gate & 0xFF); }
};

struct RecomposerTrackBlock {
    size_t start = 0;       // file offset of the block
    size_t end = 0;         // one past its last byte, never past the file
    size_t firstEvent = 0;  // start + 44 (RCP) or + 46 (G36)
    uint8_t channel = 0;    // 255 = track off
    uint8_t keyShift = 0;
    uint8_t stepShift = 0;
    uint8_t mode = 0;
};

// The header and the prescan of a file; data stays the caller's.
struct RecomposerFile {
    RecomposerKind kind = RecomposerKind::Rcp;
    const uint8_t* data = nullptr;
    size_t size = 0;

    uint16_t timebase = 0;  // ticks per quarter note
    uint16_t tempo = 0;     // quarter notes per minute
    uint8_t numerator = 0;
    uint8_t denominator = 0;
    uint32_t baseTempo = 0;                    // microseconds per quarter, at most 0xFFFFFF
    std::vector<RecomposerTrackBlock> tracks;  // the blocks that start inside the file
    bool portMetas = false;                    // RCP: both port groups used; G36: at least two of three
    bool normalised = true;                    // RCP: false when a step shift byte lies in 100..155
    int32_t stepShiftMin = 0;                  // m: the smallest negative step shift (0 if none)
    bool rcfw = false;                         // G36: "RCFW" 34 bytes before the end

    size_t eventSize() const noexcept { return kind == RecomposerKind::Rcp ? 4 : 6; }
    uint16_t stepMax() const noexcept { return kind == RecomposerKind::Rcp ? 0xFF : 0xFFFF; }
    // Byte at offset, 0 past the end of the file.
    uint8_t byteAt(size_t offset) const noexcept { return offset < size ? data[offset] : 0; }
    // Start delay of a track in ticks (RCP 8 bits, G36 16 bits).
    uint32_t startDelay(const RecomposerTrackBlock& block) const noexcept;
    // Key shift in semitones, -63..64.
    static int32_t keyShift(uint8_t byte) noexcept;
    // Tempo command: microseconds per quarter for a gate (64 keeps the base tempo).
    uint32_t tempoFor(uint16_t gate) const noexcept;
};

// Reads the header and prescans the blocks. Throws std::bad_alloc only.
RecomposerFile readRecomposerFile(RecomposerKind kind, const uint8_t* data, size_t size);

// Why a track walk ended.
enum class TrackStop {
    None,         // still running
    EndOfData,    // the next event would run past the block or the file
    Nesting,      // a 32nd loop or same-measure level
    JumpOutside,  // a same-measure target outside the track
    EventLimit,   // the event budget ran out (an endless or runaway track)
};

// Walks one track: loop commands (0xF8, 0xF9) and same-measure commands (0xFC, 0xFD) are
// followed here; every other event is handed out. The loop and reference state starts empty.
class RecomposerTrackWalker {
public:
    RecomposerTrackWalker(const RecomposerFile& file, const RecomposerTrackBlock& block, uint32_t eventBudget) noexcept;

    // The next event, or nullptr when the track's data ends or a limit is reached (see stop()).
    // The event stays valid until the following call.
    const RecomposerEvent* next() noexcept;
    TrackStop stop() const noexcept { return stop_; }
    uint32_t eventsRead() const noexcept { return eventsRead_; }

private:
    struct LoopLevel {
        size_t start;         // the event after the 0xF9
        int32_t remaining;    // -1 until the 0xF8 is first reached
        size_t measureDepth;  // same-measure state when the loop began
        size_t measureReturn;
    };
    struct MeasureLevel {
        size_t returnTo;  // the event after the 0xFC
        size_t target;
    };

    void decode(size_t offset) noexcept;
    std::optional<size_t> measureTarget(const RecomposerEvent& e) const noexcept;
    void leaveMeasuresPast(size_t here, size_t target) noexcept;

    const RecomposerFile& file_;
    const RecomposerTrackBlock& block_;
    uint32_t budget_;
    uint32_t eventsRead_ = 0;
    size_t pos_;
    TrackStop stop_ = TrackStop::None;
    std::array<LoopLevel, kRecomposerNesting> loops_{};
    size_t loopDepth_ = 0;
    std::array<MeasureLevel, kRecomposerNesting> measures_{};
    size_t measureDepth_ = 0;
    bool handledSinceJump_ = false;
    RecomposerEvent event_;  // the event last decoded
};

}  // namespace vorla
