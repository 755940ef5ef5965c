// Song time on the manual timer: speed, the start guard, the clock, pause and seek.
#include <gtest/gtest.h>

#include <new>

#include "engine/playback/errors.h"
#include "tests/engine/support/sequencer_rig.h"

namespace vorla::test {
namespace {

constexpr uint16_t kDivision = 480;  // at the default tempo a quarter note is 500 ms

// Notes at the given quarter-note times (the note-off right after each), then the end.
Bytes notesAt(const std::vector<uint32_t>& quarters, uint32_t endQuarter) {
    TrackBuilder t;
    uint32_t now = 0;
    uint8_t note = 60;
    for (uint32_t q : quarters) {
        t.event(q * kDivision - now, {0x90, note, 100});
        t.event(0, {0x80, note, 0});
        now = q * kDivision;
        ++note;
    }
    t.end(endQuarter * kDivision - now);
    return mergedImage(kDivision, t.bytes());
}

size_t noteOnsSent(const SequencerRig& rig) {
    size_t n = 0;
    for (auto& m : rig.channelMessages()) n += (m[0] & 0xF0) == 0x90 ? 1 : 0;
    return n;
}

// The note-on and note-off of the n-th note of notesAt() (n from 0).
std::vector<TimedMessage> noteAt(uint64_t us, uint8_t n) {
    return {{us, {0x90, static_cast<uint8_t>(60 + n), 100}}, {us, {0x80, static_cast<uint8_t>(60 + n), 0}}};
}
std::vector<TimedMessage> join(std::initializer_list<std::vector<TimedMessage>> parts) {
    std::vector<TimedMessage> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct SpeedCase {
    int16_t speed;
    uint32_t songMs;  // length of the song at normal speed
    uint32_t wallMs;  // stepped time it takes, after the two ticks of the start guard
};

class SongSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SongSpeed, PlaysTheSongInItsScaledTimeAndEndsAtItsLength) {
    const SpeedCase c = GetParam();
    SequencerRig rig;
    rig.load(notesAt({0}, c.songMs / 500));
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), SongLength), c.songMs);
    rig.sequencer.setSpeed(c.speed);
    ASSERT_EQ(rig.play(), 0);

    rig.advance(2 + c.wallMs - 10);
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), State), kStatePlaying);
    rig.advance(20);
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), State), kStateFinished);
    EXPECT_EQ(rig.sequencer.playState(), kPlayPlaying);  // until stop
    EXPECT_FALSE(rig.sequencer.timerRunning());
    rig.sequencer.updatePosition();
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), CurrentTime), c.songMs);
    // The end sends All Sound Off.
    auto sent = rig.sent();
    ASSERT_GE(sent.size(), 16u);
    EXPECT_EQ(std::vector<Bytes>(sent.end() - 16, sent.end()), allSoundOff());
}

INSTANTIATE_TEST_SUITE_P(Speeds, SongSpeed,
                         ::testing::Values(SpeedCase{200, 60'000, 30'000}, SpeedCase{100, 6'000, 6'000},
                                           SpeedCase{50, 3'000, 6'000}, SpeedCase{500, 10'000, 2'000},
                                           SpeedCase{33, 3'000, 9'091}));

TEST(SequencerClock, PlayWhilePlayingDoesNothingAndFinishedNeedsStop2) {
    SequencerRig rig;
    rig.load(notesAt({0}, 1));
    ASSERT_EQ(rig.play(), 0);
    EXPECT_EQ(rig.play(), 0);
    rig.advance(600);
    ASSERT_EQ(VOR_STATUS_GET(rig.status(), State), kStateFinished);
    EXPECT_EQ(rig.play(), 0);
    EXPECT_FALSE(rig.sequencer.timerRunning());
    rig.sequencer.stop();
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), State), kStateStopped);
    EXPECT_EQ(rig.sequencer.playState(), kPlayReady);
}

struct PositionCase {
    uint32_t steppedMs;  // after play
    uint32_t currentTime;
    uint16_t bar, beat, tick;
    uint32_t clocks;
};

class PositionAfter : public ::testing::TestWithParam<PositionCase> {};

// The clock starts 70 ms behind the song: during that time the position shows the start.
TEST_P(PositionAfter, ShowsThePresentGoingBackFromTheNextEvent) {
    const PositionCase c = GetParam();
    SequencerRig rig;
    TrackBuilder t;
    t.event(0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08}).event(0, {0x90, 60, 100});
    t.event(16 * kDivision, {0x80, 60, 0}).end();
    rig.load(mergedImage(kDivision, t.bytes()));
    ASSERT_EQ(rig.play(), 0);
    rig.advance(c.steppedMs);
    rig.sequencer.updatePosition();
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), CurrentTime), c.currentTime);
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), Bar), c.bar);
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), Beat), c.beat);
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), Tick), c.tick);
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), Clocks), c.clocks);
}

