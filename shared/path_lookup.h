// Opening a file by a name the system derived or read (a companion .wrd/.cm6/.gsd, a document, a
// tone or converter file, an archive member): collections copied from Windows mix the case of
// names, so the exact name is taken when it exists, else the folder's one entry whose name is
// equal without regard to case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorla {

// The one case folding for names: ASCII capitals become small letters, every other byte stays
// (names come from Windows, where only ASCII letters were folded).
constexpr unsigned char foldAscii(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// True when the two names are equal with ASCII letters folded. A name that is not valid UTF-8 is
// read as CP932: the second byte of a double-byte character is compared as it is.
bool namesEqualIgnoringCase(std::string_view a, std::string_view b) noexcept;

// True when name ends in extension (".mid", ".lzh") with ASCII letters folded on both sides.
bool hasExtension(std::string_view name, std::string_view extension) noexcept;

// The path to open for path: path itself when it exists, else the folder's entry whose last
// component matches (the first in byte order when several do). Only the last component is
// matched loosely. nullopt when nothing matches, the path is empty or at least PATH_MAX bytes.
std::optional<std::string> findPathIgnoringCase(const std::string& path);

}  // namespace vorla
