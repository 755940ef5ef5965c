/*
 * Computes where each part of one side sits. layOutSide settles a row's height from its fonts
 * first, because several widths depend on it, then adds up the widths and places the parts from
 * left to right. It keeps the base widths and natural row widths in the SkinLayout, and
 * stretchLayout later starts from these to fill a wider face, so it needs a layout that layOutSide
 * has made.
 */
#include "app/player/skin_layout.h"

#include <algorithm>
#include <cstdint>

namespace vorla {
namespace {

int rowOf(const SideRows& rows, int part) {
    for (int r = 0; r < 2; ++r) {
        const int n = rowLength(rows[static_cast<size_t>(r)]);
        for (int i = 0; i < n; ++i)
            if (rows[static_cast<size_t>(r)][static_cast<size_t>(i)] == part) return r;
    }
    return -1;
}

int partHeight(int part, int rowHeight) {
    if (part == kPowerButton) return powerButtonHeight(rowHeight);
    if (part == kLogo) return logoHeight(rowHeight);
    return rowHeight;
}

// The lower row starts one gap below the upper one, so rowHeight[0] must be set before anything in
// it is placed.
int rowTop(const SkinLayout& l, int row) { return row == 0 ? kRowTop : kRowTop + l.rowHeight[0] + kPartGap; }

void place(SkinLayout& l, int row, const std::array<int, kPartCount>& widths) {
    const auto& entries = l.rows[static_cast<size_t>(row)];
    const int n = rowLength(entries);
    int x = kFaceMargin;
    for (int i = 0; i < n; ++i) {
        const int part = entries[static_cast<size_t>(i)];
        const int w = widths[static_cast<size_t>(part)];
        l.rects[static_cast<size_t>(part)] =
            QRect(x, rowTop(l, row), w, partHeight(part, l.rowHeight[static_cast<size_t>(row)]));
        x += w + kPartGap;
    }
}

}  // namespace

// Rounding down leaves a remainder, which the last part takes so that the shares add up to extra
// exactly. Sharing 10 among widths 100, 200 and 100 gives 2, 5 and 3. The product is formed in 64
// bits to avoid overflow.
std::vector<int> shareExtraWidth(int extra, const std::vector<int>& widths) {
    std::vector<int> shares(widths.size(), 0);
    if (widths.empty() || extra <= 0) return shares;
    int64_t sum = 0;
    for (int w : widths) sum += w;
    int given = 0;
    for (size_t i = 0; i + 1 < widths.size(); ++i) {
        shares[i] = sum > 0 ? static_cast<int>(static_cast<int64_t>(extra) * widths[i] / sum) : 0;
        given += shares[i];
    }
    shares.back() = extra - given;
    return shares;
}

// The smaller heights here and in logoHeight, 10 and 8, fit even a row of kMinRowHeight.
int powerButtonHeight(int rowHeight) noexcept { return rowHeight >= 15 ? 15 : 10; }
int logoHeight(int rowHeight) noexcept { return rowHeight >= 16 ? 16 : 8; }

SkinLayout layOutSide(const SideRows& rows, const std::array<PartMeasure, kPartCount>& measures,
                      const GaugeWidth& gaugeWidth) {
    SkinLayout l;
    l.rows = rows;
    l.hasLower = rowLength(rows[1]) > 0;
    const int titleRow = rowOf(rows, kTitle);
    const int barRow = rowOf(rows, kPosBar);
    l.stretch[kTitle] = true;
    // In a row shared with the title the bar keeps its base width and the title takes all the
    // extra; in a row of its own, or without a title, the bar stretches.
    l.stretch[kPosBar] = barRow >= 0 && (titleRow < 0 || titleRow != barRow);

    for (int r = 0; r < (l.hasLower ? 2 : 1); ++r) {
        const auto& entries = rows[static_cast<size_t>(r)];
        const int n = rowLength(entries);
        int height = kMinRowHeight;
        for (int i = 0; i < n; ++i)
            height = std::max(height, measures[static_cast<size_t>(entries[static_cast<size_t>(i)])].fontHeight + 2);
        l.rowHeight[static_cast<size_t>(r)] = height;
        int x = kFaceMargin;
        for (int i = 0; i < n; ++i) {
            const int part = entries[static_cast<size_t>(i)];
            int w = measures[static_cast<size_t>(part)].naturalWidth;
            // These three widths follow the row height and replace the measured ones. A height of
            // 16 gives 5 buttons of 24, so 120, a bar of 80 and a level of 48.
            if (part == kButtons) w = 5 * (height * 15 / 10);
            if (part == kPosBar) w = height * 500 / 100;
            if (part == kLevel) w = height * 300 / 100;
            if ((part == kTempo || part == kVolume) && gaugeWidth) w += gaugeWidth(part, height);
            l.baseWidth[static_cast<size_t>(part)] = w;
            x += w + kPartGap;
            // The title's flag is set even when this side lacks it, so stretchable is raised only
            // for parts met in a row.
            if (l.stretch[static_cast<size_t>(part)]) l.stretchable = true;
        }
        // The last gap and 2 more: 5 pixels on each side.
        l.rowWidth[static_cast<size_t>(r)] = n ? x - kPartGap + kFaceMargin : 2 * kFaceMargin;
    }
    for (int r = 0; r < (l.hasLower ? 2 : 1); ++r) place(l, r, l.baseWidth);
    l.width = l.naturalWidth();
    // The 9 is the top margin, the gap between the rows and 3 below; a single row has no gap,
    // hence 6.
    l.height = l.hasLower ? l.rowHeight[0] + l.rowHeight[1] + 9 : l.rowHeight[0] + 6;
    return l;
}

void stretchLayout(SkinLayout& l, int width) {
    // Starting from the base widths keeps repeated resizes from adding up.
    std::array<int, kPartCount> widths = l.baseWidth;
    for (int r = 0; r < (l.hasLower ? 2 : 1); ++r) {
        const auto& entries = l.rows[static_cast<size_t>(r)];
        const int n = rowLength(entries);
        // Each row is measured against its own natural width: in a face of 320, rows of 300 and
        // 250 gain 20 and 70, so both end at the same right edge if they have a stretching part.
        const int extra = std::max(0, width - l.rowWidth[static_cast<size_t>(r)]);
        std::vector<int> parts;
        std::vector<int> base;
        for (int i = 0; i < n; ++i) {
            const int part = entries[static_cast<size_t>(i)];
            if (!l.stretch[static_cast<size_t>(part)]) continue;
            parts.push_back(part);
            base.push_back(l.baseWidth[static_cast<size_t>(part)]);
        }
        const std::vector<int> shares = shareExtraWidth(extra, base);
        for (size_t i = 0; i < parts.size(); ++i) widths[static_cast<size_t>(parts[i])] += shares[i];
    }
    for (int r = 0; r < (l.hasLower ? 2 : 1); ++r) place(l, r, widths);
    l.width = std::max(width, l.naturalWidth());
}

}  // namespace vorla
