// Song probing without loading: the length in seconds and the title, memo and kind.
#pragma once

#include <cstdint>

#include "shared/file_info.h"

namespace vorla {

// Whole seconds, or -1 when the source cannot be read or is not a song the engine understands.
int32_t probeFileLength(const void* source) noexcept;
// 0 not recognised, 1 SMF, 2 RCP, 3 G36. title (256 bytes), memo (361 bytes) and info may be null.
int32_t probeFileTitle(const void* source, char* title, char* memo, FileInformation* info) noexcept;

}  // namespace vorla
