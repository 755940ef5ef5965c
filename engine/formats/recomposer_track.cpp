/*
 * Reads both Recomposer layouts into one RecomposerFile and walks a track's events in playing
 * order. readRecomposerFile() collects the song settings and the track blocks, whose bytes stay
 * where they are and must outlive the result. A RecomposerTrackWalker then steps through one
 * block: next() follows loops and measure references itself and hands out the other events. Each
 * event read, jumps included, uses up budget, so endless data still comes to a stop.
 */
#include "engine/formats/recomposer_track.h"

#include <algorithm>
#include <cstring>

namespace vorla {

namespace {

// Header offsets of the two kinds.
struct HeaderLayout {
    size_t trackCount;
    size_t timebaseLow;
    size_t timebaseHigh;  // RCP keeps the high byte apart; G36 has a u16 at timebaseLow
    size_t tempo;
    size_t numerator;
    size_t denominator;
    size_t firstBlock;
    // Offsets inside a track block.
    size_t channel;
    size_t firstEvent;
};

// Values match the fields by position, so a new field needs its value at the same place in both
// tables.
constexpr HeaderLayout kRcpLayout{0x1E6, 0x1C0, 0x1E7, 0x1C1, 0x1C2, 0x1C3, 0x586, 4, 44};
constexpr HeaderLayout kG36Layout{0x208, 0x20A, 0x20B, 0x20C, 0x20E, 0x20F, 0xC98, 6, 46};

}  // namespace

std::optional<RecomposerKind> recomposerKindOf(const uint8_t* data, size_t size) noexcept {
    switch (identifySong(data, size)) {
    case SongKind::Rcp: return RecomposerKind::Rcp;
    case SongKind::G36: return RecomposerKind::G36;
    default: return std::nullopt;
    }
}

// 0..64 shift up, 65..127 shift down (127 is -1, 65 is -63), and 128 or more means no shift.
int32_t RecomposerFile::keyShift(uint8_t byte) noexcept {
    if (byte >= 128) return 0;
    if (byte >= 65) return int32_t{byte} - 128;
    return byte;
}

// Ticks before the first event. Taking off the smallest negative shift keeps delays from going
// below 0: shifts 252 (-4) and 3 give delays 0 and 7. An RCP file that is not normalised uses the
// raw byte.
uint32_t RecomposerFile::startDelay(const RecomposerTrackBlock& block) const noexcept {
    int32_t s = block.stepShift > 128 ? int32_t{block.stepShift} - 256 : int32_t{block.stepShift};
    if (kind == RecomposerKind::Rcp) {
        if (!normalised) return block.stepShift;
        return static_cast<uint32_t>(s - stepShiftMin) & 0xFF;
    }
    return static_cast<uint32_t>(s - stepShiftMin) & 0xFFFF;
}

// Scales the tempo by gate / 64: with baseTempo 500000, gate 128 gives 250000, twice as fast. The
// cap is the largest value the three-byte tempo event can hold.
uint32_t RecomposerFile::tempoFor(uint16_t gate) const noexcept {
    if (gate == 0) return 0xFFFFFF;
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{baseTempo} * 64 / gate, 0xFFFFFF));
}

