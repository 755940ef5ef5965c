// The preparation scan after loading: length, end position, port-2 flag, resets per port;
// and the chase of a seek.
#include <gtest/gtest.h>

#include "tests/engine/support/sequencer_rig.h"

namespace vorla::test {
namespace {

// Checks what loading a song and seeking in it work out without playing: the end position and
// length, the flag for further ports, the last reset on each port, and the channel state at the
// target of a seek. The songs are partly written byte by byte, since several of them need exact
// lengths, broken data or events cut short. Loading runs through the whole song and then puts the
// position back to the start, so the tests read the results straight after it; only the seek and
// the truncated tracks go on to play.
constexpr uint16_t kDivision = 480;

// The denominator is given as a power of two: (3, 2) is 3/4 and (6, 3) is 6/8.
Bytes timeSignature(uint8_t numerator, uint8_t power) { return {0xFF, 0x58, 0x04, numerator, power, 0x18, 0x08}; }

struct EndCase {
    const char* name;
    std::vector<std::pair<uint32_t, Bytes>> events;  // delta, event
    uint32_t endDelta;
    uint16_t bar, beat, tick;
    uint32_t lengthMs;
};

class SongEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(SongEnd, BarCounterAndLengthAtTheEndOfTrack) {
    const EndCase& c = GetParam();
    TrackBuilder t;
    for (auto& [delta, bytes] : c.events) {
        t.raw({});
        for (uint8_t b : varLen(delta)) t.raw({b});
        for (uint8_t b : bytes) t.raw({b});
    }
    t.end(c.endDelta);
    SequencerRig rig;
    rig.load(mergedImage(kDivision, t.bytes()));
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), EndBar), c.bar);
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), EndBeat), c.beat);
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), EndTick), c.tick);
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), SongLength), c.lengthMs);
    // The position is back at the start afterwards.
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), State), kStateStopped);
    // Tempo and numerator must be the defaults again even when the song changes them, as
    // TempoChange (1,000,000) and SixEight (6) do. Values left over from the scan would make
    // playback start wrongly.
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), Tempo), 500'000u);
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), Numerator), 4);
}

