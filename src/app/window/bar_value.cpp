/*
 * Turns a pointer offset along a track bar into a bar value, and a value back into a thumb
 * fraction. Every rounding goes through RoundHalfEven, and every result is clamped into its range.
 */
#include "app/window/bar_value.h"

#include <algorithm>
#include <cmath>
#include <limits>

int RoundHalfEven(double x) {
  if (std::isnan(x)) return 0;
  constexpr double lo = std::numeric_limits<int>::min();
  constexpr double hi = std::numeric_limits<int>::max();
  // Values past the int range are caught here, before the cast that could not represent them.
  if (x <= lo) return std::numeric_limits<int>::min();
  if (x >= hi) return std::numeric_limits<int>::max();
  const double floor = std::floor(x);
  const double rest = x - floor;
  double r = floor;
  // An odd floor sends a tie upward: -2.5 has floor -3 and rest 0.5, so it gives -2.
  if (rest > 0.5 || (rest == 0.5 && std::fmod(floor, 2.0) != 0.0)) r = floor + 1.0;
  return static_cast<int>(r);
}

std::optional<int> HorizontalBarValue(int x, int width, int minValue, int maxValue) {
  if (width <= 0 || maxValue < minValue) return std::nullopt;
  const double span = static_cast<double>(maxValue) - static_cast<double>(minValue);
  // The offset is scaled by the span, e.g. x 50 on a 200-pixel bar of 0 ... 100 gives 25 before
  // the clamp.
  const int v = RoundHalfEven(static_cast<double>(x) * span / width);
  return std::clamp(v, minValue, maxValue);
}

std::optional<int> BandBarValue(int y, int height) {
  if (height <= 0) return std::nullopt;
  // E.g. y 30 on a 120-pixel bar: the step is round(50) = 50, so the band becomes 150.
  const int step = RoundHalfEven(static_cast<double>(y) * kEQBandMax / height);
  // Computed in double: a far-off pointer must not overflow the subtraction.
  const double v = static_cast<double>(kEQBandMax) - step;
  return static_cast<int>(std::clamp(v, double{kEQBandMin}, double{kEQBandMax}));
}

int ClampEQBand(int value) { return std::clamp(value, kEQBandMin, kEQBandMax); }

double BarFraction(int value, int minValue, int maxValue) {
  // An empty or reversed range puts the thumb at the start.
  if (maxValue <= minValue) return 0.0;
  const double f = (static_cast<double>(value) - minValue) /
                   (static_cast<double>(maxValue) - static_cast<double>(minValue));
  return std::clamp(f, 0.0, 1.0);
}
