#pragma once
// The main window's pointer arithmetic: the seek bar, the volume gauge, the
// video area's click and its 4-pixel jitter cells, the wheel's hit test.

#include <cstdint>

// The position under x on a seek bar `width` pixels wide for a file of
// `length` units: trunc(length * x / width), the product formed in 64 bits
// and the result kept within 0 ... length. 0 when the bar has no width.
int SeekTarget(int length, int x, int width);

// The volume for a press at x on a gauge `width` pixels wide:
// round(x / width * 100) in single precision; 0 (the player makes it 1)
// when that cannot be computed.
int GaugeVolume(int x, int width);

// The gauge's position for a volume notification: trunc(volume / 100 * max).
int GaugePosition(int volume, int gaugeMax);

// Whether a mouse-up on the video area leaves a click pending: the left
// button, no modifier key or other button down, and above the lowest
// fifteenth of the area.
bool ClickPending(bool leftButton, bool othersOrModifiers, int y, int height);

// The pointer's cell over the video area: moves within one 4 x 4 cell are
// jitter and do not reveal the fullscreen controls.
struct TPointerCell {
  int x = 0;
  int y = 0;
  friend bool operator==(const TPointerCell&, const TPointerCell&) = default;
};
TPointerCell PointerCell(int x, int y);

struct TRectI {
  int left = 0;
  int top = 0;
  int right = 0;  // inclusive here, as the wheel's test takes the edges
  int bottom = 0;
};
// Edges included.
bool ContainsInclusive(const TRectI& r, int x, int y);
