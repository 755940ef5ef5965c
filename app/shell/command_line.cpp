/*
 * Turns the argument list into a CommandLine in one pass that has no error result, and supplies
 * the help and version texts. Each argument is tried as a long option, then as a one-letter
 * switch, then as a timer word; what none of these claims is dropped if it begins with "-" and
 * kept as a file otherwise. Start-up and suppress bits are collected in two separate masks, which
 * are left uncombined for the caller.
 */
#include "app/shell/command_line.h"

#include <cctype>

namespace vorla {
namespace {

// Only text is folded, so lower must already be in lower case. The final length test rejects
// longer text: "t32x" matches three characters, then fails because 3 is not 4.
bool equalsNoCase(const std::string& text, const char* lower) {
    size_t i = 0;
    for (; lower[i] != '\0'; ++i) {
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
    }
    return i == text.size();
}

}  // namespace

uint16_t startupFlagOfLetter(char letter) noexcept {
    switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'P': return kStartupFlagPlay;
    case 'S': return kStartupFlagSelectAll;
    case 'H': return kStartupFlagShuffle;
    case 'M': return kStartupFlagPlayerOnly;
    case 'N': return kStartupFlagPlayerToo;
    default: return 0;
    }
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    for (const std::string& arg : args) {
        if (arg == "--help") {
            line.help = true;
            continue;
        }
        if (arg == "--version") {
            line.version = true;
            continue;
        }
        const bool slash = !arg.empty() && arg[0] == '/';
        const bool dash = !arg.empty() && arg[0] == '-';
        if (slash || dash) {
            // A lone "-" or "/" has no letter and gets 0, so "-" is dropped below and "/" is kept
            // as a file.
            const uint16_t bit = arg.size() >= 2 ? startupFlagOfLetter(arg[1]) : 0;
            // The exact length keeps paths apart from switches: "/Photos" yields the bit of P, but
            // its size is 7, so it ends up in files.
            if (bit != 0 && arg.size() == 2) {
                line.startupFlags |= bit;
                continue;
            }
            // This does not clear the start-up bit: "/P" with "/P-" leaves 0x01 in both masks, in
            // either order.
            if (bit != 0 && arg.size() == 3 && arg[2] == '-') {
                line.suppressFlags |= bit;
                continue;
            }
            const std::string rest = arg.substr(1);
            // Without this test "/T32" would reach files as a path; timerMode32 keeps its default.
            if (equalsNoCase(rest, "t32") || equalsNoCase(rest, "t16")) continue;  // one timer mode here
            // A slash that is no switch begins an absolute path; an unknown "-" switch is ignored.
            if (dash) continue;
        }
        line.files.push_back(arg);
    }
    return line;
}

std::string commandLineHelpText(const std::string& programName) {
    return "Usage: " + programName +
           " [SWITCH]... [FILE]...\n"
           "Plays Standard MIDI Files and Recomposer songs (.mid .rcp .r36 .g36 .g18, also inside\n"
           ".lzh archives) and opens list files (.mls).\n"
           "\n"
           "Switches (either case; \"-X\" is the same as \"/X\", \"/X-\" keeps X off even when the\n"
           "stored start-up option has it):\n"
           "  /P          play the play list\n"
           "  /S          put every song of the file list into the play list, then play\n"
           "  /H          as /S, shuffled\n"
           "  /M          show the player window only\n"
           "  /N          show the player window as well as the file list\n"
           "  /T32, /T16  accepted for old command lines; there is one timer mode\n"
           "      --help     show this help and exit\n"
           "      --version  show the version and exit\n"
           "\n"
           "Any other argument beginning with \"-\" is ignored; every other argument, absolute\n"
           "paths included, is a file to open.\n";
}

std::string programVersion() { return VORLA_VERSION; }

std::string commandLineVersionText() { return "vorla95 " + programVersion() + "\n"; }

}  // namespace vorla
