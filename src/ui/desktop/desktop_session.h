#pragma once
// The main window's faces on the desktop: media keys, the desktop's media
// controls, keeping the screen on while a video plays. The window tells its
// session when it has been created, when its close command runs, and when
// the player's state changes; the session acts on the window through its
// public interface and its message target.

class TfrmMain;

// What changed in the player, as the window learns it from the player's
// notifications.
enum class TPlayerChange {
  State,   // played, paused, stopped or ended
  Opened,  // a file was opened (a new track)
  Volume,
  Seeked,  // the position was set
};

class IDesktopSession {
 public:
  virtual ~IDesktopSession() = default;
  // The window has been created: from now on the session answers for it.
  virtual void Attach(TfrmMain& window) = 0;
  // The window's close command: media keys are released, nothing the
  // session holds stays held. Called at most once, after Attach; the
  // session is destroyed before the window's player.
  virtual void Detach() = 0;
  virtual void PlayerChanged(TPlayerChange change) = 0;
};
