// The format-1 merge and the header check, on small hand-built files compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/formats/byte_reader.h"
#include "engine/formats/image_writer.h"
#include "engine/formats/smf_reader.h"
#include "support/smf_builder.h"

namespace vorla::test {
namespace {

// expectedEvents starts at the first delta and ends with the end-of-track meta; the header bytes
// before it come from mergedImage. A new case therefore lists only what the merge writes as
// events, with every delta and status byte spelled out.
struct MergeCase {
    const char* name;
    // With 0 a track starts on port 0; with 1 the tracks after the first start on port 1. A port
    // meta inside a track overrides either.
    uint16_t multiPortMode;
    std::vector<TrackBuilder> tracks;
    Bytes expectedEvents;
};

// Loads bytes into a song block as the loader does and merges them.
MergeResult merge(const Bytes& file, uint16_t multiPortMode, SongMemory& song, ImageWriter& writer) {
    // The checks here are EXPECT because ASSERT returns without a value, which does not compile in
    // a function that returns a MergeResult. A failed check is recorded and the merge still runs.
    EXPECT_TRUE(song.allocate(file.size()));
    std::memcpy(song.start(), file.data(), file.size());
    SongHeader header{};
    EXPECT_EQ(readSongHeader(song.start(), song.size(), header), kLoadOk);
    // The song is both source and destination: its track chunks are read, the image is built in
    // the writer, and after success the song holds the merged image. That is why the callers own
    // both objects and look at them afterwards.
    return mergeTracks(header, song, 0, song.size(), multiPortMode, writer);
}

TEST(SmfMerge, Cases) {
    std::vector<MergeCase> cases;
    // The second event has no status byte in the file, yet the merge writes 0x90 again. Once
    // tracks are interleaved, the previous event may come from another track, so a status left out
    // could not be relied on.
    cases.push_back({"single track: running status is written out",
                     0,
                     {TrackBuilder().event(0, {0x90, 60, 100}).event(10, {62, 100}).event(5, {0x80, 60, 0}).end(3)},
                     {0x00, 0x90, 60, 100, 0x0A, 0x90, 62, 100, 0x05, 0x80, 60, 0, 0x03, 0xFF, 0x2F, 0x00}});
    // Both notes of track 0 fall on tick 10 and come out before the note of track 1 on that tick.
    // Track 1 ends at 10 + 20 = 30, so the closing delta is 20 (0x14).
    cases.push_back({"equal ticks: the lower track first",
                     0,
                     {TrackBuilder().event(10, {0x90, 1, 1}).event(0, {0x90, 2, 2}).end(),
                      TrackBuilder().event(10, {0x91, 3, 3}).end(20)},
                     {0x0A, 0x90, 1, 1, 0x00, 0x90, 2, 2, 0x00, 0x91, 3, 3, 0x14, 0xFF, 0x2F, 0x00}});
    // The absolute ticks are 0 and 30 in track 0, 10 and 50 in track 1. Sorted they are 0, 10, 30,
    // 50, which gives the deltas 0, 10, 20, 20.
    cases.push_back(
        {"interleaved by absolute time",
         0,
         {TrackBuilder().event(0, {0xB0, 7, 100}).event(30, {0x90, 60, 1}).end(),
          TrackBuilder().event(10, {0x91, 61, 2}).event(40, {0x81, 61, 0}).end()},
         {0x00, 0xB0, 7, 100, 0x0A, 0x91, 61, 2, 0x14, 0x90, 60, 1, 0x14, 0x81, 61, 0, 0x00, 0xFF, 0x2F, 0x00}});
    // The second meta names the port already in use, so it is dropped and only its wait survives:
    // the last note is at tick 15, the one before it at 5, hence the delta 0x0A.
    cases.push_back({"a port meta becomes a switch before the next event, only where the port changes",
                     0,
                     {TrackBuilder()
                          .event(0, {0xFF, 0x21, 0x01, 0x01})
                          .event(5, {0x90, 60, 1})
                          .event(5, {0xFF, 0x21, 0x01, 0x01})
                          .event(5, {0x80, 60, 0})
                          .end()},
                     {0x00, 0xFF, 0x21, 0x01, 0x01, 0x05, 0x90, 60, 1, 0x0A, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}});
    // The switch is written with delta 0 and the event after it carries the whole wait. Track 1
    // ends at 5 + 20 = 25, 15 ticks (0x0F) after the last note at tick 10.
    cases.push_back({"tracks on different ports switch back and forth",
                     0,
                     {TrackBuilder().event(0, {0x90, 1, 1}).event(10, {0x90, 2, 2}).end(),
                      TrackBuilder().event(0, {0xFF, 0x21, 0x01, 0x01}).event(5, {0x90, 3, 3}).end(20)},
                     {0x00, 0x90, 1,    1,    0x00, 0xFF, 0x21, 0x01, 0x01, 0x05, 0x90, 3,    3,
                      0x00, 0xFF, 0x21, 0x01, 0x00, 0x05, 0x90, 2,    2,    0x0F, 0xFF, 0x2F, 0x00}});
    // Track 0 ends at tick 6 but track 1 plays on at 100, so the delta is 100 - 5 = 95 (0x5F). The
    // only end written is at 150, 50 ticks (0x32) later.
    cases.push_back({"an early end-of-track vanishes; the last track's end comes at its time",
                     0,
                     {TrackBuilder().event(5, {0x90, 1, 1}).end(1), TrackBuilder().event(100, {0x90, 2, 2}).end(50)},
                     {0x05, 0x90, 1, 1, 0x5F, 0x90, 2, 2, 0x32, 0xFF, 0x2F, 0x00}});
    // The port meta in track 2 asks for port 0 and wins over the mode's port 1, so a switch back
    // to 0 comes before its note.
    cases.push_back({"multi-port mode 1: tracks after the first play on port 1",
                     1,
                     {TrackBuilder().event(0, {0x90, 1, 1}).end(), TrackBuilder().event(0, {0x91, 2, 2}).end(),
                      TrackBuilder().event(0, {0xFF, 0x21, 0x01, 0x00}).event(0, {0x92, 3, 3}).end()},
                     {0x00, 0x90, 1,    1,    0x00, 0xFF, 0x21, 0x01, 0x01, 0x00, 0x91, 2,    2,
                      0x00, 0xFF, 0x21, 0x01, 0x00, 0x00, 0x92, 3,    3,    0x00, 0xFF, 0x2F, 0x00}});
    // Running status has no earlier event to come from here, so the merge starts each track as if
    // 0x80 had been the last status.
    cases.push_back({"a data byte at the start of a track is a note-off",
                     0,
                     {TrackBuilder().event(0, {60, 0}).end()},
                     {0x00, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}});
    // The lone byte 6 is a second program change in running status: 0xC0 takes one data byte, so
    // the merge must know each status's length to find the next delta.
    cases.push_back(
        {"exclusive, meta and system events are copied with their counts",
         0,
         {TrackBuilder()
              .event(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7})
              .event(1, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20})
              .event(1, {0xC0, 5})
              .event(0, {6})
              .event(1, {0xF2, 1, 2})
              .event(1, {0xF8})
              .event(0, {0xF7, 0x02, 0x01, 0x02})
              .end()},
         {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x01, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x01, 0xC0, 5,
          0x00, 0xC0, 6,    0x01, 0xF2, 1,    2,    0x01, 0xF8, 0x00, 0xF7, 0x02, 0x01, 0x02, 0x00, 0xFF, 0x2F, 0x00}});
    // Deltas are computed anew, not copied: the event at 16384 needs three delta bytes in its own
    // track but only 0x01 after the other track's event at 16383.
    cases.push_back(
        {"long deltas keep absolute times across tracks",
         0,
         {TrackBuilder().event(0x4000, {0x90, 1, 1}).end(), TrackBuilder().event(0x3FFF, {0x90, 2, 2}).end()},
         cat({{0xFF, 0x7F, 0x90, 2, 2, 0x01, 0x90, 1, 1, 0x00, 0xFF, 0x2F, 0x00}})});
    // The meta at tick 7 is removed, so its wait is added to the note's: 7 + 3 = 10 (0x0A), while
    // the switch itself takes no time.
    cases.push_back({"a port meta's own wait is kept",
                     0,
                     {TrackBuilder().event(7, {0xFF, 0x21, 0x01, 0x02}).event(3, {0x90, 9, 9}).end()},
                     {0x00, 0xFF, 0x21, 0x01, 0x02, 0x0A, 0x90, 9, 9, 0x00, 0xFF, 0x2F, 0x00}});

    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SongMemory song;
        ImageWriter writer;
        Bytes file = smfFile(1, 480, c.tracks);
        MergeResult r = merge(file, c.multiPortMode, song, writer);
        ASSERT_EQ(r.result, 0);
        Bytes expected = mergedImage(480, c.expectedEvents);
        expected.resize(ImageWriter::kBlockSize, 0);  // a whole committed block, zero after the track
        ASSERT_EQ(song.size(), expected.size());
        EXPECT_EQ(Bytes(song.start(), song.start() + song.size()), expected);
        EXPECT_EQ(writer.blockCount(), 0u);  // reset after the commit
    }
}

