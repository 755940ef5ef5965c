// The device list: the capture devices and their log format, the mapper rule, the SoundFont
// search, and the options with their environment variables.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <rtmidi/RtMidi.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/alsa_device.h"
#include "engine/platform/capture_device.h"
#include "engine/platform/device_list.h"
#include "support/capture_log.h"

namespace vorla::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Integer arithmetic drops the part below a microsecond: 2 s and 500999 ns give 2000500. Readings
// before and after a send can bracket a logged time because both count on the monotonic clock.
uint64_t monotonicMicros() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

// The raw lines without their newlines, for checks on the exact text. A file that cannot be opened
// gives an empty list.
std::vector<std::string> lines(const std::string& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A folder of its own for one test, removed afterwards.
struct Scratch {
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "vorla-devices-XXXXXX").string();
        // mkdtemp writes the final name over the X characters, so it needs a writable buffer with
        // a terminating zero.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        // A throwing constructor means the destructor does not run, and there is no folder to
        // remove at this point.
        if (!mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
        path = name.data();
    }
    ~Scratch() {
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // Creates a file holding just the four bytes "RIFF" and returns its full path. That is enough
    // for tests that look for a SoundFont or list the synth without opening it.
    std::string touch(const std::string& file) const {
        std::string p = path + "/" + file;
        std::ofstream(p) << "RIFF";
        return p;
    }
    std::string path;
};

// Valid numbers are 0 to 3. Number 4 has an empty name, while -1 stands for the mapper and takes
// the name of the device it resolves to.
TEST(CaptureDevices, TheListIsExactlyFourCaptureDevices) {
    CaptureFolder capture;
    setenv("VORLA_MAPPER_DEVICE", "2", 1);  // the capture list ignores it: the mapper is Capture 0
    DeviceList devices;
    ASSERT_EQ(devices.count(), 4);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(devices.name(n), "Capture " + std::to_string(n));
    EXPECT_EQ(devices.name(4), "");
    EXPECT_EQ(devices.mapperDevice(), 0);
    EXPECT_EQ(devices.name(-1), "Capture 0");
    // The environment belongs to the whole test process, so the variable is removed before other
    // tests build a DeviceList.
    unsetenv("VORLA_MAPPER_DEVICE");
}

// Sends through the mapper and through device 3, then checks that each log holds its own messages
// and that device 1 has none. The mapper's two messages must turn up in the log of device 0.
TEST(CaptureDevices, EachMessageIsOneLineOfTimeAndUpperCaseHex) {
    CaptureFolder capture;
    DeviceList devices;
    auto mapper = devices.open(-1);
    auto third = devices.open(3);
    ASSERT_NE(mapper, nullptr);
    ASSERT_NE(third, nullptr);
    // Taken before the first send, and its counterpart after the last, so each logged time has to
    // lie between the two.
    const uint64_t before = monotonicMicros();
    const uint8_t note[] = {0x9A, 0x3C, 0x7F};
    const uint8_t program[] = {0xC0, 0x05};
    const uint8_t reset[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
    EXPECT_TRUE(mapper->sendShort(note, 3));
    EXPECT_TRUE(mapper->sendShort(program, 2));
    EXPECT_TRUE(third->sendLong(reset, sizeof reset));
    // A message of length zero is refused and must not leave a line; the size check on device 3's
    // log below would show one.
    EXPECT_FALSE(third->sendShort(note, 0));
    const uint64_t after = monotonicMicros();

    std::vector<std::string> zero = lines(captureLogPath(capture.path(), 0));
    ASSERT_EQ(zero.size(), 2u);
    // The text itself is matched because parsed values would not show letter case or spacing. The
    // pattern demands a decimal time, one blank between fields and upper-case hex.
    const std::regex shape("([0-9]+) (9A 3C 7F|C0 05)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(zero[0], m, shape)) << zero[0];
    EXPECT_EQ(m[2], "9A 3C 7F");
    ASSERT_TRUE(std::regex_match(zero[1], m, shape)) << zero[1];
    EXPECT_EQ(m[2], "C0 05");

    auto logged = readCapture(capture.path(), 3);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].bytes, Bytes(reset, reset + sizeof reset));
    EXPECT_GE(logged[0].micros, before);
    EXPECT_LE(logged[0].micros, after);
    auto first = readCapture(capture.path(), 0);
    // Equal times are allowed: two sends can fall within the same microsecond.
    EXPECT_LE(first[0].micros, first[1].micros);
    EXPECT_TRUE(readCapture(capture.path(), 1).empty());
}

// A bad folder does not shorten the list. The failure appears when a device is opened, as a null
// result with a diagnostic naming the device.
TEST(CaptureDevices, AnUnwritableFolderCannotBeOpened) {
    setenv("VORLA_MIDI_CAPTURE", "/nonexistent/vorla-capture", 1);
    DeviceList devices;
    EXPECT_EQ(devices.count(), 4);
    EXPECT_EQ(devices.open(0), nullptr);
    EXPECT_NE(devices.lastDiagnostic().find("Capture 0"), std::string::npos);
    // The reason is what the user is told beside the error, after the environment's lines.
    ASSERT_FALSE(devices.warnings().empty());
    EXPECT_EQ(devices.warnings().back(), devices.lastDiagnostic());
    unsetenv("VORLA_MIDI_CAPTURE");
}

// Checks the choice by calling chooseMapper with made-up lists, so neither the machine's ports nor
// the environment matters. A wanted device that is found wins, then the synth, then the first
// port.
TEST(DeviceList, MapperRule) {
    const DeviceInfo synth{kSynthName, DeviceKind::Synth};
    const DeviceInfo through{"Midi Through:Midi Through Port-0 14:0", DeviceKind::Alsa};
    const DeviceInfo sc88{"SC-88:SC-88 MIDI 1 24:0", DeviceKind::Alsa};
    // wanted is the configured text, either a number or a name, and mapper is the expected index
    // into devices, with -1 for no device.
    struct Case {
        const char* name;
        std::vector<DeviceInfo> devices;
        std::string wanted;
        int32_t mapper;
    };
    // With three devices the valid numbers are 0 to 2, so "3" falls back to the synth at 0. A name
    // ending in "28:0" still finds the port listed with "24:0", because the ALSA address at the
    // end may differ.
    const std::vector<Case> cases = {
        {"no devices", {}, "", -1},
        {"no devices, one wanted", {}, "0", -1},
        {"the synth when nothing is configured", {synth, through, sc88}, "", 0},
        {"the first port without a synth", {through, sc88}, "", 0},
        {"configured by number", {synth, through, sc88}, "2", 2},
        {"configured by name", {synth, through, sc88}, "SC-88:SC-88 MIDI 1 24:0", 2},
        {"configured by name, the ALSA address changed", {synth, through, sc88}, "SC-88:SC-88 MIDI 1 28:0", 2},
        {"configured by name without address", {synth, through, sc88}, "SC-88:SC-88 MIDI 1", 2},
        {"configured number beyond the list: the synth", {synth, through, sc88}, "3", 0},
        {"configured device gone: the synth", {synth, through}, "SC-88:SC-88 MIDI 1 24:0", 0},
        {"configured device gone, no synth: the first port", {through}, "Vorla Synth", 0},
        {"a negative number is not a device", {synth, through}, "-1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeviceList::chooseMapper(c.devices, c.wanted), c.mapper);
    }
}

// Together the rows fix the order: a configured file that exists, then FluidR3_GS, FluidR3_GM,
// TimGM6mb and default-GM. The order in which the files are created plays no part.
TEST(DeviceList, SoundFontSearchOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> files;  // present in the search folder
        std::string configured;          // "@" + file: that file of the folder; else a path
        std::string found;               // file name, or "" for none
    };
    const std::vector<Case> cases = {
        {"nothing installed", {}, "", ""},
        {"the small GM set", {"TimGM6mb.sf2"}, "", "TimGM6mb.sf2"},
        {"FluidR3 GM before TimGM6mb", {"TimGM6mb.sf2", "FluidR3_GM.sf2"}, "", "FluidR3_GM.sf2"},
        {"the GS set first", {"TimGM6mb.sf2", "FluidR3_GM.sf2", "FluidR3_GS.sf2"}, "", "FluidR3_GS.sf2"},
        {"the alternatives last", {"default-GM.sf2", "TimGM6mb.sf2"}, "", "TimGM6mb.sf2"},
        {"only an alternative", {"default-GM.sf2"}, "", "default-GM.sf2"},
        {"a configured file first", {"FluidR3_GS.sf2", "mine.sf2"}, "@mine.sf2", "mine.sf2"},
        {"a configured file that is missing: the search", {"TimGM6mb.sf2"}, "/nonexistent/x.sf2", "TimGM6mb.sf2"},
        {"unknown names are not taken", {"Other.sf2"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so files from the row before cannot be found.
        Scratch folder;
        for (const std::string& f : c.files) folder.touch(f);
        DeviceOptions options;
        // The first folder does not exist, which makes every row also check that the search passes
        // over it and goes on.
        options.soundFontFolders = {folder.path + "/missing", folder.path};
        // The folder's name is known only at run time, so "@mine.sf2" is turned into a path inside
        // it here. Other texts, the empty one included, are passed on as they are.
        options.soundFont = c.configured.rfind("@", 0) == 0 ? folder.path + "/" + c.configured.substr(1) : c.configured;
        EXPECT_EQ(DeviceList::findSoundFont(options), c.found.empty() ? "" : folder.path + "/" + c.found);
    }
}

// Ports of the machine may still be listed, so the test asserts what holds with or without them:
// no entry is a synth, and the mapper is 0 or -1 to match.
TEST(DeviceList, WithoutSoundFontTheSynthIsNotListed) {
    unsetenv("VORLA_MIDI_CAPTURE");
    unsetenv("VORLA_SOUNDFONT");
    Scratch empty;
    DeviceOptions options;
    options.soundFontFolders = {empty.path};
    DeviceList devices(options);
    for (const DeviceInfo& d : devices.devices()) EXPECT_NE(d.kind, DeviceKind::Synth) << d.name;
    // The mapper falls back to the first ALSA port; with none there is no device at all.
    EXPECT_EQ(devices.mapperDevice(), devices.count() > 0 ? 0 : -1);
    // The message for a missing mapper can be checked only where the list is empty, that is, on a
    // machine without ports.
    if (devices.count() == 0) {
        EXPECT_EQ(devices.open(-1), nullptr);
        EXPECT_EQ(devices.lastDiagnostic(), "no MIDI output device for the mapper");
    }
}

// The font is named directly and the search folders are left empty, so a SoundFont installed on
// the machine cannot take its place.
TEST(DeviceList, WithSoundFontTheSynthComesFirstAndIsTheMapper) {
    unsetenv("VORLA_MIDI_CAPTURE");
    unsetenv("VORLA_MAPPER_DEVICE");
    Scratch folder;
    DeviceOptions options;
    options.soundFont = folder.touch("mine.sf2");
    options.soundFontFolders = {};
    DeviceList devices(options);
    // At least one, not exactly one: the machine's ALSA ports may follow the synth.
    ASSERT_GE(devices.count(), 1);
    EXPECT_EQ(devices.name(0), kSynthName);
    EXPECT_EQ(devices.mapperDevice(), 0);
    EXPECT_EQ(devices.name(-1), kSynthName);
}

// Follows one DeviceList through three stages: values set by option, environment variables laid
// over them, and options taken back with null. The stages build on each other, so their order
// matters.
TEST(DeviceList, OptionsAndTheirEnvironmentVariables) {
    // Variables left from outside would hide the option values that the first stage reads back.
    for (const char* v :
         {"VORLA_SOUNDFONT", "VORLA_SYNTH_GAIN", "VORLA_AUDIO_DRIVER", "VORLA_MAPPER_DEVICE", "VORLA_AUDIO_PERIOD"})
        unsetenv(v);
    DeviceList devices;
    struct Case {
        const char* key;
        const char* value;
        int32_t result;
    };
    // Accepted values come before refused ones for the same key, so the values read back
    // afterwards also prove that a refusal changes nothing: gain must still be 0.8 after five bad
    // texts. Keys are case-sensitive, which is why "SoundFont" is refused.
    const std::vector<Case> cases = {
        {"soundfont", "/music/GS.sf2", 0},
        {"gain", "0.8", 0},
        {"audio-driver", "pulseaudio", 0},
        {"mapper-device", "SC-88", 0},
        {"audio-period", "256x4", 0},
        {"audio-period", "32", -1},
        {"gain", "loud", -1},
        {"gain", "10.5", -1},
        {"gain", "-1", -1},
        {"gain", "0.8x", -1},
        {"gain", "nan", -1},
        {"volume", "1", -1},
        {"SoundFont", "/x.sf2", -1},
        {nullptr, "1", -1},
    };
    for (const Case& c : cases) {
        // A null key cannot be streamed as text, so it is given a printable name.
        SCOPED_TRACE(c.key ? c.key : "(null)");
        EXPECT_EQ(devices.setOption(c.key, c.value), c.result);
    }
    DeviceOptions set = devices.effectiveOptions();
    EXPECT_EQ(set.soundFont, "/music/GS.sf2");
    EXPECT_DOUBLE_EQ(set.gain, 0.8);
    EXPECT_EQ(set.audioDriver, "pulseaudio");
    EXPECT_EQ(set.mapperDevice, "SC-88");
    EXPECT_EQ(set.audioPeriod, (AudioPeriod{256, 4}));

    // The environment outranks the options. The list already exists here, so these values count
    // only because effectiveOptions reads the environment when called.
    setenv("VORLA_SOUNDFONT", "/env/font.sf2", 1);
    setenv("VORLA_SYNTH_GAIN", "1.5", 1);
    setenv("VORLA_AUDIO_DRIVER", "alsa", 1);
    setenv("VORLA_MAPPER_DEVICE", "1", 1);
    setenv("VORLA_AUDIO_PERIOD", "512", 1);
    DeviceOptions env = devices.effectiveOptions();
    EXPECT_EQ(env.soundFont, "/env/font.sf2");
    EXPECT_DOUBLE_EQ(env.gain, 1.5);
    EXPECT_EQ(env.audioDriver, "alsa");
    EXPECT_EQ(env.mapperDevice, "1");
    // A period without a count gets 2, so "512" means 512x2.
    EXPECT_EQ(env.audioPeriod, (AudioPeriod{512, 2}));
    setenv("VORLA_SYNTH_GAIN", "very", 1);  // a bad value in the environment is ignored
    // The fallback is the value set by option, 0.8, and not the built-in default.
    EXPECT_DOUBLE_EQ(devices.effectiveOptions().gain, 0.8);
    setenv("VORLA_AUDIO_PERIOD", "short", 1);
    EXPECT_EQ(devices.effectiveOptions().audioPeriod, (AudioPeriod{256, 4}));
    // The warning has to begin with the variable and its bad text and also name the period used
    // instead. The whole list is searched because other variables may add lines of their own.
    bool warned = false;
    for (const std::string& line : devices.environmentWarnings()) {
        warned |= line.find("VORLA_AUDIO_PERIOD 'short' is not FRAMES or FRAMESxCOUNT") == 0 &&
                  line.find("using 256x4") != std::string::npos;
    }
    EXPECT_TRUE(warned);
    // Null takes back the 256x4 set earlier. The variable still holds "short", so it is removed
    // before the default is read.
    EXPECT_EQ(devices.setOption("audio-period", nullptr), 0);
    unsetenv("VORLA_AUDIO_PERIOD");
    EXPECT_EQ(devices.effectiveOptions().audioPeriod, AudioPeriod{});

    EXPECT_EQ(devices.setOption("gain", nullptr), 0);  // null: back to the default
    unsetenv("VORLA_SYNTH_GAIN");
    EXPECT_DOUBLE_EQ(devices.effectiveOptions().gain, DeviceOptions{}.gain);
    for (const char* v : {"VORLA_SOUNDFONT", "VORLA_AUDIO_DRIVER", "VORLA_MAPPER_DEVICE"}) unsetenv(v);
}

// The rows mark the limits: 64 and 8192 frames pass while 63 and 8193 fail, and counts of 1 and 65
// fail while 4 and 64 pass. A missing count becomes 2, either case of x is taken, and signs or
// blanks are refused. The twenty-digit number does not fit 64 bits and must be refused, not
// wrapped round.
TEST(SynthAudio, PeriodTexts) {
    struct Case {
        const char* text;
        bool ok;
        AudioPeriod period;
    } cases[] = {
        {"256", true, {256, 2}},   {"128x4", true, {128, 4}}, {"64X64", true, {64, 64}},
        {"8192", true, {8192, 2}}, {"63", false, {}},         {"8193", false, {}},
        {"256x1", false, {}},      {"256x65", false, {}},     {"256x", false, {}},
        {"x4", false, {}},         {"-256", false, {}},       {" 256", false, {}},
        {"256 ", false, {}},       {"", false, {}},           {"99999999999999999999", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Fresh for each row, so a refused text has to leave the default value, which the table
        // writes as {}.
        AudioPeriod period;
        EXPECT_EQ(parseAudioPeriod(c.text, period), c.ok);
        EXPECT_EQ(period, c.period);  // unchanged when the text is refused
    }
    AudioPeriod period;
    EXPECT_FALSE(parseAudioPeriod(nullptr, period));
}

// The default buffer is a player's, between 20 and 50 ms, whatever the driver buffers; a period
// that is set is used as it is.
TEST(SynthAudio, DefaultPeriodPerDriver) {
    // period is what was set, with {} for nothing, and used is what should result. For ALSA the
    // delay is the whole buffer plus one period: 3 x 1024 frames at 44100 per second are 69.7 ms.
    // For PulseAudio it is two periods, so 2 x 2048 frames give 92.9 ms.
    struct Case {
        const char* driver;
        AudioPeriod period;
        AudioPeriod used;
        double ms;  // at 44.1 kHz
    } cases[] = {
        // PulseAudio is asked for one period; the events wait one period more everywhere
        {"pulseaudio", {}, {2048, 2}, 92.9},      {"alsa", {}, {1024, 2}, 69.7},      {"pipewire", {}, {1024, 2}, 69.7},
        {"pulseaudio", {256, 4}, {256, 4}, 11.6}, {"alsa", {256, 4}, {256, 4}, 29.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        EXPECT_EQ(effectiveAudioPeriod(c.period, c.driver), c.used);
        // The table's times are rounded to one decimal, which can put them off by up to 0.05.
        EXPECT_NEAR(audioLatencyMs(c.period, c.driver, 44100.0), c.ms, 0.05);
    }
}

// The synth runs while voices sound and for the effects' tail after the last; then it rests
// until the next voice.
TEST(SynthAudio, SilenceGate) {
    constexpr int kRate = 1000;  // frames per second, so the tail is 3000 frames
    // One gate serves all steps, so the rows are a sequence and cannot be reordered or tested
    // alone.
    SilenceGate gate(kRate);
    // A step without voices renders while fewer than 3000 silent frames came before it. After the
    // voice in the tenth row, 2999 frames and then 1 more are rendered, and the next frame is not.
    // Any voice starts the count again from zero.
    struct Step {
        int voices, frames;
        bool render;
    } steps[] = {
        {0, 1000, true},  // a fresh synth may still ring from what came before
        {0, 1000, true}, {0, 1000, true}, {0, 1000, false}, {0, 1000, false}, {2, 1000, true},  // a note: at once
        {0, 1500, true}, {0, 1500, true}, {0, 10, false},   {1, 10, true},    {0, 2999, true},
        {0, 1, true},    {0, 1, false},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gate.render(steps[i].voices, steps[i].frames), steps[i].render);
    }
}

// How a long-message buffer is cut into the messages the synth and the ALSA ports take.
TEST(MidiStream, LongBuffersSplitIntoMessages) {
    // messages lists what should be delivered, in order of delivery; an empty list means the whole
    // buffer is dropped.
    struct Case {
        const char* name;
        Bytes buffer;
        std::vector<Bytes> messages;
    };
    // Running status lets data bytes reuse the last channel status: 90 3C 64 3E 64 holds two
    // messages, and the second gets its 90 back. A real-time byte such as F8 is delivered as soon
    // as it is met, ahead of the message it interrupts. An exclusive message ends the reuse, so
    // the 07 50 after its F7 yields nothing.
    const std::vector<Case> cases = {
        {"one exclusive message", {0xF0, 0x41, 0xF7}, {{0xF0, 0x41, 0xF7}}},
        {"two exclusive messages back to back",
         {0xF0, 0x41, 0x10, 0xF7, 0xF0, 0x43, 0xF7},
         {{0xF0, 0x41, 0x10, 0xF7}, {0xF0, 0x43, 0xF7}}},
        {"a user reset of controllers", {0xB0, 0x79, 0x00, 0xB1, 0x79, 0x00}, {{0xB0, 0x79, 0x00}, {0xB1, 0x79, 0x00}}},
        {"running status is written out", {0x90, 0x3C, 0x64, 0x3E, 0x64}, {{0x90, 0x3C, 0x64}, {0x90, 0x3E, 0x64}}},
        {"one-byte data messages", {0xC0, 0x05, 0x06, 0xD3, 0x40}, {{0xC0, 0x05}, {0xC0, 0x06}, {0xD3, 0x40}}},
        {"real-time bytes between data bytes", {0x90, 0x3C, 0xF8, 0x64}, {{0xF8}, {0x90, 0x3C, 0x64}}},
        {"system common messages", {0xF2, 0x01, 0x02, 0xF6, 0xF3, 0x05}, {{0xF2, 0x01, 0x02}, {0xF6}, {0xF3, 0x05}}},
        {"an exclusive message cut by a status byte", {0xF0, 0x41, 0x90, 0x3C, 0x64}, {{0x90, 0x3C, 0x64}}},
        {"an unterminated exclusive message at the end", {0xF0, 0x41, 0x42}, {}},
        {"exclusive data cancels running status",
         {0xB0, 0x07, 0x64, 0xF0, 0x7E, 0xF7, 0x07, 0x50},
         {{0xB0, 0x07, 0x64}, {0xF0, 0x7E, 0xF7}}},
        {"stray data and a stray end of exclusive", {0x3C, 0x64, 0xF7}, {}},
        {"an incomplete message at the end", {0x90, 0x3C}, {}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Bytes> got;
        // Each message is copied into a vector of its own, so the comparison does not rely on the
        // pointer after the callback returns. For the empty row the size is zero and the data
        // pointer may be null.
        forEachMidiMessage(c.buffer.data(), c.buffer.size(),
                           [&](const uint8_t* m, size_t n) { got.emplace_back(m, m + n); });
        EXPECT_EQ(got, c.messages);
    }
}

TEST(AlsaPorts, WithoutASequencerThereAreNoneAndNothingIsPrinted) {
    // The opposite condition guards the next test, so a given machine runs one of the two and
    // skips the other.
    if (::access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
    // The ALSA library prints its errors to standard error by default. Capturing starts before the
    // first call so that output from listing as well as from opening would be noticed.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(AlsaDevice::listPorts().empty());
    std::string why;
    EXPECT_EQ(AlsaDevice::open("Midi Through:Midi Through Port-0 14:0", &why), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The reason begins with the name of the requested port, so it can be shown to a user as it
    // stands.
    EXPECT_EQ(why, "Midi Through:Midi Through Port-0 14:0: no ALSA sequencer");
}

// On a machine with a sequencer: what goes to the "Midi Through" port comes out of it again.
TEST(AlsaPorts, MessagesReachTheMidiThroughPort) {
    if (::access("/dev/snd/seq", F_OK) != 0) GTEST_SKIP() << "no ALSA sequencer here";
    std::string through;
    for (const std::string& name : AlsaDevice::listPorts()) {
        // rfind with position 0 tests for a prefix. The program's own client must not be offered
        // as an output device.
        EXPECT_NE(name.rfind(std::string(kAlsaClientName) + ":", 0), 0u) << "our own port listed: " << name;
        if (through.empty() && name.rfind("Midi Through:", 0) == 0) through = name;
    }
    if (through.empty()) GTEST_SKIP() << "no Midi Through port";

    RtMidiIn in(RtMidi::LINUX_ALSA, "Vorla test listener");
    // RtMidi drops exclusive, timing and active-sensing messages by default. The first false lets
    // exclusive messages through, which this test sends; the other two stay filtered.
    in.ignoreTypes(false, true, true);
    // The port count serves as "not found", since valid numbers lie below it; the assertion after
    // the loop checks for that.
    unsigned source = in.getPortCount();
    for (unsigned i = 0; i < in.getPortCount(); ++i) {
        if (in.getPortName(i) == through) source = i;
    }
    ASSERT_LT(source, in.getPortCount());
    // The listener connects before anything is sent, because the port does not keep messages for
    // listeners that come later.
    in.openPort(source, "Listener");

    std::string why;
    auto port = AlsaDevice::open(through, &why);
    ASSERT_NE(port, nullptr) << why;
    const Bytes note = {0x90, 0x3C, 0x64};
    // One buffer with two messages, a six-byte exclusive and a three-byte controller change.
    // Sending it as a long message must deliver them separately, so with the note three messages
    // are expected.
    const Bytes buffer = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0xB0, 0x79, 0x00};
    EXPECT_TRUE(port->sendShort(note.data(), note.size()));
    EXPECT_TRUE(port->sendLong(buffer.data(), buffer.size()));

    const std::vector<Bytes> expected = {note, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {0xB0, 0x79, 0x00}};
    std::vector<Bytes> got;
    // Delivery takes place outside this thread, so the test polls for up to ten seconds. If
    // messages are missing by then, the comparison at the end fails and shows what did arrive.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.size() < expected.size() && std::chrono::steady_clock::now() < giveUp) {
        std::vector<unsigned char> message;
        in.getMessage(&message);
        // getMessage does not block: an empty vector means that nothing is queued yet.
        if (message.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        got.emplace_back(message.begin(), message.end());
    }
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace vorla::test
