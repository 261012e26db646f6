#include "private_bus.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

TPrivateBus::TPrivateBus() {
  int out[2];
  if (pipe(out) != 0) return;
  fPid = fork();
  if (fPid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  if (fPid < 0) {
    close(out[0]);
    return;
  }
  // The address is the first line the daemon prints; it comes at once, the
  // bound only guards against a daemon that never answers.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string line;
  char c = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    if (read(out[0], &c, 1) != 1) break;
    if (c == '\n') {
      fAddress = line;
      break;
    }
    line.push_back(c);
  }
  close(out[0]);
}

TPrivateBus::~TPrivateBus() {
  if (fPid <= 0) return;
  kill(fPid, SIGTERM);
  int status = 0;
  waitpid(fPid, &status, 0);
}
