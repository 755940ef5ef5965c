// Song probing without loading: the length in seconds and the title, memo and kind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/file_info.h"

namespace vorla {

// The title probe reads at most this many bytes of a file, and scans a Standard MIDI File's
// first track up to this many ticks.
inline constexpr size_t kTitleProbeBytes = 4000;
inline constexpr uint32_t kTitleProbeTicks = 960;

// vorGetFileLength and vorGetFileTitle, which need no engine: nothing escapes them, and a probe
// that runs out of memory answers as for a file that cannot be read.
// Whole seconds, or -1 when the source cannot be read or is not a song the engine understands.
int32_t probeFileLength(const void* source) noexcept;
// 0 not recognised, 1 SMF, 2 RCP, 3 G36. title (256 bytes), memo (361 bytes) and info may be null.
int32_t probeFileTitle(const void* source, char* title, char* memo, FileInformation* info) noexcept;

// The same on bytes in memory (the whole file for the length; the title probe reads at most
// kTitleProbeBytes of it). The length throws std::bad_alloc when its tempo list cannot grow;
// probeFileLength answers -1 for that.
int32_t songLengthSeconds(const uint8_t* data, size_t size);
int32_t songTitle(const uint8_t* data, size_t size, char* title, char* memo, FileInformation* info) noexcept;

}  // namespace vorla