TEST(SmfMerge, ManyTracksKeepTimeThenTrackOrder) {
    // 40 tracks whose events fall on shared ticks in a pattern; the merged stream must be the
    // events sorted by absolute tick, then track, then their order in the track.
    struct Event {
        uint64_t tick;
        int track, index;
    };
    std::vector<TrackBuilder> tracks(40);
    std::vector<Event> expected;
    for (int t = 0; t < 40; ++t) {
        uint64_t tick = 0;
        for (int i = 0; i < 25; ++i) {
            // Deltas run from 0 to 4, so a track often has two events on one tick and shares ticks
            // with others. Track 0 starts 0, 3, 4, 8, 10, 10 and track 1 starts 2, 2, 5, 6, 10.
            uint32_t delta = static_cast<uint32_t>((t * 7 + i * 3) % 5);
            tick += delta;
            // The key carries the track number and the velocity the event's index plus one, so
            // each merged note tells where it came from. The channel alone could not, as it
            // repeats after 16 tracks.
            tracks[t].event(
                delta, {static_cast<uint8_t>(0x90 | (t % 16)), static_cast<uint8_t>(t), static_cast<uint8_t>(i + 1)});
            expected.push_back({tick, t, i});
        }
        tracks[t].end(static_cast<uint32_t>(t));
    }
    // The comparison leaves out the index, so only a stable sort keeps events of one track on one
    // tick in the order they were added.
    std::stable_sort(expected.begin(), expected.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.track < b.track;
    });
    SongMemory song;
    ImageWriter writer;
    ASSERT_EQ(merge(smfFile(1, 96, tracks), 0, song, writer).result, 0);
    // The events start after 22 bytes: 14 for the MThd chunk and 8 for the MTrk mark and length.
    ByteReader r(song.start() + 22, song.size() - 22);
    uint64_t tick = 0;
    for (const Event& e : expected) {
        tick += *r.varLen();
        ASSERT_EQ(tick, e.tick);
        // This steps over the status byte, which is present in each event because the merge writes
        // running status out.
        r.skip(1);
        ASSERT_EQ(*r.u8(), e.track);
        ASSERT_EQ(*r.u8(), e.index + 1);
    }
    // The single end comes when the last track ends: track 39 ends 39 ticks after its last event.
    tick += *r.varLen();
    EXPECT_TRUE(r.matches("\xFF\x2F\x00", 3));
    // Any 25 deltas of a track add up to 50, so the expected end is 50 + 39 = 89.
    uint64_t lastEnd = 0;
    for (int t = 0; t < 40; ++t) {
        uint64_t end = 0;
        for (int i = 0; i < 25; ++i) end += static_cast<uint64_t>((t * 7 + i * 3) % 5);
        lastEnd = std::max(lastEnd, end + static_cast<uint64_t>(t));
    }
    EXPECT_EQ(tick, lastEnd);
}

