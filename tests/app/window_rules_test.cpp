// The main window's decisions: fitting to a video, keys, the pointer and the
// resume rule.
#include <gtest/gtest.h>

#include <vector>

#include "app/window/key_table.h"
#include "app/window/pointer_rules.h"
#include "app/window/resume_rule.h"
#include "app/window/window_fit.h"

namespace {

// The screen defaults to 1920 x 1080, and every other TFitInput field keeps its default.
TFitInput Fit(int height, double aspect, int sw = 1920, int sh = 1080) {
  TFitInput in;
  in.frameHeight = height;
  in.aspectRatio = aspect;
  in.screenWidth = sw;
  in.screenHeight = sh;
  return in;
}

}  // namespace

TEST(WindowFit, ShowsVideosAtTheirSizeOrAFractionThatFits) {
  struct Case {
    const char* what;
    TFitInput in;
    int w, h;
  };
  // With forced16x9 the 4:3 aspect is ignored: 480 lines give 853 x 480.
  TFitInput forced = Fit(480, 4.0 / 3.0);
  forced.forced16x9 = true;
  // The width is the fitted height times the aspect, rounded to nearest: 540 x 9/16 = 303.75 gives
  // 304, 320 x 4/3 = 426.67 gives 427, and 480 x 16/9 = 853.33 gives 853.
  const std::vector<Case> cases = {
      {"small 16:9 is enlarged by 4/3", Fit(360, 640.0 / 360.0), 853, 480},
      {"full HD on a full HD screen is halved", Fit(1080, 16.0 / 9.0), 960, 540},
      {"720p fits at its size", Fit(720, 16.0 / 9.0), 1280, 720},
      {"PAL 4:3 at its size", Fit(576, 4.0 / 3.0), 768, 576},
      {"4K on full HD: a third", Fit(2160, 16.0 / 9.0), 1280, 720},
      {"tall video limited by the height", Fit(1080, 9.0 / 16.0), 304, 540},
      {"forced 16:9 ignores the aspect ratio", forced, 853, 480},
      {"240 lines enlarged", Fit(240, 4.0 / 3.0), 427, 320},
  };
  for (const Case& c : cases) {
    const TFitResult r = FitWindowToVideo(c.in);
    EXPECT_EQ(r.videoWidth, c.w) << c.what;
    EXPECT_EQ(r.videoHeight, c.h) << c.what;
  }
}

TEST(WindowFit, AddsTheFrameAndThePanel) {
  TFitInput in = Fit(360, 16.0 / 9.0);
  in.frameExtraWidth = 2;
  in.frameExtraHeight = 24;
  in.panelHeight = 55;
  const TFitResult r = FitWindowToVideo(in);
  // The frame extras add to both sides and the panel only to the height: 855 x 559.
  EXPECT_EQ(r.windowWidth, 853 + 2);
  EXPECT_EQ(r.windowHeight, 480 + 24 + 55);
}

TEST(WindowFit, NothingToFitLeavesTheWindow) {
  // 1.0 / 0.0 is positive infinity; a zero, negative or infinite aspect, a zero screen or a height
  // of zero or less all yield the default TFitResult.
  for (const TFitInput& in : {Fit(0, 1.5), Fit(360, 0), Fit(360, -1), Fit(360, 1.0 / 0.0),
                              Fit(360, 16.0 / 9.0, 0, 0), Fit(-5, 1.5)})
    EXPECT_EQ(FitWindowToVideo(in), TFitResult{});
}

TEST(KeyTable, MapsKeysToCommandsByState) {
  TKeyContext idle;  // nothing played
  TKeyContext playing;
  playing.hasPlayedFile = playing.played = true;
  // Positions and seek targets are in milliseconds, and the volume runs in steps of 5.
  playing.position = 5000;
  playing.volume = 60;
  TKeyContext paused = playing;
  paused.paused = true;
  TKeyContext early = playing;
  early.position = 800;
  TKeyContext full = playing;
  full.fullScreen = true;
  using C = TMainCommand;
  struct Case {
    const char* what;
    TMainKey key;
    TKeyContext ctx;
    TMainAction expected;
  };
  // Right and Left step 50 ms when paused and 1000 ms when playing; Down goes to the previous item
  // at 800 ms but restarts the file at 5000 ms; Up and P act even when nothing has been played.
  const std::vector<Case> cases = {
      {"right while paused steps 50 ms", TMainKey::Right, paused, {C::Seek, 5050}},
      {"right while playing steps 1 s", TMainKey::Right, playing, {C::Seek, 6000}},
      {"right with nothing played", TMainKey::Right, idle, {}},
      {"left while paused", TMainKey::Left, paused, {C::Seek, 4950}},
      {"left while playing", TMainKey::Left, playing, {C::Seek, 4000}},
      {"left at the start goes below 0 (the player clamps)",
       TMainKey::Left,
       early,
       {C::Seek, -200}},
      {"down at 0.8 s: the previous item", TMainKey::Down, early, {C::Prev}},
      {"down at 5 s restarts the file", TMainKey::Down, playing, {C::Seek, 0}},
      {"up: the next item", TMainKey::Up, idle, {C::Next}},
      {"space with a file", TMainKey::Space, playing, {C::PlayPause}},
      {"space without a file", TMainKey::Space, idle, {}},
      {"enter toggles fullscreen", TMainKey::Enter, playing, {C::ToggleFullScreen}},
      {"escape in a window ends the program", TMainKey::Escape, playing, {C::Quit}},
      {"escape in fullscreen leaves it", TMainKey::Escape, full, {C::LeaveFullScreen}},
      {"keypad plus", TMainKey::NumPlus, playing, {C::SetVolume, 65}},
      {"keypad minus", TMainKey::NumMinus, playing, {C::SetVolume, 55}},
      {"P toggles the playlist", TMainKey::P, idle, {C::TogglePlaylist}},
      {"other keys do nothing", TMainKey::Other, playing, {}},
  };
  for (const Case& c : cases) {
    const TMainAction a = MainWindowKey(c.key, c.ctx);
    EXPECT_EQ(a.command, c.expected.command) << c.what;
    EXPECT_EQ(a.value, c.expected.value) << c.what;
  }
}

