/*
 * Computes a window size from the video and screen dimensions; the caller applies it, and an
 * all-zero result leaves the window alone.
 */
#include "app/window/window_fit.h"

#include <cmath>

#include "platform/fpu_control.h"

namespace {

// Rounds to nearest, ties to even (the program never leaves the default
// rounding mode).
double RoundEven(double v) { return std::nearbyint(v); }

}  // namespace

TFitResult FitWindowToVideo(const TFitInput& in) {
  MaskFPUExceptions();
  // The forced ratio is computed in float, so it differs slightly from 16.0 / 9.0 in double.
  const double a = in.forced16x9 ? static_cast<double>(16.0f / 9.0f) : in.aspectRatio;
  if (in.frameHeight <= 0 || !(a > 0) || !std::isfinite(a) || in.screenWidth <= 0 ||
      in.screenHeight <= 0)
    return {};
  const double h = in.frameHeight;
  const double w = RoundEven(h * a);
  if (w <= 0 || w > 1e7) return {};
  // Screen-to-picture ratios, rounded to tenths, choose which dimension sets the divisor.
  const double rw = RoundEven(in.screenWidth / w * 10) / 10;
  const double rh = RoundEven(in.screenHeight / h * 10) / 10;
  // E.g. 1920 x 1080 on a 1920 x 1080 screen: rw = rh = 1.0, so k = trunc(1.2) + 1 = 2, giving 960
  // x 540.
  double k = rw > rh ? std::trunc(h * 1.2 / in.screenHeight) + 1
                     : std::trunc(w * 1.2 / in.screenWidth) + 1;
  // E.g. 480 x 360 becomes 640 x 480.
  if (h < 400) k = 0.75;
  TFitResult r;
  r.videoWidth = static_cast<int>(RoundEven(w / k));
  r.videoHeight = static_cast<int>(RoundEven(h / k));
  r.windowWidth = r.videoWidth + in.frameExtraWidth;
  r.windowHeight = r.videoHeight + in.frameExtraHeight + in.panelHeight;
  return r;
}
