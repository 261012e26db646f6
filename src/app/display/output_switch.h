#pragma once
// Where the main window shows the picture, and the moves between the three
// places: the window (doNormal), the whole monitor (doFullScreen, the
// controls floating over the picture) and another monitor or a TV set
// (doTV: the picture full-size there, the window shrunk to its control
// bar). For TV output a display that is connected but not part of the
// desktop is attached, and detached again afterwards.
//
// The switch decides; the monitors and the window are behind the two small
// interfaces below, so that every move is tested without a display.
// Main thread only.

#include <chrono>
#include <string>
#include <vector>

#include "app/window/display_out.h"

struct TScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const TScreenRect&, const TScreenRect&) = default;
};

// The displays of the machine, read fresh on every call.
class IMonitorSystem {
 public:
  virtual ~IMonitorSystem() = default;
  // The monitors that are part of the desktop, in their system order.
  virtual std::vector<TScreenRect> Monitors() = 0;
  // Outputs that are connected but not part of the desktop (mirrors and
  // outputs in the desktop do not count).
  virtual int GetDarkMonitors() = 0;
  // Attaches the first such output to the desktop; its name, or "" when
  // there is none or it could not be attached.
  virtual std::string ExpandDesktop() = 0;
  // Detaches the named output; nothing for "".
  virtual void unExpandDesktop(const std::string& name) = 0;
};

// The main window's side of the moves.
class IOutputView {
 public:
  virtual ~IOutputView() = default;
  virtual TScreenRect Bounds() = 0;
  virtual void SetBounds(const TScreenRect& r) = 0;
  virtual bool PlaylistVisible() = 0;
  virtual void SetPlaylistVisible(bool visible) = 0;
  // Borderless, on top, covering its monitor / a normal sizeable window,
  // not on top, in the normal state.
  virtual void EnterFullScreenFrame() = 0;
  virtual void LeaveFullScreenFrame() = 0;
  // The control panel floats over the picture / is docked at the bottom.
  virtual void FloatPanel() = 0;
  virtual void DockPanel() = 0;
  virtual void SetPlayerFullScreen(bool fullScreen) = 0;
  // The second-screen surface: shown with these bounds, or hidden.
  virtual void ShowTvSurface(const TScreenRect& r) = 0;
  virtual void HideTvSurface() = 0;
  // Where the player draws: the second-screen surface or the video panel.
  virtual void RenderToTvSurface() = 0;
  virtual void RenderToVideoPanel() = 0;
  // Only the control bar (55 pixels high) / the normal height range again.
  virtual void SetControlBarOnly(bool only) = 0;
  virtual void ShowFullScreenButton(bool fullScreen) = 0;  // "minimize" / "fullScrn"
  virtual void ShowTvButton(bool onTv) = 0;                // "toTvOn" + IDS_44 / "toTv" + IDS_42
  virtual void EnableTvButton(bool enabled) = 0;
  virtual void ResetVideoCursor() = 0;
  // Lets the toolkit and the renderer see the last change before the next.
  virtual void ProcessMessages() = 0;
  virtual void Wait(std::chrono::milliseconds ms) = 0;
};

class TOutputSwitch {
 public:
  TOutputSwitch(IMonitorSystem& monitors, IOutputView& view);

  TDisplayOut Output() const { return FOut; }
  const std::string& mon2x() const { return fMon2x; }
  const TScreenRect& OldSize() const { return fOldSize; }

  // doNormal <-> doFullScreen; nothing in doTV.
  void ToFullScreen();
  // The TV button: into TV output, or back from it. When the picture
  // cannot go anywhere the window stays as it is.
  void TvButtonClick();
  // Into TV output; false when the picture could not leave the window (no
  // second monitor, and no dark output that could be attached).
  bool ToSecondMonitor();
  void BackFromScond();
  // The display configuration changed: the TV button again, and back from
  // TV output when only one monitor remains.
  void DisplayChanged();
  // A monitor arrived or went: the TV button again.
  void RefreshTvButton();
  // The window goes: an output this program attached is detached.
  void WindowDestroyed();

 private:
  void LeaveTv();

  IMonitorSystem& fMonitors;
  IOutputView& fView;
  TDisplayOut FOut = doNormal;
  TScreenRect fOldSize;
  bool fOldPlaylistShow = false;
  std::string fMon2x;
  int fAttachDepth = 0;
};

// The floating control panel's bounds within a client area:
// three quarters of its width, centred, 50 pixels above the bottom.
TScreenRect FloatingPanelBounds(int clientWidth, int clientHeight, int panelHeight);

// The monitor the picture goes to in TV output: the window's top-left corner
// lies on (or nearest to) one monitor; the target is monitor 1 when that is
// monitor 0, else monitor 0. -1 with fewer than two monitors.
int TvTargetMonitor(const std::vector<TScreenRect>& monitors, int windowLeft, int windowTop);
