#include "engine/playback/song_walker.h"

#include <algorithm>

#include "engine/formats/byte_reader.h"

namespace vorla {

void SongWalker::setSong(uint8_t* image, size_t length, uint32_t division) noexcept {
    image_ = image;
    length_ = image ? length : 0;
    division_ = std::max<uint32_t>(division, 1);
    ended_ = image_ == nullptr;
}

void SongWalker::rewind() noexcept {
    cursor_ = kFirstEventOffset;
    ended_ = image_ == nullptr;
    totalTicks_ = 0;
    usRest_ = 0;
    dueUs_ = 0;
    timeUs_ = 0;
    minutes_ = 0;
    bar_ = 1;
    beat_ = 1;
    tickInBeat_ = 0;
    numerator_ = 4;
    denominator_ = 4;
    ticksPerBeat_ = division_;
    tempo_ = kDefaultTempo;
    if (!ended_) readDelta();
}

void SongWalker::applyDelta(uint32_t ticks) noexcept {
    // Musical position: beats and bars counted with division, so a long rest costs nothing.
    uint64_t inBeat = uint64_t{tickInBeat_} + ticks;
    uint64_t beats = inBeat / ticksPerBeat_;
    tickInBeat_ = static_cast<uint32_t>(inBeat % ticksPerBeat_);
    if (beats > 0) {
        uint64_t beatIndex = uint64_t{beat_} - 1 + beats;
        uint16_t perBar = std::max<uint16_t>(numerator_, 1);
        bar_ = static_cast<uint16_t>(bar_ + beatIndex / perBar);
        beat_ = static_cast<uint16_t>(beatIndex % perBar + 1);
    }
    totalTicks_ += ticks;
    // The part below one microsecond carries to the next delta, so song time stays exact over
    // a long song instead of losing the rounding of every delta.
    const uint64_t scaled = uint64_t{ticks} * tempo_ + usRest_;
    const uint64_t us = scaled / division_;
    usRest_ = scaled % division_;
    uint64_t time = uint64_t{timeUs_} + us;
    minutes_ += static_cast<int32_t>(time / kMinuteUs);
    timeUs_ = static_cast<uint32_t>(time % kMinuteUs);
    dueUs_ += static_cast<int64_t>(us);
}

bool SongWalker::readDelta() noexcept {
    ByteReader r(image_, length_);
    std::optional<uint32_t> delta;
    if (!image_ || !r.seek(cursor_) || !(delta = r.varLen())) {
        end();  // the track ends without its end event
        return false;
    }
    cursor_ = r.position();
    applyDelta(*delta);
    return true;
}

void SongWalker::setTimeSignature(uint8_t numerator, uint8_t denominatorPower) noexcept {
    numerator_ = numerator;
    denominator_ = static_cast<uint16_t>(1u << std::min<uint8_t>(denominatorPower, 15));
    if (beat_ != 1 || tickInBeat_ != 0) ++bar_;
    beat_ = 1;
    tickInBeat_ = 0;
    ticksPerBeat_ = std::max<uint32_t>(division_ * 4 / denominator_, 1);
}

std::optional<SongEvent> SongWalker::read(bool playing) noexcept {
    if (ended_) return std::nullopt;
    ByteReader r(image_, length_);
    if (!r.seek(cursor_) || r.atEnd()) return end();
    SongEvent e;
    e.status = runningStatus_;
    const uint8_t first = *r.peek();
    if (first & 0x80) {
        r.skip(1);
        e.status = first;
        if (playing ? e.status != 0xFF : e.status < 0xF0) runningStatus_ = e.status;
    }
    // Data bytes with no status before them: nothing can be played.
    if (e.status < 0x80) return end();
    auto size = eventSize(e.status, r.current(), r.remaining());
    if (!size || *size > r.remaining()) return end();

    const size_t start = r.position();
    if (e.status == 0xFF) {
        e.metaType = *r.u8();
        if (e.metaType == 0x2F) return end();  // the cursor stays on it
    }
    if (e.status == 0xF0 || e.status == 0xF7 || e.status == 0xFF) r.varLen();  // the count
    e.dataAt = r.position();
    e.data = r.current();
    e.size = start + *size - e.dataAt;
    cursor_ = start + *size;
    return e;
}

}  // namespace vorla
