#pragma once
// The display outputs of an X11 screen through the RandR extension: which
// connected outputs are dark (not part of the desktop), attaching one to the
// right of the desktop with its preferred mode, detaching it again. Every
// call opens its own connection and reads the configuration fresh.
//
// Any thread; calls are independent. Without a display or without RandR 1.2
// every call answers "nothing" (0, "", false).

#include <string>

class TXRandrOutputs {
 public:
  // `display`: the X11 display name; empty for $DISPLAY.
  explicit TXRandrOutputs(std::string display = {}) : fDisplay(std::move(display)) {}

  // Connected outputs without a CRTC.
  int DarkOutputs() const;
  // Attaches the first dark output that has a free CRTC and a mode, its
  // preferred mode at the right edge of the desktop (the screen grows to
  // hold it). Its name, or "" when nothing could be attached.
  std::string AttachFirstDark() const;
  // Switches the named output off and shrinks the screen to what remains.
  // False when there is no such output or it could not be switched off.
  bool Detach(const std::string& name) const;
  // Whether the display has RandR 1.2 or later.
  bool Available() const;

 private:
  std::string fDisplay;
};
