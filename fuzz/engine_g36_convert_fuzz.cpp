// Any bytes as a G36 file, converted and merged (see recomposer_convert_check.h).
#include "fuzz/recomposer_convert_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return checkRecomposerConversion(vorla::RecomposerKind::G36, data, size);
}
