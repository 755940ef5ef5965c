// The design dialog's row moves on one side's Show values.
#include <gtest/gtest.h>

#include <functional>

#include "app/player/design_edit.h"

namespace vorla {
namespace {

// H hides a part. Values from 0 up are slots in the upper row, and L + n is slot n in the lower
// row, so one number gives both row and place.
constexpr int H = -1;
constexpr int L = kLowerRowShow;

// Parts 0..14; only the first few matter in each case, the rest hidden.
SideShows shows(std::initializer_list<int> first) {
    // Everything starts hidden, so a short list leaves the remaining parts at H. Position in the
    // list is the part number: shows({0, H, 1}) puts part 0 in slot 0 and part 2 in slot 1.
    SideShows all;
    all.fill(H);
    int part = 0;
    for (int show : first) all[size_t(part++)] = show;
    return all;
}

TEST(DesignEdit, RowsAndThePartsListFollowTheShowValues) {
    // Part 3 takes slot 1 from part 1; part 4 sits behind a gap.
    const SideShows side = shows({0, 1, L + 0, 1, 3, L + 1});
    // Slot 1 is claimed by parts 1 and 3, and the higher part number wins. The row ends at the
    // first empty slot: nothing holds slot 2, so part 4 in slot 3 is not reached.
    EXPECT_EQ(designRowParts(side, DesignRow::Upper), (std::vector<int>{0, 3}));
    EXPECT_EQ(designRowParts(side, DesignRow::Lower), (std::vector<int>{2, 5}));
    // Parts 1 and 4 count as hidden although their stored values are not H; the list goes by what
    // the rows really show.
    EXPECT_EQ(designHiddenParts(side), (std::vector<int>{1, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    // Normalising works in place, so it gets a copy. It writes H over the values that no row
    // reaches and leaves the shown parts as they were.
    SideShows normalised = side;
    normaliseDesignRows(normalised);
    EXPECT_EQ(normalised, shows({0, H, L + 0, 1, H, L + 1}));
}

TEST(DesignEdit, MovesRenumberTheRowsAndRefuseWhatDoesNotApply) {
    using Move = std::function<bool(SideShows&, int)>;
    // moveIntoRow needs a row as well; binding it here gives these the same signature as the other
    // moves, so one table can hold them all.
    const Move intoUpper = [](SideShows& s, int p) { return moveIntoRow(s, p, DesignRow::Upper); };
    const Move intoLower = [](SideShows& s, int p) { return moveIntoRow(s, p, DesignRow::Lower); };
    struct Case {
        const char* name;
        SideShows before;
        Move move;
        int part;
        bool moved;
        SideShows after;
    };
    // Behind a gap, {0, 2, H} has nothing in slot 1, so part 1 is not really shown: part 2 takes
    // slot 1 and part 1 becomes H. Taking part 1 out of {0, 1, 2, 3} closes the row, so parts 2
    // and 3 drop to slots 1 and 2. Leaving the lower row does not touch the upper one.
    const Case cases[] = {
        {"into an upper row of 3", shows({0, 1, 2, H}), intoUpper, 3, true, shows({0, 1, 2, 3})},
        {"into an empty lower row", shows({0, H}), intoLower, 1, true, shows({0, L + 0})},
        {"into a row behind a gap", shows({0, 2, H}), intoUpper, 2, true, shows({0, H, 1})},
        {"the surface into a row", shows({0}), intoUpper, kDesignSurface, false, shows({0})},
        {"a shown part into a row", shows({0, 1}), intoLower, 1, false, shows({0, 1})},
        {"second of 4 out", shows({0, 1, 2, 3}), moveOutOfRow, 1, true, shows({0, H, 1, 2})},
        {"out of the lower row", shows({L + 0, L + 1, 0}), moveOutOfRow, 0, true, shows({H, L + 0, 0})},
        {"a hidden part out", shows({0, H}), moveOutOfRow, 1, false, shows({0, H})},
        {"up", shows({0, 1, 2}), moveUpInRow, 2, true, shows({0, 2, 1})},
        {"up the first", shows({0, 1, 2}), moveUpInRow, 0, false, shows({0, 1, 2})},
        {"down", shows({L + 0, L + 1}), moveDownInRow, 0, true, shows({L + 1, L + 0})},
        {"down the last", shows({0, 1, 2}), moveDownInRow, 2, false, shows({0, 1, 2})},
        {"down the surface", shows({0, 1}), moveDownInRow, kDesignSurface, false, shows({0, 1})},
        {"a part out of range", shows({0}), moveOutOfRow, kDesignPartCount, false, shows({0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SideShows side = c.before;
        EXPECT_EQ(c.move(side, c.part), c.moved);
        // Checked for refused moves too: when the result is false, the side must be exactly as
        // before.
        EXPECT_EQ(side, c.after);
    }
}

TEST(DesignEdit, CopyingToTheOtherSideTakesEverySettingButWhereThePartIsShown) {
    const PlayerDesign defaults =
        defaultPlayerDesign({DefaultFont{"a"}, DefaultFont{"b"}, DefaultFont{"c"}, DefaultFont{"d"}});
    struct Case {
        int part;
        int from;
    };
    for (const Case& c : {Case{kTitle, kSideA}, Case{kLevel2, kSideB}, Case{kTime, kSideA}}) {
        SCOPED_TRACE(c.part);
        PlayerDesign design = defaults;
        // The other side is 1 - from, which relies on the two sides being numbered 0 and 1.
        const size_t part = size_t(c.part), to = size_t(1 - c.from);
        // Makes the source side's style a known value, so the copy can be checked against 1 below.
        design.parts[part].style[size_t(c.from)] = 1;
        copyPartToOtherSide(design, c.part, c.from);
        // Built from the defaults rather than from the design after the call, so a copy in the
        // wrong direction cannot supply its own expected values.
        PartSettings expected = defaults.parts[part];
        expected.style[size_t(c.from)] = 1;
        // Compares both sides' show values at once: neither side's place in the rows may change.
        EXPECT_EQ(design.parts[part].show, defaults.parts[part].show);
        EXPECT_EQ(design.parts[part].foreColor[to], expected.foreColor[size_t(c.from)]);
        EXPECT_EQ(design.parts[part].font[to], expected.font[size_t(c.from)]);
        EXPECT_EQ(design.parts[part].style[to], 1);
        EXPECT_EQ(design.parts[part].color1[to], expected.color1[size_t(c.from)]);
        for (size_t other = 0; other < design.parts.size(); ++other) {
            if (other != part) {
                EXPECT_EQ(design.parts[other], defaults.parts[other]) << other;
            }
        }
    }
    // The surface is kept apart from the parts, yet the same call reaches it through
    // kDesignSurface. This copy runs from B to A, and the parts must stay at their defaults.
    PlayerDesign design = defaults;
    design.surface.texture[kSideB] = "wood.bmp";
    copyPartToOtherSide(design, kDesignSurface, kSideB);
    EXPECT_EQ(design.surface.texture[kSideA], "wood.bmp");
    EXPECT_EQ(design.surface.topColor[kSideA], defaults.surface.topColor[kSideB]);
    EXPECT_EQ(design.parts, defaults.parts);

    // For these two parts the copy is a no-op, so the whole design must still equal the defaults.
    for (int noPanel : {int(kPowerButton), int(kPosBar)}) {
        PlayerDesign untouched = defaults;
        copyPartToOtherSide(untouched, noPanel, kSideA);
        EXPECT_EQ(untouched, defaults) << noPanel;
    }
}

}  // namespace
}  // namespace vorla
