// The random tint of the version box's picture: three factors, 40..108 each, one of them
// replaced by 108..128; a factor of 64 or more scales its colour component by factor / 64
// (at most 255), a smaller one leaves it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace vorla {

// below(n): a random number in 0..n-1. Factor 0 scales blue, 1 green, 2 red.
std::array<int, 3> drawTintFactors(const std::function<int(int)>& below);
uint8_t tintComponent(uint8_t component, int factor) noexcept;
// colour: 0xAARRGGBB as Qt keeps it; alpha stays.
uint32_t tintColour(uint32_t colour, const std::array<int, 3>& factors) noexcept;

}  // namespace vorla
