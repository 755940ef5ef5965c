// Notes sent to the built-in synth while it plays sound at the intervals they were sent, not on the
// grid of the audio buffers: the real FluidSynth rendered buffer by buffer in real time at the
// drivers' buffer sizes, and the placing of events in the buffers, case by case.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/fluid_synth_device.h"
#include "engine/platform/synth_event_queue.h"

namespace vorla::test {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
constexpr const char* kSmallSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Where notes start: the first 32-frame hop whose peak jumps above twice the peak of the hops
// 1.5 to 8 ms before it (a woodblock's attack over the previous note's decay; the hop just before
// may hold the attack's first frames), at least 15 ms apart.
std::vector<size_t> onsets(const std::vector<float>& left, const std::vector<float>& right, double sampleRate) {
    constexpr size_t kHop = 32;
    std::vector<float> peaks;
    for (size_t at = 0; at + kHop <= left.size(); at += kHop) {
        float top = 0.0f;
        for (size_t i = at; i < at + kHop; ++i) top = std::max(top, std::fabs(left[i]) + std::fabs(right[i]));
        peaks.push_back(top);
    }
    const auto minGap = static_cast<size_t>(sampleRate * 0.015);
    std::vector<size_t> found;
    for (size_t k = 6; k < peaks.size(); ++k) {
        const float before =
            *std::max_element(peaks.begin() + static_cast<long>(k) - 6, peaks.begin() + static_cast<long>(k) - 1);
        const size_t frame = k * kHop;
        if (peaks[k] > 0.01f && peaks[k] > 2.0f * before + 0.002f && (found.empty() || frame - found.back() > minGap)) {
            found.push_back(frame);
        }
    }
    return found;
}

double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The synth without a driver of its own: the test's thread asks for its buffers.
std::unique_ptr<FluidSynthDevice> callerDrivenSynth(std::string& why, AudioPeriod period = {}) {
    SynthConfig config;
    config.soundFont = kSmallSoundFont;
    config.audioDriver = kCallerDriver;
    config.period = period;
    return FluidSynthDevice::open(config, &why);
}

// A note sent, half a buffer waited (the note then lies in the middle of the interval the next
// buffer stands for, or after a longer wait at its start), the next buffer rendered: its loudest
// sample.
float loudestBufferAfterANote(FluidSynthDevice& synth, int frames) {
    const uint8_t note[] = {0x90, 60, 110};
    if (!synth.sendShort(note, sizeof note)) return 0.0f;
    std::this_thread::sleep_for(std::chrono::duration<double>(frames / synth.sampleRate() / 2));
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    if (!synth.renderPeriod(frames, left.data(), right.data())) return 0.0f;
    float loudest = 0.0f;
    for (size_t i = 0; i < left.size(); ++i) loudest = std::max({loudest, std::fabs(left[i]), std::fabs(right[i])});
    return loudest;
}

// A driver's audio thread and a sender, as the engine's sequencer sends: 20 woodblock notes 30 ms
// apart (each ended 10 ms later). The onsets in the rendered audio must be as far apart as the
// notes were when sent (the times the sender took, not the ideal ones), within 3 ms and however
// unevenly this machine woke the audio thread.
TEST(SynthTiming, NotesSoundAtTheIntervalsTheyWereSent) {
    if (::access(kSmallSoundFont, R_OK) != 0) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
    struct Case {
        const char* name;
        int frames;
    };
    for (const Case& c : {Case{"one PulseAudio period of 2048 frames", 2048}, Case{"a period of 1024 frames", 1024}}) {
        SCOPED_TRACE(c.name);
        std::string why;
        auto synth = callerDrivenSynth(why, {c.frames, 2});
        ASSERT_NE(synth, nullptr) << why;
        const double rate = synth->sampleRate();

        std::vector<float> left, right;
        std::vector<double> lateness;  // ms past each buffer's due time
        std::atomic<bool> stop{false};
        std::thread audio([&] {
            std::vector<float> l(static_cast<size_t>(c.frames)), r(static_cast<size_t>(c.frames));
            const auto period =
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(c.frames / rate));
            const Clock::time_point first = Clock::now();
            for (int k = 0; !stop.load(); ++k) {
                const Clock::time_point due = first + k * period;
                std::this_thread::sleep_until(due);
                lateness.push_back(millis(Clock::now() - due));
                ASSERT_TRUE(synth->renderPeriod(c.frames, l.data(), r.data()));
                left.insert(left.end(), l.begin(), l.end());
                right.insert(right.end(), r.begin(), r.end());
            }
        });

        auto send = [&](const Bytes& m) { EXPECT_TRUE(synth->sendShort(m.data(), m.size())); };
        send({0xC0, 115});  // woodblock
        send({0xB0, 91, 0});
        send({0xB0, 93, 0});
        // Each note 30 ms after the one before was really sent: a late wake-up of this thread
        // never brings two notes closer together than that.
        std::vector<Clock::time_point> sent;
        Clock::time_point due = Clock::now() + std::chrono::milliseconds(200);
        for (int i = 0; i < 20; ++i) {
            std::this_thread::sleep_until(due);
            sent.push_back(Clock::now());
            send({0x90, 60, 110});
            std::this_thread::sleep_until(sent.back() + std::chrono::milliseconds(10));
            send({0x80, 60, 0});
            due = sent.back() + std::chrono::milliseconds(30);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop = true;
        audio.join();

        const auto [early, late] = std::minmax_element(lateness.begin(), lateness.end());
        const double tolerance = 3.0 + (*late - *early);
        const std::vector<size_t> found = onsets(left, right, rate);
        std::string times = "audio thread lateness ";
        times.append(std::to_string(*early)).append("..").append(std::to_string(*late)).append(" ms; sent at (ms):");
        for (const Clock::time_point& t : sent) times.append(" ").append(std::to_string(millis(t - sent.front())));
        times += "; heard at (ms):";
        for (size_t f : found) times.append(" ").append(std::to_string(1000.0 * static_cast<double>(f) / rate));
        ASSERT_EQ(found.size(), sent.size()) << times;
        for (size_t i = 1; i < found.size(); ++i) {
            const double heard = 1000.0 * static_cast<double>(found[i] - found[i - 1]) / rate;
            EXPECT_NEAR(heard, millis(sent[i] - sent[i - 1]), tolerance) << "note " << i << "; " << times;
        }
    }
}

// Once nothing has sounded for the effects' tail the synth is no longer run; a note waiting in the
// queue must open it again for the buffer the note falls in, not one buffer later.
TEST(SynthTiming, ANoteAfterALongSilenceSoundsInItsBuffer) {
    if (::access(kSmallSoundFont, R_OK) != 0) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
    std::string why;
    auto synth = callerDrivenSynth(why);
    ASSERT_NE(synth, nullptr) << why;
    constexpr int kFrames = 2048;
    std::vector<float> left(kFrames), right(kFrames);
    const auto silence = static_cast<int>(SilenceGate::kTailSeconds * synth->sampleRate() / kFrames) + 2;
    for (int i = 0; i < silence; ++i) ASSERT_TRUE(synth->renderPeriod(kFrames, left.data(), right.data()));
    EXPECT_GT(loudestBufferAfterANote(*synth, kFrames), 0.001f);
}

// An audio thread that takes no more buffers (its sound server went away) must not hold the
// senders half a second per message: once the queue is full and one message has waited in vain
// the rest are dropped at once (20,000 here: the queue holds about 4,000, and a wait for each of
// the others would take hours), and once buffers are taken again a note gets through.
TEST(SynthTiming, AStalledAudioThreadHoldsTheSendersOnlyOnce) {
    if (::access(kSmallSoundFont, R_OK) != 0) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
    std::string why;
    auto synth = callerDrivenSynth(why);
    ASSERT_NE(synth, nullptr) << why;
    const uint8_t on[] = {0x90, 60, 110};
    const uint8_t off[] = {0x80, 60, 0};
    for (int i = 0; i < 20000; ++i) ASSERT_TRUE(synth->sendShort(i % 2 ? off : on, 3));

    constexpr int kFrames = 2048;
    std::vector<float> left(kFrames), right(kFrames);
    ASSERT_TRUE(synth->renderPeriod(kFrames, left.data(), right.data()));  // takes what was queued
    EXPECT_GT(loudestBufferAfterANote(*synth, kFrames), 0.001f);
}

// What the audio thread does with one buffer, as text: "r0+30" renders frames 0..29, "903C64"
// applies that message; buffers are separated by " | ".
class Recorder final : public SynthEventQueue::Sink {
public:
    void render(int from, int count) noexcept override {
        log.append("r").append(std::to_string(from)).append("+").append(std::to_string(count)).append(" ");
    }
    void apply(const uint8_t* bytes, size_t count) noexcept override {
        for (size_t i = 0; i < count; ++i) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
            log += hex;
        }
        log += " ";
    }
    std::string log;
};

