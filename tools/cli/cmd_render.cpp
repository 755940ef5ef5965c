// vorla-cli render: a song played offline through the built-in synth into a WAV file.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/cli/cli_commands.h"
#include "tools/cli/cli_devices.h"
#include "tools/cli/cli_engine.h"
#include "tools/cli/cli_load.h"
#include "tools/cli/cli_modes.h"
#include "tools/cli/cli_options.h"
#include "tools/cli/cli_songs.h"
#include "tools/cli/cli_terminal.h"
#include "tools/cli/cli_text.h"
#include "tools/cli/wav_writer.h"

namespace vorla::cli {

namespace {

constexpr const char kSoundFontFolder[] = "/usr/share/sounds/sf2";
constexpr uint32_t kErrorDevice = 3;  // the engine's "device cannot be used"

constexpr const char kHelp[] =
    "Usage: vorla-cli render FILE -o OUT.wav [OPTIONS]\n"
    "Plays a song offline through the built-in synth, as fast as the machine allows, and\n"
    "writes the sound as a 16-bit stereo WAV file. No audio device is needed.\n"
    "\n"
    "  -o, --output OUT.wav  the file to write: a file is replaced in one step when complete;\n"
    "                        a device or pipe is written to as it stands, with the sizes a\n"
    "                        stream cannot know set to their largest; - is standard output\n"
    "  --soundfont PATH      the SoundFont to play with (default: the configured one, else the\n"
    "                        first one found in /usr/share/sounds/sf2)\n"
    "  --rate HZ             sample rate, 8000..192000, default 44100\n"
    "  --mode NAME           the mode to load with (default: chosen by the song)\n"
    "  -h, --help            this text\n";

constexpr OptionDef kOptions[] = {{"output", 'o', true}, {"soundfont", 0, true}, {"rate", 0, true}, {"mode", 0, true}};

// "-3.2 dBFS" for a peak magnitude (1.0 full scale).
std::string formatDecibels(float peak) {
    // The value is 20 times the base-10 logarithm of the peak: 1.0 prints as 0.0 dBFS and 0.5 as
    // -6.0 dBFS. A peak of zero has no finite logarithm, so runRender() prints "silent" instead of
    // calling this.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f dBFS", 20.0 * std::log10(static_cast<double>(peak)));
    return buffer;
}

// Passed through the engine's untyped context pointer to sink(), which writes its findings here
// for runRender() to read afterwards. It lives on runRender()'s stack, so the pointer is good only
// while that function runs.
struct RenderState {
    WavWriter* wav = nullptr;
    uint32_t lengthMs = 0;
    bool progressBar = false;
    // Starts at -1, a value no clamped percentage can take, so that 0% is drawn too.
    int lastPercent = -1;
    bool writeFailed = false;
};

// Redraws only when the whole percentage changes, which keeps terminal output small however many
// blocks arrive. At 45000 ms of 180000 the percentage is 25, and 30 * 25 / 100 gives 7 hashes
// followed by 23 dots.
void drawProgress(RenderState& state, int32_t songMs) {
    if (!state.progressBar) return;
    // A song of length zero stays at 0% rather than dividing by zero. Positions beyond the length
    // are held at 100 below, so the bar never outgrows its width.
    int percent = state.lengthMs ? static_cast<int>(100.0 * songMs / state.lengthMs) : 0;
    percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    if (percent == state.lastPercent) return;
    state.lastPercent = percent;
    constexpr int kWidth = 30;
    std::string bar(static_cast<size_t>(kWidth * percent / 100), '#');
    bar.resize(kWidth, '.');
    // The carriage return draws over the previous bar. No newline is written here, so runRender()
    // has to end the line once the render is over.
    std::fprintf(stderr, "\r[%s] %3d%% %s/%s", bar.c_str(), percent, formatTime(songMs).c_str(),
                 formatTime(state.lengthMs).c_str());
    std::fflush(stderr);
}

// Called by the engine with each rendered block; samples holds frames left and right pairs.
// Returning 1 asks for an end to the render, after a failed write or a stop request, and
// runRender() tells the two apart by writeFailed and stopRequested().
int32_t sink(void* context, const float* samples, int32_t frames, int32_t songMs) {
    auto* state = static_cast<RenderState*>(context);
    if (!state->wav->write(samples, static_cast<size_t>(frames))) {
        state->writeFailed = true;
        return 1;
    }
    drawProgress(*state, songMs);
    return stopRequested() ? 1 : 0;
}

}  // namespace

// Everything that can be refused early is checked before the output is opened: options, SoundFont,
// engine, mode, then the song. A mistyped name therefore leaves an existing output file alone.
// Returns after that point without a successful finish() leave the output to the WavWriter
// destructor, which abandons it.
int runRender(std::span<const std::string> args) {
    ParsedArgs parsed;
    // A value here is already the exit code, and the command ends with it.
    if (auto done = readCommandLine("render", args, kOptions, kHelp, parsed)) return *done;
    std::string error;
    long rate = 44100;
    if (parsed.has("rate") && !parseNumber(parsed.value("rate"), 8000, 192000, rate)) {
        return usageError("render", "--rate needs a whole number of Hz from 8000 to 192000");
    }
    if (parsed.files.size() != 1 || !parsed.has("output")) {
        return usageError("render", "give one FILE and -o OUT.wav");
    }
    const std::string output = parsed.value("output");
    const std::string soundFont = parsed.value("soundfont");
    if (!soundFont.empty()) {
        if (std::string problem = fileProblem(soundFont, UINT64_MAX); !problem.empty()) {
            printError("render", soundFont + ": " + problem);
            return kExitFailed;
        }
    }
    installStopSignals();
    Session session;
    if (!session.open(error)) {
        printError("render", error);
        return kExitFailed;
    }
    // --soundfont replaces VORLA_SOUNDFONT: what is wrong with that one does not matter here.
    printEnvironmentWarnings(session, "render", soundFont.empty() ? nullptr : "VORLA_SOUNDFONT");
    // The SoundFont named, else the one the built-in synth plays with.
    const std::string usedSoundFont = soundFont.empty() ? deviceInfo(session, "soundfont") : soundFont;
    if (usedSoundFont.empty()) {
        printError("render", "no SoundFont found in " + std::string(kSoundFontFolder) +
                                 "; install fluid-soundfont-gs, or name one with --soundfont");
        return kExitFailed;
    }
    // The user's modes go into the table before the name is checked, so --mode can name one of
    // them as well.
    loadUserModes(*session.modeTable());
    if (!checkModeName(*session.modeTable(), parsed.value("mode"), error)) return usageError("render", error);
    SongFile song;
    // The render plays every port on a synth of its own.
    if (!loadSongWithPortsOff(session, song, parsed.files.front(), parsed.value("mode"), error)) {
        printError("render", error);
        return kExitFailed;
    }
    WavWriter wav;
    // Opened only once the song has loaded, since a device or pipe receives its header right here.
    if (!wav.open(output, static_cast<int32_t>(rate), error)) {
        printError("render", error);
        return kExitFailed;
    }
    RenderState state;
    // Must be set before the render starts, because sink() uses the pointer without a check.
    state.wav = &wav;
    state.lengthMs = STATUS_FIELD(session, SongLength);
    // The bar is only for a terminal; a redirected stderr would collect its carriage returns.
    state.progressBar = ::isatty(STDERR_FILENO) == 1;
    auto started = std::chrono::steady_clock::now();
    // Null leaves the choice of SoundFont to the engine; usedSoundFont serves the messages only.
    int32_t result = session.api().vorRenderSong(static_cast<int32_t>(rate),
                                                 soundFont.empty() ? nullptr : soundFont.c_str(), &sink, &state);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (state.progressBar) std::fputs("\n", stderr);
    // Tested before the engine's result, because a stop makes sink() return 1 and would otherwise
    // look like a render error. The exit code follows the shell convention: SIGINT, number 2,
    // gives 130.
    if (stopRequested()) {
        printError("render", "stopped; " + output + " not written");
        return 128 + stopSignal();
    }
    if (state.writeFailed) {
        // Called for its error text: after a failed write, finish() neither flushes nor commits,
        // but turns the saved error number into a message and abandons the output.
        wav.finish(error);
        printError("render", error);
        return kExitFailed;
    }
    if (result != 0) {
        const uint32_t number = session.api().vorGetLastError();
        std::string text = session.errorText();
        if (text.empty()) text = "the song cannot be rendered";
        // Offline the synth needs no audio device: when it cannot be opened, its SoundFont is why.
        if (number == kErrorDevice) {
            printError("render", usedSoundFont + ": " + text + "; " + kSoundFontHint + "--soundfont");
        } else {
            printError("render", song.name() + ": " + text);
        }
        return kExitFailed;
    }
    // A replaced file takes its new content only here, so success is reported after this and not
    // before.
    if (!wav.finish(error)) {
        printError("render", error);
        return kExitFailed;
    }
    double audio = static_cast<double>(wav.frames()) / static_cast<double>(rate);
    // With the sound on standard output, what was written is said on stderr.
    const bool toStdout = output == "-";
    // The speed is audio time over elapsed time: 180 s rendered in 2 s prints as 90x. An elapsed
    // time of zero prints 0x instead of dividing by it.
    std::fprintf(toStdout ? stderr : stdout,
                 "%s: %.1f s of audio, %ld Hz, 16-bit stereo, rendered in %.2f s (%.0fx real time)\n",
                 toStdout ? "standard output" : output.c_str(), audio, rate, seconds,
                 seconds > 0 ? audio / seconds : 0.0);
    // How loud the synth played: the peak against full scale, and any samples it clipped.
    std::string level = wav.peak() > 0 ? formatDecibels(wav.peak()) : "silent";
    // The temporary string behind c_str() lasts until the whole fprintf call is done, so the
    // pointer stays valid. Samples are counted per channel, not per frame.
    std::fprintf(
        toStdout ? stderr : stdout, "  peak %s%s\n", level.c_str(),
        wav.clippedSamples() ? (", " + std::to_string(wav.clippedSamples()) + " samples clipped").c_str() : "");
    std::fprintf(toStdout ? stderr : stdout, "  SoundFont %s\n", usedSoundFont.c_str());
    return kExitOk;
}

}  // namespace vorla::cli
