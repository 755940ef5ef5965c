// The built-in synth with the small Debian SoundFont, rendered offline (there is no audio
// device here): notes sound, resets and bank selects are understood, and opening it for audio
// output without an audio device fails like any device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/device_list.h"
#include "engine/platform/fluid_synth_device.h"
#include "engine/playback/errors.h"
#include "engine/playback/port_table.h"
#include "engine/playback/trace.h"

// FluidSynth loads SoundFont samples with OpenMP; libgomp synchronises through futexes that
// ThreadSanitizer cannot see, so its thread pool shows up as races. Read only by TSan builds.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
    return "race:libgomp.so.1\n";
}

namespace vorla::test {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr const char* kSmallSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class SynthTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(kSmallSoundFont, R_OK) != 0) GTEST_SKIP() << "timgm6mb-soundfont is not installed";
        for (const char* v : {"VORLA_MIDI_CAPTURE", "VORLA_SOUNDFONT", "VORLA_AUDIO_DRIVER", "VORLA_SYNTH_GAIN"}) {
            unsetenv(v);
        }
    }

    static std::unique_ptr<FluidSynthDevice> openOffline() {
        SynthConfig config;
        config.soundFont = kSmallSoundFont;
        config.audioDriver = kOfflineDriver;
        std::string why;
        auto synth = FluidSynthDevice::open(config, &why);
        EXPECT_NE(synth, nullptr) << why;
        return synth;
    }

    // The loudest sample of the next `frames` frames.
    static float peak(FluidSynthDevice& synth, size_t frames = 4410) {
        std::vector<float> left(frames), right(frames);
        EXPECT_TRUE(synth.renderFloat(frames, left.data(), right.data()));
        float loudest = 0.0f;
        for (size_t i = 0; i < frames; ++i) loudest = std::max({loudest, std::fabs(left[i]), std::fabs(right[i])});
        return loudest;
    }

    static void send(FluidSynthDevice& synth, const Bytes& message) {
        if (message.front() == 0xF0) {
            EXPECT_TRUE(synth.sendLong(message.data(), message.size()));
        } else {
            EXPECT_TRUE(synth.sendShort(message.data(), message.size()));
        }
    }
};

constexpr float kAudible = 0.001f;
constexpr float kSilent = 1e-6f;  // FluidSynth's idle output is not exactly zero

TEST_F(SynthTest, NoteOnSoundsAndNoteOffFades) {
    auto synth = openOffline();
    ASSERT_NE(synth, nullptr);
    EXPECT_TRUE(synth->offline());
    EXPECT_DOUBLE_EQ(synth->sampleRate(), 44100.0);
    EXPECT_LT(peak(*synth), kSilent);
    send(*synth, {0x90, 60, 100});
    EXPECT_GT(peak(*synth), kAudible);
    send(*synth, {0x80, 60, 0});
    peak(*synth, 44100 * 3);  // the release and the reverb tail
    EXPECT_LT(peak(*synth), kAudible);
}

