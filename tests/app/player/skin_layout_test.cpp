/*
 * Checks the geometry of one side of the face without drawing anything. Rows of part numbers and a
 * measure for each part go into layOutSide, which returns rectangles, row sizes and the natural
 * face size; stretchLayout then widens that result in place. Font heights set the row heights, and
 * these in turn set the widths of the buttons, the bar and the level meter. The measures are made
 * up, so each expected number can be worked out by hand.
 */
#include "app/player/skin_layout.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

SideRows makeRows(std::vector<int> upper, std::vector<int> lower = {}) {
    SideRows rows;
    // -1 marks an empty slot. Part numbers go in from the front, so the rows have no gaps.
    for (auto& r : rows) r.fill(-1);
    for (size_t i = 0; i < upper.size(); ++i) rows[0][i] = upper[i];
    for (size_t i = 0; i < lower.size(); ++i) rows[1][i] = lower[i];
    return rows;
}

// Text parts 40 wide with a 13-pixel font; the fixed parts their own widths.
std::array<PartMeasure, kPartCount> measures(int fontHeight = 13) {
    // Parts not filled in below stay at zero; the buttons, bar and level need no measure because
    // their widths follow from the row height.
    std::array<PartMeasure, kPartCount> m{};
    for (int i = 0; i < kPartCount; ++i) {
        if (hasFont(partKind(i))) m[static_cast<size_t>(i)] = {40, fontHeight};
    }
    m[kPowerButton].naturalWidth = 24;
    m[kLogo].naturalWidth = 62;
    m[kLevel2].naturalWidth = 99;
    return m;
}

TEST(SkinLayout, RowHeightsAndFaceSize) {
    auto m = measures();
    m[kTime].fontHeight = 20;
    // A row is its tallest font plus 2. The face adds 6 for one row and 9 for two: 22 + 15 + 9 =
    // 46.
    const struct {
        const char* what;
        SideRows rows;
        int upper;
        int lower;
        int height;
    } cases[] = {
        {"one row", makeRows({kTitle, kButtons}), 15, 0, 21},
        {"two rows", makeRows({kTitle}, {kSongNumber}), 15, 15, 39},
        {"the tallest font sets the row", makeRows({kTitle, kTime}, {kSongNumber}), 22, 15, 46},
        {"a row without text is 10 high", makeRows({kButtons, kLogo}), 10, 0, 16},
    };
    for (const auto& c : cases) {
        const SkinLayout l = layOutSide(c.rows, m, {});
        EXPECT_EQ(l.rowHeight[0], c.upper) << c.what;
        EXPECT_EQ(l.rowHeight[1], c.lower) << c.what;
        EXPECT_EQ(l.height, c.height) << c.what;
        EXPECT_EQ(l.hasLower, c.lower > 0) << c.what;
    }
}

TEST(SkinLayout, PlacesPartsFromTheMargins) {
    const SkinLayout l =
        layOutSide(makeRows({kFileName, kButtons, kPowerButton, kLogo}, {kPosBar, kLevel}), measures(), {});
    EXPECT_EQ(l.rects[kFileName], QRect(5, 3, 40, 15));
    // Parts are 3 apart, so 5 + 40 + 3 = 48. Each button is 15 x 3 / 2 = 22 wide, rounded down.
    EXPECT_EQ(l.rects[kButtons], QRect(48, 3, 5 * 22, 15));  // 5 buttons 1.5 rows wide
    EXPECT_EQ(l.rects[kPowerButton], QRect(161, 3, 24, 15));
    EXPECT_EQ(l.rects[kLogo], QRect(188, 3, 62, 8));  // a row under 16: the upper line only
    // The last part ends at 188 + 62 = 250, and the right margin adds 5.
    EXPECT_EQ(l.rowWidth[0], 255);
    EXPECT_EQ(l.rects[kPosBar], QRect(5, 21, 50, 10));  // 500 % of a 10-pixel row
    EXPECT_EQ(l.rects[kLevel], QRect(58, 21, 30, 10));
    EXPECT_EQ(l.width, 255);
    const SkinLayout small = layOutSide(makeRows({kPowerButton}), measures(), {});
    EXPECT_EQ(small.rects[kPowerButton].height(), 10);
    const SkinLayout tall = layOutSide(makeRows({kLogo, kTitle}), measures(16), {});
    // A 16-pixel font makes the row 18 high, which leaves room for the whole logo.
    EXPECT_EQ(tall.rects[kLogo].height(), 16);
}

