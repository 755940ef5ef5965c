// Results of loading a song (vorSetMidiData). The header check gives the format ones itself.
#pragma once

#include <cstdint>

namespace vorla {

inline constexpr int32_t kLoadOk = 0;
inline constexpr int32_t kLoadFailed = 1;        // file, ports or converter (error 5, set by init, 12, 13, 1)
inline constexpr int32_t kLoadNoMemory = 2;      // the song block (error 1)
inline constexpr int32_t kLoadBadFormat = 13;    // format above 1, or no room for a header (error 2)
inline constexpr int32_t kLoadBadDivision = 14;  // division 0, above 1920, or SMPTE (error 2)
inline constexpr int32_t kLoadMergeFailed = 20;  // error 1 or 2

}  // namespace vorla
