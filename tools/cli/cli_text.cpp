/*
 * Turns the engine's and files' texts into what a terminal or a JSON reader can take, working on
 * its arguments alone with no state kept between calls. CP932 input goes through cp932::toUtf8, in
 * fromCp932 without a test and in jsonString when the bytes fail the UTF-8 check. Measuring and
 * cutting share one decoder and one table of wide ranges, so both agree on how many columns a
 * character takes.
 */
#include "tools/cli/cli_text.h"

#include <cstdio>
#include <cstring>

#include "shared/cp932.h"

namespace vorla::cli {

std::string jsonString(std::string_view text) {
    // JSON is UTF-8: bytes that are not (a raw CP932 file name) are read as CP932, and what is
    // neither becomes U+FFFD.
    std::string converted;
    if (!cp932::isValidUtf8(text)) {
        converted = cp932::toUtf8(text);
        // The view now points into converted, which is declared outside this block so that it
        // outlives the loop below.
        text = converted;
    }
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

std::string fromCp932(const char* text, size_t maxBytes) {
    if (!text) return {};
    size_t n = 0;
    while (n < maxBytes && text[n] != '\0') ++n;
    return cp932::toUtf8(std::string_view(text, n));
}

std::string formatTime(int64_t milliseconds) {
    if (milliseconds < 0) return "-:--";
    // The fraction is dropped, not rounded: 65999 ms is 65 s and gives "1:05".
    int64_t seconds = milliseconds / 1000;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return buffer;
}

const char* resetName(int32_t reset) noexcept {
    switch (reset) {
    case 1: return "GM";
    case 2: return "GS";
    case 3: return "XG";
    default: return "none";
    }
}

namespace {

// Decodes one UTF-8 sequence at text[i]; advances i. Invalid bytes count as one column each.
char32_t nextCodePoint(std::string_view text, size_t& i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the text is read as one byte, which keeps text[i + k]
    // inside the view.
    if (i + length > text.size()) length = 1;
    char32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += length;
    return cp;
}

bool isWide(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

}  // namespace

size_t displayWidth(std::string_view utf8) {
    size_t width = 0;
    for (size_t i = 0; i < utf8.size();) width += isWide(nextCodePoint(utf8, i)) ? 2 : 1;
    return width;
}

std::string fitWidth(std::string_view utf8, size_t columns) {
    size_t width = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        size_t start = i;
        size_t w = isWide(nextCodePoint(utf8, i)) ? 2 : 1;
        // The cut falls before the character that does not fit: three wide characters in 5 columns
        // give two, 4 columns wide.
        if (width + w > columns) return std::string(utf8.substr(0, start));
        width += w;
    }
    return std::string(utf8);
}

}  // namespace vorla::cli