TEST(SmfMerge, TicksPast2To46KeepTimeThenTrackOrder) {
    // Dropped port metas with the largest delta carry two tracks past 2^46 ticks, where the
    // track order moves its keys to a new base; the notes after them still come by time, then
    // by track.
    constexpr uint32_t kMaxDelta = 0x0FFFFFFF;
    constexpr int kMetas = 262'200;  // x (2^28 - 1) > 2^46
    std::vector<TrackBuilder> tracks(3);
    for (int t = 0; t < 2; ++t) {
        // The metas name port 0, where the track already is, so they leave no bytes in the image
        // and only add time.
        for (int i = 0; i < kMetas; ++i) tracks[t].event(kMaxDelta, {0xFF, 0x21, 0x01, 0x00});
    }
    tracks[0].event(5, {0x90, 1, 1}).end();
    // Counted from the end of the metas, track 1 plays at 3 and 5 and track 0 at 5. The tie at 5
    // must go to track 0 although track 1 was the last to play.
    tracks[1].event(3, {0x90, 2, 2}).event(2, {0x90, 3, 3}).end();
    tracks[2].event(0, {0x90, 4, 4}).end();
    SongMemory song;
    ImageWriter writer;
    ASSERT_EQ(merge(smfFile(1, 96, tracks), 0, song, writer).result, 0);
    // A delta is written in 28 bits.
    const auto far = static_cast<uint32_t>(uint64_t{kMetas} * kMaxDelta + 3) & 0x0FFFFFFF;
    const Bytes expected = cat(
        {{0x00, 0x90, 4, 4}, varLen(far), {0x90, 2, 2, 0x02, 0x90, 1, 1, 0x00, 0x90, 3, 3}, {0x00, 0xFF, 0x2F, 0x00}});
    // The size is checked first so that the copy below cannot read past the song.
    ASSERT_GE(song.size(), 22 + expected.size());
    EXPECT_EQ(Bytes(song.start() + 22, song.start() + 22 + expected.size()), expected);
}

