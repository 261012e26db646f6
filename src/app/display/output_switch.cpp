/*
 * Moves the main window between windowed, fullscreen and second-screen output, keeping the mode in
 * FOut and the bounds from before the move in fOldSize. ToFullScreen toggles between windowed and
 * fullscreen. TvButtonClick enters TV output through ToSecondMonitor, or leaves it through LeaveTv
 * and BackFromScond. With one monitor, ToSecondMonitor attaches a dark output, keeps its name in
 * fMon2x and retries once; BackFromScond and WindowDestroyed detach it again. Each step goes
 * through IOutputView, with ProcessMessages between the steps that must be seen in order.
 */
#include "app/display/output_switch.h"

#include <cstdint>
#include <limits>

namespace {

// Pause after attaching an output, before the monitor list is read again.
constexpr auto kAttachSettle = std::chrono::milliseconds(200);

// Squared distance from a point to a rectangle (0 inside).
std::int64_t DistanceSquared(const TScreenRect& r, int x, int y) {
  // Distance to the nearest column inside the rectangle: with left 0 and width 100, x = 120 is 21
  // away from column 99.
  const std::int64_t dx =
      x < r.left ? r.left - x : (x >= r.left + r.width ? x - (r.left + r.width - 1) : 0);
  const std::int64_t dy =
      y < r.top ? r.top - y : (y >= r.top + r.height ? y - (r.top + r.height - 1) : 0);
  return dx * dx + dy * dy;
}

}  // namespace

TScreenRect FloatingPanelBounds(int clientWidth, int clientHeight, int panelHeight) {
  // Example: an 800 by 600 client with a 55-pixel panel gives left 100, top 495, width 600 and
  // height 55.
  return {clientWidth / 8, clientHeight - panelHeight - 50, (clientWidth / 4) * 3, panelHeight};
}

int TvTargetMonitor(const std::vector<TScreenRect>& monitors, int windowLeft, int windowTop) {
  if (monitors.size() < 2) return -1;
  std::size_t nearest = 0;
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const std::int64_t d = DistanceSquared(monitors[i], windowLeft, windowTop);
    // Strict comparison: on a tie the earlier monitor wins.
    if (d < best) {
      best = d;
      nearest = i;
    }
  }
  // Any nearest monitor other than 0 sends the picture to monitor 0.
  return nearest == 0 ? 1 : 0;
}

TOutputSwitch::TOutputSwitch(IMonitorSystem& monitors, IOutputView& view)
    : fMonitors(monitors), fView(view) {}

void TOutputSwitch::ToFullScreen() {
  if (FOut == doNormal) {
    fView.ShowFullScreenButton(true);
    // Bounds and playlist visibility are kept before the frame changes, so that the way back can
    // restore them.
    fOldSize = fView.Bounds();
    fOldPlaylistShow = fView.PlaylistVisible();
    FOut = doFullScreen;
    fView.SetPlaylistVisible(false);
    fView.EnterFullScreenFrame();
    fView.SetPlayerFullScreen(true);
    fView.FloatPanel();
  } else if (FOut == doFullScreen) {
    fView.ShowFullScreenButton(false);
    fView.DockPanel();
    FOut = doNormal;
    fView.SetPlaylistVisible(fOldPlaylistShow);
    fView.SetPlayerFullScreen(false);
    fView.LeaveFullScreenFrame();
    fView.SetBounds(fOldSize);
    fView.ResetVideoCursor();
  }
}

void TOutputSwitch::TvButtonClick() {
  if (FOut == doTV) {
    LeaveTv();
    return;
  }
  if (!ToSecondMonitor()) {
    // Nowhere to show the picture: it stays in the window.
    BackFromScond();
    return;
  }
  fView.SetControlBarOnly(true);
  fView.ShowTvButton(true);
}

bool TOutputSwitch::ToSecondMonitor() {
  if (FOut == doFullScreen) {
    // The window leaves fullscreen first; the bounds kept are the
    // fullscreen ones, as they were when TV output began.
    fOldSize = fView.Bounds();
    fView.ShowFullScreenButton(false);
    fView.DockPanel();
    fView.SetPlayerFullScreen(false);
    fView.LeaveFullScreenFrame();
  } else if (FOut != doTV) {
    fOldSize = fView.Bounds();
  }
  FOut = doTV;
  const std::vector<TScreenRect> monitors = fMonitors.Monitors();
  if (monitors.size() > 1) {
    const int target = TvTargetMonitor(monitors, fOldSize.left, fOldSize.top);
    const TScreenRect bounds = monitors[static_cast<std::size_t>(target)];
    fView.ProcessMessages();
    fView.ShowTvSurface(bounds);
    fView.ProcessMessages();
    fView.RenderToTvSurface();
    fView.ProcessMessages();
    return true;
  }
  // One monitor: attach a dark output and go there, once.
  if (fAttachDepth == 0 && fMonitors.GetDarkMonitors() > 0) {
    fView.ProcessMessages();
    fMon2x = fMonitors.ExpandDesktop();
    if (!fMon2x.empty()) {
      fView.ProcessMessages();
      fView.Wait(kAttachSettle);
      fView.ProcessMessages();
      ++fAttachDepth;
      const bool moved = ToSecondMonitor();
      --fAttachDepth;
      return moved;
    }
  }
  return false;
}

void TOutputSwitch::BackFromScond() {
  // Copied before clearing so that the name still reaches unExpandDesktop; with "" nothing is
  // detached.
  const std::string attached = fMon2x;
  fMon2x.clear();
  fView.HideTvSurface();
  fMonitors.unExpandDesktop(attached);
  fView.SetBounds(fOldSize);
  fView.ProcessMessages();
  fView.RenderToVideoPanel();
  fView.ProcessMessages();
  FOut = doNormal;
  fView.SetBounds(fOldSize);
  fView.ProcessMessages();
}

void TOutputSwitch::LeaveTv() {
  fView.SetControlBarOnly(false);
  BackFromScond();
  fView.ShowTvButton(false);
}

void TOutputSwitch::RefreshTvButton() {
  // Dark outputs count too, since one can be attached: one desktop monitor plus one dark output
  // enables the button.
  const int total = fMonitors.GetDarkMonitors() + static_cast<int>(fMonitors.Monitors().size());
  fView.EnableTvButton(total > 1);
}

void TOutputSwitch::DisplayChanged() {
  RefreshTvButton();
  // Leaves TV output once the second monitor is gone.
  if (FOut == doTV && fMonitors.Monitors().size() <= 1) LeaveTv();
}

void TOutputSwitch::WindowDestroyed() {
  // Runs only when this switch attached an output.
  if (!fMon2x.empty()) BackFromScond();
}
