/*
 * Places the update offer's eight controls: each has a name, a command id (0 for plain labels) and
 * a rectangle in dialog units that is doubled into pixels. The close button gets its own square
 * size. The file also hit-tests the drag strip and picks the close button's picture.
 */
#include "app/update/offer_layout.h"

const std::array<TOfferControl, 8>& OfferControls() {
  static const std::array<TOfferControl, 8> controls = {{
      {"btnClose", kOfferClose, {185, 5, 10, 10}},
      {"lblTitle", 0, {32, 26, 140, 8}},
      {"lblVersion", kOfferVersionLabel, {45, 38, 114, 8}},
      {"lblChanges", kOfferChangeList, {14, 55, 172, 82}},
      {"chkSkip", kOfferSkip, {58, 144, 7, 7}},
      {"lblSkip", 0, {70, 143, 100, 10}},
      {"btnDownload", kOfferDownload, {18, 161, 110, 14}},
      {"btnCancel", kOfferCancel, {133, 161, 50, 14}},
  }};
  return controls;
}

TPixelRect DialogUnitsToPixels(const TPixelRect& units) {
  // For example, btnDownload's {18, 161, 110, 14} becomes {36, 322, 220, 28}.
  return {units.x * 2, units.y * 2, units.width * 2, units.height * 2};
}

TPixelRect OfferControlRect(const TOfferControl& control) {
  TPixelRect rect = DialogUnitsToPixels(control.dialogUnits);
  // Only width and height change; x and y stay the doubled dialog units.
  if (control.id == kOfferClose) rect.width = rect.height = kOfferCloseButtonSize;
  return rect;
}

bool InOfferDragStrip(int y) { return y >= 0 && y < kOfferDragStrip; }

TCloseButtonPicture CloseButtonPicture(bool pressed, bool focused) {
  // Pressed wins over focus: pressed and focused gives Pressed.
  if (pressed) return TCloseButtonPicture::Pressed;
  return focused ? TCloseButtonPicture::Hot : TCloseButtonPicture::Normal;
}