TEST(SmfMerge, BadInputFailsWithError2) {
    struct BadCase {
        const char* name;
        Bytes file;
    };
    // Each file here needs a valid MThd chunk, because merge() also expects readSongHeader to
    // accept it. The damage belongs in the track count or the track chunks.
    Bytes good = smfFile(1, 96, {TrackBuilder().event(0, {0x90, 1, 1}).end()});
    Bytes truncatedEvent = smfFile(1, 96, {TrackBuilder().event(0, {0x90, 1})});
    Bytes shortCount = smfFileWithCount(1, 3, 96, {TrackBuilder().end(), TrackBuilder().end()});
    Bytes huge = good;
    huge[18] = 0x7F;  // chunk length far past the image
    Bytes noMTrk = good;
    noMTrk[14] = 'X';
    Bytes zeroTracks = smfFileWithCount(1, 0, 96, {});
    // Padding to 22 bytes keeps the file from failing merely for being too short, the case tested
    // at the end.
    zeroTracks.resize(22, 0);
    Bytes sysexPastEnd = smfFile(1, 96, {TrackBuilder().event(0, {0xF0, 0x7F, 0x01})});
    // 0x81 has its top bit set, which promises another byte of the delta, but the chunk ends
    // there.
    Bytes deltaCut = smfFile(1, 96, {TrackBuilder().event(0, {0x90, 1, 1}).raw({0x81})});
    BadCase cases[] = {
        {"an event cut by the chunk end", truncatedEvent},
        {"more tracks announced than chunks", shortCount},
        {"chunk length past the image", huge},
        {"no MTrk", noMTrk},
        {"zero tracks", zeroTracks},
        {"exclusive count past the chunk", sysexPastEnd},
        {"a delta cut by the chunk end", deltaCut},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        SongMemory song;
        ImageWriter writer;
        MergeResult r = merge(c.file, 0, song, writer);
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.error, 2u);
        EXPECT_EQ(writer.blockCount(), 0u);
    }
    SongMemory song;
    ImageWriter writer;
    ASSERT_TRUE(song.allocate(20));
    SongHeader header{};
    // One track is announced so that the zero-track check cannot be the cause of the error; only
    // the size is wrong.
    header.tracks = 1;
    EXPECT_EQ(mergeTracks(header, song, 0, 20, 0, writer).error, 2u);  // image below 22 bytes
}

