#pragma once
// Fitting the main window to a video: the picture is shown at its own size,
// or at 1/2, 1/3 ... of it when 1.2 times its limiting dimension does not fit
// the screen; pictures lower than 400 lines are enlarged by 4/3.

struct TFitInput {
  int frameHeight = 0;      // the video's height in pixels
  double aspectRatio = 0;   // width / height of the picture as displayed
  bool forced16x9 = false;  // the display mode forces 16:9
  int screenWidth = 0;      // the primary monitor
  int screenHeight = 0;
  int frameExtraWidth = 0;   // window width minus client width
  int frameExtraHeight = 0;  // window height minus client height
  int panelHeight = 0;       // the control panel below the picture
};

struct TFitResult {
  int videoWidth = 0;  // the picture area
  int videoHeight = 0;
  int windowWidth = 0;  // the new outer size; the window keeps its left and top
  int windowHeight = 0;
  friend bool operator==(const TFitResult&, const TFitResult&) = default;
};

// The new window size for the video, computed with floating-point exceptions
// masked; rounding is to nearest with ties to even. Nothing sensible can be
// fitted when the height, the aspect ratio or the screen is not positive:
// the result is then empty (all zeros) and the window stays as it is.
TFitResult FitWindowToVideo(const TFitInput& in);
