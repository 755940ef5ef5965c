// The load steps against a recording environment: order of the steps, results and error numbers,
// the progress texts, the converter step and the WRD script.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "engine/formats/smf_reader.h"
#include "engine/playback/errors.h"
#include "engine/playback/song_loader.h"
#include "shared/cp932.h"
#include "shared/notifications.h"
#include "support/rcp_builder.h"
#include "support/smf_builder.h"

#include "tests/support/scratch_folder.h"

namespace vorla::test {
namespace {

namespace fs = std::filesystem;

class Folder : public ScratchFolder {
public:
    Folder() : ScratchFolder("loader") {}
    // Returns the path it wrote to, ready to pass to loadPath. A subfolder in the name must exist
    // already, because ofstream creates none.
    std::string write(const std::string& name, const Bytes& bytes) const {
        std::string p = file(name);
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p;
    }
};

// Records every call as a line of text; the WRD text is copied when it arrives.
class RecordingEnvironment : public LoadEnvironment, public SetupSink {
public:
    // Progress texts arrive as CP932 pointers in lParam and are logged as UTF-8. A message without
    // a case still leaves a line, so it fails the tests that compare the whole log.
    void send(uint32_t message, uintptr_t, intptr_t lParam) noexcept override {
        switch (message) {
        case VN_PROGRESS: log.push_back("progress " + cp932::toUtf8(reinterpret_cast<const char*>(lParam))); break;
        case VN_PROGRESS_END: log.push_back("end"); break;
        case VN_WRD_TEXT: {
            log.push_back("wrd");
            wrdPointer = reinterpret_cast<const uint8_t*>(lParam);
            // No length is used: the text runs up to the byte 0x1A, without which this loop would
            // read past its end.
            const uint8_t* p = wrdPointer;
            wrdText.clear();
            while (*p != 0x1A) wrdText.push_back(static_cast<char>(*p++));
            break;
        }
        case VN_WRD_END: log.push_back("wrd end"); break;
        default: log.push_back("message " + std::to_string(message));
        }
    }
    void setError(uint32_t number) noexcept override { log.push_back("error " + std::to_string(number)); }
    StatusBlock* statusBlock() noexcept override { return &status; }
    void setMode(const char* name, const ModeRecord* custom) noexcept override {
        log.push_back(std::string("mode ") + name + (custom ? " custom" : ""));
    }
    const ModeRecord& currentMode() noexcept override { return mode; }
    // Makes initPorts throw std::bad_alloc in place of returning, to drive the loader's
    // out-of-memory path; load itself then answers 2, not -1.
    static constexpr int32_t kInitOutOfMemory = -1;
    // Logs first, so a failing start still shows its init line. A nonzero initResult reports
    // kErrDevice here, before the loader sees the result.
    int32_t initPorts() override {
        log.push_back("init");
        if (initResult == kInitOutOfMemory) throw std::bad_alloc();
        if (initResult != 0) setError(kErrDevice);
        return initResult;
    }
    void preparePlayback(const SongDescription& d) noexcept override {
        log.push_back("prepare division " + std::to_string(d.division));
    }
    void stopClock() noexcept override { log.push_back("stop"); }
    SmfkConvertFn converter() noexcept override { return convert; }
    std::string tempFolder() override { return temp; }
    // The environment is its own sink, so appends and flushes land in the same log as the progress
    // texts and their order can be checked.
    SetupSink& setupSink() noexcept override { return *this; }
    void wait(std::chrono::milliseconds d) noexcept override { log.push_back("wait " + std::to_string(d.count())); }
    void append(const uint8_t*, size_t count) noexcept override { log.push_back("append " + std::to_string(count)); }
    void flush() noexcept override { log.push_back("flush"); }

    std::vector<std::string> log;
    StatusBlock status{};
    ModeRecord mode{};
    int32_t initResult = 0;
    SmfkConvertFn convert = nullptr;
    std::string temp;
    const uint8_t* wrdPointer = nullptr;
    std::string wrdText;
};

// The loader member is declared last because members are built in declaration order and destroyed
// in reverse: the four objects it is given exist before it and outlive it.
struct Loader {
    SongMemory song;
    SongDescription desc;
    ImageWriter writer;
    RecordingEnvironment env;
    SongLoader loader{song, desc, writer, env};

