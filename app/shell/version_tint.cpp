/*
 * Draws three random factors and uses them to brighten the blue, green and red parts of a colour.
 */
#include "app/shell/version_tint.h"

namespace vorla {

std::array<int, 3> drawTintFactors(const std::function<int(int)>& below) {
    std::array<int, 3> factors{};
    for (int& factor : factors) factor = 40 + below(69);
    // This factor is at least 108, so a draw never leaves all three below the threshold of 64.
    factors[static_cast<size_t>(below(3))] = 108 + below(21);
    return factors;
}

uint8_t tintComponent(uint8_t component, int factor) noexcept {
    if (factor < 64) return component;
    // The product is an int, so it cannot wrap before the cap: 100 with factor 80 gives 125, 200
    // with 128 gives 400 and so 255.
    const int scaled = component * factor / 64;
    return static_cast<uint8_t>(scaled > 255 ? 255 : scaled);
}

uint32_t tintColour(uint32_t colour, const std::array<int, 3>& factors) noexcept {
    const uint8_t blue = tintComponent(static_cast<uint8_t>(colour), factors[0]);
    const uint8_t green = tintComponent(static_cast<uint8_t>(colour >> 8), factors[1]);
    const uint8_t red = tintComponent(static_cast<uint8_t>(colour >> 16), factors[2]);
    return (colour & 0xFF000000u) | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
}

}  // namespace vorla