TEST(KeyTable, WheelChangesTheVolumeOnlyOverTheVideoOrThePanel) {
  // The first argument picks the direction (+5 or -5 from 50); a false second argument gives no
  // action.
  EXPECT_EQ(MainWindowWheel(true, true, 50), (TMainAction{TMainCommand::SetVolume, 55}));
  EXPECT_EQ(MainWindowWheel(false, true, 50), (TMainAction{TMainCommand::SetVolume, 45}));
  EXPECT_EQ(MainWindowWheel(true, false, 50), TMainAction{});
}

TEST(PointerRules, SeekTargetIsTheLengthShareUnderThePointer) {
  // The target is length x position / width: 60000 x 300 / 600 = 30000.
  EXPECT_EQ(SeekTarget(60000, 300, 600), 30000);
  EXPECT_EQ(SeekTarget(60000, 1, 600), 100);
  // The product would overflow 32 bits.
  EXPECT_EQ(SeekTarget(2000000000, 599, 600), 1996666666);
  // Positions past the width clamp to the length, negative ones to 0, and a zero width gives 0.
  EXPECT_EQ(SeekTarget(60000, 700, 600), 60000);
  EXPECT_EQ(SeekTarget(60000, -10, 600), 0);
  EXPECT_EQ(SeekTarget(60000, 10, 0), 0);
}

TEST(PointerRules, GaugeAndClicks) {
  // The volume is x x 100 / width, truncated: 43 of 86 gives 50 and 1 of 86 gives 1.16, which
  // truncates to 1.
  EXPECT_EQ(GaugeVolume(43, 86), 50);
  EXPECT_EQ(GaugeVolume(86, 86), 100);
  EXPECT_EQ(GaugeVolume(1, 86), 1);
  EXPECT_EQ(GaugeVolume(10, 0), 0);
  EXPECT_EQ(GaugePosition(50, 100), 50);
  // 33 percent of 10 is 3.3, truncated to 3.
  EXPECT_EQ(GaugePosition(33, 10), 3);
  // Only the left button, alone, above the lowest fifteenth.
  EXPECT_TRUE(ClickPending(true, false, 100, 300));
  // A height of 300 has 20 px as its lowest fifteenth, so y 279 counts and y 280 does not.
  EXPECT_TRUE(ClickPending(true, false, 279, 300));
  EXPECT_FALSE(ClickPending(true, false, 280, 300));
  EXPECT_FALSE(ClickPending(false, false, 100, 300));
  EXPECT_FALSE(ClickPending(true, true, 100, 300));
}

TEST(PointerRules, MovesWithinFourPixelsAreOneCell) {
  // The cells are aligned to multiples of 4: 100 to 103 share one cell, while 99 and 104 fall into
  // the neighbouring cells.
  EXPECT_EQ(PointerCell(100, 100), PointerCell(103, 103));
  EXPECT_NE(PointerCell(100, 100), PointerCell(104, 100));
  EXPECT_NE(PointerCell(99, 100), PointerCell(100, 100));
  const TRectI r{10, 10, 20, 20};
  EXPECT_TRUE(ContainsInclusive(r, 10, 10));
  // Both corner coordinates count as inside; 21 lies outside.
  EXPECT_TRUE(ContainsInclusive(r, 20, 20));
  EXPECT_FALSE(ContainsInclusive(r, 21, 15));
}

TEST(ResumeRule, UsesPointsBefore92PercentAndKeepsOnlyPlayedVideos) {
  EXPECT_TRUE(ShouldResumeAt(50000, 100000));
  EXPECT_TRUE(ShouldResumeAt(91999, 100000));
  // The cut is exactly 92 percent of the length: 92000 of 100000 is already too late.
  EXPECT_FALSE(ShouldResumeAt(92000, 100000));
  EXPECT_FALSE(ShouldResumeAt(95000, 100000));
  EXPECT_FALSE(ShouldResumeAt(0, 100000));
  EXPECT_FALSE(ShouldResumeAt(-5, 100000));
  EXPECT_FALSE(ShouldResumeAt(10, 0));
  EXPECT_TRUE(ShouldStoreResumePoint(true, true, 1000));
  EXPECT_FALSE(ShouldStoreResumePoint(false, true, 1000));
  EXPECT_FALSE(ShouldStoreResumePoint(true, false, 1000));
  // A point is stored only when both flags are true and the position is not zero.
  EXPECT_FALSE(ShouldStoreResumePoint(true, true, 0));
}
