#include "fake_logind.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

TFakeLogind::~TFakeLogind() {
  for (const int fd : fReadEnds) close(fd);
}

std::size_t TFakeLogind::Held() const {
  std::size_t held = 0;
  for (const int fd : fReadEnds) {
    pollfd p{fd, POLLIN, 0};
    // The write end closed everywhere: the read end hangs up.
    if (poll(&p, 1, 0) == 0) ++held;
  }
  return held;
}

QDBusUnixFileDescriptor TFakeLogind::Inhibit(const QString& what, const QString& /*who*/,
                                             const QString& /*why*/, const QString& /*mode*/) {
  fWhat.push_back(what.toStdString());
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return {};
  fReadEnds.push_back(ends[0]);
  QDBusUnixFileDescriptor lock(ends[1]);  // a duplicate goes with the reply
  close(ends[1]);
  return lock;
}
