// Any bytes as an RCP file, converted and merged (see recomposer_convert_check.h).
#include "fuzz/recomposer_convert_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return checkRecomposerConversion(vorla::RecomposerKind::Rcp, data, size);
}
