// The CP932 normalisation that mode detection and the string search compare texts in: case,
// full-width against half-width and hiragana against katakana are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vorla {

// Character by character (CP932):
// - ASCII capitals become small letters; other single bytes stay;
// - a double-byte character with a single-byte counterpart becomes it: the full-width space,
//   digits, letters (then made small) and ASCII symbols; katakana and hiragana become half-width
//   katakana (small kana the small half-width kana; ヮゎ→ﾜ, ヰゐ→ｲ, ヱゑ→ｴ, ヵ→ｶ, ヶ→ｹ), a voiced
//   kana its unvoiced form followed by ﾞ, a semi-voiced one followed by ﾟ; 。「」、・ー゛゜ become
//   ｡｢｣､･ｰﾞﾟ;
// - any other double-byte character stays two bytes, lowered where CP932 has a small form
//   (Greek and Cyrillic letters). Of the characters CP932 holds twice (NEC and IBM selections)
//   one form is taken, so both compare alike.
// A lead byte at the very end is kept as it is.
std::string normaliseText(std::string_view cp932);

// Whether needle (already normalised) occurs in text, after normalising text. An empty needle
// occurs everywhere.
bool containsNormalised(std::string_view text, std::string_view normalisedNeedle);

// Whether needle occurs in haystack (both normalised), tried only at character starts, so a match
// never begins on the second byte of a double-byte character.
bool findNormalised(std::string_view normalisedHaystack, std::string_view normalisedNeedle) noexcept;

// The lower-case form of a double-byte CP932 character (lead << 8 | trail): full-width Latin,
// Greek and Cyrillic capitals; every other code is returned unchanged.
uint16_t lowerDoubleByte(uint16_t code) noexcept;

// A path as the texts are compared: paths are the OS's bytes (UTF-8), so a path that is valid
// UTF-8 and has a CP932 form is converted; any other path is taken as its bytes.
std::string pathAsCp932(std::string_view path);

}  // namespace vorla
