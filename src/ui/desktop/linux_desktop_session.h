#pragma once
// The main window's faces on a Linux desktop: the media keys grabbed on an
// X11 display, the media-player service on the session bus, and the screen
// saver and suspend held off while a file with a picture plays. Each part
// is there only where the desktop offers it; the player works without them.

#include <QDBusConnection>
#include <memory>

#include "ui/desktop/desktop_session.h"

class TMprisService;
class TStayAwake;
class TX11MediaKeys;

// The buses the session talks on.
struct TDesktopBuses {
  QDBusConnection mediaControls;  // the media-player service
  QDBusConnection screenSaver;    // the screen saver service
  QDBusConnection sleep;          // logind
  // The session bus, the session bus and the system bus.
  static TDesktopBuses Default();
};

class TLinuxDesktopSession final : public IDesktopSession {
 public:
  explicit TLinuxDesktopSession(TDesktopBuses buses = TDesktopBuses::Default());
  ~TLinuxDesktopSession() override;

  void Attach(TfrmMain& window) override;
  void Detach() override;
  void PlayerChanged(TPlayerChange change) override;

  // The parts (for the tests); null when not running.
  TMprisService* MediaControls() const { return fMpris.get(); }
  TStayAwake* StayAwake() const { return fStayAwake.get(); }
  TX11MediaKeys* MediaKeys() const { return fKeys.get(); }

 private:
  TDesktopBuses fBuses;
  TfrmMain* fWindow = nullptr;
  std::unique_ptr<TX11MediaKeys> fKeys;
  std::unique_ptr<TMprisService> fMpris;
  std::unique_ptr<TStayAwake> fStayAwake;
};
