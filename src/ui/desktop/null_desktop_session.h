#pragma once
// A desktop session that does nothing: the window without desktop faces (the
// default, and the windows' tests that do not look at them).

#include "ui/desktop/desktop_session.h"

class TNullDesktopSession final : public IDesktopSession {
 public:
  void Attach(TfrmMain& /*window*/) override {}
  void Detach() override {}
  void PlayerChanged(TPlayerChange /*change*/) override {}
};