TEST(SkinLayout, WhoStretches) {
    const struct {
        const char* what;
        SideRows rows;
        bool title;
        int barRow;  // -1: the bar does not stretch
        bool stretchable;
    } cases[] = {
        {"title hidden, bar in the upper row", makeRows({kTime, kPosBar}), false, 0, true},
        {"both in one row: only the title", makeRows({kTitle, kPosBar}), true, -1, true},
        {"in different rows: both", makeRows({kTitle}, {kPosBar}), true, 1, true},
        {"neither shown", makeRows({kTime, kButtons}), false, -1, false},
    };
    for (const auto& c : cases) {
        const SkinLayout l = layOutSide(c.rows, measures(), {});
        EXPECT_EQ(l.stretchable, c.stretchable) << c.what;
        SkinLayout wide = l;
        const int target = l.naturalWidth() + 25;
        stretchLayout(wide, target);
        // Growth is measured from the part's own row, so parts in different rows may grow by
        // different amounts. With a title row of 50 and a bar row of 60 the target is 85: the
        // title gains 35 and the bar 25.
        EXPECT_EQ(wide.rects[kTitle].width() - l.rects[kTitle].width(), c.title ? target - l.rowWidth[0] : 0) << c.what;
        EXPECT_EQ(wide.rects[kPosBar].width() - l.rects[kPosBar].width(),
                  c.barRow >= 0 ? target - l.rowWidth[static_cast<size_t>(c.barRow)] : 0)
            << c.what;
    }
}

TEST(SkinLayout, StretchingMovesTheParts) {
    SkinLayout l = layOutSide(makeRows({kFileName, kTitle, kButtons}), measures(), {});
    const int natural = l.width;
    stretchLayout(l, natural + 100);
    EXPECT_EQ(l.width, natural + 100);
    EXPECT_EQ(l.rects[kTitle], QRect(48, 3, 140, 15));
    // The title now ends at 48 + 140 = 188, and the gap of 3 puts the buttons at 191.
    EXPECT_EQ(l.rects[kButtons].left(), 191);
    EXPECT_EQ(l.rects[kButtons].right() + 1 + 5, l.width);
    stretchLayout(l, natural - 50);  // never below the natural width
    EXPECT_EQ(l.width, natural);
    // The second call starts from a stretched layout, yet the title returns to its base width, so
    // widths do not add up over repeated calls.
    EXPECT_EQ(l.rects[kTitle].width(), 40);
}

// Each share is proportional and rounded down, and the last part takes the remainder, so the
// shares always sum to the extra width. For 10 over {30, 10} the first gets 300 / 40 = 7 and the
// last 3. When all widths are 0 there is no proportion to use and the last part gets everything.
TEST(SkinLayout, ExtraWidthShares) {
    const struct {
        int extra;
        std::vector<int> widths;
        std::vector<int> shares;
    } cases[] = {
        {10, {30, 10}, {7, 3}}, {10, {10, 30}, {2, 8}}, {7, {1, 1, 1}, {2, 2, 3}},
        {0, {30, 10}, {0, 0}},  {5, {0, 0}, {0, 5}},    {9, {50}, {9}},
    };
    for (const auto& c : cases) EXPECT_EQ(shareExtraWidth(c.extra, c.widths), c.shares) << c.extra;
}

}  // namespace
}  // namespace vorla
