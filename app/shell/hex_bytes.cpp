/*
 * Converts bytes to hex text and back, and on top of that the 16 custom colours. Writing splits
 * each colour into four bytes, lowest first, and reading joins them in the same order. A parse
 * failure shows up as an empty result, which the colour reader's size test turns into all white.
 */
#include "app/shell/hex_bytes.h"

namespace vorla {
namespace {

int digitValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string toHexByteText(const std::vector<uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

std::vector<uint8_t> parseHexByteText(std::string_view text) {
    // Blanks between pairs are optional: "0AFF" and "0A FF" both give 10 and 255. Empty or blank
    // text also gives no bytes, so a caller cannot tell it from a failure.
    std::vector<uint8_t> bytes;
    size_t at = 0;
    while (true) {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at >= text.size()) return bytes;
        // One character is left where a pair is needed; the bytes read so far are dropped as well.
        if (at + 1 >= text.size()) return {};
        const int high = digitValue(text[at]);
        const int low = digitValue(text[at + 1]);
        if (high < 0 || low < 0) return {};
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
        at += 2;
    }
}

CustomColours whiteCustomColours() noexcept {
    CustomColours colours;
    colours.fill(kWhiteColour);
    return colours;
}

std::string customColoursText(const CustomColours& colours) {
    std::vector<uint8_t> bytes;
    bytes.reserve(64);
    for (uint32_t colour : colours) {
        // 0x00FF8000 becomes 00, 80, FF, 00, whatever the machine's own byte order.
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(colour >> shift));
    }
    return toHexByteText(bytes);
}

CustomColours parseCustomColours(std::string_view text) {
    const std::vector<uint8_t> bytes = parseHexByteText(text);
    if (bytes.size() != 64) return whiteCustomColours();
    CustomColours colours;
    for (size_t i = 0; i < colours.size(); ++i) {
        // Widening each byte before its shift keeps the arithmetic unsigned; as an int, a byte of
        // 0x80 or more shifted by 24 would reach the sign bit.
        colours[i] = uint32_t{bytes[i * 4]} | uint32_t{bytes[i * 4 + 1]} << 8 | uint32_t{bytes[i * 4 + 2]} << 16 |
                     uint32_t{bytes[i * 4 + 3]} << 24;
    }
    return colours;
}

}  // namespace vorla
