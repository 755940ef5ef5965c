// Colours of the player face: 32-bit 0x00BBGGRR values, as they are stored, and the two mixing
// helpers every part paints with.
#pragma once

#include <QColor>
#include <cstdint>

namespace vorla {

using Colorref = uint32_t;  // 0x00BBGGRR

constexpr Colorref rgb(int r, int g, int b) noexcept {
    return static_cast<Colorref>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int redOf(Colorref c) noexcept { return static_cast<int>(c & 0xFF); }
constexpr int greenOf(Colorref c) noexcept { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int blueOf(Colorref c) noexcept { return static_cast<int>((c >> 16) & 0xFF); }

inline QColor toQColor(Colorref c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }
inline Colorref fromQColor(const QColor& c) { return rgb(c.red(), c.green(), c.blue()); }

// w from 0 to 256: w = 0 gives b, w = 256 gives a. Whole numbers per channel.
constexpr Colorref blend(Colorref a, Colorref b, int w) noexcept {
    const auto mix = [w](int ca, int cb) { return (cb * (256 - w) + ca * w) / 256; };
    return rgb(mix(redOf(a), redOf(b)), mix(greenOf(a), greenOf(b)), mix(blueOf(a), blueOf(b)));
}

// p in percent: above 100 toward white, else darker.
constexpr Colorref shade(Colorref c, int p) noexcept {
    const auto one = [p](int ch) { return p > 100 ? 255 - (255 - ch) * (200 - p) / 100 : ch * p / 100; };
    return rgb(one(redOf(c)), one(greenOf(c)), one(blueOf(c)));
}

}  // namespace vorla
