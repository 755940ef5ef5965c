// Offline rendering of a song image: the manual timer and the synth stepped together, so sound
// appears at the song time of its events; the sink can stop it; a synth that cannot open fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/playback/errors.h"
#include "engine/playback/offline_render.h"
#include "engine/playback/tone_table.h"
#include "engine/playback/trace.h"
#include "support/smf_builder.h"

namespace vorla::test {
namespace {

constexpr const char* kSmallSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr double kRate = 22050.0;

struct Collected {
    std::vector<float> samples;  // interleaved stereo
    std::vector<int32_t> songMs;
    int stopAfter = -1;  // calls after which the sink says stop; -1 never
};

int32_t collect(void* context, const float* samples, int32_t frames, int32_t songMs) {
    auto* c = static_cast<Collected*>(context);
    c->samples.insert(c->samples.end(), samples, samples + 2 * frames);
    c->songMs.push_back(songMs);
    return c->stopAfter >= 0 && static_cast<int>(c->songMs.size()) >= c->stopAfter ? 1 : 0;
}

// 120 quarters per minute at 480 ticks: a piano note from 1.0 s to 1.5 s, the end at 2.0 s.
Bytes noteAtOneSecond() {
    TrackBuilder t;
    t.event(0, {0xC0, 0x00}).event(960, {0x90, 60, 110}).event(480, {0x80, 60, 64}).end(480);
    return mergedImage(480, t.bytes());
}

class OfflineRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(kSmallSoundFont, R_OK) != 0) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
        mode.NumberOfPorts = 1;
        config.soundFont = kSmallSoundFont;
        config.sampleRate = kRate;
        image = noteAtOneSecond();
        song.image = image.data();
        song.length = image.size();
        song.division = 480;
    }

    ModeRecord mode{};
    SynthConfig config;
    ToneTables tones;
    Trace trace;
    Bytes image;
    RenderSong song;
};

TEST_F(OfflineRenderTest, SoundStartsAtTheSongTimeOfTheNote) {
    OfflineRenderer renderer(config, mode, tones, trace);
    Collected c;
    ASSERT_EQ(renderer.run(song, &collect, &c), kRenderDone) << renderer.diagnostic();
    size_t firstLoud = c.samples.size();
    for (size_t i = 0; i < c.samples.size(); ++i) {
        if (std::fabs(c.samples[i]) > 0.01f) {
            firstLoud = i / 2;
            break;
        }
    }
    ASSERT_LT(firstLoud, c.samples.size() / 2) << "all silent";
    // The first tick only uses up the start guard; a 1 ms step is the timing grain.
    EXPECT_NEAR(firstLoud / kRate, 1.0, 0.01);
    // The song lasts 2 s, then the tail until the release has faded.
    double seconds = c.samples.size() / 2 / kRate;
    EXPECT_GE(seconds, 2.0);
    EXPECT_LE(seconds, 2.01 + OfflineRenderer::kTailMaxMs / 1000.0);
    for (size_t i = 1; i < c.songMs.size(); ++i) ASSERT_GE(c.songMs[i], c.songMs[i - 1]);
    EXPECT_GE(c.songMs.back(), 2000);
}

TEST_F(OfflineRenderTest, TheSinkCanStopTheRender) {
    OfflineRenderer renderer(config, mode, tones, trace);
    Collected c;
    c.stopAfter = 3;
    EXPECT_EQ(renderer.run(song, &collect, &c), kRenderStopped);
    EXPECT_EQ(c.songMs.size(), 3u);
}

TEST_F(OfflineRenderTest, FailuresGiveTheirErrorNumbers) {
    struct Case {
        const char* soundFont;
        bool withSong;
        uint32_t error;
    } cases[] = {
        {"/etc/hostname", true, kErrDevice},  // not a SoundFont
        {kSmallSoundFont, false, kErrBadMidiFile},
    };
    for (const Case& k : cases) {
        SynthConfig broken = config;
        broken.soundFont = k.soundFont;
        OfflineRenderer renderer(broken, mode, tones, trace);
        Collected c;
        RenderSong none;
        EXPECT_EQ(renderer.run(k.withSong ? song : none, &collect, &c), kRenderFailed) << k.soundFont;
        EXPECT_EQ(renderer.error(), k.error) << k.soundFont;
        EXPECT_TRUE(c.songMs.empty());
    }
}

}  // namespace
}  // namespace vorla::test
