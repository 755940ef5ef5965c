// The sequencer on the real timer thread: every event of a short song reaches the device, in
// order, and the notifications arrive in order. The timing itself is measured by the benchmark.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/engine/support/sequencer_rig.h"

namespace vorla::test {
namespace {

TEST(SequencerRealTimer, EveryEventIsSentInOrder) {
    ModeRecord mode = captureMode(2);
    SequencerRig rig(mode, /*realTimer=*/true);
    TrackBuilder t;
    std::vector<Bytes> expected0, expected1;
    std::vector<Posted> notes;
    t.event(0, {0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90});  // 250,000 us per quarter: 480 ticks = 250 ms
    for (uint8_t i = 0; i < 40; ++i) {
        const uint8_t channel = i % 16;
        const uint8_t port = i % 3 == 0 ? 1 : 0;
        t.event(i == 0 ? 0 : 24, {0xFF, 0x21, 0x01, port});  // 12.5 ms apart
        t.event(0, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(40 + i), 100});
        t.event(0, {static_cast<uint8_t>(0xB0 | channel), 10, i});
        auto& expected = port ? expected1 : expected0;
        expected.push_back({static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(40 + i), 100});
        expected.push_back({static_cast<uint8_t>(0xB0 | channel), 10, i});
        notes.push_back({VN_NOTE_ON, static_cast<uintptr_t>(port << 8 | channel), (40 + i) | 100 << 8});
    }
    t.event(24, {0xFF, 0x21, 0x01, 0x00});
    for (uint8_t i = 0; i < 40; ++i) {
        t.event(i == 0 ? 0 : 6, {static_cast<uint8_t>(0x80 | (i % 16)), static_cast<uint8_t>(40 + i), 0});
        expected0.push_back({static_cast<uint8_t>(0x80 | (i % 16)), static_cast<uint8_t>(40 + i), 0});
    }
    t.end(24);
    rig.load(mergedImage(480, t.bytes()));
    ASSERT_EQ(rig.play(), 0);

    // About 0.65 s of song; generous for a slow, busy machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (VOR_STATUS_GET(rig.status(), State) != kStateFinished && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(VOR_STATUS_GET(rig.status(), State), kStateFinished);
    EXPECT_EQ(rig.channelMessages(0), expected0);
    EXPECT_EQ(rig.channelMessages(1), expected1);
    rig.drainNotifications();
    EXPECT_EQ(rig.recorder.posted(VN_NOTE_ON), notes);
    rig.sequencer.updatePosition();
    EXPECT_EQ(VOR_STATUS_GET(rig.status(), CurrentTime), VOR_STATUS_GET(rig.status(), SongLength));
}

TEST(SequencerRealTimer, StopAndRestartWhilePlaying) {
    SequencerRig rig(captureMode(1), /*realTimer=*/true);
    TrackBuilder t;
    for (int i = 0; i < 200; ++i) t.event(i == 0 ? 0 : 48, {0x90, 60, 1});
    t.end();
    rig.load(mergedImage(480, t.bytes()));
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(rig.play(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        rig.sequencer.updatePosition();  // read while the timer thread writes
        rig.sequencer.pause(1);
        rig.sequencer.pause(1);
        rig.sequencer.seek(round * 100, 1, {});
        rig.sequencer.stop();
        EXPECT_FALSE(rig.sequencer.timerRunning());
    }
}

}  // namespace
}  // namespace vorla::test