// The queue at 1000 frames a second (a frame is a millisecond), buffers of 100 frames: a buffer
// asked for at time T stands for the interval T-100..T.
TEST(SynthEventQueue, EventsGoWhereTheirTimesFallInTheBuffers) {
    constexpr int64_t kMs = 1000000;
    struct Sent {
        int64_t ms;
        Bytes message;
    };
    struct Case {
        const char* name;
        std::vector<Sent> sent;
        std::vector<int64_t> buffersAt;  // ms
        const char* expected;
    };
    const Bytes on0 = {0x90, 60, 100}, off0 = {0x80, 60, 0}, on1 = {0x91, 62, 100}, soundOff0 = {0xB0, 120, 0};
    const std::vector<Case> cases = {
        {"each event at its offset, in order",
         {{930, on0}, {950, off0}, {950, on1}},
         {1000},
         "r0+30 903C64 r30+20 803C00 913E64 r50+50 "},
        {"events sent before the interval (a stall) at the start, in order",
         {{500, on1}, {600, on0}},
         {1000},
         "913E64 903C64 r0+100 "},
        {"an event after the interval waits for the next buffer",
         {{1010, on0}},
         {1000, 1100},
         "r0+100 | r0+10 903C64 r10+90 "},
        {"a late buffer starts the clock again from now",
         {{1200, on0}, {1450, on1}},
         {1000, 1500},
         "r0+100 | 903C64 r0+50 913E64 r50+50 "},
        {"all sound off drops its channel's pending note-ons and goes at once with what came before",
         {{950, on0}, {955, on1}, {960, off0}, {990, soundOff0}, {995, on0}},
         {1000},
         "913E64 803C00 B07800 r0+95 903C64 r95+5 "},
        {"a system reset drops every pending note-on",
         {{950, on0}, {960, on1}, {970, {0xC1, 5}}, {980, {0xFF}}},
         {1000},
         "C105 FF r0+100 "},
        {"a clear sent after the interval still goes at once",
         {{940, on0}, {1050, soundOff0}},
         {1000},
         "B07800 r0+100 "},
        {"an exclusive message whole",
         {{950, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}},
         {1000},
         "r0+50 F07E7F0901F7 r50+50 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SynthEventQueue queue(1000.0);
        for (const Sent& s : c.sent) ASSERT_TRUE(queue.push(s.message.data(), s.message.size(), s.ms * kMs));
        Recorder recorder;
        for (size_t i = 0; i < c.buffersAt.size(); ++i) {
            if (i > 0) recorder.log += "| ";
            queue.play(c.buffersAt[i] * kMs, 100, recorder);
        }
        EXPECT_EQ(recorder.log, c.expected);
        EXPECT_FALSE(queue.pending());
    }
}

// A queue the audio thread no longer empties refuses more, and takes events again once emptied;
// a reset drops what waits.
TEST(SynthEventQueue, AFullQueueRefusesUntilPlayed) {
    SynthEventQueue queue(1000.0);
    const Bytes on = {0x90, 60, 100};
    int taken = 0;
    while (queue.push(on.data(), on.size(), 0)) ++taken;
    EXPECT_GT(taken, 1000);
    Recorder recorder;
    queue.play(1000000, 100, recorder);
    EXPECT_FALSE(queue.pending());
    EXPECT_TRUE(queue.push(on.data(), on.size(), 0));
    queue.reset();
    EXPECT_FALSE(queue.pending());
}

}  // namespace
}  // namespace vorla::test
