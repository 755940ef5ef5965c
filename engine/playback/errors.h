// The engine's error numbers and their texts.
#pragma once

#include <cstdint>
#include <string>

namespace vorla {

enum ErrorNumber : uint32_t {
    kErrNone = 0,
    kErrNoMemory = 1,
    kErrBadMidiFile = 2,
    kErrDevice = 3,
    kErrTimer = 4,
    kErrFileNotFound = 5,
    kErrToneFileOpen = 6,
    kErrToneFileFormat = 7,
    kErrTimerResolution = 8,
    kErrPrepareHeader = 9,
    kErrStreamRestart = 10,
    kErrStreamOut = 11,
    kErrTempFile = 12,
    kErrSmfk = 13,
    kErrThread = 14,
};

// UTF-8 text of numbers 0..14; nullptr for any other number.
const char* errorTextUtf8(uint32_t number) noexcept;
// The message shown for a number, as CP932: the table's text, or the generic text with the number.
std::string errorMessageCp932(uint32_t number);

inline constexpr const char* kErrorCaption = "libvorla95.so";

}  // namespace vorla
