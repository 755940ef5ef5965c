#include "app/player/level_meters.h"

#include <gtest/gtest.h>

#include "app/player/position_bar.h"

namespace vorla {
namespace {

TEST(LevelMeters, HitsLiftPeakAndLevel) {
    MeterPair m;
    m.hit(10000);
    EXPECT_EQ(m, (MeterPair{10000, 10000}));
    m.level = 2000;
    m.hit(5000);  // under the peak: only the level rises
    EXPECT_EQ(m, (MeterPair{5000, 10000}));
    m.hit(1000);  // under both: nothing
    EXPECT_EQ(m, (MeterPair{5000, 10000}));
}

TEST(LevelMeters, DecayByElapsedMilliseconds) {
    const struct {
        int64_t elapsed;
        MeterPair after;
    } cases[] = {
        {0, {16000, 16000}},
        {10, {15600, 15940}},
        {100, {12000, 15400}},
        {400, {0, 13600}},  // the level is gone, the
                            // peak lingers
        {818, {0, 11092}},
        {819, {0, 11086}},
        {2666, {0, 4}},
        {5460, {0, 0}},
        {5461, {0, 0}},
        {10000, {0, 0}},
    };
    for (const auto& c : cases) {
        MeterPair m{16000, 16000};
        m.decay(c.elapsed);
        EXPECT_EQ(m, c.after) << c.elapsed << " ms";
    }
    MeterPair big{32000, 32000};
    big.decay(819);  // from the top the level still falls to 0 at 819 ms
    EXPECT_EQ(big.level, 0);
    big = {32000, 32000};
    big.decay(5461);
    EXPECT_EQ(big.peak, 0);
}

TEST(LevelMeters, DecayDoesNotDependOnTheDisplayInterval) {
    // The same second in steps of 10, 55 and 500 ms ends at the same levels.
    const int steps[] = {10, 55, 200, 500};
    for (int step : steps) {
        StereoLevels levels;
        levels.tick(1000);
        levels.noteOn(127, 100, 127);
        for (int64_t t = 1000 + step; t <= 2100; t += step) levels.tick(t);
        levels.tick(2100);
        EXPECT_EQ(levels.left().level, 0) << step;
        EXPECT_EQ(levels.left().peak, 127 * 127 - 6 * 1100) << step;
        EXPECT_EQ(levels.right().peak, 100 * 127 - 6 * 1100) << step;
    }
}

TEST(LevelMeters, SegmentsOfAValue) {
    EXPECT_EQ(meterSegment(0, 22000), 0);  // silence lights the first segment
    EXPECT_EQ(meterSegment(1374, 22000), 0);
    EXPECT_EQ(meterSegment(1375, 22000), 1);
    EXPECT_EQ(meterSegment(21999, 22000), 15);
    EXPECT_EQ(meterSegment(32000, 22000), 15);
    EXPECT_EQ(meterSegment(16999, 17000), 15);
    EXPECT_EQ(meterSegment(-5, 17000), 0);
}

TEST(LevelMeters, ChannelColumnsOfTwoPorts) {
    ChannelLevels c;
    c.noteOn(1, 3, 100, 100);  // one port only: port 1 feeds column 3 too
    EXPECT_EQ(c.column(3).level, 10000);
    EXPECT_TRUE(c.setTwoPorts(true));
    EXPECT_EQ(c.columns(), 32);
    c.noteOn(1, 3, 50, 100);
    c.noteOn(2, 4, 50, 100);
    EXPECT_EQ(c.column(19).level, 5000);
    EXPECT_EQ(c.column(4).level, 5000);
    EXPECT_FALSE(c.setTwoPorts(true));
    EXPECT_TRUE(c.setTwoPorts(false));
    EXPECT_TRUE(c.setTwoPorts(true));
    EXPECT_EQ(c.column(19).level, 0);  // columns 16 to 31 cleared on a change
    EXPECT_EQ(c.column(3).level, 10000);
}

TEST(PositionBar, ClicksSeekAcrossTheWholeBar) {
    const struct {
        int x;
        long seek;
        int knob;
    } cases[] = {
        {0, 0, 0},                                                           // far left
        {3, 0, 0},          {6, 0, 0}, {56, 50000, 50}, {111, 100000, 100},  // far right
        {500, 100000, 100},                                                  // beyond the bar
        {-20, 0, 0},
    };
    for (const auto& c : cases) {
        PositionBarState bar;
        bar.setWidth(112);
        bar.setLength(100000);
        bar.setPosition(99000);  // knob far right, out of the way of most clicks
        if (c.x >= bar.knobLeft() && c.x < bar.knobLeft() + PositionBarState::kKnobWidth) bar.setPosition(0);
        const auto seek = bar.press(c.x, true);
        ASSERT_TRUE(seek.has_value()) << c.x;
        EXPECT_EQ(*seek, c.seek) << c.x;
        EXPECT_EQ(bar.knobLeft(), c.knob) << c.x;
    }
    PositionBarState empty;
    empty.setWidth(112);
    EXPECT_FALSE(empty.press(50, false).has_value());  // no song loaded
}

TEST(PositionBar, DragStaysInsideAndSeeksOnRelease) {
    PositionBarState bar;
    bar.setWidth(112);
    bar.setLength(200000);
    bar.setPosition(100000);
    ASSERT_EQ(bar.knobLeft(), 50);
    EXPECT_FALSE(bar.press(54, true).has_value());  // on the knob: a drag, no seek yet
    EXPECT_TRUE(bar.dragging());
    const struct {
        int x;
        int knob;
    } moves[] = {{80, 76}, {1000, 100}, {-300, 0}, {30, 26}};
    for (const auto& m : moves) {
        bar.move(m.x);
        EXPECT_EQ(bar.knobLeft(), m.knob) << m.x;
        bar.setPosition(0);  // ticks do not move a dragged knob
        EXPECT_EQ(bar.knobLeft(), m.knob) << m.x;
    }
    const auto seek = bar.release(2000);
    ASSERT_TRUE(seek.has_value());
    EXPECT_EQ(*seek, 200000);
    EXPECT_EQ(bar.knobLeft(), 100);
    EXPECT_FALSE(bar.dragging());
    EXPECT_FALSE(bar.release(10).has_value());
}

}  // namespace
}  // namespace vorla
