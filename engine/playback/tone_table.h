// Tone tables: per port, a bank map (for each program and bank the bank the module has) and a
// drum map (for each program on a rhythm part the drum set the module has), read from a tone
// file (.ltn, read by engine/formats/tone_file.h). The sequencer reads them on the timer
// thread while vorSetToneTable may replace them, so each port's tables are swapped in and
// read under one lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/formats/tone_file.h"

namespace vorla {

// The engine error number for a result (0 for kToneOk).
uint32_t toneResultError(int32_t result) noexcept;

class ToneTables {
public:
    static constexpr int kPorts = 4;

    // vorSetToneTable: null or empty name makes the port's tables inactive. A file that cannot
    // be read or parsed leaves the port as it was.
    ToneResult load(int port, const char* fileName) noexcept;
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