    int32_t loadPath(const std::string& path, const char* mode = "GS") {
        return loader.load(path.c_str(), mode, nullptr);
    }
    // The source struct lives on the stack for the length of the call. An empty vector gives
    // length 0 and a data pointer that may be null.
    int32_t loadMemory(const Bytes& bytes, const char* mode = "GS") {
        VorMemorySource source{};
        source.data = bytes.data();
        source.length = static_cast<int32_t>(bytes.size());
        return loader.load(&source, mode, nullptr);
    }
    const uint8_t* image() const { return song.start() + desc.songOffset; }
};

// One note of 480 ticks at division 480, which is one quarter note. Tests that look for the line
// "prepare division 480" depend on this value.
Bytes format0() { return smfFile(0, 480, {TrackBuilder().event(0, {0x90, 60, 100}).event(480, {0x80, 60, 0}).end()}); }

// With 0xAB in the first 128 bytes there is no MThd at offset 0, so the loader has to find the
// header at offset 128.
Bytes withPrefix(const Bytes& smf) {
    Bytes out = smf;
    out.insert(out.begin(), 128, 0xAB);
    return out;
}

// The full log of a first load of format0() with no converter, setup files or WRD script. A load
// over an earlier song has a stop line in front.
const std::vector<std::string> kLoadedSteps = {
    "progress 読み込み中...", "mode GS", "progress MIDIポート準備中...", "init", "prepare division 480", "end",
};

TEST(LoaderPipeline, SmfFromPathAndFromMemory) {
    Folder dir;
    struct Case {
        const char* name;
        Bytes file;
        size_t offset;
    } cases[] = {{"format 0", format0(), 0}, {"128-byte prefix", withPrefix(format0()), 128}};
    for (const auto& c : cases) {
        for (bool fromMemory : {false, true}) {
            Loader l;
            std::string path = dir.write("song.mid", c.file);
            ASSERT_EQ(fromMemory ? l.loadMemory(c.file) : l.loadPath(path), kLoadOk) << c.name;
            EXPECT_EQ(l.env.log, kLoadedSteps) << c.name << (fromMemory ? " memory" : " path");
            EXPECT_EQ(l.desc.songOffset, c.offset);
            // The length counts from the header: a prefixed file of n bytes gives n - 128, and
            // those bytes must be unchanged.
            EXPECT_EQ(size_t(l.desc.imageLength), c.file.size() - c.offset);
            EXPECT_EQ(std::memcmp(l.image(), c.file.data() + c.offset, c.file.size() - c.offset), 0);
            EXPECT_EQ(l.desc.division, 480);
            EXPECT_EQ(l.desc.loaded, 1);
            EXPECT_EQ(l.desc.loading, 0);
            EXPECT_EQ(l.env.status.State, kStateStopped);
            EXPECT_EQ(l.env.status.RecomposerOrigin, 0);
        }
    }
}

// The tempo track (0x07A120 is 500000 microseconds per quarter note) and the note track become one
// format 0 image. It is made of whole blocks, so imageLength equals the whole allocation and can
// exceed the bytes the events need.
TEST(LoaderPipeline, Format1IsMergedIntoWholeBlocks) {
    Loader l;
    Bytes file = smfFile(1, 96,
                         {TrackBuilder().event(0, {0xFF, 0x51, 3, 7, 0xA1, 0x20}).end(),
                          TrackBuilder().event(0, {0x90, 60, 100}).event(96, {0x80, 60, 0}).end()});
    ASSERT_EQ(l.loadMemory(file), kLoadOk);
    EXPECT_EQ(l.desc.songOffset, 0u);
    EXPECT_EQ(size_t(l.desc.imageLength), l.song.size());
    EXPECT_EQ(l.song.size() % ImageWriter::kBlockSize, 0u);
    SongHeader merged{};
    ASSERT_EQ(readSongHeader(l.image(), l.song.size(), merged), 0);
    EXPECT_EQ(merged.format, 0);
    EXPECT_EQ(l.desc.division, 96);
}

// The result of load and the error number sent to the environment are separate values. Result 2
// with error 1 stands for memory that cannot be had, sources that cannot be opened give 1 with
// error 5, and unusable contents give 13, 14 or 20 with error 2.
TEST(LoaderPipeline, EveryFailureHasItsResultErrorAndProgressEnd) {
    Folder dir;
    Bytes format2 = smfFile(2, 480, {TrackBuilder().end()});
    Bytes division0 = smfFile(0, 0, {TrackBuilder().end()});
    Bytes division1921 = smfFile(0, 1921, {TrackBuilder().end()});
    // The top bit marks a time code division: 0xE7 is -25, for 25 frames a second, and 0x28 is 40
    // ticks in each frame.
    Bytes smpte = smfFile(0, 0xE728, {TrackBuilder().end()});
    Bytes badTracks = smfFileWithCount(1, 3, 480, {TrackBuilder().end()});
    Bytes unknown = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    Bytes shortHeader = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    Bytes g36NoZero(64, ' ');
    // The text fills the first 32 bytes, ending in X, and spaces follow, so none of the 64 bytes
    // is 0 and the song is not recognised.
    std::memcpy(g36NoZero.data(), "COME ON MUSIC RECOMPOSER RCP3.0X", 32);
    fs::create_directory(dir.path() + "/folder.mid");
    dir.write("huge.mid", Bytes{'M', 'T', 'h', 'd'});
    fs::resize_file(dir.path() + "/huge.mid", uint64_t(INT32_MAX) + 1);  // sparse: nothing is written
    struct Case {
        const char* name;
        std::string path;  // empty: the bytes from memory
        Bytes bytes;
        int32_t initResult;
        int32_t result;
        uint32_t error;
        // False for sources that fail while being opened or sized: no end is sent for them. Later
        // failures have to send it exactly once, as the last line.
        bool progressEnd;
    } cases[] = {
        {"missing file", dir.path() + "/none.mid", {}, 0, 1, 5, false},
        {"a folder", dir.path() + "/folder.mid", {}, 0, 1, 5, false},
        {"path too long", "/" + std::string(PATH_MAX, 'a'), {}, 0, 1, 5, false},
        {"file too large for a song image", dir.path() + "/huge.mid", {}, 0, 2, 1, false},
        {"empty memory", "", {}, 0, 13, 2, true},
        {"unknown format", "", unknown, 0, 13, 2, true},
        {"G36 magic without its 0 byte", "", g36NoZero, 0, 13, 2, true},
        {"header cut short", "", shortHeader, 0, 13, 2, true},
        {"format 2", "", format2, 0, 13, 2, true},
        {"division 0", "", division0, 0, 14, 2, true},
        {"division 1921", "", division1921, 0, 14, 2, true},
        {"SMPTE division", "", smpte, 0, 14, 2, true},
        {"format 1 with missing tracks", "", badTracks, 0, 20, 2, true},
        {"ports cannot be opened", "", format0(), 1, 1, 3, true},
        {"no memory to open the ports", "", format0(), RecordingEnvironment::kInitOutOfMemory, 2, 1, true},
    };
    for (const auto& c : cases) {
        Loader l;
        l.env.initResult = c.initResult;
        int32_t result = c.path.empty() ? l.loadMemory(c.bytes) : l.loadPath(c.path);
        EXPECT_EQ(result, c.result) << c.name;
        const auto& log = l.env.log;
        EXPECT_NE(std::find(log.begin(), log.end(), "error " + std::to_string(c.error)), log.end()) << c.name;
        ASSERT_FALSE(log.empty()) << c.name;
        EXPECT_EQ(log.back() == "end", c.progressEnd) << c.name << ": " << log.back();
        EXPECT_EQ(std::count(log.begin(), log.end(), "end"), c.progressEnd ? 1 : 0) << c.name;
        EXPECT_EQ(l.desc.loading, 0) << c.name;
        EXPECT_EQ(std::count(log.begin(), log.end(), "prepare division 480"), 0) << c.name;
        EXPECT_NE(l.env.status.State, kStateStopped) << c.name;
    }
}

// The loaded flag and the song memory can disagree: a load first stops and releases the old song,
// then opens the source, and a failed open returns with the flag still 1 though nothing is
// allocated.
TEST(LoaderPipeline, FailedOpenLeavesTheLoadedFlagForTheNextLoad) {
    Loader l;
    ASSERT_EQ(l.loadMemory(format0()), kLoadOk);
    l.env.log.clear();
    ASSERT_EQ(l.loadPath("/nonexistent/song.mid"), 1);
    // The song before was released first; the flag stays until the next load or unload.
    EXPECT_EQ(l.env.log, (std::vector<std::string>{"stop", "error 5"}));
    EXPECT_EQ(l.desc.loaded, 1);
    EXPECT_FALSE(l.song.allocated());
    l.env.log.clear();
    // Because the flag is still 1, unload stops the clock a second time before clearing it.
    l.loader.unload();
    EXPECT_EQ(l.env.log, (std::vector<std::string>{"stop"}));
    EXPECT_EQ(l.desc.loaded, 0);
}

// The test converter: records its arguments, copies the input (or fails).
struct ConverterCall {
    int calls = 0;
    std::string input, output, config;
    SmfkConvertOptions options{};
    int32_t args[3]{};
    Bytes inputBytes;
    // -1 is an answer the loader takes for success; the failure case returns 0.
    int32_t answer = -1;
    Bytes produce;      // written to the output; nothing written when empty
    bool huge = false;  // the output is a sparse file too large for a song image
};
// Global because the converter is a bare function pointer with no context argument. Each test that
// uses it resets it first, or values of an earlier load would remain.
ConverterCall g_call;

// Copies the strings, the options and the input file during the call, so the tests can compare
// them after load has returned, whatever became of the originals.
int32_t recordingConvert(int32_t zero1, const char* input, const char* output, const char* config, int32_t zero2,
                         const SmfkConvertOptions* options, int32_t zero3) {
    ++g_call.calls;
    g_call.input = input;
    g_call.output = output;
    g_call.config = config;
    g_call.options = *options;
    g_call.args[0] = zero1;
    g_call.args[1] = zero2;
    g_call.args[2] = zero3;
    std::ifstream in(input, std::ios::binary);
    g_call.inputBytes.assign(std::istreambuf_iterator<char>(in), {});
    if (g_call.huge) {
        std::ofstream(output, std::ios::binary).write("MThd", 4);
        std::filesystem::resize_file(output, uint64_t(INT32_MAX) + 1);
    }
    if (!g_call.produce.empty()) {
        std::ofstream(output, std::ios::binary)
            .write(reinterpret_cast<const char*>(g_call.produce.data()), std::streamsize(g_call.produce.size()));
    }
    return g_call.answer;
}

TEST(LoaderPipeline, ConverterGetsTheSongAndItsOutputIsPlayed) {
    Folder dir;
    Loader l;
    g_call = {};
    g_call.produce = smfFile(0, 480, {TrackBuilder().event(0, {0x90, 1, 1}).end()});
    l.env.temp = dir.path();
    l.env.convert = &recordingConvert;
    l.env.mode.UseSmfk32 = 1;
    l.env.mode.SmfkOptions = 1 | 4;  // /JV and /B
    std::strcpy(l.env.mode.SmfkCfgFileName, "knife.cfg");
    // The song starts at offset 128 in this file, yet songOffset ends up 0, since the converter's
    // output replaces the whole image.
    Bytes file = withPrefix(format0());
    ASSERT_EQ(l.loadMemory(file), kLoadOk);
    ASSERT_EQ(g_call.calls, 1);
    EXPECT_EQ(g_call.input, dir.path() + "/_l_smfk1.mid");
    EXPECT_EQ(g_call.output, dir.path() + "/_l_smfk2.mid");
    EXPECT_EQ(g_call.config, "knife.cfg");
    EXPECT_EQ(g_call.args[0] | g_call.args[1] | g_call.args[2], 0);
    EXPECT_EQ(g_call.options.size, 24);
    EXPECT_EQ(g_call.options.jv, 0);
    EXPECT_EQ(g_call.options.b, 0);
    EXPECT_EQ(g_call.options.p, -1);
    EXPECT_EQ(g_call.options.minusOne, -1);
    EXPECT_EQ(g_call.options.zero, 0);
    // The converter sees the song from its header on, not the prefix.
    EXPECT_EQ(g_call.inputBytes, format0());
    EXPECT_EQ(Bytes(l.image(), l.image() + l.desc.imageLength), g_call.produce);
    EXPECT_EQ(l.desc.songOffset, 0u);
    // The conversion runs after the ports are opened and before playback is prepared, so it is the
    // converted song that gets prepared.
    EXPECT_EQ(l.env.log,
              (std::vector<std::string>{"progress 読み込み中...", "mode GS", "progress MIDIポート準備中...", "init",
                                        "progress SMFナイフ変換中...", "prepare division 480", "end"}));
}

// An option is 0 when its bit is set and -1 when it is not. The bits do not follow the field
// order: 1 is jv, 2 is p and 4 is b, so 2 gives jv -1, b -1, p 0.
TEST(LoaderPipeline, ConverterOptionBits) {
    struct Case {
        uint32_t bits;
        int32_t jv, b, p;
    } cases[] = {{0, -1, -1, -1}, {1, 0, -1, -1}, {2, -1, -1, 0}, {4, -1, 0, -1}, {7, 0, 0, 0}};
    Folder dir;
    for (const auto& c : cases) {
        Loader l;
        g_call = {};
        g_call.produce = format0();
        l.env.temp = dir.path();
        l.env.convert = &recordingConvert;
        l.env.mode.UseSmfk32 = 1;
        l.env.mode.SmfkOptions = c.bits;
        ASSERT_EQ(l.loadMemory(format0()), kLoadOk);
        EXPECT_EQ(g_call.options.jv, c.jv) << c.bits;
        EXPECT_EQ(g_call.options.b, c.b) << c.bits;
        EXPECT_EQ(g_call.options.p, c.p) << c.bits;
    }
}

// Each failure of this step makes load return 1, and the error number tells the stage: 12 when the
// input file cannot be written, 13 when the converter answers 0 or leaves no output, 1 when the
// output is too large. The unconverted song is not played instead.
TEST(LoaderPipeline, ConverterFailures) {
    Folder dir;
    struct Case {
        const char* name;
        std::string temp;
        int32_t answer;
        bool produce;
        bool plantLink;
        uint32_t error;
        bool huge = false;
    } cases[] = {
        {"output too large to hold", dir.path(), -1, false, false, 1, true},
        {"converter reports failure", dir.path(), 0, true, false, 13},
        {"no output file", dir.path(), -1, false, false, 13},
        {"no temp folder", "", -1, true, false, 12},
        {"temp folder gone", dir.path() + "/gone", -1, true, false, 12},
        {"a link planted as the input file", dir.path(), -1, true, true, 12},
    };
    for (const auto& c : cases) {
        Loader l;
        g_call = {};
        g_call.answer = c.answer;
        if (c.produce) g_call.produce = format0();
        g_call.huge = c.huge;
        std::string link = dir.path() + "/_l_smfk1.mid";
        // The cases share one folder, so leftovers are cleared first; an old output could
        // otherwise pass for a new one in the case without output.
        fs::remove(link);
        fs::remove(dir.path() + "/_l_smfk2.mid");
        fs::remove(dir.path() + "/target");
        // The target does not exist. An ordinary open for writing would follow the link and create
        // it, which the check after the load would notice.
        if (c.plantLink) fs::create_symlink(dir.path() + "/target", link);
        l.env.temp = c.temp;
        l.env.convert = &recordingConvert;
        l.env.mode.UseSmfk32 = 1;
        EXPECT_EQ(l.loadMemory(format0()), 1) << c.name;
        const auto& log = l.env.log;
        EXPECT_NE(std::find(log.begin(), log.end(), "error " + std::to_string(c.error)), log.end()) << c.name;
        EXPECT_EQ(log.back(), "end") << c.name;
        EXPECT_EQ(l.desc.loading, 0) << c.name;
        EXPECT_FALSE(fs::exists(dir.path() + "/target")) << c.name;
        fs::remove(link);
    }
}

// The step needs both a plugin and UseSmfk32. Each round supplies one without the other, and the
// song must load unchanged both times.
TEST(LoaderPipeline, ConverterIsSkippedWithoutPluginOrWhenTheModeDoesNotAsk) {
    Folder dir;
    for (bool plugin : {false, true}) {
        Loader l;
        g_call = {};
        l.env.temp = dir.path();
        l.env.convert = plugin ? &recordingConvert : nullptr;
        l.env.mode.UseSmfk32 = plugin ? 0 : 1;
        ASSERT_EQ(l.loadMemory(format0()), kLoadOk);
        EXPECT_EQ(g_call.calls, 0);
        EXPECT_EQ(Bytes(l.image(), l.image() + l.desc.imageLength), format0());
    }
}

// The script is looked for under the song's name with its extension replaced, ignoring upper and
// lower case. An empty script counts as none, and a song name without a dot has none.
TEST(LoaderPipeline, WrdScriptBesideTheSong) {
    struct Case {
        const char* name;
        std::string song;     // name of the song file in the folder
        std::string wrdName;  // name of the .wrd file written (empty: none)
        std::string text;
        bool announced;
    } cases[] = {
        {"present", "song.mid", "song.wrd", "@MES(hello)\r\n", true},
        {"missing", "song.mid", "", "", false},
        {"empty", "song.mid", "song.wrd", "", false},
        {"no dot in the name", "song", "song.wrd", "x", false},
        {"case differs", "SONG.MID", "song.wrd", "lower", true},
        {"upper-case script", "song.mid", "SONG.WRD", "upper", true},
        {"only the last dot counts", "a.b.mid", "a.b.wrd", "dots", true},
    };
    for (const auto& c : cases) {
        Folder dir;
        Loader l;
        std::string song = dir.write(c.song, format0());
        if (!c.wrdName.empty()) dir.write(c.wrdName, Bytes(c.text.begin(), c.text.end()));
        ASSERT_EQ(l.loadPath(song), kLoadOk) << c.name;
        const auto& log = l.env.log;
        bool announced = std::find(log.begin(), log.end(), "wrd") != log.end();
        EXPECT_EQ(announced, c.announced) << c.name;
        EXPECT_EQ(l.loader.hasWrd(), c.announced) << c.name;
        if (!c.announced) continue;
        // Announced after the song is prepared and before the progress display closes.
        auto wrd = std::find(log.begin(), log.end(), "wrd");
        EXPECT_EQ(*(wrd - 1), "progress WRD準備中...") << c.name;
        EXPECT_EQ(*(wrd + 1), "end") << c.name;
        EXPECT_EQ(l.env.wrdText, c.text) << c.name;
        // Still valid (and 0x1A-terminated) until the script ends.
        EXPECT_EQ(l.env.wrdPointer, l.loader.wrdText());
        EXPECT_EQ(l.loader.wrdText()[c.text.size()], 0x1A);
        l.env.log.clear();
        l.loader.unload();
        // The clock has to be stopped before the end of the script is announced.
        EXPECT_EQ(l.env.log, (std::vector<std::string>{"stop", "wrd end"})) << c.name;
        EXPECT_FALSE(l.loader.hasWrd());
    }
}

// Cutting the whole path at its last dot would turn album.v1/song into album.wrd, so that file is
// put there as bait. A dot counts as the start of an extension only after the last slash.
TEST(LoaderPipeline, FolderWithADotDoesNotLendItsExtension) {
    Folder dir;
    fs::create_directory(dir.path() + "/album.v1");
    Loader l;
    std::string song = dir.write("album.v1/song", format0());
    dir.write("album.wrd", Bytes{'x'});
    ASSERT_EQ(l.loadPath(song), kLoadOk);
    EXPECT_FALSE(l.loader.hasWrd());
    EXPECT_EQ(wrdPathFor("/a.b/song"), "");
    EXPECT_EQ(wrdPathFor("/a.b/song.mid"), "/a.b/song.wrd");
    EXPECT_EQ(wrdPathFor("song.r36"), "song.wrd");
}

// Unload acts on a loaded song only: with none it does not even send stop. After a load it stops
// the clock, frees the image, and resets flag and state.
TEST(LoaderPipeline, UnloadReleasesTheSong) {
    Loader l;
    l.loader.unload();
    EXPECT_TRUE(l.env.log.empty());  // nothing loaded: nothing to stop
    ASSERT_EQ(l.loadMemory(format0()), kLoadOk);
    l.env.log.clear();
    l.loader.unload();
    EXPECT_EQ(l.env.log, (std::vector<std::string>{"stop"}));
    EXPECT_EQ(l.desc.loaded, 0);
    EXPECT_FALSE(l.song.allocated());
    EXPECT_EQ(l.env.status.State, kStateNoSong);
    // A second load releases the first itself.
    ASSERT_EQ(l.loadMemory(format0()), kLoadOk);
    l.env.log.clear();
    ASSERT_EQ(l.loadMemory(format0()), kLoadOk);
    EXPECT_EQ(l.env.log.front(), "stop");
}

// Builds a one-track song that names its setup files; an empty name means none. The timebase of 48
// comes out as the division.
Bytes rcpWithSetup(RecomposerKind kind, const std::string& cm6, const std::string& gsd) {
    RcpFile f(kind);
    f.timebase(48).cm6(cm6).gsd(gsd);
    f.track().note(60, 48, 40).end();
    return f.build();
}

// Both kinds become a merged image of whole blocks at offset 0, as a format 1 file does. The G36
// bytes are saved as song.rcp too, so the file name gives no hint of the kind.
TEST(LoaderPipeline, RecomposerSongsAreConvertedAndMerged) {
    Folder dir;
    for (auto kind : {RecomposerKind::Rcp, RecomposerKind::G36}) {
        for (bool fromMemory : {false, true}) {
            Loader l;
            Bytes file = rcpWithSetup(kind, "", "");
            std::string what =
                std::string(kind == RecomposerKind::Rcp ? "RCP" : "G36") + (fromMemory ? " memory" : " path");
            ASSERT_EQ(fromMemory ? l.loadMemory(file) : l.loadPath(dir.write("song.rcp", file)), kLoadOk) << what;
            EXPECT_EQ(l.env.status.RecomposerOrigin, 1) << what;
            EXPECT_EQ(l.desc.songOffset, 0u) << what;
            EXPECT_EQ(size_t(l.desc.imageLength), l.song.size()) << what;
            EXPECT_EQ(l.song.size() % ImageWriter::kBlockSize, 0u) << what;
            EXPECT_EQ(l.desc.division, 48) << what;
            EXPECT_EQ(l.env.log.back(), "end") << what;
        }
    }
}

TEST(LoaderPipeline, RcpMagicNeedsOnlyItsTwentyEightCharacters) {
    RcpFile f(RecomposerKind::Rcp);
    f.noLineEnd();
    f.track().note(60, 48, 40).end();
    Bytes file = f.build();
    // Indexes 28 and 29 are the first two bytes after the magic; changing them must not keep the
    // song from being recognised.
    file[28] = 'X';
    file[29] = 'Y';
    Loader l;
    ASSERT_EQ(l.loadMemory(file), kLoadOk);
    EXPECT_EQ(l.env.status.RecomposerOrigin, 1);
}

// Setup files are sent after the song is loaded, each with its own progress line and end. For a
// song from a path they are searched in its folder, for one from memory in EXT under the temp
// folder. A file that is not found is skipped and load still succeeds.
TEST(LoaderPipeline, SetupFilesAreLookedUpBesideTheSongOrInTheExtFolder) {
    auto steps = [](bool cm6Found) {
        std::vector<std::string> s = {"progress 読み込み中...", "mode GS", "progress MIDIポート準備中...",   "init",
                                      "prepare division 48",    "end",     "progress CM6ファイルを送信中..."};
        if (cm6Found) {
            s.push_back("wait 50");
            // One empty string stands for each append, so their number is compared but not their
            // sizes.
            for (int i = 0; i < 102; ++i) s.push_back("");  // the appends, checked apart
            s.push_back("flush");
        }
        // The song names SETUP.GSD but no case writes it, so its progress line is followed
        // directly by end.
        s.insert(s.end(), {"end", "progress GSDファイルを送信中...", "end"});
        return s;
    };
    struct Case {
        const char* name;
        bool fromMemory;
        std::string onDisk;  // the CM6 file written ("" none)
        bool found;
    } cases[] = {
        {"beside the song", false, "SETUP.CM6", true},
        {"beside the song, other case", false, "setup.cm6", true},
        {"missing", false, "", false},
        {"from memory: the EXT folder", true, "EXT/setup.cm6", true},
        {"from memory: not beside a song", true, "", false},
    };
    for (const auto& c : cases) {
        Folder dir;
        Folder temp;
        std::filesystem::create_directory(temp.path() + "/EXT");
        Loader l;
        l.env.temp = temp.path();
        Bytes cm6(kCm6FileSize, 0x11);
        if (!c.onDisk.empty()) (c.fromMemory ? temp : dir).write(c.onDisk, cm6);
        Bytes song = rcpWithSetup(RecomposerKind::Rcp, "SETUP.CM6", "SETUP.GSD");
        ASSERT_EQ(c.fromMemory ? l.loadMemory(song) : l.loadPath(dir.write("a.rcp", song)), kLoadOk) << c.name;
        auto log = l.env.log;
        for (auto& line : log) {
            if (line.rfind("append ", 0) == 0) line.clear();
        }
        EXPECT_EQ(log, steps(c.found)) << c.name;
        EXPECT_EQ(l.loader.cm6Name(), "SETUP.CM6");
        EXPECT_EQ(l.loader.gsdName(), "SETUP.GSD");
    }
}

// In the first two cases x.cm6 lies exactly where the name leads, so a rule keeps it from being
// sent, not a missing file. Such names are dropped before their progress line, unlike a plain name
// whose file is missing.
TEST(LoaderPipeline, SetupFilesNeedAFolderAndAPlainName) {
    Folder dir;
    dir.write("x.cm6", Bytes(kCm6FileSize, 0x11));
    std::filesystem::create_directory(dir.path() + "/sub");
    struct Case {
        const char* name;
        std::string cm6;
        std::string songPath;  // relative to the folder, which is the working folder
    } cases[] = {
        {"a path without a folder", "x.cm6", "a.rcp"},
        {"a name that climbs out", "../x.cm6", "sub/a.rcp"},
        {"a name with a folder", "sub/x.cm6", "a.rcp"},
    };
    // The working folder belongs to the whole process, so the old one is remembered here and
    // restored after the loop.
    std::string old = std::filesystem::current_path();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    for (const auto& c : cases) {
        Loader l;
        dir.write(c.songPath, rcpWithSetup(RecomposerKind::Rcp, c.cm6, ""));
        ASSERT_EQ(l.loadPath(c.songPath), kLoadOk) << c.name;
        EXPECT_EQ(l.env.log.back(), "end") << c.name;
        EXPECT_EQ(
            std::count_if(l.env.log.begin(), l.env.log.end(),
                          [](const std::string& s) { return s.rfind("append", 0) == 0 || s.find("CM6") != s.npos; }),
            0)
            << c.name;
    }
    ASSERT_EQ(chdir(old.c_str()), 0);
}

}  // namespace
}  // namespace vorla::test
