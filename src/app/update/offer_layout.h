#pragma once
// The update offer dialog's geometry: its size, the places of its painted
// pictures and of its controls, the close button's picture and the strip
// that moves the window. Controls are placed in dialog units, each two
// pixels wide and two pixels high at the dialog's font.

#include <array>
#include <string_view>

struct TPixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const TPixelRect&) const = default;
};

// The window, after its initialisation.
inline constexpr int kOfferWidth = 400;
inline constexpr int kOfferHeight = 370;
// A press in this many top pixels moves the window, as a caption would.
inline constexpr int kOfferDragStrip = 41;
inline constexpr int kOfferCloseButtonSize = 19;

// Ids of the controls; the buttons close the dialog with theirs.
inline constexpr int kOfferDownload = 1;
inline constexpr int kOfferCancel = 2;
inline constexpr int kOfferClose = 3;
inline constexpr int kOfferVersionLabel = 127;
inline constexpr int kOfferChangeList = 128;
inline constexpr int kOfferSkip = 1002;

// Painted pictures.
inline constexpr TPixelRect kOfferHeader{0, 0, 400, 40};
inline constexpr TPixelRect kOfferPanelTop{8, 46, 384, 4};
inline constexpr TPixelRect kOfferPanelMiddle{8, 50, 384, 258};  // 384 x 1 stretched
inline constexpr TPixelRect kOfferPanelBottom{8, 308, 384, 6};

struct TOfferControl {
  std::string_view name;  // the control's name in the text table
  int id = 0;             // 0 for the static texts without an id
  TPixelRect dialogUnits;
};

// Every control of the dialog, in tab order.
const std::array<TOfferControl, 8>& OfferControls();

TPixelRect DialogUnitsToPixels(const TPixelRect& units);

// A control's place in pixels; the close button keeps its corner and takes
// kOfferCloseButtonSize square.
TPixelRect OfferControlRect(const TOfferControl& control);

bool InOfferDragStrip(int y);

enum class TCloseButtonPicture { Normal, Pressed, Hot };

// Pressed while pressed, hot while it has the focus, normal otherwise.
TCloseButtonPicture CloseButtonPicture(bool pressed, bool focused);
