// What vorla-cli tells a person when something fails: the engine's own text, then on the same
// line a short English hint on what went wrong and what to try; and how loud a render came out.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/cli_runner.h"

namespace vorla::test {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(CliMessages, FailuresCarryAHintAPersonCanActOn) {
    CliSandbox box;
    box.writeNoBlanks();
    const std::string garbage = box.write("garbage.mid", "this is not a song at all");
    struct Case {
        const char* situation;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string engineText, hint;
    } cases[] = {
        {"a file that is no song", {"convert", garbage, "-o", box.root() + "/x.mid"}, {},
         "MIDIファイルのフォーマットが不正です", "; not a song this player reads (a Standard MIDI File, or a Recomposer"},
        {"a file that is no song, played", {"play", garbage}, {}, "MIDIファイルのフォーマットが不正です",
         "; not a song this player reads"},
        // The built-in synth with an audio driver that cannot be had: no output device at all.
        {"no output device", {"play", demo("demo.rcp")}, {{"VORLA_AUDIO_DRIVER", "nonesuch"}}, "MIDIデバイスが使用不能です",
         "; the built-in synth found no audio output; use 'vorla-cli render', or pick a port with --device (see "
         "'vorla-cli devices')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        const auto saved = box.env;
        for (const auto& [name, value] : c.env) box.env[name] = value;
        CliResult r = box.run(c.args);
        box.env = saved;
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(contains(r.err, c.engineText + c.hint)) << r.err;
        EXPECT_FALSE(contains(r.err, "fluidsynth:")) << r.err;  // no library noise
        EXPECT_FALSE(contains(r.err, "ALSA lib")) << r.err;
    }
}

TEST(CliMessages, RenderSaysHowLoudItCameOutAndWhenItClipped) {
    CliSandbox box;
    const struct {
        const char* gain;
        bool clipped;
    } cases[] = {{"", false}, {"0.5", false}, {"10", true}};  // "": the default gain
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gain);
        box.env["VORLA_SYNTH_GAIN"] = c.gain;
        CliResult r = box.run({"render", demo("demo.rcp"), "-o", box.root() + "/out.wav", "--rate", "22050"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(contains(r.out, "\n  peak ")) << r.out;
        EXPECT_TRUE(contains(r.out, " dBFS")) << r.out;
        EXPECT_EQ(contains(r.out, " samples clipped"), c.clipped) << r.out;
    }
}

TEST(CliMessages, JsonMemoKeepsItsLinesWithoutThePadding) {
    CliSandbox box;
    const struct {
        std::string song, memo;
    } cases[] = {
        {"demo.rcp", R"("memo":"Vorla95 のデモ曲です。\nLoops, a tempo change and a\nsame-measure reference.")"},
        {"demo.g36", R"("memo":"Vorla95 のデモ曲です。\nXG System On, 16-bit steps,\na loop and a same-measure\nreference.")"},
    };
    for (const auto& c : cases) {
        CliResult r = box.run({"info", "--json", demo(c.song)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(contains(r.out, c.memo)) << r.out;
    }
}

}  // namespace
}  // namespace vorla::test
