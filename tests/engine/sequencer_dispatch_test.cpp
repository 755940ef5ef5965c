// Dispatch of each event kind on the manual timer into the capture devices.
#include <gtest/gtest.h>

#include "tests/engine/support/sequencer_rig.h"

namespace vorla::test {
namespace {

// Plays short songs built in memory on a hand-stepped timer and compares the bytes that reach the
// capture devices with literal lists. Where an event also leaves a trace elsewhere, the tests read
// the status block for channel, master and tempo values, and the posted notifications after
// drainNotifications() has run. Order matters: a volume or key shift set before loading sends
// messages of its own, which stand at the front of the device's record and have to be skipped or
// checked first. Timed expectations count from play, and the start guard takes two ticks, so an
// event at tick 0 goes out at 3 ms.
constexpr uint16_t kDivision = 480;

// One song of the given events, all at tick 0, played to its end.
SequencerRig& playEvents(SequencerRig& rig, const TrackBuilder& events, uint32_t ms = 50) {
    rig.load(mergedImage(kDivision, events.bytes()));
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void. After a failed start the stepping therefore still runs, and the caller's comparison
    // fails as well.
    EXPECT_EQ(rig.play(), 0);
    rig.advance(ms);
    return rig;
}

// What the device got while playing, without the All Sound Off of the stop at the end.
std::vector<Bytes> played(const SequencerRig& rig, int device = 0) {
    auto sent = rig.sent(device);
    auto off = allSoundOff();
    // Only a complete All Sound Off at the very end is cut. The size check comes first so that the
    // iterator arithmetic stays inside a short list. The same block at the front, as a key shift
    // sends it, is kept, and so is everything when the song has not ended yet.
    if (sent.size() >= off.size() && std::equal(off.begin(), off.end(), sent.end() - 16)) sent.resize(sent.size() - 16);
    return sent;
}

struct PassCase {
    const char* name;
    // The event as it stands in the track, with the length byte of an exclusive or meta event but
    // without the first delta, which the test writes itself.
    Bytes event;
    std::vector<Bytes> sent;
};

class EventSent : public ::testing::TestWithParam<PassCase> {};

TEST_P(EventSent, AsTheTableSays) {
    const PassCase& c = GetParam();
    SequencerRig rig;
    TrackBuilder t;
    t.raw({0x00});
    // The bytes go in one by one and unparsed, so a case can hold more than one event. In
    // RunningStatus the 0x00 after the first note is the second event's delta, and the second note
    // has no status byte of its own; the device must still get the full 0x90, 62, 90.
    for (uint8_t b : c.event) t.raw({b});
    t.end();
    playEvents(rig, t);
    EXPECT_EQ(played(rig), c.sent);
}

// Length bytes never reach the device. Exclusive keeps its 0xF0 and loses the 4 after it, while
// ExclusivePacket loses both the 0xF7 and the 3, so that just its data goes out. A text meta event
// sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EventSent,
    ::testing::Values(PassCase{"KeyPressure", {0xA3, 60, 20}, {{0xA3, 60, 20}}},
                      PassCase{"PitchBend", {0xE1, 0x00, 0x40}, {{0xE1, 0x00, 0x40}}},
                      PassCase{"ChannelPressure", {0xD2, 33}, {{0xD2, 33}}},
                      PassCase{"OtherControl", {0xB0, 64, 127}, {{0xB0, 64, 127}}},
                      PassCase{"BankSelect", {0xB0, 0, 8}, {{0xB0, 0, 8}}},
                      PassCase{"Pan", {0xB4, 10, 0}, {{0xB4, 10, 0}}}, PassCase{"Program", {0xC5, 19}, {{0xC5, 19}}},
                      PassCase{"SongSelect", {0xF3, 5}, {{0xF3, 5}}},
                      PassCase{"TimeCode", {0xF1, 0x21}, {{0xF1, 0x21}}},
                      PassCase{"SongPosition", {0xF2, 1, 2}, {{0xF2, 1, 2}}}, PassCase{"TuneRequest", {0xF6}, {{0xF6}}},
                      PassCase{"Clock", {0xF8}, {{0xF8}}},
                      PassCase{"Exclusive", {0xF0, 4, 0x43, 0x10, 0x4C, 0xF7}, {{0xF0, 0x43, 0x10, 0x4C, 0xF7}}},
                      PassCase{"ExclusivePacket", {0xF7, 3, 0x43, 0x10, 0xF7}, {{0x43, 0x10, 0xF7}}},
                      PassCase{"TextMetaSkipped", {0xFF, 0x01, 3, 'a', 'b', 'c'}, {}},
                      PassCase{"RunningStatus", {0x90, 60, 100, 0x00, 62, 90}, {{0x90, 60, 100}, {0x90, 62, 90}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShiftCase {
    int16_t shift;
    uint8_t status, note;
    uint8_t sentNote;
};

class KeyShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(KeyShift, MovesNotesWithinTheRangeAndKeepsStatusAndVelocity) {
    const ShiftCase c = GetParam();
    SequencerRig rig;
    // Shifting before the load puts 16 All Sound Off messages at the front of the record, also for
    // a shift of 0. That is why the test expects at least 17 messages and finds the shifted note
    // at the back.
    rig.sequencer.shiftKey(c.shift);
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), KeyShift), c.shift);
    TrackBuilder t;
    t.event(0, {c.status, c.note, 0x45}).end();
    playEvents(rig, t);
    auto sent = played(rig);  // the shift first silences what sounds
    ASSERT_GE(sent.size(), 17u);
    EXPECT_EQ(std::vector<Bytes>(sent.begin(), sent.begin() + 16), allSoundOff());
    EXPECT_EQ(sent.back(), (Bytes{c.status, c.sentNote, 0x45}));
    // The notification carries the note as the song has it.
    rig.drainNotifications();
    auto notes = rig.recorder.posted(VN_NOTE_ON);
    if ((c.status & 0xF0) == 0x90) {
        ASSERT_EQ(notes.size(), 1u);
        // The shift operator binds tighter than the bitwise or: the note is in the low byte and
        // the velocity 0x45 in the one above. With shift 12 and note 120 the device gets 127, but
        // 120 is expected here.
        EXPECT_EQ(notes[0].lParam, c.note | 0x45 << 8);
    } else {
        EXPECT_TRUE(notes.empty());
    }
}

// The sum is limited to 0..127 and does not wrap: 120 + 12 = 132 becomes 127, and 5 - 12 = -7
// becomes 0. Note-offs move by the same rule as note-ons (60 - 12 = 48), so a shifted note is
// ended by its own note-off.
INSTANTIATE_TEST_SUITE_P(Limits, KeyShift,
                         ::testing::Values(ShiftCase{12, 0x90, 120, 127}, ShiftCase{12, 0x90, 60, 72},
                                           ShiftCase{-12, 0x90, 5, 0}, ShiftCase{-12, 0x80, 60, 48},
                                           ShiftCase{3, 0x83, 127, 127}, ShiftCase{0, 0x90, 64, 64}));

TEST(SequencerDispatch, VolumeScalesChannelVolumeButTheNotificationCarriesTheSongValue) {
    SequencerRig rig;
    rig.sequencer.setVolume(50);
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), Volume), 50);
    TrackBuilder t;
    t.event(0, {0xB2, 7, 101}).event(0, {0xB2, 11, 90}).end();
    rig.load(mergedImage(kDivision, t.bytes()));
    // setVolume sent 16 messages; the preparation sends the volume again: 100 x 50 %.
    auto atLoad = rig.sent();
    ASSERT_EQ(atLoad.size(), 32u);
    // Index 18 is channel 2 of the second block of 16. The song's 101 does not count yet at this
    // point, only the 100 the channel starts with.
    EXPECT_EQ(atLoad[18], (Bytes{0xB2, 7, 50}));
    ASSERT_EQ(rig.play(), 0);
    rig.advance(20);
    auto sent = rig.sent(0, 32);
    ASSERT_GE(sent.size(), 2u);
    // 101 x 50 / 100 = 50.5, cut to 50. Expression, checked next, passes unscaled, and the status
    // keeps the song's 101.
    EXPECT_EQ(sent[0], (Bytes{0xB2, 7, 50}));
    EXPECT_EQ(sent[1], (Bytes{0xB2, 11, 90}));
    EXPECT_EQ(channelByte(rig, 0, 2, VOR_CHANNEL_FIELD(Volume)), 101);
    // level = master 127 x (101 x 90 / 128) / 128
    EXPECT_EQ(channelByte(rig, 0, 2, VOR_CHANNEL_FIELD(Level)), 70);
    rig.drainNotifications();
    EXPECT_EQ(rig.recorder.posted(VN_VOLUME), (std::vector<Posted>{{VN_VOLUME, 2, 101}}));
    EXPECT_EQ(rig.recorder.posted(VN_EXPRESSION), (std::vector<Posted>{{VN_EXPRESSION, 2, 90}}));
}