// Two tracks of notes in running status, both at every tick: the merged image passes 4 MiB
// (the writer's block table grows) and holds every event in order, track 0 first at each tick.
TEST(SmfMerge, ImagesGrowPastFourMegabytes) {
    constexpr uint32_t kNotes = 600000;  // per track; 4 bytes each once merged: 4.8 MB
    Bytes tracks[2];
    Bytes expected;
    expected.reserve(size_t{kNotes} * 8 + 4);
    for (uint32_t i = 0; i < kNotes; ++i) {
        for (uint8_t t = 0; t < 2; ++t) {
            const auto key = static_cast<uint8_t>((i + t) % 128);
            const uint8_t delta = i == 0 ? 0 : 1;
            // Only the first note has a status byte. The others take 3 bytes in the file and 4
            // once merged, so the image outgrows its source.
            if (i == 0) {
                tracks[t].insert(tracks[t].end(), {delta, static_cast<uint8_t>(0x90 | t), key, 64});
            } else {
                tracks[t].insert(tracks[t].end(), {delta, key, 64});
            }
            // Track 0 carries the step to each new tick; the note of track 1 on the same tick
            // follows with delta 0.
            expected.insert(expected.end(), {t == 0 ? delta : uint8_t{0}, static_cast<uint8_t>(0x90 | t), key, 64});
        }
    }
    expected.insert(expected.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<TrackBuilder> builders(2);
    for (size_t t = 0; t < 2; ++t) builders[t].raw(tracks[t]).end();
    SongMemory song;
    ImageWriter writer;
    MergeResult r = merge(smfFile(1, 480, builders), 0, song, writer);
    ASSERT_EQ(r.result, 0) << r.error;
    const Bytes image = mergedImage(480, expected);
    ASSERT_GT(image.size(), size_t{4} << 20);
    // The committed song is rounded up to whole blocks, so it may be longer than the expected
    // image, and only the image's own length is compared.
    ASSERT_GE(song.size(), image.size());
    EXPECT_EQ(song.size() % ImageWriter::kBlockSize, 0u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), song.start()));
}

// Program changes in running status on two tracks that play on different ports, one tick
// apart: every merged event needs a port switch, so 2 bytes of the file become 8 of the image,
// and a file of 17 MB passes the song file limit. The merge fails with error 1, never writes
// past what it has.
TEST(SmfMerge, ImagePastTheSongFileLimitFailsWithError1) {
    // Each merged event takes 5 bytes of switch and 3 of delta, status and program. Both tracks
    // together give kCapacity / 8 + 2048 events, about 16 KiB more than fits, which also covers
    // the first event, as it needs no switch.
    const size_t events = ImageWriter::kCapacity / 8 / 2 + 1024;  // per track
    std::vector<TrackBuilder> builders(2);
    for (uint8_t t = 0; t < 2; ++t) {
        // The first delta is the track number and the later ones are 2, so track 0 plays on even
        // ticks and track 1 on odd ones. The tracks alternate at every event, as the port switches
        // require.
        Bytes bytes = {t, static_cast<uint8_t>(0xC0 | t), 1};
        bytes.reserve(events * 2 + 3);
        for (size_t i = 1; i < events; ++i) bytes.insert(bytes.end(), {2, static_cast<uint8_t>(i % 128)});
        builders[t].raw(bytes).end();
    }
    SongMemory song;
    ImageWriter writer;
    MergeResult r = merge(smfFile(1, 96, builders), 1, song, writer);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.error, 1u);
    EXPECT_EQ(writer.blockCount(), 0u);
}

