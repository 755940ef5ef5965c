// Laying out one side of the player face: the two rows, their heights, each part's width and
// rectangle, the face size, and stretching to a wider face. Pure geometry: the measured widths
// and font heights come in, so it is tested without fonts.
#pragma once

#include <QRect>
#include <QSize>
#include <array>
#include <functional>
#include <vector>

#include "app/player/player_design.h"

namespace vorla {

struct PartMeasure {
    int naturalWidth = 0;  // text, label and margins; fixed parts their own width
    int fontHeight = 0;    // text and number parts: the font's pixel height; 0 for others
};

struct SkinLayout {
    std::array<QRect, kPartCount> rects{};    // empty: not shown on this side
    std::array<int, kPartCount> baseWidth{};  // width before stretching
    std::array<bool, kPartCount> stretch{};   // StretchFlag of this side
    std::array<int, 2> rowHeight{};           // upper, lower (0 when there is no lower row)
    std::array<int, 2> rowWidth{};            // natural widths of the rows
    SideRows rows{};
    bool hasLower = false;
    bool stretchable = false;  // a shown part stretches
    int width = 0;             // face size as laid out now
    int height = 0;
    int naturalWidth() const noexcept { return std::max(rowWidth[0], rowWidth[1]); }
    bool shown(int part) const noexcept { return !rects[static_cast<size_t>(part)].isEmpty(); }
};

inline constexpr int kFaceMargin = 5;  // left of the first part and right of the last
inline constexpr int kPartGap = 3;
inline constexpr int kRowTop = 3;
inline constexpr int kMinRowHeight = 10;

// gaugeWidth(part, rowHeight): the width Tempo and Volume add for their gauge box.
using GaugeWidth = std::function<int(int part, int rowHeight)>;

SkinLayout layOutSide(const SideRows& rows, const std::array<PartMeasure, kPartCount>& measures,
                      const GaugeWidth& gaugeWidth);
// Shares the extra width of each row among its stretching parts, in proportion to their base
// widths (the last one takes the rest), and places the parts again. A width below the
// natural width stretches nothing.
void stretchLayout(SkinLayout& layout, int width);

// The extra width given to each stretching part of widths: in proportion to the widths, rounded
// toward zero, the last one taking the rest.
std::vector<int> shareExtraWidth(int extra, const std::vector<int>& widths);

// Height of the POWER button and the logo, which keep their own height at the top of the row.
int powerButtonHeight(int rowHeight) noexcept;
int logoHeight(int rowHeight) noexcept;

}  // namespace vorla
