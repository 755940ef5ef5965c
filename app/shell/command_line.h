// The program's command line: start-up switches, the timer mode and the files to open.
//   "/X", "-X"   set bit X in the start-up flags      (X one of P S H M N, either case)
//   "/X-", "-X-" set bit X in the suppress flags
//   "/T32", "/T16", "-T32", "-T16" (any case): the timer mode; a later one wins
//   "--help", "--version": answered as GNU tools do
// Any other argument beginning with "-" is ignored; everything else, absolute paths beginning
// with "/" included, is a file to open, in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorla {

// Start-up flag bits; the letters are the switches'.
inline constexpr uint16_t kStartupFlagPlay = 0x01;        // P: play the current play list
inline constexpr uint16_t kStartupFlagSelectAll = 0x02;   // S: play list = whole file list, then play
inline constexpr uint16_t kStartupFlagShuffle = 0x04;     // H: as S, shuffled
inline constexpr uint16_t kStartupFlagPlayerOnly = 0x10;  // M: the player window only
inline constexpr uint16_t kStartupFlagPlayerToo = 0x20;   // N: the player window as well

// The bit of a switch letter (either case), 0 for any other character.
uint16_t startupFlagOfLetter(char letter) noexcept;

struct CommandLine {
    uint16_t startupFlags = 0;
    uint16_t suppressFlags = 0;
    // The 32-bit timer mode is the only one this system has; "/T16" is accepted and ignored.
    bool timerMode32 = true;
    bool help = false;
    bool version = false;
    std::vector<std::string> files;
};

// args: the arguments after the program name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The texts of --help and --version (UTF-8, ending in a line break).
std::string commandLineHelpText(const std::string& programName);
std::string commandLineVersionText();
// The program's version, "3.11": one number for the program, the engine and the tools.
std::string programVersion();

}  // namespace vorla
