#include "engine/formats/smf_reader.h"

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
    uint32_t ticksToNext = 0;   // ticks from the last written event to this track's next event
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
    std::vector<TrackCursor> cursors;
    std::vector<size_t> active;  // indices into cursors, in track order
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
        c.ticksToNext = delta.value_or(0);
        if ((multiPortMode == 1 && t >= 1) || (multiPortMode == 2 && t >= 16)) c.port = 1;
        active.push_back(t);
        offset = chunk.position() + *length;
    }

    writer.reset();
    static const uint8_t kHead[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    writer.append(kHead, sizeof kHead);
    writer.append(static_cast<uint8_t>(header.division >> 8));
    writer.append(static_cast<uint8_t>(header.division & 0xFF));
    static const uint8_t kTrack[] = {'M', 'T', 'r', 'k'};
    writer.append(kTrack, sizeof kTrack);
    writer.setPosition(writer.position() + 4);
    uint8_t lastPort = 0;

    auto fail = [&](uint32_t error) {
        writer.reset();
        return MergeResult{1, error};
    };

    while (true) {
        // The cursor with the fewest ticks to its next event; the earlier track on a tie.
        size_t slot = 0;
        for (size_t i = 1; i < active.size(); ++i) {
            if (cursors[active[i]].ticksToNext < cursors[active[slot]].ticksToNext) slot = i;
        }
        TrackCursor& c = cursors[active[slot]];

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
                active.erase(active.begin() + static_cast<std::ptrdiff_t>(slot));
                continue;
            }
            writer.appendNumber(c.ticksToNext);
            static const uint8_t kEnd[] = {0xFF, 0x2F, 0x00};
            writer.append(kEnd, sizeof kEnd);
            writer.putU32be(18, static_cast<uint32_t>(writer.position() - 22));
            break;
        }

        uint32_t written = 0;  // B: the ticks that passed with this event
        if (status == 0xFF && c.reader.remaining() > 0 && *c.reader.peek() == 0x21) {
            if (port) c.port = *port;
        } else {
            if (c.port != lastPort) {
                const uint8_t sw[] = {0x00, 0xFF, 0x21, 0x01, c.port};
                writer.append(sw, sizeof sw);
                lastPort = c.port;
            }
            writer.appendNumber(c.ticksToNext);
            writer.append(status);
            writer.append(c.reader.current(), *w);
            written = c.ticksToNext;
            c.ticksToNext = 0;
        }
        c.reader.skip(*w);
        if (!c.reader.atEnd()) {
            auto delta = c.reader.varLen();
            if (!delta) return fail(2);
            c.ticksToNext += *delta;
        }
        c.ticksToNext += written;
        for (size_t index : active) cursors[index].ticksToNext -= written;
        if (writer.failed()) return fail(1);
    }

    if (writer.failed() || !writer.commit(song)) return fail(1);
    writer.reset();
    return {0, 0};
}

}  // namespace vorla
