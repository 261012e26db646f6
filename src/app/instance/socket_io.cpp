/*
 * ReadFully and WriteFully move a buffer with non-blocking recv and send; whenever the socket
 * would block they call WaitReady, which polls the socket and the optional stop descriptor until
 * the deadline. Every result passes up unchanged, so callers can tell a timeout from a stop, a
 * close or a failure.
 */
#include "app/instance/socket_io.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

TIoResult WaitReady(int fd, short events, TIoDeadline deadline, int stopFd) {
  for (;;) {
    // Rounded up so that 0.4 ms left becomes a 1 ms poll rather than an early TimedOut.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return TIoResult::TimedOut;
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    const nfds_t count = stopFd >= 0 ? 2 : 1;
    // poll takes an int timeout, so a far deadline is waited for in slices of at most 60000 ms.
    const int timeout = static_cast<int>(std::min<long long>(left.count(), 60'000));
    const int n = ::poll(fds, count, timeout);
    if (n < 0) {
      if (errno == EINTR) continue;
      return TIoResult::Failed;
    }
    if (n == 0) continue;  // the loop head tells whether the deadline passed
    // The stop descriptor is checked first, so it wins when both are ready at once.
    if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      return TIoResult::Stopped;
    }
    // Readiness, an error or a hang-up: the next call tells which.
    if (fds[0].revents != 0) return TIoResult::Done;
  }
}

// A size of 0 returns Done without a system call.
TIoResult ReadFully(int fd, void* buffer, std::size_t size, TIoDeadline deadline, int stopFd) {
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::recv(fd, bytes + done, size - done, MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // recv returns 0 only on an orderly close here, because at least one byte is always requested.
    if (n == 0) return TIoResult::Closed;
    if (errno == EINTR) continue;
    if (errno == ECONNRESET) return TIoResult::Closed;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return TIoResult::Failed;
    const TIoResult ready = WaitReady(fd, POLLIN, deadline, stopFd);
    if (ready != TIoResult::Done) return ready;
  }
  return TIoResult::Done;
}

TIoResult WriteFully(int fd, const void* buffer, std::size_t size, TIoDeadline deadline,
                     int stopFd) {
  const auto* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE rather than a SIGPIPE that would end
    // the process.
    const ssize_t n = ::send(fd, bytes + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EPIPE || errno == ECONNRESET) return TIoResult::Closed;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return TIoResult::Failed;
    const TIoResult ready = WaitReady(fd, POLLOUT, deadline, stopFd);
    if (ready != TIoResult::Done) return ready;
  }
  return TIoResult::Done;
}
