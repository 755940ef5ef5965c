// Text helpers of the terminal player: JSON strings, times, the engine's CP932 texts as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorla::cli {

// A JSON string literal (quotes included), always valid UTF-8: control characters escaped as
// \u00XX; a text that is not UTF-8 is read as CP932, a byte that is neither becomes U+FFFD.
std::string jsonString(std::string_view text);
// A CP932 text of at most maxBytes bytes (stops at a NUL) as UTF-8.
std::string fromCp932(const char* text, size_t maxBytes = SIZE_MAX);
// "m:ss" for milliseconds; "-:--" for a negative time.
std::string formatTime(int64_t milliseconds);
// "none", "GM", "GS", "XG" for the information record's reset field.
const char* resetName(int32_t reset) noexcept;
// Display width in terminal columns of a UTF-8 text (East Asian wide characters count 2).
size_t displayWidth(std::string_view utf8);
// The longest prefix of a UTF-8 text that fits in columns.
std::string fitWidth(std::string_view utf8, size_t columns);

}  // namespace vorla::cli
