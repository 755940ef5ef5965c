#include "engine/formats/smf_reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/formats/byte_reader.h"

namespace vorla {

int32_t readSongHeader(const uint8_t* image, size_t length, SongHeader& header) noexcept {
    if (length < sizeof(SongHeader)) return kHeaderBadFormat;
    std::memcpy(&header, image, sizeof header);
    ByteReader r(image, length);
    r.skip(4);
    header.length = *r.u32be();
    header.format = *r.u16be();
    header.tracks = *r.u16be();
    header.division = *r.u16be();
    if (header.format > 1) return kHeaderBadFormat;
    // 0x780 = 1920; a division with the top bit set (SMPTE) is above it too.
    if (header.division == 0 || header.division > 0x780) return kHeaderBadDivision;
    return kHeaderOk;
}

namespace {

struct TrackCursor {
    ByteReader reader;          // the track's chunk; reads stop at its end
    uint8_t runningStatus = 0x80;
    uint8_t port = 0;
    // Absolute tick of this track's next event. The delta to write is nextTick minus the tick
    // of the last written event; absolute times spare updating every cursor after each event.
    uint64_t nextTick = 0;
};

// Bytes that follow the status of an event (w), or nullopt when the data ends first.
// For a port meta, port receives the port byte.
std::optional<size_t> eventSize(uint8_t status, const ByteReader& at, std::optional<uint8_t>& port,
                                bool& endOfTrack) noexcept {
    ByteReader r = at;
    if (status < 0xF0) {
        uint8_t hi = status & 0xF0;
        return (hi == 0xC0 || hi == 0xD0) ? 1 : 2;
    }
    switch (status) {
    case 0xF0:
    case 0xF7: {
        auto count = r.varLen();
        if (!count) return std::nullopt;
        return varLenSize(*count) + size_t{*count};
    }
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    case 0xFF: {
        auto type = r.u8();
        if (!type) return std::nullopt;
        size_t start = r.position();
        auto count = r.varLen();
        if (!count) return std::nullopt;
        size_t countBytes = r.position() - start;
        if (*type == 0x21 && *count >= 1) {
            auto p = r.peek();
            if (!p) return std::nullopt;
            port = *p;
        }
        if (*type == 0x2F) endOfTrack = true;
        return 1 + countBytes + size_t{*count};
    }
    default:  // 0xF4..0xF6, 0xF8..0xFE
        return 0;
    }
}

}  // namespace

MergeResult mergeTracks(const SongHeader& header, SongMemory& song, size_t imageOffset, size_t imageLength,
                        uint16_t multiPortMode, ImageWriter& writer) noexcept {
    const uint16_t trackCount = header.tracks;
    // Tracks still playing, as a min-heap on their next event: the earliest first and, at equal
    // ticks, the lower track, which is the order a scan of the tracks in their order would give.
    struct Pending {
        uint64_t tick;
        uint16_t track;
    };
    auto later = [](const Pending& a, const Pending& b) {
        return a.tick != b.tick ? a.tick > b.tick : a.track > b.track;
    };
    std::vector<TrackCursor> cursors;
    std::vector<Pending> active;
    try {
        cursors.resize(trackCount);
        active.reserve(trackCount);
    } catch (const std::bad_alloc&) {
        return {1, 1};
    }
    if (imageLength < 22 || imageOffset + imageLength > song.size()) return {1, 2};
    // A header announcing no tracks leaves nothing to merge.
    if (trackCount == 0) return {1, 2};

    const uint8_t* image = song.start() + imageOffset;
    size_t offset = 14;
    for (uint16_t t = 0; t < trackCount; ++t) {
        ByteReader chunk(image, imageLength);
        if (!chunk.seek(offset) || !chunk.matches("MTrk", 4)) return {1, 2};
        chunk.skip(4);
        auto length = chunk.u32be();
        if (!length || *length > imageLength - chunk.position()) return {1, 2};
        TrackCursor& c = cursors[t];
        c.reader = ByteReader(image + chunk.position(), *length);
        auto delta = c.reader.varLen();
        if (!delta && *length != 0) return {1, 2};
        c.nextTick = delta.value_or(0);
        if ((multiPortMode == 1 && t >= 1) || (multiPortMode == 2 && t >= 16)) c.port = 1;
        active.push_back({c.nextTick, t});
        offset = chunk.position() + *length;
    }
    std::make_heap(active.begin(), active.end(), later);

    writer.reset();
    static const uint8_t kHead[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    writer.append(kHead, sizeof kHead);
    writer.append(static_cast<uint8_t>(header.division >> 8));
    writer.append(static_cast<uint8_t>(header.division & 0xFF));
    static const uint8_t kTrack[] = {'M', 'T', 'r', 'k'};
    writer.append(kTrack, sizeof kTrack);
    writer.setPosition(writer.position() + 4);
    uint8_t lastPort = 0;
    uint64_t writtenTick = 0;  // absolute tick of the last written event

    auto fail = [&](uint32_t error) {
        writer.reset();
        return MergeResult{1, error};
    };

    while (true) {
        TrackCursor& c = cursors[active.front().track];

        uint8_t status = c.runningStatus;
        bool endOfTrack = false;
        std::optional<uint8_t> port;
        // A chunk that ends after a whole event, without an end-of-track, ends the track there.
        if (c.reader.atEnd()) {
            endOfTrack = true;
        } else {
            uint8_t first = *c.reader.peek();
            if (first & 0x80) {
                status = first;
                c.reader.skip(1);
                if (status < 0xF0) c.runningStatus = status;
            }
        }
        std::optional<size_t> w = endOfTrack ? std::optional<size_t>(0) : eventSize(status, c.reader, port, endOfTrack);
        if (!w || *w > c.reader.remaining()) return fail(2);

        if (endOfTrack) {
            if (active.size() > 1) {
                std::pop_heap(active.begin(), active.end(), later);
                active.pop_back();
                continue;
            }
            writer.appendNumber(static_cast<uint32_t>(c.nextTick - writtenTick));
            static const uint8_t kEnd[] = {0xFF, 0x2F, 0x00};
            writer.append(kEnd, sizeof kEnd);
            writer.putU32be(18, static_cast<uint32_t>(writer.position() - 22));
            break;
        }

        if (status == 0xFF && c.reader.remaining() > 0 && *c.reader.peek() == 0x21) {
            if (port) c.port = *port;
        } else {
            if (c.port != lastPort) {
                const uint8_t sw[] = {0x00, 0xFF, 0x21, 0x01, c.port};
                writer.append(sw, sizeof sw);
                lastPort = c.port;
            }
            writer.appendNumber(static_cast<uint32_t>(c.nextTick - writtenTick));
            writer.append(status);
            writer.append(c.reader.current(), *w);
            writtenTick = c.nextTick;
        }
        c.reader.skip(*w);
        if (!c.reader.atEnd()) {
            auto delta = c.reader.varLen();
            if (!delta) return fail(2);
            c.nextTick += *delta;
        }
        // The track's next event can only come later: move it down the heap.
        active.front().tick = c.nextTick;
        for (size_t i = 0;;) {
            size_t child = 2 * i + 1;
            if (child >= active.size()) break;
            if (child + 1 < active.size() && later(active[child], active[child + 1])) ++child;
            if (!later(active[i], active[child])) break;
            std::swap(active[i], active[child]);
            i = child;
        }
        if (writer.failed()) return fail(1);
    }

    if (writer.failed() || !writer.commit(song)) return fail(1);
    writer.reset();
    return {0, 0};
}

}  // namespace vorla
