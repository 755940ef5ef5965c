// Comparing names and texts of the library without regard to case.
#pragma once

#include <string>
#include <string_view>

namespace vorla {

// <0, 0 or >0. ASCII letters compare without case. Texts that are both valid UTF-8 (paths as the
// OS has them) are compared byte by byte otherwise; other texts are read as CP932: a double-byte
// character is compared as one character, folded where CP932 has a small form (full-width Latin,
// Greek, Cyrillic), and its second byte is never taken for an ASCII letter.
int compareIgnoringCase(std::string_view a, std::string_view b) noexcept;
// A key whose byte order is the order of compareIgnoringCase (for texts of the same kind), made
// once per text for sorting: byte comparison of keys is a strict order over any mix of texts.
std::string sortKeyIgnoringCase(std::string_view text);
inline bool equalIgnoringCase(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && compareIgnoringCase(a, b) == 0;
}

}  // namespace vorla
