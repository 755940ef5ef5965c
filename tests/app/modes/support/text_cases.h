// Helpers for the tables of CP932 text cases.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

#include "shared/cp932.h"

namespace vorla {

// A short printable name of a case's texts (ctest shows it).
inline void printHex(std::ostream* os, std::initializer_list<const char*> texts) {
    for (const char* p : texts) {
        for (int n = 0; *p && n < 12; ++p, ++n)
            *os << std::hex << static_cast<unsigned>(static_cast<unsigned char>(*p));
        *os << "_";
    }
}

// The CP932 bytes of a UTF-8 literal of the test.
inline std::string sjis(std::string_view utf8) { return cp932::fromUtf8(utf8).value(); }

}  // namespace vorla
