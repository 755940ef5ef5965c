// The optional SMF converter plug-in libsmfk32.so. Looked up, in order: the path in
// $VORLA_SMFK_PLUGIN (set but empty: no plug-in), beside the engine library, the loader path.
#pragma once

#include <string>

#include "shared/smfk32.h"

namespace vorla {

class SmfkPlugin {
public:
    SmfkPlugin();
    ~SmfkPlugin();
    SmfkPlugin(const SmfkPlugin&) = delete;
    SmfkPlugin& operator=(const SmfkPlugin&) = delete;

    SmfkConvertFn convert() const noexcept { return convert_; }
    // GetSmfkVersion's answer, 0xFFFF without the plug-in or the entry.
    int32_t version() const noexcept;

private:
    void* handle_ = nullptr;
    SmfkConvertFn convert_ = nullptr;
    GetSmfkVersionFn version_ = nullptr;
};

}  // namespace vorla
