#pragma once
// A session bus of the test process's own: a dbus-daemon started with its
// address read from its output, ended (and waited for) on destruction. Each
// test process gets its own, so tests running at the same time never see
// each other's names.

#include <sys/types.h>
#include <string>

class TPrivateBus {
 public:
  // Starts the daemon; Address() is empty when it could not be started.
  TPrivateBus();
  ~TPrivateBus();
  TPrivateBus(const TPrivateBus&) = delete;
  TPrivateBus& operator=(const TPrivateBus&) = delete;

  const std::string& Address() const { return fAddress; }

 private:
  pid_t fPid = -1;
  std::string fAddress;
};
