#include "engine/formats/smf_reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/formats/byte_reader.h"
#include "engine/formats/image_buffer.h"
#include "engine/formats/smf_event.h"

namespace vorla {

int32_t readSongHeader(const uint8_t* image, size_t length, SongHeader& header) noexcept {
    if (length < sizeof(SongHeader)) return kLoadBadFormat;
    std::memcpy(&header, image, sizeof header);
    ByteReader r(image, length);
    r.skip(kChunkMagicLength);
    header.length = *r.u32be();
    header.format = *r.u16be();
    header.tracks = *r.u16be();
    header.division = *r.u16be();
    if (header.format > 1) return kLoadBadFormat;
    if (header.division == 0 || header.division > kMaxDivision) return kLoadBadDivision;
    return kLoadOk;
}

namespace {

struct TrackCursor {
    const uint8_t* next = nullptr;  // the next status or data byte of the track's chunk
    const uint8_t* end = nullptr;   // the end of the chunk; reads stop there
    // Absolute tick of this track's next event. The delta to write is nextTick minus the tick
    // of the last written event; absolute times spare updating every cursor after each event.
    uint64_t nextTick = 0;
    uint8_t runningStatus = 0x80;
    uint8_t port = 0;
};

// The tracks still playing, ordered by their next event: the earliest first and, at equal
// ticks, the lower track, the order a scan of the tracks in their order would give. A
// tournament tree of keys (tick above the track number): after the first track's tick grows,
// one comparison per level puts the new first in place. Ticks are kept relative to a base: a
// track only moves on while it is the first, so every playing track is less than one delta
// (2^28 ticks) ahead of the first, and the base is moved up long before a key could overflow.
class TrackOrder {
public:
    // Enters the tracks at their first ticks. Throws std::bad_alloc.
    void build(const std::vector<TrackCursor>& cursors) {
        const size_t count = cursors.size();
        while (leaves_ < count) leaves_ <<= 1;
        // Winners of every subtree, from the leaves up; each node keeps the loser of its match.
        std::vector<uint64_t> winners(2 * leaves_, kEnded);
        for (size_t t = 0; t < count; ++t) winners[leaves_ + t] = keyOf(cursors[t].nextTick, t);
        losers_.assign(leaves_, kEnded);
        for (size_t node = leaves_ - 1; node >= 1; --node) {
            winners[node] = std::min(winners[2 * node], winners[2 * node + 1]);
            losers_[node] = std::max(winners[2 * node], winners[2 * node + 1]);
        }
        first_ = winners[1];
    }

    size_t first() const noexcept { return static_cast<size_t>(first_ & kTrackMask); }

    // The first track's next tick has grown to tick.
    void replay(uint64_t tick) noexcept {
        if (tick - base_ >= kRebaseAt) rebase();
        replayKey(keyOf(tick, first()));
    }
    // The first track has ended.
    void remove() noexcept { replayKey(kEnded); }

private:
    static constexpr uint64_t kEnded = UINT64_MAX;  // above every key (track numbers < 0xFFFF)
    static constexpr uint64_t kTrackMask = 0xFFFF;
    static constexpr uint64_t kRebaseAt = uint64_t{1} << 46;

    uint64_t keyOf(uint64_t tick, size_t track) const noexcept { return (tick - base_) << 16 | track; }

    void replayKey(uint64_t key) noexcept {
        for (size_t node = (leaves_ + first()) >> 1; node >= 1; node >>= 1) match(key, losers_[node]);
        first_ = key;
    }

    // One match of the replay: key becomes the lower of the two, slot keeps the higher. Each
    // match is a coin toss to the branch predictor, so the winner is picked without a jump
    // (which would mispredict every other level): with conditional moves where there are, else
    // with a mask. The levels' matches form one chain, so its length is the replay's cost.
    static void match(uint64_t& key, uint64_t& slot) noexcept {
#if defined(__x86_64__)
        uint64_t winner = key;
        uint64_t other = slot;
        asm("cmpq %[key], %[other]\n\t"
            "cmovbq %[other], %[winner]\n\t"
            "cmovbq %[key], %[other]"
            : [winner] "+&r"(winner), [other] "+&r"(other)
            : [key] "r"(key)
            : "cc");
        key = winner;
        slot = other;
#else
        const uint64_t other = slot;
        const uint64_t otherWins = 0 - static_cast<uint64_t>(other < key);
        const uint64_t winner = (other & otherWins) | (key & ~otherWins);
        slot = other ^ key ^ winner;
        key = winner;
#endif
    }

    // Moves the base up to the first track's tick, which no playing track is behind.
    void rebase() noexcept {
        const uint64_t shift = first_ >> 16;
        base_ += shift;
        for (uint64_t& key : losers_) {
            if (key != kEnded) key -= shift << 16;
        }
        first_ -= shift << 16;
    }

