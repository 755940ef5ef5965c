// The stored forms the shell reads and writes: hex-byte text of the custom colours and the main
// frame's placement; the separator's limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/fonts/default_font_table.h"
#include "app/shell/frame_layout.h"
#include "app/shell/hex_bytes.h"
#include "app/shell/version_tint.h"
#include "app/shell/window_placement.h"

namespace vorla {
namespace {

TEST(HexByteTextTest, BothWays) {
    const std::vector<uint8_t> ff(64, 0xFF);
    const std::string text = toHexByteText(ff);
    // Two digits a byte and 63 blanks between the 64 pairs make 128 + 63 = 191 characters.
    ASSERT_EQ(text.size(), 191u);
    EXPECT_EQ(text.substr(0, 6), "FF FF ");
    EXPECT_NE(text.back(), ' ');
    EXPECT_EQ(parseHexByteText(text), ff);
    EXPECT_EQ(toHexByteText({}), "");
    EXPECT_EQ(toHexByteText({0x00, 0x0A, 0xB1}), "00 0A B1");

    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    // One bad character voids the whole text, so "01 0" loses its good 01 too, and the result
    // alone can't tell a malformed text from an empty one.
    const Case cases[] = {
        {"", {}},
        {"0a Bc", {0x0A, 0xBC}},
        {"   01    02   ", {0x01, 0x02}},
        {"0102", {0x01, 0x02}},  // blanks are skipped, not required
        {"01 0", {}},            // a lone digit
        {"01 0 2", {}},          // a blank inside a pair
        {"01,02", {}},
        {"0g", {}},
        {"01\t02", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseHexByteText(c.text), c.bytes) << c.text;
}

TEST(HexByteTextTest, CustomColoursNeedExactly64Bytes) {
    CustomColours colours = whiteCustomColours();
    colours[0] = 0x00332211;
    colours[15] = 0x00000001;
    const std::string text = customColoursText(colours);
    // Each colour is four bytes, lowest first, so 0x00332211 reads 11 22 33 00 and sixteen colours
    // make 64 bytes.
    EXPECT_EQ(text.substr(0, 12), "11 22 33 00 ");
    EXPECT_EQ(parseCustomColours(text), colours);
    // Dropping three characters removes the last " 00". Nothing is salvaged from a wrong length:
    // colours 0 and 15 come back white as well.
    EXPECT_EQ(parseCustomColours(text.substr(0, text.size() - 3)), whiteCustomColours());  // 63 bytes
    EXPECT_EQ(parseCustomColours(text + " 00"), whiteCustomColours());                     // 65 bytes
    EXPECT_EQ(parseCustomColours("nonsense"), whiteCustomColours());
}

TEST(WindowPlacementTest, RoundTripAndMalformedTexts) {
    const WindowPlacement shown{-10, 20, 610, 420, kShowMaximized};
    EXPECT_EQ(formatPlacement(shown), "-10,20,610,420,3");
    EXPECT_EQ(parsePlacement(formatPlacement(shown)), shown);
    // A hidden frame comes back shown.
    EXPECT_EQ(formatPlacement({1, 2, 3, 4, kShowHidden}), "1,2,3,4,1");
    EXPECT_EQ(parsePlacement(" 1, 2, 3, 4, 1"), (WindowPlacement{1, 2, 3, 4, 1}));

    // Blanks may stand before a number but not after the last one. Also refused are a value beyond
    // int, show states such as -1 and 11, and a right edge left of the left one (10 to 5).
    for (const char* bad : {"", "1,2,3,4", "1,2,3,4,1,5", "1,2,3,4,x", "a,b,c,d,e", "1;2;3;4;1", "10,10,5,20,1",
                            "1,2,3,4,1 ", "1,2,3,4,-1", "99999999999,0,1,1,1", "1,2,3,4,11", "1,,3,4,1"}) {
        EXPECT_FALSE(parsePlacement(bad).has_value()) << bad;
    }
}

TEST(WindowPlacementTest, BroughtWhollyOntoAScreen) {
    // Two screens side by side, a panel at the top of the first; a frame with a title bar.
    const std::vector<ScreenArea> areas{{0, 30, 1024, 768}, {1024, 0, 2048, 768}};
    // Stored rectangles exclude these margins, so on the first screen left is at least 0 + 4, top
    // at least 30 + 24 = 54 and bottom at most 768 - 4 = 764.
    const FrameMargins frame{4, 24, 4, 4};
    // A size that fits is kept and only moved: 1500 to 2100 is 600 wide, must end at 2048 - 4 =
    // 2044 and so starts at 1444. For the int range's ends, right minus left overflows an int.
    const struct {
        const char* what;
        WindowPlacement stored;
        WindowPlacement placed;
    } cases[] = {
        {"on the screen: kept", {100, 100, 700, 520, 1}, {100, 100, 700, 520, 1}},
        {"far up and left: a corner would show", {-5000, -5000, -4400, -4580, 1}, {4, 54, 604, 474, 1}},
        {"the title bar above the panel", {200, 40, 800, 460, 1}, {200, 54, 800, 474, 1}},
        {"hidden: shown normally", {100, 100, 700, 520, 0}, {100, 100, 700, 520, 1}},
        {"mostly on the second screen: kept there", {1500, 700, 2100, 1100, 3}, {1444, 364, 2044, 764, 3}},
        {"taller than the screen: made to fit", {-10, -10, 1000, 3000, 1}, {4, 54, 1014, 764, 1}},
        {"the int range's ends: the screen it covers most",
         {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 1},
         {1028, 24, 2044, 764, 1}},
        {"on no screen: the first one", {1100, 5000, 1300, 5200, 1}, {820, 564, 1020, 764, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(placementOnScreen(c.stored, areas, frame), c.placed) << c.what;
    // With no screens the rectangle stays as stored, but a hidden state still becomes shown.
    EXPECT_EQ(placementOnScreen({1, 2, 3, 4, 0}, {}, frame), (WindowPlacement{1, 2, 3, 4, 1}));
}

TEST(FrameLayoutTest, SeparatorLimits) {
    struct Case {
        const char* name;
        int separator, height, fileMin, playMin, expected;
    };
    // At height 400 the lowest place is 400 - 40 - 8 = 352. At height 60 it would be 12, under 40
    // + 4 = 44, so 44 is used and the play list falls short of its minimum.
    const Case cases[] = {
        {"fits", 100, 400, 40, 40, 100},
        {"too low: at most H - play min - 8", 390, 400, 40, 40, 352},
        {"too high: at least file min + 4", 10, 400, 40, 40, 44},
        {"both cannot hold: the lower limit wins", 100, 60, 40, 40, 44},
    };
    for (const Case& c : cases)
        EXPECT_EQ(limitSeparator(c.separator, c.height, c.fileMin, c.playMin), c.expected) << c.name;

    // Rectangles are x, y, width, height. The right column starts at 600 - 4 - 100 = 496, and the
    // button bar hangs from the bottom edge at 400 - 4 - 130 = 266.
    const FrameLayout layout = layoutFrame(600, 400, 150, 40, 40, 100, 60, 130);
    EXPECT_EQ(layout.fileList, (LayoutRect{4, 4, 484, 146}));
    EXPECT_EQ(layout.splitter, (LayoutRect{4, 150, 484, 4}));
    EXPECT_EQ(layout.playList, (LayoutRect{4, 154, 484, 242}));
    EXPECT_EQ(layout.transportBar, (LayoutRect{496, 4, 100, 60}));
    EXPECT_EQ(layout.buttonBar, (LayoutRect{496, 266, 100, 130}));
    EXPECT_EQ(listFrameMinHeight(17, 0), 41);
    EXPECT_EQ(listFrameMinHeight(0, 16), 40);
}

TEST(DefaultFontTableTest, FallsBackByEntry) {
    // The callback accepts or refuses a face name. Fallbacks belong to the entry: MS P Gothic is
    // what entry 1 prefers but what the others fall back to.
    const DefaultFontTable none = buildDefaultFontTable([](std::string_view) { return false; });
    EXPECT_EQ(none[0].faceName, kFaceMsPGothic);
    EXPECT_EQ(none[1].faceName, kFaceMsGothic);
    EXPECT_EQ(none[2].faceName, kFaceMsPGothic);
    EXPECT_EQ(none[3].faceName, kFaceMsPGothic);
    const DefaultFontTable all = buildDefaultFontTable([](std::string_view) { return true; });
    EXPECT_EQ(all[0].faceName, kFaceHgGothicEPro);
    EXPECT_EQ(all[1].faceName, kFaceMsPGothic);
    EXPECT_EQ(all[2].faceName, kFaceArial);
    EXPECT_EQ(all[3].faceName, kFaceVerdana);
    EXPECT_EQ(all[1].height, 0);
    EXPECT_EQ(all[1].weight, 400);
}

}  // namespace
}  // namespace vorla

namespace vorla {
namespace {

TEST(VersionTintTest, FactorsAndScaling) {
    // below() answering its largest value, then its smallest.
    const auto high = drawTintFactors([](int n) { return n - 1; });
    EXPECT_EQ(high, (std::array<int, 3>{108, 108, 128}));
    const auto low = drawTintFactors([](int) { return 0; });
    EXPECT_EQ(low, (std::array<int, 3>{108, 40, 40}));
    // Factors are 64ths, yet one below 64 changes nothing: 63 leaves 100, not 98. 200 * 128 / 64 =
    // 400 is capped at 255.
    EXPECT_EQ(tintComponent(100, 63), 100);
    EXPECT_EQ(tintComponent(100, 64), 100);
    EXPECT_EQ(tintComponent(100, 128), 200);
    EXPECT_EQ(tintComponent(200, 128), 255);
    // The first factor goes to the lowest byte: 0x30 doubles to 0x60, 0x20 stays since 40 is below
    // 64, and 0x10 * 96 / 64 gives 0x18. The top byte is kept.
    EXPECT_EQ(tintColour(0xFF102030u, {128, 40, 96}), 0xFF182060u);
}

}  // namespace
}  // namespace vorla