RecomposerFile readRecomposerFile(RecomposerKind kind, const uint8_t* data, size_t size) {
    RecomposerFile f;
    f.kind = kind;
    f.data = data;
    f.size = size;
    const HeaderLayout& h = kind == RecomposerKind::Rcp ? kRcpLayout : kG36Layout;
    f.timebase = static_cast<uint16_t>(f.byteAt(h.timebaseLow) | f.byteAt(h.timebaseHigh) << 8);
    f.tempo = kind == RecomposerKind::Rcp ? f.byteAt(h.tempo)
                                          : static_cast<uint16_t>(f.byteAt(h.tempo) | f.byteAt(h.tempo + 1) << 8);
    f.numerator = f.byteAt(h.numerator);
    f.denominator = f.byteAt(h.denominator);
    // Microseconds per quarter note: tempo 120 gives 500000. Tempos 1 to 3 would exceed 24 bits
    // and are capped.
    f.baseTempo = f.tempo == 0 ? 0xFFFFFF : std::min<uint32_t>(60000000u / f.tempo, 0xFFFFFF);

    size_t announced = f.byteAt(h.trackCount);
    if (announced == 0) announced = 18;
    f.tracks.reserve(announced);
    size_t pos = h.firstBlock;
    bool groups[3] = {false, false, false};
    bool sawNegativeShift = false;
    int32_t minShift = 0;
    // A file may end before all announced blocks, so f.tracks.size() is the count to use. A zero
    // length leaves pos in place, and the announced count then ends the loop.
    for (size_t j = 0; j < announced && pos < size; ++j) {
        RecomposerTrackBlock b;
        b.start = pos;
        uint64_t length;
        if (kind == RecomposerKind::Rcp) {
            length = f.byteAt(pos) | f.byteAt(pos + 1) << 8;
        } else {
            length = uint64_t{f.byteAt(pos)} | uint64_t{f.byteAt(pos + 1)} << 8 | uint64_t{f.byteAt(pos + 2)} << 16 |
                     uint64_t{f.byteAt(pos + 3)} << 24;
        }
        // A length that runs past the file is cut there, so the walker can use b.end as its bound.
        b.end = static_cast<size_t>(std::min<uint64_t>(pos + length, size));
        b.firstEvent = pos + h.firstEvent;
        b.channel = f.byteAt(pos + h.channel);
        b.keyShift = f.byteAt(pos + h.channel + 1);
        b.stepShift = f.byteAt(pos + h.channel + 2);
        b.mode = f.byteAt(pos + h.channel + 3);
        f.tracks.push_back(b);

        // Notes which ports the start channels use, muted blocks included; channel 255 counts for
        // none. Port metas are wanted only when at least two ports occur.
        if (b.channel < 16) {
            groups[0] = true;
        } else if (b.channel < 255) {
            if (kind == RecomposerKind::Rcp || b.channel < 32)
                groups[1] = true;
            else
                groups[2] = true;
        }
        if (kind == RecomposerKind::Rcp) {
            // One shift in this range turns normalising off for the whole file. Without it, shifts
            // lie in -100..99, so delays reach at most 199 and fit the 0xFF mask in startDelay().
            if (b.stepShift >= 100 && b.stepShift <= 155) f.normalised = false;
            if (b.stepShift >= 156) {
                minShift = std::min(minShift, int32_t{b.stepShift} - 256);
                sawNegativeShift = true;
            }
        } else if (b.stepShift >= 128) {
            minShift = std::min(minShift, int32_t{b.stepShift} - 256);
            sawNegativeShift = true;
        }
        pos = static_cast<size_t>(std::min<uint64_t>(pos + length, SIZE_MAX));
    }
    f.stepShiftMin = sawNegativeShift ? minShift : 0;
    int used = groups[0] + groups[1] + groups[2];
    f.portMetas = kind == RecomposerKind::Rcp ? (groups[0] && groups[1]) : used >= 2;
    f.rcfw = kind == RecomposerKind::G36 && size >= 34 && std::memcmp(data + size - 34, "RCFW", 4) == 0;
    return f;
}

RecomposerTrackWalker::RecomposerTrackWalker(const RecomposerFile& file, const RecomposerTrackBlock& block,
                                             uint32_t eventBudget) noexcept
    : file_(file), block_(block), budget_(eventBudget), pos_(block.firstEvent) {}

// Makes no bounds check: next() has made sure a whole event fits at offset. The raw bytes are kept
// as well because exclusive continuations are read across the fields.
void RecomposerTrackWalker::decode(size_t offset) noexcept {
    RecomposerEvent& e = event_;
    e.offset = offset;
    const uint8_t* p = file_.data + offset;
    if (file_.kind == RecomposerKind::Rcp) {
        std::memcpy(e.bytes.data(), p, 4);
        e.command = p[0];
        e.step = p[1];
        e.gate = p[2];
        e.velocity = p[3];
    } else {
        std::memcpy(e.bytes.data(), p, 6);
        e.command = p[0];
        e.velocity = p[1];
        e.step = static_cast<uint16_t>(p[2] | p[3] << 8);
        e.gate = static_cast<uint16_t>(p[4] | p[5] << 8);
    }
}

// Finds the event a same-measure reference points to, counted from the block's start. In RCP,
// velocity 1 and gate 0x2E give 256 + 0x2C = 300. With rcfw set the gate counts events: 48 gives
// 48 * 6 - 242 = 46, the first event. A target in the block header, or without room for a whole
// event, gives no result.
std::optional<size_t> RecomposerTrackWalker::measureTarget(const RecomposerEvent& e) const noexcept {
    int64_t relative;
    if (file_.kind == RecomposerKind::Rcp) {
        relative = int64_t{e.velocity} * 256 + (e.gate & 0xFC);
    } else if (file_.rcfw) {
        relative = int64_t{e.gate} * 6 - 242;
    } else {
        relative = e.gate;
    }
    int64_t target = static_cast<int64_t>(block_.start) + relative;
    if (target < static_cast<int64_t>(block_.firstEvent)) return std::nullopt;
    if (static_cast<uint64_t>(target) + file_.eventSize() > block_.end) return std::nullopt;
    return static_cast<size_t>(target);
}

