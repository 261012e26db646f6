// The moves between the window, fullscreen and TV output, with fake
// monitors and a fake window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/display/output_switch.h"

namespace {

// Monitor 1 and the TV both start at x 1920, to the right of monitor 0, so an attached TV lies
// where a second monitor would.
const TScreenRect kMonitor0{0, 0, 1920, 1080};
const TScreenRect kMonitor1{1920, 0, 1280, 1024};
const TScreenRect kTv{1920, 0, 1280, 720};

// dark counts outputs that are connected but not part of the desktop. ExpandDesktop attaches one
// as "HDMI-1" by adding kTv, or returns "" when none is dark or attachable is false.
// unExpandDesktop undoes only names it attached and ignores any other name.
class FakeMonitors : public IMonitorSystem {
 public:
  std::vector<TScreenRect> monitors{kMonitor0};
  int dark = 0;
  bool attachable = true;
  std::vector<std::string> attached;

  std::vector<TScreenRect> Monitors() override { return monitors; }
  int GetDarkMonitors() override { return dark; }
  std::string ExpandDesktop() override {
    if (dark == 0 || !attachable) return "";
    --dark;
    monitors.push_back(kTv);
    attached.push_back("HDMI-1");
    return "HDMI-1";
  }
  void unExpandDesktop(const std::string& name) override {
    auto it = std::find(attached.begin(), attached.end(), name);
    if (it == attached.end()) return;
    attached.erase(it);
    monitors.erase(std::find(monitors.begin(), monitors.end(), kTv));
    ++dark;
  }
};

// The view records each call in a flag. EnterFullScreenFrame also moves the bounds onto monitor 0,
// and Wait and ProcessMessages do nothing, so switches run without delay.
class FakeView : public IOutputView {
 public:
  // The starting bounds are a normal window on monitor 0, so tests can check that they come back
  // unchanged.
  TScreenRect bounds{100, 100, 885, 601};
  bool playlist = true;
  bool fullScreenFrame = false;
  bool floating = false;
  bool playerFullScreen = false;
  bool tvSurface = false;
  TScreenRect tvBounds;
  bool renderingToTv = false;
  bool controlBarOnly = false;
  bool fullScreenButton = false;
  bool tvButton = false;
  bool tvButtonEnabled = false;