TEST(SmfHeader, FormatAndDivisionChecks) {
    // The accepted divisions run from 1 to 1920, tested at both edges. 0xE728 has the top bit set,
    // which in a MIDI file marks SMPTE time instead of ticks per quarter note.
    struct Case {
        uint16_t format, division;
        int32_t expected;
    } cases[] = {
        {0, 480, kLoadOk},
        {1, 1920, kLoadOk},
        {2, 480, kLoadBadFormat},
        {1, 1921, kLoadBadDivision},
        {0, 0xE728, kLoadBadDivision},
        {0, 0, kLoadBadDivision},
        {1, 1, kLoadOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.division);
        Bytes file = smfFile(c.format, c.division, {TrackBuilder().end()});
        SongHeader h{};
        EXPECT_EQ(readSongHeader(file.data(), file.size(), h), c.expected);
        // The fields are checked for refused files too: readSongHeader fills them in even when it
        // returns an error for the format or the division.
        EXPECT_EQ(h.format, c.format);
        EXPECT_EQ(h.tracks, 1);
        EXPECT_EQ(h.division, c.division);
        EXPECT_EQ(h.length, 6u);
    }
    SongHeader h{};
    EXPECT_EQ(readSongHeader(reinterpret_cast<const uint8_t*>("MThd"), 4, h), kLoadBadFormat);
}

TEST(VarLen, ReadAndWrite) {
    // The values lie on both sides of each 7-bit boundary, where a number grows by a byte: 0x7F
    // fits in one, 0x80 becomes 0x81 0x00.
    struct Case {
        uint32_t value;
        Bytes bytes;
    } cases[] = {
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
        {0x200000, {0x81, 0x80, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ImageWriter w;
        w.appendNumber(c.value);
        ASSERT_EQ(w.position(), c.bytes.size());
        for (size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(w.get(i), c.bytes[i]);
        ByteReader r(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(r.varLen(), c.value);
        EXPECT_TRUE(r.atEnd());
    }
    // The fourth byte ends a number whatever its top bit; a cut number is no number.
    Bytes five = {0x81, 0x81, 0x81, 0x81, 0x01};
    ByteReader r(five.data(), five.size());
    // Each 0x81 adds a 7-bit group of 1: 2^21 + 2^14 + 2^7 + 1 = 0x204081. The fifth byte stays
    // unread.
    EXPECT_EQ(r.varLen(), 0x0204081u | (1u << 21));
    EXPECT_EQ(r.position(), 4u);
    Bytes cut = {0x81, 0x81};
    ByteReader rc(cut.data(), cut.size());
    EXPECT_FALSE(rc.varLen().has_value());
}

TEST(ImageWriter, BlocksAndLimit) {
    ImageWriter w;
    // Writing into the third block counts the two before it as well, though nothing was put there.
    EXPECT_TRUE(w.put(ImageWriter::kBlockSize * 2 + 5, 0xAB));
    EXPECT_EQ(w.blockCount(), 3u);
    EXPECT_EQ(w.get(ImageWriter::kBlockSize * 2 + 5), 0xAB);
    EXPECT_TRUE(w.put(ImageWriter::kCapacity - 1, 1));
    EXPECT_EQ(w.blockCount(), ImageWriter::kMaxBlocks);
    // kCapacity is the first offset outside the image. The refused put marks the writer as failed,
    // and commit then refuses until reset clears the mark.
    EXPECT_FALSE(w.put(ImageWriter::kCapacity, 1));
    EXPECT_TRUE(w.failed());
    SongMemory song;
    EXPECT_FALSE(w.commit(song));
    w.reset();
    EXPECT_FALSE(w.failed());
    EXPECT_EQ(w.blockCount(), 0u);
}

}  // namespace
}  // namespace vorla::test
