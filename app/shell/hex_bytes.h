// Hex-byte text, the stored form of the colour chooser's 16 custom colours (Settings/CustomColors):
// each byte as two upper-case hex digits, one blank between bytes, none at the end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorla {

std::string toHexByteText(const std::vector<uint8_t>& bytes);
// Skips blanks before each digit pair, takes either case; any other character (or a lone digit)
// fails with no bytes.
std::vector<uint8_t> parseHexByteText(std::string_view text);

// The 16 colours as 0x00BBGGRR, stored lowest byte first (red, green, blue, 0).
using CustomColours = std::array<uint32_t, 16>;
inline constexpr uint32_t kWhiteColour = 0x00FFFFFF;
CustomColours whiteCustomColours() noexcept;
std::string customColoursText(const CustomColours& colours);
// All white unless text parses to exactly 64 bytes.
CustomColours parseCustomColours(std::string_view text);

}  // namespace vorla
