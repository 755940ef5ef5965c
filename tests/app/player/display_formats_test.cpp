/*
 * Checks the text and marker positions of the player's display as pure functions, with no window
 * or engine. Table rows pair a formatter's result with the exact string, padding included, since
 * the styles differ in digits and in limits. Tempo goes through two steps: tempoTenths combines
 * tempo and speed, then formatTempo lays out the result.
 */
#include "app/player/display_formats.h"

#include <gtest/gtest.h>

namespace vorla {
namespace {

// The formatter has already run when a row is built; what only labels a failure.
struct TextCase {
    const char* what;
    std::string shown;
    const char* expected;
};

TEST(DisplayFormats, EveryStyleAndItsLimits) {
    // The flag swaps leading zeros for blanks, keeping the width. Fractions are cut, not rounded:
    // 65432 ms gives 4 tenths or 43 hundredths. Values past a limit stick at the largest one that
    // fits, so 3600000 ms shows 59:59:999 and 360000 s shows 99:59:59.
    const TextCase cases[] = {
        {"time 65 s of 3 min, zeros", formatTime(0, false, 65000, 180000), "01:05/03:00"},
        {"time 65 s of 3 min, blanks", formatTime(0, true, 65000, 180000), " 1:05/ 3:00"},
        {"time tenths", formatTime(1, false, 65432, 180999), "01:05:4/03:00:9"},
        {"time hundredths", formatTime(2, true, 65432, 180999), " 1:05:43/ 3:00:99"},
        {"time thousandths", formatTime(3, false, 65432, 180999), "01:05:432/03:00:999"},
        {"time over an hour", formatTime(3, false, 3600000, 7200001), "59:59:999/59:59:999"},
        {"time just under an hour", formatTime(0, false, 3599999, 0), "59:59/00:00"},
        {"song number capped in style 0", formatSongNumber(0, false, 1000, 1200), "999/999"},
        {"song number style 1", formatSongNumber(1, false, 1000, 1200), "1000/1200"},
        {"song number blanks", formatSongNumber(0, true, 7, 12), "  7/ 12"},
        {"song number style 1 capped", formatSongNumber(1, true, 12345, 3), "9999/   3"},
        {"total", formatTotal(false, 3725, 86399), "01:02:05/23:59:59"},
        {"total capped at 100 hours", formatTotal(true, 360000, 999999), "99:59:59/99:59:59"},
        {"total negative counts 0", formatTotal(true, -5, 59), " 0:00:00/ 0:00:59"},
        {"position current", formatPosition(0, true, {12, 3, 240}, {99, 4, 0}), "  12: 3: 240"},
        {"position with end", formatPosition(1, false, {12, 3, 240}, {99, 4, 0}), "0012:03:0240/0099:04:0000"},
        {"position capped", formatPosition(0, false, {65535, 100, 10000}, {}), "9999:99:9999"},
        {"volume", formatPercent(7), "007%"},
        {"volume full", formatPercent(100), "100%"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(c.shown, c.expected) << c.what;
}

TEST(DisplayFormats, TempoIncludesTheSpeed) {
    const struct {
        unsigned long tempo;
        unsigned speed;
        int style;
        bool erase;
        const char* expected;
    } cases[] = {
        {500000, 100, 0, true, "120"},    {500000, 100, 1, true, "120.0"}, {500000, 50, 1, false, "060.0"},
        {500000, 50, 0, true, " 60"},     {0, 100, 1, true, "120.0"},  // no tempo yet
        {461538, 100, 1, false, "130.0"}, {750000, 133, 1, true, "106.4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatTempo(c.style, c.erase, tempoTenths(c.tempo, c.speed)), c.expected)
            << c.tempo << " at " << c.speed << "%";
}

TEST(DisplayFormats, GaugeMarkers) {
    // A box with margins 7 and 5 and 40 pixels between them: half of it up to 100 %.
    EXPECT_EQ(speedMarkerX(7, 40, 1), 7);
    EXPECT_EQ(speedMarkerX(7, 40, 100), 27);
    EXPECT_EQ(speedMarkerX(7, 40, 500), 47);
    // Speeds 1 to 100 spread 99 steps over the left 20 pixels: 49 * 20 / 99 is 9 in whole numbers,
    // so x is 16. Speeds 100 to 500 share the right half.
    EXPECT_EQ(speedMarkerX(7, 40, 50), 7 + 49 * 20 / 99);
    EXPECT_EQ(volumeMarkerX(5, 30, 0), 5);
    EXPECT_EQ(volumeMarkerX(5, 30, 100), 35);
    // Volume is linear over the full width: 5 + 30 * 50 / 100 is 20.
    EXPECT_EQ(volumeMarkerX(5, 30, 50), 20);
}

}  // namespace
}  // namespace vorla
