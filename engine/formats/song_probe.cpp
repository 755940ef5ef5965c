#include "engine/formats/song_probe.h"

namespace vorla {

// Not built yet: every source is answered as unknown.
int32_t probeFileLength(const void*) noexcept { return -1; }
int32_t probeFileTitle(const void*, char*, char*, FileInformation*) noexcept { return 0; }

}  // namespace vorla
