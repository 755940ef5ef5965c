// vorla-cli play: songs one after another in real time, with a status line and keys.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "shared/status_block.h"
#include "tools/cli/cli_commands.h"
#include "tools/cli/cli_devices.h"
#include "tools/cli/cli_engine.h"
#include "tools/cli/cli_load.h"
#include "tools/cli/cli_modes.h"
#include "tools/cli/cli_options.h"
#include "tools/cli/cli_songs.h"
#include "tools/cli/cli_terminal.h"
#include "tools/cli/cli_text.h"

namespace vorla::cli {

namespace {

constexpr const char kHelp[] =
    "Usage: vorla-cli play [OPTIONS] FILE...\n"
    "Plays the songs one after another, with the program's blanks before and after each,\n"
    "and says on which devices (and SoundFont) they play whenever that changes.\n"
    "\n"
    "  --mode NAME            play with this mode (default: chosen by the song's name, title\n"
    "                         and memo, from the modes of the program's settings)\n"
    "  --device NUMBER|NAME   every port on this output device (see 'vorla-cli devices');\n"
    "                         default: the devices of the mode (normally the mapper)\n"
    "  --speed PERCENT        10..1000, default 100\n"
    "  --key SEMITONES        key shift, -36..36, default 0\n"
    "  --volume PERCENT       0..100, default 100\n"
    "  --repeat               start again with the first song after the last\n"
    "  -h, --help             this text\n"
    "\n"
    "Keys while playing: space pause/resume, left/right seek 5 s, +/- speed, up/down key\n"
    "shift, n next song, q quit. Ctrl-C stops as q does; Ctrl-Z pauses and suspends.\n";

constexpr OptionDef kOptions[] = {{"mode", 0, true}, {"device", 0, true}, {"speed", 0, true},
                                  {"key", 0, true},  {"volume", 0, true}, {"repeat", 0, false}};

constexpr int kSeekStepMs = 5000;
constexpr int kSpeedStep = 10;
constexpr long kMinSpeed = 10;
constexpr long kMaxSpeed = 1000;
constexpr long kMaxKeyShift = 36;
// The longest single wait for a key, both in the blanks and while playing. It therefore sets how
// often the status line is redrawn.
constexpr int kRefreshMs = 100;

// The defaults stand for options that were not given. Speed and key are only starting values:
// runPlay copies them, and the keys change the copies.
struct Settings {
    std::string mode;
    bool hasDevice = false;
    // Used only when hasDevice is set; otherwise the ports stay as the mode has them.
    uint16_t device = kDeviceMapper;
    long speed = 100;
    long key = 0;
    long volume = 100;
    bool repeat = false;
};

// How a song or a blank ended. Finished also serves as "carry on" inside playSong's loop. Failed
// sets the exit status and does not count as played, while Next does count.
enum class Outcome { Finished, Next, Quit, Failed };

// Each name is padded to five characters, so that the rest of the status line does not shift when
// the state changes.
const char* stateName(uint16_t state) {
    switch (state) {
    case kStatePlaying: return "play ";
    case kStatePaused: return "pause";
    case kStateFinished: return "end  ";
    default: return "stop ";
    }
}

std::string statusLine(Session& s, const std::string& title, long speed, long key) {
    uint16_t state = STATUS_FIELD(s, State);
    uint32_t now = STATUS_FIELD(s, CurrentTime);
    uint32_t length = STATUS_FIELD(s, SongLength);
    uint32_t tempo = STATUS_FIELD(s, Tempo);
    char buffer[160];
    // Tempo is microseconds per beat: 500000 gives 60000000 / 500000 = 120.0 bpm. A tempo of 0
    // shows as 0.0 instead of dividing by zero.
    double bpm = tempo ? 60'000'000.0 / tempo : 0.0;
    // The time is capped at the song's length, so the line cannot show more than the total. The
    // title is added outside the buffer, so its length is not bound by it, and being last it is
    // the first part cut on a narrow terminal.
    std::snprintf(buffer, sizeof buffer, "[%s] %s/%s  %3u:%u  %5.1f bpm  speed %ld%%  key %+ld  ", stateName(state),
                  formatTime(std::min(now, length)).c_str(), formatTime(length).c_str(),
                  static_cast<unsigned>(STATUS_FIELD(s, Bar)), static_cast<unsigned>(STATUS_FIELD(s, Beat)), bpm, speed,
                  key);
    return buffer + title;
}

// Waits ms milliseconds, still answering q, n and Ctrl-C.
Outcome blank(Terminal& term, int ms) {
    // A fixed end on the steady clock: other keys and signals that cut a wait short do not
    // lengthen the blank, and changes to the system time do not affect it.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopRequested()) {
        if (takeSuspendRequest()) term.suspend();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // A margin of 0 ends here in the first round, before any key is read.
        if (left.count() <= 0) return Outcome::Finished;
        // Waits in slices: with 250 ms left it polls for 100, then works out the rest again. This
        // brings the loop back to check both signal flags.
        Key key = term.poll(static_cast<int>(std::min<long long>(left.count(), kRefreshMs)));
        if (key == Key::Quit) return Outcome::Quit;
        if (key == Key::Next) return Outcome::Next;
    }
    // Reached only when a stop signal was seen, which counts the same as the q key.
    return Outcome::Quit;
}

// Takes one song from opening to unloading: choose the mode, wait the start blank, load, play with
// keys, wait the end blank. speed and keyShift refer to runPlay's variables, so a change made by
// key also holds for the next songs. Once loadSong has succeeded, each way out passes through
// vorUnsetMidiData.
Outcome playSong(Session& session, Terminal& term, const Settings& settings, const std::string& name,
                 const Margins& margins, long& speed, long& keyShift, std::string& shownOutput) {
    EngineApi& api = session.api();
    std::string error;
    SongFile song;
    ModeRecord record{};
    if (!song.open(session, name, error) || !chooseModeRecord(session, song, settings.mode, record, error)) {
        term.endStatus();
        printError("play", error);
        return Outcome::Failed;
    }
    // Comes after the mode is chosen, so --device overrides the mode's ports, and before
    // describeOutput, so the line printed names the device really used.
    if (settings.hasDevice) setAllPorts(record, settings.device);
    // Which devices (and SoundFont) play, said again only when it changes between songs.
    if (std::string output = describeOutput(session, record); output != shownOutput) {
        // Ends a status line left on the screen, so that this text does not run on behind it.
        term.endStatus();
        std::printf("output: %s\n", output.empty() ? "none (every port is off)" : output.c_str());
        std::fflush(stdout);
        shownOutput = output;
    }
    // Probed before loading, so the title is ready for the messages; a song without one goes by
    // its display name.
    SongTexts texts = probeTexts(session, song);
    std::string title = texts.titleUtf8.empty() ? song.displayName() : texts.titleUtf8;

    // The blank comes before loading, so n or q pressed during it can return at once with nothing
    // to unload.
    Outcome before = blank(term, margins.startMs);
    if (before != Outcome::Finished) return before;

    api.vorSetVolume(static_cast<int32_t>(settings.volume));
    if (!loadSong(session, song, record, error)) {
        term.endStatus();
        printError("play", error);
        return Outcome::Failed;
    }
    // Handed over again for each song, and before vorPlay, so the song starts at the speed and key
    // the user last chose.
    api.vorRapid(static_cast<int16_t>(speed));
    api.vorShiftKey(static_cast<int16_t>(keyShift));
    if (api.vorPlay() != 0) {
        // The number and the text are both fetched before vorUnsetMidiData, because a further
        // engine call could replace the last error.
        const uint32_t number = api.vorGetLastError();
        std::string text = session.errorText();
        api.vorUnsetMidiData();
        term.endStatus();
        if (text.empty()) text = "cannot start playing";
        std::string line;
        // A SoundFont failure supplies the whole line itself. Otherwise the line is put together
        // as "name: text; hint", with the hint left out when there is none.
        if (!soundFontFailure(session, number, text, line)) {
            std::string hint = engineHint(number);
            line = song.name() + ": " + text + (hint.empty() ? "" : "; " + hint);
        }
        printError("play", line);
        return Outcome::Failed;
    }
    // Without a terminal on stdout, Terminal::status prints nothing, so one line per song says
    // what is playing.
    if (!term.statusInPlace()) {
        std::printf("playing %s (%s)\n", title.c_str(), formatTime(int64_t{STATUS_FIELD(session, SongLength)}).c_str());
        std::fflush(stdout);
    }

    Outcome outcome = Outcome::Finished;
    while (true) {
        if (stopRequested()) {
            outcome = Outcome::Quit;
            break;
        }
        // Comes before the status fields are read, so that the state test and the status line use
        // refreshed values.
        api.vorUpdateMSTime();
        uint16_t state = STATUS_FIELD(session, State);
        if (state == kStateFinished) break;
        if (takeSuspendRequest()) {
            // Paused while stopped, so no note hangs (pausing sends All Sound Off).
            bool playing = state == kStatePlaying;
            // vorPause toggles, so the second call resumes. Both are skipped unless the song was
            // playing; otherwise a song the user had paused would start again after the suspend.
            if (playing) api.vorPause();
            term.suspend();
            if (playing) api.vorPause();
            continue;
        }
        term.status(statusLine(session, title, speed, keyShift));
        Key key = term.poll(kRefreshMs);
        // Signed, so that seeking back near the start can go below zero and be clamped: at 3000
        // ms, 3000 - 5000 = -2000 becomes 0. Unsigned it would wrap to a huge time.
        int32_t now = static_cast<int32_t>(STATUS_FIELD(session, CurrentTime));
        int32_t length = static_cast<int32_t>(STATUS_FIELD(session, SongLength));
        switch (key) {
        case Key::Space:
            // After a seek while paused the song is stopped in place: play resumes it.
            if (state == kStateStopped) {
                api.vorPlay();
            } else {
                api.vorPause();
            }
            break;
        case Key::Left: api.vorSeek(std::max(0, now - kSeekStepMs)); break;
        // Clamped to the end: at 58000 of 60000 ms the target is 60000, not 63000.
        case Key::Right: api.vorSeek(std::min(length, now + kSeekStepMs)); break;
        case Key::Plus:
            // The step is clamped, not refused: from 995 the speed goes to 1000, and with the
            // minus key from 15 to 10.
            speed = std::min(kMaxSpeed, speed + kSpeedStep);
            api.vorRapid(static_cast<int16_t>(speed));
            break;
        case Key::Minus:
            speed = std::max(kMinSpeed, speed - kSpeedStep);
            api.vorRapid(static_cast<int16_t>(speed));
            break;
        case Key::Up:
            // Kept within the same -36..36 that --key accepts.
            keyShift = std::min(kMaxKeyShift, keyShift + 1);
            api.vorShiftKey(static_cast<int16_t>(keyShift));
            break;
        case Key::Down:
            keyShift = std::max(-kMaxKeyShift, keyShift - 1);
            api.vorShiftKey(static_cast<int16_t>(keyShift));
            break;
        case Key::Next: outcome = Outcome::Next; break;
        case Key::Quit: outcome = Outcome::Quit; break;
        default: break;
        }
        // A break inside the switch leaves only the switch, so n and q end the loop here.
        if (outcome != Outcome::Finished) break;
    }
    api.vorUpdateMSTime();
    // Drawn once more after the loop, so the line left on screen shows the last state and time
    // instead of those of the previous round.
    term.status(statusLine(session, title, speed, keyShift));
    // Stopping the clock sends All Sound Off on every port.
    api.vorStop2();
    // The end blank follows only a song that ran to its end; after n or q it is skipped. A key or
    // signal during the blank replaces the outcome, so q here still quits the whole list.
    if (outcome == Outcome::Finished) {
        Outcome after = blank(term, margins.endMs);
        if (after != Outcome::Finished) outcome = after;
    }
    api.vorUnsetMidiData();
    term.endStatus();
    return outcome;
}

// Checks the number options through one table whose last column points at the field to fill, so a
// new one needs just a row. The limits also go into the message, such as "--speed needs a whole
// number from 10 to 1000".
bool parseSettings(const ParsedArgs& parsed, Settings& out, std::string& error) {
    struct NumberOption {
        const char* name;
        long min;
        long max;
        long* target;
    } numbers[] = {{"speed", kMinSpeed, kMaxSpeed, &out.speed},
                   {"key", -kMaxKeyShift, kMaxKeyShift, &out.key},
                   {"volume", 0, 100, &out.volume}};
    for (const NumberOption& n : numbers) {
        // An option that was not given leaves its default in place.
        if (!parsed.has(n.name)) continue;
        if (!parseNumber(parsed.value(n.name), n.min, n.max, *n.target)) {
            error = "--" + std::string(n.name) + " needs a whole number from " + std::to_string(n.min) + " to " +
                    std::to_string(n.max);
            return false;
        }
    }
    out.mode = parsed.value("mode");
    out.repeat = parsed.flags.count("repeat") > 0;
    return true;
}

}  // namespace

