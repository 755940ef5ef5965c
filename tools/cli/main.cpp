// vorla-cli: the terminal front end on the engine's exports.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/cli/cli_commands.h"
#include "tools/cli/cli_options.h"

namespace {

constexpr const char kUsage[] =
    "Usage: vorla-cli COMMAND [OPTIONS] [FILE...]\n"
    "A MIDI file player for Standard MIDI Files and Recomposer songs (.rcp .r36 .g36 .g18),\n"
    "also inside LZH archives (write an archive member as PACK.LZH/SONG.RCP).\n"
    "\n"
    "Commands:\n"
    "  play FILE...            play songs in real time, with a status line and keys\n"
    "  render FILE -o OUT.wav  render a song offline through the built-in synth\n"
    "  convert FILE -o OUT.mid write the loaded song as a format-0 Standard MIDI File\n"
    "  info FILE...            kind, tracks, title, memo, reset and length of songs\n"
    "  list PACK.LZH...        the members of archives, their songs' kind, title and length\n"
    "  devices                 the MIDI output devices and the mapper\n"
    "\n"
    "  help COMMAND            a command's options (as 'vorla-cli COMMAND --help')\n"
    "\n"
    "Options:\n"
    "  -h, --help              this text\n"
    "  --version               the program's version\n"
    "\n"
    "'vorla-cli COMMAND --help' describes a command's options.\n";

// Runs the command named first in args; nullopt when there is none of that name.
std::optional<int> dispatch(const std::string& command, std::span<const std::string> rest) {
    // Names must match exactly. A new command needs a line here and one in kUsage, as neither is
    // made from the other.
    if (command == "play") return vorla::cli::runPlay(rest);
    if (command == "render") return vorla::cli::runRender(rest);
    if (command == "convert") return vorla::cli::runConvert(rest);
    if (command == "info") return vorla::cli::runInfo(rest);
    if (command == "devices") return vorla::cli::runDevices(rest);
    if (command == "list") return vorla::cli::runList(rest);
    // Kept apart from every exit code, so that main() can tell an unknown name from a command that
    // failed.
    return std::nullopt;
}

// Gives the usage exit code back for main() to return. A lone "-" is reported as a command, since
// an option needs at least one character after the dash; the size test also covers an empty
// argument.
int unknown(const std::string& command) {
    if (command.size() > 1 && command[0] == '-') {
        vorla::cli::printError("", "unknown option '" + command + "' (see 'vorla-cli --help')");
    } else {
        vorla::cli::printError("", "unknown command '" + command + "' (see 'vorla-cli --help')");
    }
    return vorla::cli::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // Messages and terminal widths follow the user's locale; song texts are converted explicitly.
    std::setlocale(LC_ALL, "");
    // The program's own name is left out, so args.front() is the command.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        // With no command the usage text is an error and goes to stderr; when asked for, it goes
        // to stdout with a success code.
        std::fputs(kUsage, stderr);
        return vorla::cli::kExitUsage;
    }
    const std::string command = args.front();
    // A view into args, not a copy: args must stay unchanged while a command runs. With the
    // command alone, the span is empty.
    std::span<const std::string> rest(args.data() + 1, args.size() - 1);
    // Only "help" with exactly one name is handled here; "help" alone or with several names falls
    // through to the general text.
    if (command == "help" && rest.size() == 1) {
        // "vorla-cli help CMD" is "vorla-cli CMD --help".
        const std::vector<std::string> help{"--help"};
        if (auto code = dispatch(rest.front(), help)) return *code;
        return unknown(rest.front());
    }
    // These words are handled before dispatch(), which knows none of them and would have them
    // reported as unknown.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return vorla::cli::kExitOk;
    }
    if (command == "--version") {
        std::printf("vorla-cli %s\n", VORLA_VERSION);
        return vorla::cli::kExitOk;
    }
    if (auto code = dispatch(command, rest)) return *code;
    return unknown(command);
}
