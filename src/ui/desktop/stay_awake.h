#pragma once
// Keeps the screen on and the system from suspending while asked to: an
// inhibition of the desktop's screen saver (org.freedesktop.ScreenSaver,
// released with its cookie) and a logind "sleep" inhibitor lock (a file
// descriptor: the lock ends when it is closed, so also when the process
// dies). Both are asked for without waiting; an answer that arrives after the
// wish has changed, or after this object has gone, is given back at once. Buses or services that
// are absent leave the desktop as it is, silently. Everything held is released by Set(false) and by
// destruction.
//
// Main thread only.

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <cstdint>
#include <memory>
#include <optional>

class TStayAwake {
 public:
  // `screenSaverBus`: where the screen saver service is (the session bus);
  // `sleepBus`: where logind is (the system bus).
  TStayAwake(QDBusConnection screenSaverBus, QDBusConnection sleepBus);
  ~TStayAwake();
  TStayAwake(const TStayAwake&) = delete;
  TStayAwake& operator=(const TStayAwake&) = delete;

  void Set(bool awake);
  bool Wanted() const { return fState->wanted; }
  // What is held now (for the tests).
  bool HoldsScreenSaver() const { return fState->cookie.has_value(); }
  bool HoldsSleepLock() const { return fState->sleepLock.isValid(); }

 private:
  // Shared with the answers still on their way, which may outlive this.
  struct State {
    bool wanted = false;
    // Counts the wishes: an answer to an older one is given back.
    std::uint64_t generation = 0;
    std::optional<std::uint32_t> cookie;
    QDBusUnixFileDescriptor sleepLock;
  };

  void Acquire();
  void Release();

  QDBusConnection fScreenBus;
  QDBusConnection fSleepBus;
  std::shared_ptr<State> fState = std::make_shared<State>();
};