int runPlay(std::span<const std::string> args) {
    ParsedArgs parsed;
    if (auto done = readCommandLine("play", args, kOptions, kHelp, parsed)) return *done;
    std::string error;
    Settings settings;
    if (!parseSettings(parsed, settings, error)) return usageError("play", error);
    if (parsed.files.empty()) return usageError("play", "no file given");
    // Set up before the session is opened, so a Ctrl-C during start-up only sets the flag and the
    // first blank then answers it.
    installStopSignals();
    Session session;
    if (!session.open(error)) {
        printError("play", error);
        return kExitFailed;
    }
    printEnvironmentWarnings(session, "play");
    // A device or mode that does not exist is a mistake on the command line, found before any
    // song is opened.
    if (parsed.has("device")) {
        if (!resolveDevice(session, parsed.value("device"), settings.device, error)) return usageError("play", error);
        settings.hasDevice = true;
    }
    loadUserModes(*session.modeTable());
    if (!checkModeName(*session.modeTable(), settings.mode, error)) return usageError("play", error);
    const Margins margins = loadMargins();

    int exitCode = kExitOk;
    // Kept outside the loops, so changes made by key last over all songs and repeats.
    long speed = settings.speed;
    long keyShift = settings.key;
    // Remembers the last devices line across songs, so that playSong can tell whether it changed.
    std::string shownOutput;
    {
        // Lives in its own block, so that its destructor ends the status line and restores the
        // terminal before the ports are closed and the program returns.
        Terminal term;
        bool quit = false;
        do {
            // Reset for each pass through the list, so repeating also stops when the songs played
            // before but all fail now.
            bool anyPlayed = false;
            for (const std::string& name : parsed.files) {
                Outcome outcome = playSong(session, term, settings, name, margins, speed, keyShift, shownOutput);
                if (outcome == Outcome::Failed) {
                    // A song that fails is skipped and the list goes on; the status stays failed
                    // unless a stop signal decides it.
                    exitCode = kExitFailed;
                    continue;
                }
                anyPlayed = true;
                if (outcome == Outcome::Quit) {
                    // The break leaves only the song loop; this flag keeps --repeat from starting
                    // the list again.
                    quit = true;
                    break;
                }
            }
            // Repeating a list in which nothing can be played would never end.
            if (!anyPlayed) break;
        } while (settings.repeat && !quit);
    }
    // Closes the ports.
    session.api().vorStop();
    // Stopped by a signal: the shell's usual answer, 128 + the signal.
    return stopRequested() ? 128 + stopSignal() : exitCode;
}

}  // namespace vorla::cli
