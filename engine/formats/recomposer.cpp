#include "engine/formats/recomposer.h"

namespace vorla {

// Not built yet: no Recomposer file converts.
bool RecomposerConverter::convert(RecomposerKind, SongMemory&, ImageWriter&) noexcept {
    cm6Name_.clear();
    gsdName_.clear();
    return false;
}

}  // namespace vorla