// Past the end of the replayed measure at `target` the walk goes back to the event after the
// outermost reference and every level ends; before it, the event at `here` counts as handled.
void RecomposerTrackWalker::leaveMeasuresPast(size_t here, size_t target) noexcept {
    if (here > target) {
        // Return positions of inner levels are not used: a chain of references ends as a whole.
        pos_ = measures_[0].returnTo;
        measureDepth_ = 0;
        handledSinceJump_ = false;
    } else {
        handledSinceJump_ = true;
    }
}

// The returned pointer refers to event_, which the next call overwrites. Once stop_ is set,
// further calls return null.
const RecomposerEvent* RecomposerTrackWalker::next() noexcept {
    if (stop_ != TrackStop::None) return nullptr;
    const size_t size = file_.eventSize();
    while (true) {
        if (eventsRead_ >= budget_) {
            stop_ = TrackStop::EventLimit;
            return nullptr;
        }
        // pos_ > block_.end is tested before the subtraction, which would wrap for a block shorter
        // than its own header.
        if (pos_ < block_.firstEvent || pos_ > block_.end || block_.end - pos_ < size) {
            stop_ = TrackStop::EndOfData;
            return nullptr;
        }
        decode(pos_);
        const RecomposerEvent& e = event_;
        const size_t here = pos_;
        pos_ += size;
        ++eventsRead_;

        switch (e.command) {
        case 0xF9:  // loop start
            if (loopDepth_ == kRecomposerNesting) {
                stop_ = TrackStop::Nesting;
                return nullptr;
            }
            // The count stands in the loop end event, so -1 marks it as not yet read. The
            // reference state is saved too, because the body may leave a replayed measure, and
            // each pass must begin in the same state.
            loops_[loopDepth_++] = {pos_, -1, measureDepth_, measureDepth_ > 0 ? measures_[0].returnTo : 0};
            handledSinceJump_ = true;
            continue;
        case 0xF8: {  // loop end: the body runs as often as the count says (0 and the maximum mean 2)
            handledSinceJump_ = true;
            if (loopDepth_ == 0) continue;
            LoopLevel& level = loops_[loopDepth_ - 1];
            // With count 3, remaining goes 3, 2, 1, 0: the walk jumps back twice and the body runs
            // three times.
            if (level.remaining < 0) level.remaining = (e.step == 0 || e.step == file_.stepMax()) ? 2 : e.step;
            if (--level.remaining > 0) {
                pos_ = level.start;
                measureDepth_ = level.measureDepth;
                if (measureDepth_ > 0) measures_[0].returnTo = level.measureReturn;
            } else {
                --loopDepth_;
            }
            continue;
        }
        case 0xFC: {  // same measure
            // When handledSinceJump_ is false, the target itself is a reference, and it is
            // followed one level deeper.
            if (measureDepth_ > 0 && handledSinceJump_) {
                // The replayed measure has run into the next reference: back to where the first one was met.
                measureDepth_ = 1;
                leaveMeasuresPast(here, measures_[0].target);
                continue;
            }
            // This also stops references that point at each other, which would nest without end.
            if (measureDepth_ == kRecomposerNesting) {
                stop_ = TrackStop::Nesting;
                return nullptr;
            }
            std::optional<size_t> target = measureTarget(e);
            if (target && *target == here) {  // a reference to itself replays nothing
                handledSinceJump_ = true;
                continue;
            }
            if (!target) {
                stop_ = TrackStop::JumpOutside;
                return nullptr;
            }
            measures_[measureDepth_++] = {pos_, *target};
            pos_ = *target;
            handledSinceJump_ = false;
            continue;
        }
        case 0xFD:  // measure end
            if (measureDepth_ > 0) {
                leaveMeasuresPast(here, measures_[measureDepth_ - 1].target);
            } else {
                handledSinceJump_ = true;
            }
            continue;
        default: handledSinceJump_ = true; return &event_;
        }
    }
}

}  // namespace vorla
