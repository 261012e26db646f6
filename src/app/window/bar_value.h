#pragma once
// Track bars of the picture and equalizer windows: where the pointer is
// within a bar gives the bar's new value, and a value gives the place of the
// bar's thumb. Rounding is to nearest with ties to even.

#include <optional>

// Equalizer bands on the player's scale: 0 (strongest cut) to 200
// (strongest boost), 100 flat.
inline constexpr int kEQBands = 10;
inline constexpr int kEQBandMin = 0;
inline constexpr int kEQBandMax = 200;
inline constexpr int kEQBandFlat = 100;

// x rounded to the nearest integer, ties to even (2.5 -> 2, 3.5 -> 4);
// values beyond the int range are kept at its ends, NaN gives 0.
int RoundHalfEven(double x);

// A horizontal bar of the range minValue ... maxValue and client width
// `width`, pressed or dragged at x: Round(x * (max - min) / width), kept
// within the range. Nothing when the bar has no width.
std::optional<int> HorizontalBarValue(int x, int width, int minValue, int maxValue);

// A band bar of client height `height` (top 200, bottom 0) dragged at y:
// 200 - Round(y * 200 / height), kept within 0 ... 200. Nothing when the bar
// has no height.
std::optional<int> BandBarValue(int y, int height);

// A band value as the player and the window take it: within 0 ... 200.
int ClampEQBand(int value);

// Where the thumb of `value` lies along its bar, as a fraction: 0 at the
// start of the range, 1 at its end; a value outside the range sits at the
// nearer end.
double BarFraction(int value, int minValue, int maxValue);