TEST(SequencerDispatch, VolumeOutOfRangeIsLimitedAndResentToEveryChannel) {
    for (auto [asked, kept] : {std::pair{150, 100}, std::pair{-4, 0}, std::pair{37, 37}}) {
        SequencerRig rig;
        rig.sequencer.setVolume(asked);
        EXPECT_EQ(VOR_STATUS_GET(rig.status(), Volume), kept);
        auto sent = rig.sent();
        ASSERT_EQ(sent.size(), 16u);
        // The channel volume is 0 before any song; each channel gets kept x 0 / 100.
        EXPECT_EQ(sent[15], (Bytes{0xBF, 7, 0}));
    }
}

TEST(SequencerDispatch, AResetInTheSongHoldsTheNextEvents55MsAndReappliesTheVolume) {
    SequencerRig rig;
    rig.sequencer.setVolume(50);
    TrackBuilder t;
    t.event(0, {0xF0, 10, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
    t.event(0, {0x90, 60, 100}).end(480);
    rig.load(mergedImage(kDivision, t.bytes()));
    // Both the setVolume and the load have already sent messages, so their number is kept as the
    // place where the device record of the playback begins.
    const size_t atLoad = rig.sent().size();
    ASSERT_EQ(rig.play(), 0);
    rig.advance(100);
    // The third tick plays the reset; 55 ms after it the volume, then the note.
    std::vector<TimedMessage> expected{{3'000, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}}};
    // The reset would leave the device at its own volume, so all 16 channels get theirs again, 100
    // x 50 % = 50. They have to come before the held note, or it would sound at the wrong volume.
    for (uint8_t c = 0; c < 16; ++c) expected.push_back({58'000, {static_cast<uint8_t>(0xB0 | c), 7, 50}});
    expected.push_back({58'000, {0x90, 60, 100}});
    EXPECT_EQ(rig.timed(), expected);
    // The device got them as sent.
    auto sent = rig.sent(0, atLoad);
    ASSERT_EQ(sent.size(), 18u);
    EXPECT_EQ(sent[0], expected[0].bytes);
    EXPECT_EQ(sent[17], (Bytes{0x90, 60, 100}));
}

TEST(SequencerDispatch, AtMostOneLongMessageStartsPerTick) {
    SequencerRig rig;
    TrackBuilder t;
    t.event(0, {0xF0, 3, 0x7D, 0x01, 0xF7}).event(0, {0xF0, 3, 0x7D, 0x02, 0xF7}).event(0, {0x90, 60, 1}).end(480);
    rig.load(mergedImage(kDivision, t.bytes()));
    ASSERT_EQ(rig.play(), 0);
    rig.advance(10);
    // A long message ends the work of its tick even for short messages: the note is due at tick 0
    // like the rest, yet it waits for 5 ms and does not go out with the second exclusive at 4 ms.
    EXPECT_EQ(rig.timed(),
              (std::vector<TimedMessage>{
                  {3'000, {0xF0, 0x7D, 0x01, 0xF7}}, {4'000, {0xF0, 0x7D, 0x02, 0xF7}}, {5'000, {0x90, 60, 1}}}));
    EXPECT_EQ(played(rig), (std::vector<Bytes>{{0xF0, 0x7D, 0x01, 0xF7}, {0xF0, 0x7D, 0x02, 0xF7}, {0x90, 60, 1}}));
}

TEST(SequencerDispatch, AnExclusiveLongerThanThePortBufferIsDroppedAndPlayGoesOn) {
    SequencerRig rig;
    TrackBuilder t;
    t.raw({0x00, 0xF0});
    for (uint8_t b : varLen(kLongBufferSize)) t.raw({b});  // with the 0xF0: one byte too many
    // The body is exactly as long as the length says, kLongBufferSize with the closing 0xF7.
    // Dropping the message must still step over all of it, or the 0x11 bytes would be read as
    // events and the two that follow would be lost.
    Bytes body(kLongBufferSize - 1, 0x11);
    body.push_back(0xF7);
    for (uint8_t b : body) t.raw({b});
    t.event(0, {0xF0, 3, 0x7D, 0x01, 0xF7}).event(0, {0x90, 60, 1}).end(480);
    rig.load(mergedImage(kDivision, t.bytes()));
    ASSERT_EQ(rig.play(), 0);
    rig.advance(10);
    EXPECT_EQ(played(rig), (std::vector<Bytes>{{0xF0, 0x7D, 0x01, 0xF7}, {0x90, 60, 1}}));
}

struct PortCase {
    uint8_t metaPort;
    int device;
};

class PortMeta : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortMeta, SwitchesPortsWithinTheModeAndFallsBackToTheFirst) {
    const PortCase c = GetParam();
    SequencerRig rig(captureMode(2));
    TrackBuilder t;
    t.event(0, {0xFF, 0x21, 0x01, c.metaPort}).event(0, {0x91, 60, 100}).end();
    playEvents(rig, t);
    for (int device = 0; device < 2; ++device) {
        auto sent = played(rig, device);
        if (device == c.device) {
            EXPECT_EQ(sent, (std::vector<Bytes>{{0x91, 60, 100}})) << device;
        } else {
            EXPECT_EQ(sent, std::vector<Bytes>{}) << device;
        }
    }
    rig.drainNotifications();
    // The high byte of wParam is the port that was really used and the low byte the channel. For
    // meta port 3 in a two-port mode it is therefore 0 and not 3.
    EXPECT_EQ(rig.recorder.posted(VN_NOTE_ON),
              (std::vector<Posted>{{VN_NOTE_ON, static_cast<uintptr_t>(c.device << 8 | 1), 60 | 100 << 8}}));
}

INSTANTIATE_TEST_SUITE_P(TwoPorts, PortMeta,
                         ::testing::Values(PortCase{0, 0}, PortCase{1, 1}, PortCase{2, 0}, PortCase{3, 0}));

TEST(SequencerDispatch, TempoAndMasterVolumeAreNotifiedInOrder) {
    SequencerRig rig;
    TrackBuilder t;
    t.event(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});                 // 500,000
    t.event(0, {0xF0, 7, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x40, 0xF7});  // master 64 (MSB)
    t.event(0, {0x90, 60, 100});
    t.event(0, {0xF0, 10, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x04, 0x20, 0x1C, 0xF7});  // GS master 32
    t.event(0, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}).end(480);                           // 1,000,000
    playEvents(rig, t, 20);
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), Tempo), 1'000'000u);
    EXPECT_EQ(statusLoad<uint8_t>(rig.status(), masterVolumeOffset(0)), 32);
    // level = 32 x (100 x 127 / 128) / 128, pan 64
    EXPECT_EQ(channelByte(rig, 0, 0, VOR_CHANNEL_FIELD(Level)), 24);
    EXPECT_EQ(channelByte(rig, 0, 0, VOR_CHANNEL_FIELD(LeftLevel)), 23);
    EXPECT_EQ(channelByte(rig, 0, 0, VOR_CHANNEL_FIELD(RightLevel)), 24);
    rig.drainNotifications();
    // Compares notifications of all kinds, so an extra one fails too. The first tempo is posted
    // although it equals the default of 500,000.
    EXPECT_EQ(rig.recorder.posted(), (std::vector<Posted>{{VN_TEMPO, 0, 500'000},
                                                          {VN_MASTER_VOLUME, 0, 64},
                                                          {VN_NOTE_ON, 0, 60 | 100 << 8},
                                                          {VN_MASTER_VOLUME, 0, 32},
                                                          {VN_TEMPO, 0, 1'000'000}}));
}

TEST(SequencerDispatch, GsRhythmPartMessagesSetTheBlocksChannel) {
    struct Case {
        uint8_t block;
        int channel;
    };
    // Block 0 means channel 9, blocks 1 to 9 the channel one below, and from 10 on block and
    // channel are the same. The cases stand at the edges of these ranges; channels count from 0.
    for (Case c : {Case{0, 9}, Case{1, 0}, Case{9, 8}, Case{10, 10}, Case{15, 15}}) {
        SequencerRig rig;
        TrackBuilder t;
        t.event(0,
                {0xF0, 10, 0x41, 0x10, 0x42, 0x12, 0x40, static_cast<uint8_t>(0x10 | c.block), 0x15, 0x02, 0x00, 0xF7})
            .end(480);
        playEvents(rig, t, 5);
        EXPECT_EQ(channelByte(rig, 0, c.channel, VOR_CHANNEL_FIELD(RhythmPart)), 2) << int(c.block);
    }
}

TEST(SequencerDispatch, ProgramChangeNotifiesProgramAndBank) {
    SequencerRig rig;
    TrackBuilder t;
    t.event(0, {0xB3, 0, 16}).event(0, {0xC3, 48}).end();
    playEvents(rig, t);
    EXPECT_EQ(played(rig), (std::vector<Bytes>{{0xB3, 0, 16}, {0xC3, 48}}));
    EXPECT_EQ(channelByte(rig, 0, 3, VOR_CHANNEL_FIELD(Program)), 48);
    rig.drainNotifications();
    // The bank, 16, comes from the earlier controller 0 and sits above the program number, so the
    // order of the two events matters.
    EXPECT_EQ(rig.recorder.posted(VN_PROGRAM), (std::vector<Posted>{{VN_PROGRAM, 3, 48 | 16 << 8}}));
}

TEST(SequencerDispatch, ShortMessagesToAPortWithoutDeviceAreDroppedButTheStatusFollows) {
    ModeRecord mode = captureMode(2);
    mode.Ports[0].DeviceID = kDeviceOff;
    SequencerRig rig(mode);
    TrackBuilder t;
    t.event(0, {0xB0, 7, 80}).event(0, {0xFF, 0x21, 0x01, 0x01}).event(0, {0xB0, 7, 90}).end();
    playEvents(rig, t);
    // Still 80, because the later 90 belongs to channel 0 of the second port. Each port keeps
    // channel values of its own.
    EXPECT_EQ(channelByte(rig, 0, 0, VOR_CHANNEL_FIELD(Volume)), 80);
    EXPECT_EQ(played(rig, 1), (std::vector<Bytes>{{0xB0, 7, 90}}));
}

}  // namespace
}  // namespace vorla::test
