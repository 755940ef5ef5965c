// The tone file (.ltn): a "Version" line, then 128 bank lines (one per program) and one drum
// line, each a list of the banks (or drum sets) the module has; ";" lines are comments.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vorla {

using ToneMap = std::array<uint8_t, 128>;

struct ToneFileTables {
    std::array<ToneMap, 128> bankMap{};  // [program][bank] -> bank to use
    ToneMap drumMap{};                   // [program] -> drum set to use on a rhythm part
};

// Results of loading a tone file.
enum ToneResult : int32_t {
    kToneOk = 0,
    kToneCannotOpen = 1,  // error 6
    kToneBadFormat = 2,   // error 7
    kToneNoMemory = 3,    // error 1
};

// One tone or drum line: the numbers it lists (0..127, separated by ",", spaces and tabs
// around them, the list ends at the first other character; no number at all lists 0) become a
// map: v -> v when listed, else v with its low three bits cleared when that is listed, else 0.
// false when a number is above 127.
bool parseToneLine(std::string_view line, ToneMap& map) noexcept;
// The whole text of a tone file. kToneOk, or kToneBadFormat.
ToneResult parseToneFile(std::string_view text, ToneFileTables& tables) noexcept;
// Reads and parses the named file (found in another case too: tone files come from Windows
// collections).
ToneResult readToneFile(const char* fileName, ToneFileTables& tables) noexcept;

}  // namespace vorla
