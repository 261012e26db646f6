/*
 * Creates the desktop parts in Attach and destroys them in Detach in reverse order, and passes
 * player changes on to the media-player service and to the stay-awake holder.
 */
#include "ui/desktop/linux_desktop_session.h"

#include "app/desktop/stay_awake_rule.h"
#include "engine/ds_player.h"
#include "ui/desktop/mpris_service.h"
#include "ui/desktop/stay_awake.h"
#include "ui/desktop/x11_media_keys.h"
#include "ui/main_window/main_window.h"

TDesktopBuses TDesktopBuses::Default() {
  return {QDBusConnection::sessionBus(), QDBusConnection::sessionBus(),
          QDBusConnection::systemBus()};
}

TLinuxDesktopSession::TLinuxDesktopSession(TDesktopBuses buses) : fBuses(std::move(buses)) {}

// Detach only resets pointers, so it is harmless after an earlier Detach or without any Attach.
TLinuxDesktopSession::~TLinuxDesktopSession() { Detach(); }

void TLinuxDesktopSession::Attach(TfrmMain& window) {
  fWindow = &window;
  fKeys = std::make_unique<TX11MediaKeys>(window.Handle());
  fMpris = std::make_unique<TMprisService>(window, fBuses.mediaControls);
  fStayAwake = std::make_unique<TStayAwake>(fBuses.screenSaver, fBuses.sleep);
}

// The parts go in the reverse of their creation order.
void TLinuxDesktopSession::Detach() {
  fStayAwake.reset();
  fMpris.reset();
  fKeys.reset();
  fWindow = nullptr;
}

void TLinuxDesktopSession::PlayerChanged(TPlayerChange change) {
  if (!fWindow) return;
  if (fMpris) fMpris->PlayerChanged(change);
  if (fStayAwake) {
    // Without a player, or when the rule says no, the stay-awake holder is released.
    const TDSPlayer* player = fWindow->player();
    fStayAwake->Set(player && ShouldStayAwake(player->State().Has(psPlayed),
                                              player->State().Has(psPaused), !player->NOVIDEO));
  }
}
