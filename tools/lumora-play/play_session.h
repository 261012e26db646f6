#pragma once
// TPlaySession: one run of lumora-play. It stands in for the main window:
// it owns the notification target the player reports to, prints each
// notification as a JSON line, drives the real TDSPlayer through the
// options, and measures what the summary reports. Lists go through the
// playlist model as the main window hands them over: ParseList(names, true),
// each started item through OpenFile, and at each end of stream the
// playlist's next item while it has one to play.
//
// Everything runs on the thread that calls Run, which pumps the messages of
// the player, of the playlist's parser batches and of the window.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "engine/ds_player.h"
#include "play_options.h"
#include "x11_window.h"

class TPlaySession {
 public:
  explicit TPlaySession(TPlayOptions options);
  ~TPlaySession();
  TPlaySession(const TPlaySession&) = delete;
  TPlaySession& operator=(const TPlaySession&) = delete;

  // Plays the file or the list; the process exit code (0 played, 1 a file
  // could not be opened or a list had nothing to play, 3 the player is
  // unusable, 4 playback stalled or failed: the player reported an error,
  // printed as an "error" line with its reason).
  int Run();

 private:
  using Clock = std::chrono::steady_clock;

  LRESULT OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void ApplySettings();
  // Opens fFile and plays it to its end (or the run's end), then prints the
  // summary; the exit code.
  int OpenFile();
  int PlayList();
  void ResetMeasurements();
  int PlayToEnd(Clock::time_point opening);
  void SampleOffset();
  void PrintSummary();
  void PrintError(const std::string& message);
  int FramesDrawn(int* dropped = nullptr);
  double ElapsedMs(Clock::time_point since) const;

  TPlayOptions fOptions;
  std::unique_ptr<TX11Window> fWindow;
  HWND fTarget = 0;
  std::shared_ptr<std::atomic<std::int64_t>> fAudioFrames;
  std::unique_ptr<TDSPlayer> fPlayer;
  bool fEnded = false;
  std::string fFile;  // the file being played
  // --for counts from the first playback of the run.
  std::optional<Clock::time_point> fRunStarted;
  // When the player reported a playback error; the session then ends at the
  // end of stream that follows, or after kErrorGrace without one.
  std::optional<Clock::time_point> fFailedAt;
  static constexpr std::chrono::seconds kErrorGrace{5};

  static constexpr double kNotMeasured = std::numeric_limits<double>::quiet_NaN();
  double fFirstPictureMs = kNotMeasured;  // printed as null
  // Audio/video offset: sampled whenever a new frame was drawn.
  LONGLONG fLastVideoPos = -1;
  double fOffsetSum = 0;
  double fOffsetMax = 0;
  int fOffsetSamples = 0;
  double fSeekLatencyMs = kNotMeasured;
};