    size_t leaves_ = 1;
    uint64_t base_ = 0;
    std::vector<uint64_t> losers_;  // [1, leaves_): the loser of the match at that node
    uint64_t first_ = kEnded;
};

// A variable-length number from the track, nullopt when the chunk ends first.
inline std::optional<uint32_t> readDelta(const uint8_t*& p, const uint8_t* end) noexcept {
    if (p != end && *p < 0x80) return *p++;
    ByteReader r(p, static_cast<size_t>(end - p));
    auto value = r.varLen();
    if (value) p += r.position();
    return value;
}

}  // namespace

MergeResult mergeTracks(const SongHeader& header, SongMemory& song, size_t imageOffset, size_t imageLength,
                        uint16_t multiPortMode, ImageWriter& writer) noexcept {
    const uint16_t trackCount = header.tracks;
    std::vector<TrackCursor> cursors;
    try {
        cursors.resize(trackCount);
    } catch (const std::bad_alloc&) {
        return {1, 1};
    }
    if (imageLength < kFirstEventOffset || imageOffset + imageLength > song.size()) return {1, 2};
    // A header announcing no tracks leaves nothing to merge.
    if (trackCount == 0) return {1, 2};

    const uint8_t* image = song.start() + imageOffset;
    size_t offset = sizeof(SongHeader);
    for (uint16_t t = 0; t < trackCount; ++t) {
        ByteReader chunk(image, imageLength);
        if (!chunk.seek(offset) || !chunk.matches(kTrackMagic, kChunkMagicLength)) return {1, 2};
        chunk.skip(kChunkMagicLength);
        auto length = chunk.u32be();
        if (!length || *length > imageLength - chunk.position()) return {1, 2};
        TrackCursor& c = cursors[t];
        c.next = image + chunk.position();
        c.end = c.next + *length;
        auto delta = readDelta(c.next, c.end);
        if (!delta && *length != 0) return {1, 2};
        c.nextTick = delta.value_or(0);
        if ((multiPortMode == 1 && t >= 1) || (multiPortMode == 2 && t >= 16)) c.port = 1;
        offset = chunk.position() + *length;
    }
    TrackOrder order;
    try {
        order.build(cursors);
    } catch (const std::bad_alloc&) {
        return {1, 1};
    }

    writer.reset();
    ImageBuffer out(writer);
    appendSmfHeader(out, 0, 1, header.division);
    const size_t lengthAt = beginTrackChunk(out);
    uint8_t lastPort = 0;
    uint64_t writtenTick = 0;  // absolute tick of the last written event
    size_t playing = trackCount;

    auto fail = [&](uint32_t error) {
        writer.reset();
        return MergeResult{1, error};
    };

    while (true) {
        TrackCursor& c = cursors[order.first()];
        const uint8_t* p = c.next;
        const size_t left = static_cast<size_t>(c.end - p);

        // A chunk that ends after a whole event, without an end-of-track, ends the track there.
        bool endOfTrack = left == 0;
        bool portMeta = false;
        uint8_t status = c.runningStatus;
        size_t w = 0;
        if (!endOfTrack) {
            if (*p & 0x80) {
                status = *p++;
                if (status < 0xF0) c.runningStatus = status;
            }
            const size_t remaining = static_cast<size_t>(c.end - p);
            auto size = eventSize(status, p, remaining);
            if (!size || *size > remaining) return fail(2);
            w = *size;
            if (status == 0xFF) {
                const uint8_t type = *p;
                if (type == 0x2F) endOfTrack = true;
                if (type == 0x21) {
                    portMeta = true;
                    // The port byte follows the type and a count of at least 1.
                    ByteReader r(p + 1, remaining - 1);
                    auto count = r.varLen();
                    if (*count >= 1) c.port = p[1 + r.position()];
                }
            }
        }

        if (endOfTrack) {
            if (playing > 1) {
                --playing;
                order.remove();
                continue;
            }
            out.appendNumber(static_cast<uint32_t>(c.nextTick - writtenTick));
            static const uint8_t kEnd[] = {0xFF, 0x2F, 0x00};
            out.append(kEnd, sizeof kEnd);
            out.putU32be(lengthAt, static_cast<uint32_t>(out.position() - kFirstEventOffset));
            break;
        }

        if (!portMeta) {
            // Port switch, delta, status and the two data bytes of a channel event at most.
            uint8_t* o = out.room(12);
            // Written always and kept only when the port changes: the change follows the
            // tracks' interleaving, which a branch could not foresee.
            const uint8_t sw[] = {0x00, 0xFF, 0x21, 0x01, c.port};
            std::memcpy(o, sw, sizeof sw);
            o += (c.port != lastPort) * sizeof sw;
            lastPort = c.port;
            o = ImageBuffer::putNumber(o, static_cast<uint32_t>(c.nextTick - writtenTick));
            *o++ = status;
            if (status < 0xF0) {
                // One or two data bytes; with one, the second store is overwritten later.
                o[0] = p[0];
                o[1] = p[w - 1];
                out.advance(o + w);
            } else {
                out.advance(o);
                out.append(p, w);
            }
            writtenTick = c.nextTick;
        }
        p += w;
        if (p != c.end) {
            auto delta = readDelta(p, c.end);
            if (!delta) return fail(2);
            c.nextTick += *delta;
        }
        c.next = p;
        // The track's next event can only come later.
        order.replay(c.nextTick);
        if (out.failed()) return fail(1);
    }
    out.flush();

    if (writer.failed() || !writer.commit(song)) return fail(1);
    writer.reset();
    return {0, 0};
}

}  // namespace vorla