// Bars and beats count from 1, ticks from 0. FourFour has 4330 ticks: two bars of 1920, one beat
// and 10 ticks, and 4330 x 500 / 480 = 4510 ms. SignatureMidBar changes 240 ticks into bar 2,
// which starts bar 3 at once; 480 ticks more give beat 2. A beat of 6/8 is 240 ticks, so seven of
// them end on beat 2 of bar 2. In LongRest 139,810 full bars leave 255 ticks.
INSTANTIATE_TEST_SUITE_P(
    Songs, SongEnd,
    ::testing::Values(
        EndCase{"FourFour", {}, 1920 * 2 + 480 + 10, 3, 2, 10, 4'510},
        EndCase{"SignatureAtStartIsNoNewBar", {{0, timeSignature(3, 2)}}, 1440, 2, 1, 0, 1'500},
        EndCase{"SignatureMidBarStartsABar",
                {{0, timeSignature(3, 2)}, {1440 + 240, timeSignature(4, 2)}},
                480,
                3,
                2,
                0,
                2'250},
        EndCase{"SixEight", {{0, timeSignature(6, 3)}}, 240 * 7, 2, 2, 0, 1'750},
        EndCase{"TempoChange", {{480, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}}}, 480, 1, 3, 0, 1'500},
        EndCase{"LongRest", {}, 0x0FFFFFFF, 139'811 % 65536, 1, 255, 279'620'265},  // the bar wraps at 16 bits
        EndCase{"MinuteCarry", {{480 * 119, {0x90, 60, 1}}}, 480 * 2, 31, 2, 0, 60'500}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SequencerPrepare, ManyShortDeltasKeepTheExactSongTime) {
    TrackBuilder t;
    for (int i = 0; i < 3000; ++i) t.event(7, {0xF8});  // 7 ticks = 7291.66 us each
    t.end();
    SequencerRig rig;
    rig.load(mergedImage(kDivision, t.bytes()));
    // 21,000 ticks are 43.75 quarters of 500 ms. Cutting each delta to whole microseconds would
    // lose 2 ms and give 21,873, so the fraction has to carry from event to event.
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), SongLength), 21'875u);  // not 3000 x 7.291 ms
}

TEST(SequencerPrepare, PortMetasAfterTheLimitSetThePort2Flag) {
    struct Case {
        int ports;
        uint8_t metaPort;
        uint16_t flag;
    };
    // The flag needs a port meta other than 0 that lies within the mode's ports: port 1 of two or
    // port 3 of four sets it, port 1 of one or port 3 of two does not. The later meta for port 0
    // must not clear it.
    for (Case c : {Case{1, 1, 0}, Case{2, 1, 1}, Case{2, 0, 0}, Case{2, 3, 0}, Case{4, 3, 1}}) {
        SequencerRig rig(captureMode(c.ports));
        TrackBuilder t;
        t.event(0, {0xFF, 0x21, 0x01, c.metaPort}).event(0, {0xFF, 0x21, 0x01, 0x00}).end();
        rig.load(mergedImage(kDivision, t.bytes()));
        EXPECT_EQ(VOR_STATUS_GET(rig.status(), Port2Flag), c.flag) << c.ports << " " << int(c.metaPort);
    }
}

// Written as in a track, with the count of the following bytes after the 0xF0.
const Bytes kGmOn{0xF0, 5, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
const Bytes kGsReset{0xF0, 10, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
const Bytes kXgOn{0xF0, 8, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};

TEST(SequencerPrepare, TheLastResetSentToEachPortIsNoted) {
    SequencerRig rig(captureMode(3));
    TrackBuilder t;
    auto add = [&t](const Bytes& b) {
        t.raw({0});
        for (uint8_t x : b) t.raw({x});
    };
    add(kGsReset);
    add(kGmOn);  // port 0: GS, then GM: GM counts
    add({0xFF, 0x21, 0x01, 0x01});
    add(kXgOn);
    add({0xF0, 4, 0x7E, 0x7F, 0x09, 0xF7});  // not exactly a reset
    add({0xFF, 0x21, 0x01, 0x02});
    add({0xF0, 6, 0x7E, 0x7F, 0x09, 0x01, 0x00, 0xF7});  // one byte too many
    t.end();
    rig.load(mergedImage(kDivision, t.bytes()));
    // The near misses must neither count nor erase: port 1 keeps its XG although another exclusive
    // follows, and port 2 stays at none. The result has four entries even though this mode has
    // three ports.
    EXPECT_EQ(rig.sequencer.resetKindsSeen(), (ResetKinds{kResetGM, kResetXG, kResetNone, kResetNone}));
}

TEST(SequencerChase, ControllersAndProgramsFollowWithoutBeingSent) {
    SequencerRig rig;
    TrackBuilder t;
    t.event(0, {0xB1, 7, 90}).event(0, {0xB1, 10, 20}).event(0, {0xB1, 11, 80}).event(0, {0xB1, 0, 8});
    t.event(0, {0xC1, 30}).event(0, {0x91, 60, 100});
    t.event(0, {0xF0, 10, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x04, 0x40, 0x00, 0xF7});
    t.event(0, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40});
    t.event(960, {0x92, 61, 100}).end(480);
    rig.load(mergedImage(kDivision, t.bytes()));
    ASSERT_EQ(rig.sequencer.seek(1'000, 1, {}), 1);
    // The seek passes the note of channel 1 and all the controllers at tick 0, but only the status
    // may take them over; the device gets nothing.
    EXPECT_TRUE(rig.sent().empty());
    EXPECT_EQ(channelByte(rig, 0, 1, VOR_CHANNEL_FIELD(Volume)), 90);
    EXPECT_EQ(channelByte(rig, 0, 1, VOR_CHANNEL_FIELD(Pan)), 20);
    EXPECT_EQ(channelByte(rig, 0, 1, VOR_CHANNEL_FIELD(Expression)), 80);
    EXPECT_EQ(channelByte(rig, 0, 1, VOR_CHANNEL_FIELD(Bank)), 8);
    EXPECT_EQ(channelByte(rig, 0, 1, VOR_CHANNEL_FIELD(Program)), 30);
    EXPECT_EQ(statusLoad<uint8_t>(rig.status(), masterVolumeOffset(0)), 64);
    // Levels after the chase: 64 x (90 x 80 / 128) / 128 = 28; left (127 - 20) x 28 / 64.
    EXPECT_EQ(channelByte(rig, 0, 1, VOR_CHANNEL_FIELD(Level)), 28);
    EXPECT_EQ(channelByte(rig, 0, 1, VOR_CHANNEL_FIELD(LeftLevel)), 46);
    EXPECT_EQ(channelByte(rig, 0, 1, VOR_CHANNEL_FIELD(RightLevel)), 8);
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), Tempo), 1'000'000u);
    rig.sequencer.updatePosition();
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), CurrentTime), 1'000u);
    // 1 s at 1,000,000 us per quarter: beat 2 of bar 1.
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), Beat), 2);
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), Tick), 0);
    // The second note comes 1 s of song time later.
    ASSERT_EQ(rig.play(), 0);
    // With the tempo of 1,000,000 the second note, at tick 960, lies at 2000 ms. From the seek
    // that leaves 1000 ms plus the two guard ticks, so it is due at 1002: silent at 997, sounded
    // by 1007.
    rig.advance(2 + 995);
    EXPECT_TRUE(rig.channelMessages().empty());
    rig.advance(10);
    EXPECT_EQ(rig.channelMessages(), (std::vector<Bytes>{{0x92, 61, 100}}));
}

TEST(SequencerPrepare, TruncatedTracksEndWhereTheirDataEnds) {
    struct Case {
        const char* name;
        Bytes events;
    };
    for (const Case& c :
         {Case{"NoEndEvent", {0x00, 0x90, 60, 100}}, Case{"CutNote", {0x00, 0x90, 60}},
          Case{"CutDelta", {0x00, 0x90, 60, 100, 0x81}}, Case{"ExclusiveTooLong", {0x00, 0xF0, 0x20, 0x41, 0xF7}},
          Case{"MetaTooLong", {0x00, 0xFF, 0x51, 0x05, 0x07}}, Case{"DataWithoutStatus", {0x00, 0x40, 0x40}},
          Case{"Empty", {}}}) {
        SequencerRig rig;
        Bytes image = mergedImage(kDivision, c.events);
        rig.load(image);
        // Every event here has delta 0 and the broken part adds no time, so the length is 0. The
        // lengths in ExclusiveTooLong (32 bytes, 2 present) and MetaTooLong (5, 1 present) must
        // not lead the reader past the end of the track.
        EXPECT_EQ(VOR_STATUS_GET(rig.status(), SongLength), 0u) << c.name;
        // A song of length 0 still starts normally and then finishes by itself; 10 ms leave room
        // for the two guard ticks and the tick that finds the end.
        ASSERT_EQ(rig.play(), 0) << c.name;
        rig.advance(10);
        EXPECT_EQ(VOR_STATUS_GET(rig.status(), State), kStateFinished) << c.name;
    }
}

}  // namespace
}  // namespace vorla::test
