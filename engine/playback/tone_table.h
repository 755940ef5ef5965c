// Tone tables: per port, a bank map (for each program and bank the bank the module has) and a
// drum map (for each program on a rhythm part the drum set the module has), read from a tone
// file (.ltn). The sequencer reads them on the timer thread while vorSetToneTable may replace
// them, so each port's tables are swapped in and read under one lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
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
// The engine error number for a result (0 for kToneOk).
uint32_t toneResultError(int32_t result) noexcept;

// One tone or drum line: the numbers it lists (0..127, separated by ",", spaces and tabs
// around them, the list ends at the first other character; no number at all lists 0) become a
// map: v -> v when listed, else v with its low three bits cleared when that is listed, else 0.
// false when a number is above 127.
bool parseToneLine(std::string_view line, ToneMap& map) noexcept;
// The whole text of a tone file. kToneOk, or kToneBadFormat.
int32_t parseToneFile(std::string_view text, ToneFileTables& tables) noexcept;

class ToneTables {
public:
    static constexpr int kPorts = 4;

    // vorSetToneTable: null or empty name makes the port's tables inactive. A file that cannot
    // be read or parsed leaves the port as it was. Returns a ToneResult.
    int32_t load(int port, const char* fileName) noexcept;
    void clear(int port) noexcept;
    bool active(int port) const noexcept;
    // The maps of an active port; the value itself when the port is inactive.
    uint8_t mapBank(int port, uint8_t program, uint8_t bank) const noexcept;
    uint8_t mapDrum(int port, uint8_t program) const noexcept;

private:
    mutable std::mutex mutex_;
    std::array<std::unique_ptr<ToneFileTables>, kPorts> tables_;  // null = inactive
};

}  // namespace vorla