  TScreenRect Bounds() override { return bounds; }
  void SetBounds(const TScreenRect& r) override { bounds = r; }
  bool PlaylistVisible() override { return playlist; }
  void SetPlaylistVisible(bool v) override { playlist = v; }
  void EnterFullScreenFrame() override {
    fullScreenFrame = true;
    bounds = kMonitor0;
  }
  void LeaveFullScreenFrame() override { fullScreenFrame = false; }
  void FloatPanel() override { floating = true; }
  void DockPanel() override { floating = false; }
  void SetPlayerFullScreen(bool v) override { playerFullScreen = v; }
  void ShowTvSurface(const TScreenRect& r) override {
    tvSurface = true;
    tvBounds = r;
  }
  void HideTvSurface() override { tvSurface = false; }
  void RenderToTvSurface() override { renderingToTv = true; }
  void RenderToVideoPanel() override { renderingToTv = false; }
  void SetControlBarOnly(bool v) override { controlBarOnly = v; }
  void ShowFullScreenButton(bool v) override { fullScreenButton = v; }
  void ShowTvButton(bool v) override { tvButton = v; }
  void EnableTvButton(bool v) override { tvButtonEnabled = v; }
  void ResetVideoCursor() override {}
  void ProcessMessages() override {}
  void Wait(std::chrono::milliseconds) override {}
};

struct OutputSwitchTest : ::testing::Test {
  FakeMonitors monitors;
  FakeView view;
  // out is declared after monitors and view, so both exist before it is built with references to
  // them.
  TOutputSwitch out{monitors, view};
};

// ToFullScreen toggles. The second call returns to normal, restores the bounds kept on entry and
// shows the playlist again.
TEST_F(OutputSwitchTest, FullscreenAndBackRestoresTheBoundsAndThePlaylist) {
  const TScreenRect before = view.bounds;
  out.ToFullScreen();
  EXPECT_EQ(out.Output(), doFullScreen);
  EXPECT_TRUE(view.fullScreenFrame && view.floating && view.playerFullScreen);
  EXPECT_FALSE(view.playlist);
  EXPECT_TRUE(view.fullScreenButton);
  out.ToFullScreen();
  EXPECT_EQ(out.Output(), doNormal);
  EXPECT_EQ(view.bounds, before);
  EXPECT_TRUE(view.playlist);
  EXPECT_FALSE(view.fullScreenFrame || view.floating || view.playerFullScreen);
  EXPECT_FALSE(view.fullScreenButton);
}

// The TV button is enabled only when there is either a second monitor or a dark output that could
// be attached. The cases share one fixture, and each overwrites the monitor state.
TEST_F(OutputSwitchTest, TheTvButtonNeedsSomewhereToGo) {
  struct Case {
    const char* what;
    std::vector<TScreenRect> monitors;
    int dark;
    bool enabled;
  };
  const std::vector<Case> cases = {
      {"one monitor", {kMonitor0}, 0, false},
      {"one monitor and a dark TV", {kMonitor0}, 1, true},
      {"two monitors", {kMonitor0, kMonitor1}, 0, true},
  };
  for (const Case& c : cases) {
    monitors.monitors = c.monitors;
    monitors.dark = c.dark;
    out.RefreshTvButton();
    EXPECT_EQ(view.tvButtonEnabled, c.enabled) << c.what;
  }
}

// With one monitor and one dark output, the TV click attaches the output and remembers its name in
// mon2x. The picture is then shown and rendered on kTv, and the window is cut down to the control
// bar. The second click detaches the output and restores the bounds.
TEST_F(OutputSwitchTest, ADarkTvIsAttachedForTheTvOutputAndDetachedAfter) {
  monitors.dark = 1;
  const TScreenRect before = view.bounds;
  out.TvButtonClick();
  EXPECT_EQ(out.Output(), doTV);
  EXPECT_EQ(out.mon2x(), "HDMI-1");
  EXPECT_TRUE(view.tvSurface);
  EXPECT_EQ(view.tvBounds, kTv);
  EXPECT_TRUE(view.renderingToTv);
  EXPECT_TRUE(view.controlBarOnly);
  EXPECT_TRUE(view.tvButton);
  // Enter does nothing in TV output.
  out.ToFullScreen();
  EXPECT_EQ(out.Output(), doTV);

  out.TvButtonClick();
  EXPECT_EQ(out.Output(), doNormal);
  EXPECT_TRUE(monitors.attached.empty());
  EXPECT_EQ(monitors.monitors.size(), 1u);
  EXPECT_FALSE(view.tvSurface || view.renderingToTv || view.controlBarOnly || view.tvButton);
  EXPECT_EQ(view.bounds, before);
}

// The picture goes to the monitor the window is not on. Bounds at x 2000 lie on monitor 1, so
// monitor 0 is chosen, and nothing gets attached. A point nearest monitor 0 gives 1, and a single
// monitor gives -1.
TEST_F(OutputSwitchTest, WithTwoMonitorsThePictureGoesToTheOtherOne) {
  monitors.monitors = {kMonitor0, kMonitor1};
  view.bounds = {2000, 50, 885, 601};  // on monitor 1
  out.TvButtonClick();
  EXPECT_EQ(view.tvBounds, kMonitor0);
  EXPECT_TRUE(monitors.attached.empty());
  out.TvButtonClick();
  view.bounds = {100, 50, 885, 601};  // on monitor 0
  out.TvButtonClick();
  EXPECT_EQ(view.tvBounds, kMonitor1);
  EXPECT_EQ(TvTargetMonitor({kMonitor0, kMonitor1}, -500, -500), 1);  // nearest is 0
  EXPECT_EQ(TvTargetMonitor({kMonitor0}, 0, 0), -1);
}

// Monitor 1 goes away during TV output, followed by many change notices. Output must fall back to
// the window, and the button must be disabled since no second monitor or dark output remains.
TEST_F(OutputSwitchTest, UnpluggingDuringTvOutputBringsThePictureBack) {
  monitors.monitors = {kMonitor0, kMonitor1};
  out.TvButtonClick();
  ASSERT_EQ(out.Output(), doTV);
  monitors.monitors = {kMonitor0};
  for (int i = 0; i < 20; ++i) out.DisplayChanged();  // a storm of changes
  EXPECT_EQ(out.Output(), doNormal);
  EXPECT_FALSE(view.renderingToTv || view.tvSurface || view.controlBarOnly);
  EXPECT_FALSE(view.tvButtonEnabled);
}

// When attaching fails, the output stays normal and the view is left as it was.
TEST_F(OutputSwitchTest, AnOutputThatCannotBeAttachedLeavesThePictureInTheWindow) {
  monitors.dark = 1;
  monitors.attachable = false;
  const TScreenRect before = view.bounds;
  out.TvButtonClick();
  EXPECT_EQ(out.Output(), doNormal);
  EXPECT_FALSE(view.controlBarOnly || view.tvButton || view.renderingToTv);
  EXPECT_EQ(view.bounds, before);
}

// Going to TV leaves the fullscreen frame. Coming back restores the bounds current when TV began,
// which were monitor 0's fullscreen bounds.
TEST_F(OutputSwitchTest, FromFullscreenToTvAndBack) {
  monitors.monitors = {kMonitor0, kMonitor1};
  out.ToFullScreen();
  out.TvButtonClick();
  EXPECT_EQ(out.Output(), doTV);
  EXPECT_FALSE(view.fullScreenFrame || view.floating || view.playerFullScreen);
  out.TvButtonClick();
  EXPECT_EQ(out.Output(), doNormal);
  EXPECT_EQ(view.bounds, kMonitor0);  // the bounds kept were the fullscreen ones
}

// WindowDestroyed detaches what the switch attached and clears mon2x.
TEST_F(OutputSwitchTest, DestroyingTheWindowDetachesWhatItAttached) {
  monitors.dark = 1;
  out.TvButtonClick();
  ASSERT_EQ(monitors.attached.size(), 1u);
  out.WindowDestroyed();
  EXPECT_TRUE(monitors.attached.empty());
  EXPECT_TRUE(out.mon2x().empty());
}

// For 1920x1080: the width is 1920 * 3 / 4 = 1440, the left edge is (1920 - 1440) / 2 = 240, and
// the top is 1080 - 50 - 55 = 975. For 768 rows the top is 768 - 50 - 55 = 663.
TEST(FloatingPanel, ThreeQuartersWideFiftyPixelsAboveTheBottom) {
  EXPECT_EQ(FloatingPanelBounds(1920, 1080, 55), (TScreenRect{240, 975, 1440, 55}));
  EXPECT_EQ(FloatingPanelBounds(1366, 768, 55), (TScreenRect{170, 663, 1023, 55}));
}

}  // namespace
