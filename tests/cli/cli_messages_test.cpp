// What vorla-cli tells a person when something fails: the engine's own text, then on the same
// line a short English hint on what went wrong and what to try; and how loud a render came out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/cli_runner.h"

namespace vorla::test {
namespace {

namespace fs = std::filesystem;

// An empty part is found at position 0 of whatever text is searched, so contains(text, "") is
// true; rows that leave their expected text empty rely on that.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Library messages that must never reach the terminal: FluidSynth's log, libasound's error
// printing, GLib's default log.
void expectNoLibraryNoise(const std::string& err) {
    // These are case-sensitive fragments, and one hit anywhere in the error output fails the
    // check, which then prints the whole of it.
    for (const char* noise : {"fluidsynth:", "ALSA lib", "** (", "CRITICAL", "GLib"}) {
        EXPECT_FALSE(contains(err, noise)) << err;
    }
}

// Each row runs the CLI once in one shared sandbox, then checks the exit code, the error text,
// what must stay unsaid and what went to standard output. In the table, failures while working on
// a file exit with 1, and a bad option value exits with 2.
TEST(CliMessages, FailuresCarryAHintAPersonCanActOn) {
    CliSandbox box;
    box.writeNoBlanks();
    const std::string garbage = box.write("garbage.mid", "this is not a song at all");
    const std::string badFont = box.write("bad.sf2", "garbage, not a SoundFont");
    // ALSA with no configuration has no "default" device: the built-in synth finds no audio
    // output whatever the machine has.
    const std::map<std::string, std::string> noAudio{{"VORLA_AUDIO_DRIVER", "alsa"},
                                                     {"ALSA_CONFIG_PATH", box.write("alsa.conf", "")}};
    // The map is taken by value, so noAudio itself stays unchanged for the other rows; the
    // assignment adds the variable or replaces one already there.
    auto with = [](std::map<std::string, std::string> env, const std::string& name, const std::string& value) {
        env[name] = value;
        return env;
    };
    // One failing command. The env entries are laid over the sandbox's own for this run only.
    struct Case {
        const char* situation;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        int exitCode;
        // Matched as a substring, so a row may stop in mid-sentence or begin at the file name,
        // leaving out the folder that differs from run to run.
        std::string says;          // the engine's text and the hint after it
        // Empty means there is nothing to check. The loop has to skip it, since an empty text
        // counts as found and would fail the row.
        std::string notSaid;       // what must not be named
        // The default passes with whatever output there is, so only rows that expect an output
        // line fill it in.
        std::string outSays = "";  // what play says it plays on
    } cases[] = {
        {"a file that is no song",
         {"convert", garbage, "-o", box.root() + "/x.mid"},
         {},
         1,
         "garbage.mid: MIDIファイルのフォーマットが不正です; not a song this player reads (a Standard MIDI File, or a "
         "Recomposer",
         ""},
        {"a file that is no song, played",
         {"play", garbage},
         {},
         1,
         "garbage.mid: MIDIファイルのフォーマットが不正です; not a song this player reads",
         ""},
        {"no output device",
         {"play", demo("demo.rcp")},
         noAudio,
         1,
         "demo.rcp: MIDIデバイスが使用不能です; the built-in synth found no audio output; use 'vorla-cli render', or "
         "pick a port with --device (see 'vorla-cli devices')",
         "",
         "output: the mapper (0 Vorla Synth), SoundFont /"},
        {"a SoundFont that cannot be loaded, rendered",
         {"render", demo("demo.rcp"), "-o", box.root() + "/x.wav", "--soundfont", badFont},
         {},
         1,
         "bad.sf2: MIDIデバイスが使用不能です; the built-in synth cannot load this SoundFont (not an .sf2/.sf3 file, "
         "or damaged); name another with --soundfont",
         "demo.rcp"},
        {"a SoundFont that cannot be loaded, played",
         {"play", demo("demo.rcp")},
         with(noAudio, "VORLA_SOUNDFONT", badFont),
         1,
         "bad.sf2: MIDIデバイスが使用不能です; the built-in synth cannot load this SoundFont (not an .sf2/.sf3 file, "
         "or damaged); name another with VORLA_SOUNDFONT",
         "demo.rcp",
         "output: the mapper (0 Vorla Synth), SoundFont " + badFont + "\n"},
        {"a SoundFont that is no file",
         {"render", demo("demo.rcp"), "-o", box.root() + "/x.wav", "--soundfont", box.root() + "/missing.sf2"},
         {},
         1,
         "missing.sf2: ",
         "demo.rcp"},
        {"a mode that does not exist",
         {"render", demo("demo.rcp"), "-o", box.root() + "/x.wav", "--mode", "Nope"},
         {},
         2,
         "no mode named 'Nope'; the modes are: Default, GS, GS(SC55map), XG (see 'vorla-cli render --help')",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        // Restored right after the run; otherwise the ALSA settings or the bad SoundFont of one
        // row would still be set in the rows after it.
        const auto saved = box.env;
        for (const auto& [name, value] : c.env) box.env[name] = value;
        CliResult r = box.run(c.args);
        box.env = saved;
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(contains(r.err, c.says)) << r.err;
        if (!c.notSaid.empty()) {
            EXPECT_FALSE(contains(r.err, c.notSaid)) << r.err;
        }
        expectNoLibraryNoise(r.err);
        EXPECT_TRUE(contains(r.out, c.outSays)) << r.out;
        // A failed render must leave no output file behind. The rows share the folder, so a file
        // left by one row makes the later rows fail here too.
        EXPECT_FALSE(fs::exists(box.root() + "/x.wav"));
    }
}

// A bad value in the environment does not stop a render: it still exits with 0, after a single
// warning line that names the variable, the value and what is used in its place.
TEST(CliMessages, BadEnvironmentValuesGiveOneWarningAndTheValueUsed) {
    CliSandbox box;
    const struct {
        const char* variable;
        std::string value;
        std::string warning;
    } cases[] = {
        {"VORLA_SYNTH_GAIN", "loud", "warning: VORLA_SYNTH_GAIN 'loud' is not a number from 0 to 10; using 0.3"},
        {"VORLA_SYNTH_GAIN", "11", "warning: VORLA_SYNTH_GAIN '11' is not a number from 0 to 10; using 0.3"},
        {"VORLA_AUDIO_DRIVER", "nonesuch", "warning: VORLA_AUDIO_DRIVER 'nonesuch' is not an audio driver (they are: "},
        {"VORLA_SOUNDFONT", box.root() + "/missing.sf2",
         "warning: VORLA_SOUNDFONT '" + box.root() +
             "/missing.sf2' cannot be read (No such file or directory); using /"},
        {"VORLA_MAPPER_DEVICE", "Speaker",
         "warning: VORLA_MAPPER_DEVICE 'Speaker' names no output device; the mapper is "},
        {"VORLA_AUDIO_PERIOD", "16",
         "warning: VORLA_AUDIO_PERIOD '16' is not FRAMES or FRAMESxCOUNT (frames 64 to 8192, count 2 to 64); "
         "using the default"},
    };
    // Kept before the first row changes anything, so each run has exactly one bad variable.
    // Without the reset, the bad gain would still be set in the driver row and give a second line.
    const auto sandboxEnv = box.env;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        box.env = sandboxEnv;
        box.env[c.variable] = c.value;
        CliResult r = box.run({"render", demo("demo.rcp"), "-o", box.root() + "/out.wav", "--rate", "8000"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The expected text begins with the program and the command. Some rows end just before a
        // part that depends on the machine, such as the driver names or the path of the SoundFont
        // found.
        EXPECT_TRUE(contains(r.err, "vorla-cli: render: " + c.warning)) << r.err;
        // Counting line ends catches a second message as well as a warning broken over two lines.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        expectNoLibraryNoise(r.err);
    }
    // A good value says nothing, and render names the SoundFont it played with.
    box.env = sandboxEnv;
    // Inside the accepted range of 0 to 10, so the error output has to be empty, not merely free
    // of this warning.
    box.env["VORLA_SYNTH_GAIN"] = "0.2";
    CliResult r = box.run({"render", demo("demo.rcp"), "-o", box.root() + "/out.wav", "--rate", "8000"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.empty()) << r.err;
    // The slash in the pattern requires an absolute path. The text before it, a line end, two
    // spaces, "SoundFont" and a space, is 1 + 2 + 9 + 1 = 13 characters, hence the 13 below. With
    // at = 100 and the next line end at 140, the path starts at 113 and is 27 long. That search
    // starts at at + 1 to step over the line end already matched.
    const size_t at = r.out.find("\n  SoundFont /");
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string font = r.out.substr(at + 13, r.out.find('\n', at + 1) - at - 13);
    // --soundfont replaces VORLA_SOUNDFONT: what is wrong with that one is not said.
    box.env = sandboxEnv;
    // The same bad value gave a warning in the table above; here the option is given too, so the
    // error output must stay empty.
    box.env["VORLA_SOUNDFONT"] = box.root() + "/missing.sf2";
    r = box.run({"render", demo("demo.rcp"), "-o", box.root() + "/out.wav", "--rate", "8000", "--soundfont", font});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    // The closing line end makes the whole path match, not just the beginning of a longer one.
    EXPECT_TRUE(contains(r.out, "\n  SoundFont " + font + "\n")) << r.out;
}

TEST(CliMessages, RenderSaysHowLoudItCameOutAndWhenItClipped) {
    CliSandbox box;
    const struct {
        const char* gain;
        bool clipped;
    } cases[] = {{"", false}, {"0.5", false}, {"10", true}};  // "": the default gain
    // The variable is set on each pass, to an empty text in the first, so no gain is carried over
    // from the row before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gain);
        box.env["VORLA_SYNTH_GAIN"] = c.gain;
        CliResult r = box.run({"render", demo("demo.rcp"), "-o", box.root() + "/out.wav", "--rate", "22050"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(contains(r.out, "\n  peak ")) << r.out;
        EXPECT_TRUE(contains(r.out, " dBFS")) << r.out;
        // Comparing the two truth values checks both directions: the clipping note must appear at
        // gain 10 and must be absent at the other two.
        EXPECT_EQ(contains(r.out, " samples clipped"), c.clipped) << r.out;
    }
}

// The expected texts are raw strings, so \n in them is a backslash and an n, as JSON writes a line
// end. Blanks left before a \n or before the closing quote would break the match, which is how
// padding is caught.
TEST(CliMessages, JsonMemoKeepsItsLinesWithoutThePadding) {
    CliSandbox box;
    const struct {
        std::string song, memo;
    } cases[] = {
        {"demo.rcp", R"("memo":"Vorla95 のデモ曲です。\nLoops, a tempo change and a\nsame-measure reference.")"},
        {"demo.g36",
         R"("memo":"Vorla95 のデモ曲です。\nXG System On, 16-bit steps,\na loop and a same-measure\nreference.")"},
    };
    for (const auto& c : cases) {
        CliResult r = box.run({"info", "--json", demo(c.song)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(contains(r.out, c.memo)) << r.out;
    }
}

}  // namespace
}  // namespace vorla::test
