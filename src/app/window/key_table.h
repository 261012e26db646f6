#pragma once
// What the main window does for a key, a mouse wheel step or a press on the
// video area: pure decisions over the player's state, so that they are
// tested without a window.

#include <cstdint>

enum class TMainKey { Space, Enter, Escape, Right, Left, Up, Down, NumPlus, NumMinus, P, Other };

// What the window knows when the key arrives.
struct TKeyContext {
  bool hasPlayedFile = false;  // PlayedFile is not empty
  bool played = false;         // psPlayed
  bool paused = false;         // psPaused
  bool fullScreen = false;     // the output is fullscreen
  int position = 0;            // the player's position, ms
  int volume = 0;              // the player's volume
};

enum class TMainCommand {
  None,
  PlayPause,
  ToggleFullScreen,
  LeaveFullScreen,
  Quit,  // ends the program without storing a resume point
  Seek,  // to `value`
  Next,
  Prev,
  SetVolume,  // to `value`; the player clamps it
  TogglePlaylist,
};

struct TMainAction {
  TMainCommand command = TMainCommand::None;
  int value = 0;
  friend bool operator==(const TMainAction&, const TMainAction&) = default;
};

TMainAction MainWindowKey(TMainKey key, const TKeyContext& ctx);

// A wheel step over the window: up raises the volume by 5, down lowers it;
// only when the pointer is over the video area or the control panel.
TMainAction MainWindowWheel(bool up, bool overVideoOrPanel, int volume);
