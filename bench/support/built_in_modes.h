// The built-in modes, made once for a bench program.
#pragma once

#include "app/modes/mode_storage.h"
#include "shared/mode_table.h"

namespace vorla::bench {

inline const ModeTable& builtInModes() {
    static const ModeTable table = [] {
        ModeTable t{};
        installBuiltInModes(t);
        return t;
    }();
    return table;
}

}  // namespace vorla::bench