// What the song and the resets send must reach the synth: each case sends its messages, then
// hears the note (or silence after the release and the reverb).
TEST_F(SynthTest, MessagesReachTheSynth) {
    const Bytes gmOn = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const Bytes gsReset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    const Bytes xgOn = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    struct Case {
        const char* name;
        std::vector<Bytes> messages;
        bool audible;
    };
    const std::vector<Case> cases = {
        {"note after GM System On", {gmOn, {0x90, 64, 100}}, true},
        {"note after GS Reset", {gsReset, {0x90, 64, 100}}, true},
        {"note after XG System On", {xgOn, {0x90, 64, 100}}, true},
        {"a note on another channel", {{0x9F, 64, 100}}, true},
        {"a velocity-0 note-on ends the note", {{0x90, 64, 100}, {0x90, 64, 0}}, false},
        {"volume 0 silences the channel", {{0xB0, 7, 0}, {0x90, 64, 100}}, false},
        {"all sound off stops the note", {{0x90, 64, 100}, {0xB0, 120, 0}}, false},
        {"a reset stops the note", {{0x90, 64, 100}, gsReset}, false},
        {"a long buffer holding a reset and a note", {{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x90, 64, 100}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto synth = openOffline();
        ASSERT_NE(synth, nullptr);
        for (const Bytes& m : c.messages) send(*synth, m);
        if (c.audible) {
            EXPECT_GT(peak(*synth), kAudible);
        } else {
            peak(*synth, 44100 * 3);
            EXPECT_LT(peak(*synth), kAudible);
        }
    }
}

// Bank 127 selects the drum kit after XG System On and a (missing, so substituted) melodic
// bank after GS Reset: the note on channel 1 then sounds like the drum channel's, or not.
TEST_F(SynthTest, BankSelectFollowsTheReset) {
    const Bytes gsReset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    const Bytes xgOn = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    auto render = [&](std::vector<Bytes> messages) {
        auto synth = openOffline();
        std::vector<float> left(8820), right(8820);
        if (!synth) return left;
        for (const Bytes& m : messages) send(*synth, m);
        EXPECT_TRUE(synth->renderFloat(left.size(), left.data(), right.data()));
        return left;
    };
    auto distance = [](const std::vector<float>& a, const std::vector<float>& b) {
        float d = 0.0f;
        for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
        return d;
    };
    const std::vector<float> drums = render({xgOn, {0x99, 38, 100}});
    const std::vector<float> xg = render({xgOn, {0xB0, 0, 127}, {0xC0, 0}, {0x90, 38, 100}});
    const std::vector<float> gs = render({gsReset, {0xB0, 0, 127}, {0xC0, 0}, {0x90, 38, 100}});
    EXPECT_GT(*std::max_element(drums.begin(), drums.end()), kAudible);
    EXPECT_LT(distance(xg, drums), kSilent);
    EXPECT_GT(distance(gs, drums), kAudible);
    EXPECT_GT(*std::max_element(gs.begin(), gs.end()), kAudible);
}

TEST_F(SynthTest, MapperAndDeviceShareOneSynth) {
    setenv("VORLA_AUDIO_DRIVER", kOfflineDriver, 1);
    DeviceList devices;
    ASSERT_EQ(devices.name(0), kSynthName);
    float left[64], right[64];
    EXPECT_FALSE(devices.renderSynth(64, left, right));  // nothing open yet
    Trace trace;
    PortTable ports(devices, trace);
    ModeRecord mode{};
    mode.NumberOfPorts = 2;
    mode.Ports[0].DeviceID = kDeviceMapper;
    mode.Ports[1].DeviceID = 0;
    ASSERT_EQ(ports.init(mode), 0);
    ASSERT_NE(ports.entryForPort(0), ports.entryForPort(1));
    const uint8_t organ[] = {0xC0, 19};  // a held organ note does not fade by itself
    const uint8_t note[] = {0x90, 67, 100};
    ports.sendShort(ports.entryForPort(1), organ, 2);
    ports.sendShort(ports.entryForPort(1), note, 3);
    std::vector<float> l(4410), r(4410);
    ASSERT_TRUE(devices.renderSynth(l.size(), l.data(), r.data()));
    EXPECT_GT(*std::max_element(l.begin(), l.end()), kAudible);
    ASSERT_EQ(devices.setOption("gain", "0"), 0);   // the playing synth follows the gain at once
    std::vector<float> tailL(44100), tailR(44100);  // the reverb still rings for a while
    ASSERT_TRUE(devices.renderSynth(tailL.size(), tailL.data(), tailR.data()));
    ASSERT_TRUE(devices.renderSynth(l.size(), l.data(), r.data()));
    EXPECT_LT(*std::max_element(l.begin(), l.end()), kAudible);
    ports.finish();
    EXPECT_FALSE(devices.renderSynth(64, left, right));
    unsetenv("VORLA_AUDIO_DRIVER");
}

// Closing the synth keeps its SoundFont loaded (opening it again is quick and needs no file),
// but what the last song left behind is gone: held notes, channel settings.
TEST_F(SynthTest, OpenedAgainItIsFreshButKeepsItsSoundFont) {
    setenv("VORLA_AUDIO_DRIVER", kOfflineDriver, 1);
    char folder[] = "/tmp/vorla-sf-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string copy = std::string(folder) + "/TimGM6mb.sf2";
    std::filesystem::copy_file(kSmallSoundFont, copy);
    DeviceOptions options;
    options.soundFont = copy;
    options.soundFontFolders = {};
    DeviceList devices(options);
    ASSERT_EQ(devices.name(0), kSynthName);

    auto play = [&](MidiOutDevice& device, const std::vector<Bytes>& messages, size_t frames) {
        for (const Bytes& m : messages) {
            if (m.front() == 0xF0) {
                device.sendLong(m.data(), m.size());
            } else {
                device.sendShort(m.data(), m.size());
            }
        }
        std::vector<float> l(frames), r(frames);
        EXPECT_TRUE(devices.renderSynth(frames, l.data(), r.data()));
        float loudest = 0.0f;
        for (size_t i = frames / 2; i < frames; ++i) loudest = std::max({loudest, std::fabs(l[i]), std::fabs(r[i])});
        return loudest;  // of the second half
    };
    auto first = devices.open(0);
    ASSERT_NE(first, nullptr);
    // A held organ note (it does not fade) and a silenced channel 2.
    EXPECT_GT(play(*first, {{0xC0, 19}, {0x90, 60, 100}, {0xB1, 7, 0}}, 8820), kAudible);
    first.reset();
    std::filesystem::remove_all(folder);

    auto again = devices.open(0);
    ASSERT_NE(again, nullptr);
    EXPECT_LT(play(*again, {}, 44100 * 2), kAudible);            // the organ note is gone
    EXPECT_GT(play(*again, {{0x91, 64, 100}}, 8820), kAudible);  // channel 2 has its volume back
    unsetenv("VORLA_AUDIO_DRIVER");
}

TEST_F(SynthTest, WithoutAnAudioDeviceOpeningFailsWithError3) {
    if (::access("/dev/snd", F_OK) == 0) GTEST_SKIP() << "this machine has sound devices";
    struct Case {
        const char* driver;
        const char* diagnostic;
    };
    const std::vector<Case> cases = {
        {"alsa", "no audio output through \"alsa\""},
        {"no-such-driver", "no audio output through \"no-such-driver\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        DeviceList devices;
        ASSERT_EQ(devices.setOption("audio-driver", c.driver), 0);
        Trace trace;
        PortTable ports(devices, trace);
        ModeRecord mode{};
        mode.NumberOfPorts = 1;
        mode.Ports[0].DeviceID = kDeviceMapper;
        EXPECT_EQ(ports.init(mode), 1);
        EXPECT_EQ(ports.error(), kErrDevice);
        EXPECT_NE(ports.lastDiagnostic().find(c.diagnostic), std::string::npos) << ports.lastDiagnostic();
        EXPECT_EQ(ports.lastDiagnostic().rfind("Vorla Synth: ", 0), 0u);
    }
}

TEST_F(SynthTest, ASoundFontThatIsNoSoundFontFailsToOpen) {
    SynthConfig config;
    config.soundFont = "/etc/hostname";
    config.audioDriver = kOfflineDriver;
    std::string why;
    EXPECT_EQ(FluidSynthDevice::open(config, &why), nullptr);
    EXPECT_NE(why.find("cannot load the SoundFont /etc/hostname"), std::string::npos) << why;
}

}  // namespace
}  // namespace vorla::test
