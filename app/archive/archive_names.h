// Names of archive members and of the items that point into archives.
//
// A member name is raw bytes, usually CP932, with "/" between folders. An item inside an
// archive is written "<archive path>/<member name>"; the archive part ends at the first
// ".lzh/" (any case), since on Linux ordinary paths hold "/" too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorla::archive {

struct MemberPath {
    std::string archive;  // the archive file, up to and including ".lzh"
    std::string member;   // the member's name inside it, never empty
};

// The position of the "/" that ends the first ".lzh/" (any case) of path; npos when there is none.
size_t archiveSeparator(std::string_view path) noexcept;
// nullopt for an ordinary path (no ".lzh/" with a name after it).
std::optional<MemberPath> splitItemPath(std::string_view itemPath);
bool isMemberPath(std::string_view itemPath);
// The text after the last "/" (the whole path when there is none).
std::string_view displayName(std::string_view path) noexcept;

// The last component of a member name: after the last "/" or a "\" that is not the second
// byte of a CP932 character. May be empty, "." or "..".
std::string_view baseName(std::string_view member) noexcept;
// The member name without its extension (from the last "." of the base name on).
std::string_view stem(std::string_view member) noexcept;
// A base name that may be written into a folder: not empty, not "." or "..", at most 255
// bytes, no NUL.
bool isWritableName(std::string_view base) noexcept;

// CP932-aware comparison without regard to case: ASCII and full-width Latin letters fold,
// a double-byte character is one unit, so a trail byte never matches an ASCII letter.
bool equalNoCase(std::string_view a, std::string_view b) noexcept;
bool startsWithNoCase(std::string_view text, std::string_view prefix) noexcept;
// ".mid", ".rcp", ".r36", ".g18", ".g36".
bool isSongName(std::string_view name) noexcept;

// Bits of the companion kinds in findCompanions' mask.
inline constexpr unsigned kCompanionWrd = 1u << 0;
inline constexpr unsigned kCompanionGsd = 1u << 1;
inline constexpr unsigned kCompanionCm6 = 1u << 2;
// The kind's bit for a companion name, 0 for anything else.
unsigned companionKind(std::string_view name) noexcept;

}  // namespace vorla::archive
