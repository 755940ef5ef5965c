// CP932 (Shift-JIS as Windows writes it) <-> UTF-8, through glibc iconv.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorla::cp932 {

// Invalid input bytes come out as U+FFFD; never fails.
std::string toUtf8(std::string_view cp932);
// nullopt when a character has no CP932 form.
std::optional<std::string> fromUtf8(std::string_view utf8);
// Engine constants are written in UTF-8 in the source; this hands them out as CP932.
std::string fromUtf8Lossy(std::string_view utf8);
// True when the byte starts a double-byte character.
constexpr bool isLeadByte(unsigned char c) noexcept { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool isValidUtf8(std::string_view text) noexcept;

}  // namespace vorla::cp932
