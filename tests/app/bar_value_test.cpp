// Track bars of the picture and equalizer windows: pointer <-> value.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "app/window/bar_value.h"

// RoundHalfEven sends exact halves to the even neighbour, saturates values beyond the int range at
// INT_MAX or INT_MIN, and turns NaN into 0.
TEST(BarValue, RoundsHalfToEven) {
  struct Case {
    double x;
    int r;
  };
  const std::vector<Case> cases = {{0.5, 0},         {1.5, 2},          {2.5, 2},    {3.5, 4},
                                   {-0.5, 0},        {-1.5, -2},        {2.4999, 2}, {2.5001, 3},
                                   {1e300, INT_MAX}, {-1e300, INT_MIN}, {NAN, 0}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.x), c.r) << c.x;
}

// HorizontalBarValue scales x over width onto min..max and rounds half to even: x 104 on a
// 209-wide bar with range 0..200 gives 20800 / 209 = 99.52, so 100, and with range 0..100 gives
// 49.76, so 50. A pointer left or right of the bar clamps to the ends, and a width of 0 or less
// yields no value.
TEST(BarValue, HorizontalBarsFollowThePointerWithinTheirRange) {
  struct Case {
    const char* what;
    int x, width, min, max;
    std::optional<int> value;
  };
  const std::vector<Case> cases = {
      {"left edge", 0, 209, 0, 200, 0},
      {"middle of a 200-wide bar", 100, 200, 0, 200, 100},
      {"middle of the picture bars", 104, 209, 0, 200, 100},  // 99.52 -> 100
      {"tie goes to even", 1, 4, 0, 2, 0},                    // 0.5 -> 0
      {"tie goes to even upwards", 3, 4, 0, 2, 2},            // 1.5 -> 2
      {"right edge", 209, 209, 0, 200, 200},
      {"dragged past the right edge", 900, 209, 0, 200, 200},
      {"dragged past the left edge", -40, 209, 0, 200, 0},
      {"auto-leveler bar", 104, 209, 0, 100, 50},
      {"far off-screen", INT_MAX, 1, 0, 200, 200},
      {"no width", 10, 0, 0, 200, std::nullopt},
      {"negative width", 10, -5, 0, 200, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HorizontalBarValue(c.x, c.width, c.min, c.max), c.value) << c.what;
}

// BandBarValue rounds the distance from the top, scaled onto 0..200, and subtracts it from 200: y
// 88 of 177 gives 99.43, rounded 99, so 101, while y 89 gives 100.56, rounded 101, so 99. A height
// of 0 yields no value.
TEST(BarValue, BandBarsHaveTheirTopAt200) {
  struct Case {
    const char* what;
    int y, height;
    std::optional<int> value;
  };
  const std::vector<Case> cases = {
      {"top", 0, 177, 200},
      {"middle is flat", 88, 177, 101},  // 99.43 -> 99
      {"exact middle", 100, 200, 100},
      {"middle of 177 rounded", 89, 177, 99},  // 100.56 -> 101
      {"tie to even", 1, 400, 200},            // 0.5 -> 0
      {"tie to even 2", 3, 400, 198},          // 1.5 -> 2
      {"bottom", 177, 177, 0},
      {"below the bar", 400, 177, 0},
      {"above the bar", -30, 177, 200},
      {"far below", INT_MAX, 177, 0},
      {"far above", INT_MIN, 177, 200},
      {"no height", 5, 0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(BandBarValue(c.y, c.height), c.value) << c.what;
}

// Stored band values are clamped into 0..200.
TEST(BarValue, StoredBandsAreClamped) {
  struct Case {
    int in, out;
  };
  for (const Case& c : std::vector<Case>{
           {-5, 0}, {0, 0}, {100, 100}, {200, 200}, {900, 200}, {INT_MIN, 0}, {INT_MAX, 200}})
    EXPECT_EQ(ClampEQBand(c.in), c.out) << c.in;
}

// BarFraction places the thumb between 0 and 1, clamped at both ends; an empty range where min
// equals max gives 0.
TEST(BarValue, ThumbFractionStaysOnTheBar) {
  EXPECT_DOUBLE_EQ(BarFraction(100, 0, 200), 0.5);
  EXPECT_DOUBLE_EQ(BarFraction(0, 0, 200), 0.0);
  EXPECT_DOUBLE_EQ(BarFraction(250, 0, 200), 1.0);
  EXPECT_DOUBLE_EQ(BarFraction(-3, 0, 200), 0.0);
  EXPECT_DOUBLE_EQ(BarFraction(25, 0, 100), 0.25);
  EXPECT_DOUBLE_EQ(BarFraction(5, 7, 7), 0.0);  // an empty range
}