// Song time = stepped time - 2 ms (the guard's ticks); ticks back are rounded toward zero.
INSTANTIATE_TEST_SUITE_P(Times, PositionAfter,
                         ::testing::Values(PositionCase{1, 0, 1, 1, 0, 0}, PositionCase{50, 0, 1, 1, 0, 0},
                                           PositionCase{71, 0, 1, 1, 0, 0}, PositionCase{100, 28, 1, 1, 95, 4},
                                           PositionCase{572, 500, 1, 2, 68, 27},
                                           PositionCase{2502, 2430, 2, 2, 0, 120}));

TEST(SequencerClock, StartGuardIsNotCountedAndClockKeepsTheSubMillisecondRest) {
    SequencerRig rig;
    rig.load(notesAt({0}, 100));
    rig.sequencer.setSpeed(33);  // 0.33 song ms per ms: the rest must carry
    ASSERT_EQ(rig.play(), 0);
    rig.advance(2);
    EXPECT_EQ(rig.sequencer.clockMs(), -70);  // the guard ate the first two ticks
    EXPECT_EQ(rig.timed(), (std::vector<TimedMessage>{}));
    rig.advance(30'000 - 3 + 2 + 1);
    EXPECT_EQ(rig.sequencer.clockMs(), 9'900 - 70);
    // The first tick after the guard plays the note.
    EXPECT_EQ(rig.timed(), noteAt(3'000, 0));
}

// Pausing, resuming and changing the speed on the way: when each note sounds.
struct TransportCase {
    const char* name;
    std::vector<uint32_t> quarters;  // the notes of notesAt() (a quarter is 500 ms)
    struct Action {
        uint32_t atMs;   // after play
        char what;       // 'p' pause or resume, '2' speed 200 %
        uint16_t state;  // the state after it
    };
    std::vector<Action> actions;
    uint32_t untilMs;
    std::vector<TimedMessage> sent;  // with All Sound Off
};

class TransportTimes : public ::testing::TestWithParam<TransportCase> {};

TEST_P(TransportTimes, NotesSoundWhenTheTableSays) {
    const TransportCase& c = GetParam();
    SequencerRig rig;
    rig.load(notesAt(c.quarters, 24));
    ASSERT_EQ(rig.play(), 0);
    uint32_t now = 0;
    for (const auto& a : c.actions) {
        rig.advance(a.atMs - now);
        now = a.atMs;
        if (a.what == 'p') rig.sequencer.pause(1);
        if (a.what == '2') rig.sequencer.setSpeed(200);
        EXPECT_EQ(VOR_STATUS_GET(rig.status(), State), a.state) << "at " << a.atMs << " ms";
        EXPECT_EQ(rig.sequencer.playState(), a.state == kStatePaused ? kPlayPaused : kPlayPlaying);
    }
    rig.advance(c.untilMs - now);
    EXPECT_EQ(rig.timed(0, true), c.sent);
}

std::vector<TimedMessage> soundOffAt(uint64_t us) {
    std::vector<TimedMessage> out;
    for (const Bytes& m : allSoundOff()) out.push_back({us, m});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Cases, TransportTimes,
                         ::testing::Values(
                             // Paused at 1500 ms for 10 s: 502 ms of song are left to the third note, plus the guard.
                             TransportCase{"PauseResumesInPlace",
                                           {0, 2, 4},
                                           {{1'500, 'p', kStatePaused}, {11'500, 'p', kStatePlaying}},
                                           13'000,
                                           join({noteAt(3'000, 0), noteAt(1'002'000, 1), soundOffAt(1'500'000),
                                                 noteAt(12'004'000, 2)})},
                             // At 1002 ms 2000 ms of song are left to the second note: 1000 ms at double speed.
                             TransportCase{"ASpeedChangeCountsFromItsMoment",
                                           {0, 6},
                                           {{1'002, '2', kStatePlaying}},
                                           2'100,
                                           join({noteAt(3'000, 0), noteAt(2'002'000, 1)})}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SequencerClock, PlayAfterPauseResumes) {
    SequencerRig rig;
    rig.load(notesAt({0, 2}, 4));
    ASSERT_EQ(rig.play(), 0);
    rig.advance(500);
    rig.sequencer.pause(1);
    ASSERT_EQ(rig.play(), 0);
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), State), kStatePlaying);
    EXPECT_EQ(rig.sequencer.playState(), kPlayPlaying);
    EXPECT_TRUE(rig.sequencer.timerRunning());
}

struct SeekCase {
    int32_t seekMs;
    bool playing;          // seek while playing (restarts) or stopped (then play)
    uint32_t untilNoteMs;  // song time from the seek to the second note
};

class SeekInto : public ::testing::TestWithParam<SeekCase> {};

TEST_P(SeekInto, TheNextNoteSoundsWhenTheRestWouldHaveEnded) {
    const SeekCase c = GetParam();
    SequencerRig rig;
    rig.load(notesAt({0, 20}, 24));  // a rest of 10 s between the notes
    if (c.playing) {
        ASSERT_EQ(rig.play(), 0);
        rig.advance(100);
    }
    EXPECT_EQ(rig.sequencer.seek(c.seekMs, 1, {}), 1);
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), State), c.playing ? kStatePlaying : kStateStopped);
    EXPECT_EQ(rig.sequencer.clockMs(), c.seekMs);
    if (!c.playing) {
        ASSERT_EQ(rig.play(), 0);
    }
    rig.recording.start();
    rig.advance(2 + c.untilNoteMs + 5);
    // Two ticks of the start guard, then the rest that was left.
    EXPECT_EQ(rig.recording.sent(), noteAt((2 + uint64_t{c.untilNoteMs}) * 1000, 1));
}

INSTANTIATE_TEST_SUITE_P(Rests, SeekInto,
                         ::testing::Values(SeekCase{4'000, false, 6'000}, SeekCase{4'000, true, 6'000},
                                           SeekCase{9'990, false, 10}, SeekCase{1, false, 9'999}));

TEST(SequencerClock, SeekWhilePausedStopsAndPlayStartsAtTheNewPlace) {
    SequencerRig rig;
    rig.load(notesAt({0, 4, 8}, 10));
    ASSERT_EQ(rig.play(), 0);
    rig.advance(100);
    rig.sequencer.pause(1);
    rig.sequencer.seek(3'000, 1, {});
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), State), kStateStopped);
    rig.sequencer.pause(1);  // not paused any more: nothing happens
    EXPECT_FALSE(rig.sequencer.timerRunning());
    ASSERT_EQ(rig.play(), 0);
    EXPECT_EQ(rig.sequencer.playState(), kPlayPlaying);
    rig.advance(2 + 1'000 + 5);  // the note at 2000 ms lies before the seek, the one at 4000 ms sounds
    EXPECT_EQ(noteOnsSent(rig), 2u);
    EXPECT_EQ(rig.timed(), noteAt(1'002'000, 2));
}

TEST(SequencerClock, SeekBeyondTheEndFinishesAtTheNextTick) {
    SequencerRig rig;
    rig.load(notesAt({0}, 2));
    rig.sequencer.seek(50'000, 1, {});
    ASSERT_EQ(rig.play(), 0);
    rig.advance(3);
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), State), kStateFinished);
    EXPECT_EQ(noteOnsSent(rig), 0u);
}

class RefusingTimer final : public Timer {
public:
    uint64_t nowUs() const noexcept override { return 5'000'000; }
    bool start(uint32_t, Callback) noexcept override { return false; }
    void stop() noexcept override {}
    bool running() const noexcept override { return false; }
    void sleepMs(uint32_t) noexcept override {}
};

TEST(SequencerClock, ATimerThatCannotStartFailsPlayWithError4AndCanBeRetried) {
    SequencerRig rig;
    RefusingTimer timer;
    Sequencer sequencer(timer, rig.output, rig.queue, rig.tones, rig.trace);
    sequencer.setMode(captureMode(1));
    sequencer.setPlayState(kPlayReady);
    Bytes image = notesAt({0}, 2);
    sequencer.prepare(image.data(), image.size(), kDivision);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(sequencer.play(1, {}), 1);
        EXPECT_EQ(sequencer.error(), kErrTimer);
        EXPECT_EQ(VOR_STATUS_GET(sequencer.status(), State), kStateStopped);
        EXPECT_EQ(sequencer.playState(), kPlayReady);
        EXPECT_FALSE(sequencer.timerRunning());
    }
}

// Opening the ports allocates; running out of memory there reaches the caller (the export's
// guard) with the clock stopped and the transport free for the next try.
TEST(SequencerClock, PortsThatRunOutOfMemoryLeavePlayAsItWas) {
    SequencerRig rig;
    rig.load(notesAt({0}, 2));
    rig.ports.finish();
    rig.sequencer.setPlayState(kPlayPortsClosed);
    EXPECT_THROW(rig.sequencer.play(1, []() -> int32_t { throw std::bad_alloc(); }), std::bad_alloc);
    EXPECT_EQ(rig.sequencer.playState(), kPlayPortsClosed);
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), State), kStateStopped);
    EXPECT_FALSE(rig.sequencer.timerRunning());
    ASSERT_EQ(rig.play(), 0);
    EXPECT_EQ(rig.sequencer.playState(), kPlayPlaying);
    EXPECT_TRUE(rig.sequencer.timerRunning());
}

TEST(SequencerClock, WithoutASongNothingPlaysOrSeeks) {
    SequencerRig rig;
    EXPECT_EQ(rig.play(), 1);
    EXPECT_EQ(rig.sequencer.seek(1000, 1, {}), 0);
    rig.sequencer.updatePosition();
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), Bar), 1);
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), CurrentTime), 0u);
}

}  // namespace
}  // namespace vorla::test
