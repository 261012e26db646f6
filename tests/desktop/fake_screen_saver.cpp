/*
 * Inhibit hands out increasing cookies and keeps them until UnInhibit; when silent, it keeps the
 * call unanswered.
 */
#include "fake_screen_saver.h"

uint TFakeScreenSaver::Inhibit(const QString& /*application*/, const QString& /*reason*/) {
  ++fCalls;
  if (silent) {
    setDelayedReply(true);
    fUnanswered.push_back(message());
    return 0;
  }
  fCookies.insert(fNext);
  return fNext++;
}

void TFakeScreenSaver::UnInhibit(uint cookie) {
  ++fCalls;
  fCookies.erase(cookie);
}
