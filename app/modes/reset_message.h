// The text form of a port's own reset bytes, as the settings, list files and the mode editor keep
// it: two upper-case hexadecimal digits per byte, one space between bytes ("F0 7E 7F 09 01 F7").
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/mode_table.h"

namespace vorla {

// Zero bytes give an empty text.
std::string encodeResetMessage(std::span<const uint8_t> bytes);
// The port's reset bytes; a reset length above 128 is taken as 128.
std::string encodeResetMessage(const PortSettings& port);

// Reads up to 128 bytes. Spaces (0x20 only) may stand anywhere between digits, also between the
// two digits of one byte; digits may be of either case. After 128 bytes the rest of the text is
// not looked at. Any other character where a digit is expected, or a byte left with one digit,
// makes the whole text invalid: nullopt (callers then keep no bytes).
std::optional<std::vector<uint8_t>> decodeResetMessage(std::string_view text);

// Decodes text into the port's reset bytes and length; an invalid text leaves length 0 and no
// bytes. Returns whether the text was valid.
bool setResetMessage(PortSettings& port, std::string_view text);

}  // namespace vorla
