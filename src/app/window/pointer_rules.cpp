/*
 * Pointer arithmetic whose results stay bounded even for extreme coordinates.
 */
#include "app/window/pointer_rules.h"

#include <algorithm>
#include <cmath>

int SeekTarget(int length, int x, int width) {
  if (width <= 0 || length <= 0) return 0;
  // E.g. length 7200000, x 300, width 600 gives 3600000; a negative x clamps to 0.
  const std::int64_t t = std::int64_t{length} * x / width;
  return static_cast<int>(std::clamp<std::int64_t>(t, 0, length));
}

int GaugeVolume(int x, int width) {
  if (width <= 0) return 0;
  const float v = static_cast<float>(x) / static_cast<float>(width) * 100.0f;
  if (!std::isfinite(v)) return 0;
  // The clamp keeps the float within int range for the cast; e.g. x 37 of 80 gives 46.25, then 46.
  return static_cast<int>(std::clamp(std::nearbyint(v), -1000.0f, 1000.0f));
}

int GaugePosition(int volume, int gaugeMax) {
  return static_cast<int>(static_cast<double>(volume) / 100.0 * gaugeMax);
}

bool ClickPending(bool leftButton, bool othersOrModifiers, int y, int height) {
  // With height 300, y must be below 280.
  return leftButton && !othersOrModifiers && std::int64_t{y} * 15 < std::int64_t{height} * 14;
}

// Division truncates toward zero, so cell 0 spans -3 ... 3.
TPointerCell PointerCell(int x, int y) { return {x / 4, y / 4}; }

bool ContainsInclusive(const TRectI& r, int x, int y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}
