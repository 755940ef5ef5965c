/*
 * Converts reset bytes to hexadecimal text and back. Both encoders share one routine, and
 * setResetMessage stores in a port what decodeResetMessage has read, so the rules for valid text
 * stand in one place.
 */
#include "app/modes/reset_message.h"

#include <algorithm>
#include <cstring>

namespace vorla {
namespace {

int hexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string encodeResetMessage(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) text += ' ';
        // High half first: 0xF7 gives index 15, then 7, so "F7".
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

std::string encodeResetMessage(const PortSettings& port) {
    size_t length = std::min<size_t>(port.ResetLength, kMaxResetBytes);
    return encodeResetMessage(std::span<const uint8_t>(port.ResetBytes, length));
}

std::optional<std::vector<uint8_t>> decodeResetMessage(std::string_view text) {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    auto skipSpaces = [&] {
        while (pos < text.size() && text[pos] == ' ') ++pos;
    };
    while (bytes.size() < static_cast<size_t>(kMaxResetBytes)) {
        skipSpaces();
        // Ending between two bytes is valid, so an empty or blank text gives an empty list, not
        // nullopt. Ending after the first digit of a byte, tested below, is an error.
        if (pos == text.size()) break;
        int high = hexDigit(text[pos++]);
        if (high < 0) return std::nullopt;
        skipSpaces();
        if (pos == text.size()) return std::nullopt;
        int low = hexDigit(text[pos++]);
        if (low < 0) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
}

bool setResetMessage(PortSettings& port, std::string_view text) {
    // Cleared before decoding, so that an invalid text leaves nothing of the former message and a
    // shorter one has only zeros behind it.
    std::memset(port.ResetBytes, 0, sizeof port.ResetBytes);
    port.ResetLength = 0;
    auto bytes = decodeResetMessage(text);
    if (!bytes) return false;
    std::copy(bytes->begin(), bytes->end(), port.ResetBytes);
    port.ResetLength = static_cast<uint16_t>(bytes->size());
    return true;
}

}  // namespace vorla
