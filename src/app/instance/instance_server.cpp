/*
 * Runs the listening end of the single-instance marker. Listen replaces only a stale socket of
 * this user, binds a non-blocking Unix stream socket, records the bound file's device and inode,
 * and starts a thread running Run. Run waits on the listener and the stop eventfd together, and
 * hands each accepted client in turn to Serve. Serve checks the peer's user, reads a fixed header
 * and a UTF-16 payload before one deadline, and delivers the line to the target window. The
 * destructor signals the eventfd, joins the thread and unlinks the socket file only while its
 * device and inode still match; fTarget is the only field both threads touch, and it is atomic.
 */
#include "app/instance/instance_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "app/instance/forwarded_message.h"
#include "app/instance/instance_messages.h"
#include "app/instance/peer_credentials.h"
#include "app/instance/socket_io.h"

namespace {

// Copies the terminating zero too, so the caller must make sure the path is shorter than sun_path;
// Listen checks this before calling.
sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

}  // namespace

std::unique_ptr<TInstanceServer> TInstanceServer::Listen(const TInstanceLocation& location,
                                                         TUniqueFd lock) {
  // Returning early destroys `lock`, which closes the lock descriptor; a path of sizeof sun_path
  // bytes or more would leave no room for the terminator.
  if (!lock || location.socketPath.size() >= sizeof(sockaddr_un::sun_path)) return nullptr;
  // Only a socket of this user can be left over from an instance that died.
  struct stat st {};
  // lstat and not stat, so a symlink is seen as itself and refused by S_ISSOCK rather than
  // followed; ENOENT means the path is free.
  if (::lstat(location.socketPath.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) return nullptr;
    if (::unlink(location.socketPath.c_str()) != 0) return nullptr;
  } else if (errno != ENOENT) {
    return nullptr;
  }

  // Non-blocking, so accept4 returns EAGAIN instead of blocking when a client vanishes between
  // poll and accept.
  TUniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener) return nullptr;
  const sockaddr_un address = AddressOf(location.socketPath);
  // Fails if anything was created at the path after the unlink above, so nothing that appeared in
  // between is taken over.
  if (::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return nullptr;
  }
  // The second lstat records the device and inode of the file this bind created, which
  // RemoveSocketFile later compares; mode 0600 lets only the owner connect; the backlog holds 16
  // waiting clients while one is served.
  if (::lstat(location.socketPath.c_str(), &st) != 0 ||
      ::chmod(location.socketPath.c_str(), 0600) != 0 || ::listen(listener.Get(), 16) != 0) {
    ::unlink(location.socketPath.c_str());
    return nullptr;
  }
  // Run and every read or write in Serve poll this descriptor, so one write in the destructor ends
  // all of their waits.
  TUniqueFd stop(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!stop) {
    ::unlink(location.socketPath.c_str());
    return nullptr;
  }
  // The constructor is private, so std::make_unique cannot reach it and plain new is used.
  std::unique_ptr<TInstanceServer> server(new TInstanceServer(std::move(lock), std::move(listener),
                                                              std::move(stop), location.socketPath,
                                                              st.st_dev, st.st_ino));
  try {
    // The thread starts only after the object is fully built; the raw pointer stays valid because
    // the destructor joins the thread before any member is destroyed.
    server->fThread = std::thread([s = server.get()] { s->Run(); });
  } catch (const std::system_error&) {
    // fThread is not joinable here, so the destructor skips the join and only signals the eventfd
    // and removes the socket.
    return nullptr;  // the destructor removes the socket file
  }
  return server;
}

TInstanceServer::TInstanceServer(TUniqueFd lock, TUniqueFd listener, TUniqueFd stop,
                                 std::string socketPath, dev_t device, ino_t inode)
    : fLock(std::move(lock)),
      fListener(std::move(listener)),
      fStop(std::move(stop)),
      fSocketPath(std::move(socketPath)),
      fDevice(device),
      fInode(inode) {}

TInstanceServer::~TInstanceServer() {
  const std::uint64_t one = 1;
  // An eventfd write of 1 cannot fail short of overflow; the thread reads
  // nothing from it, so it stays readable.
  [[maybe_unused]] const ssize_t n = ::write(fStop.Get(), &one, sizeof one);
  // Join first, so the thread no longer uses the listener or the stop descriptor when they close;
  // a Serve inside SendMessage delays this until the target has handled the message.
  if (fThread.joinable()) fThread.join();
  // Runs in the destructor body, before the members are destroyed, so the socket file is gone
  // before fLock closes and another process can take the lock.
  RemoveSocketFile();
}

// Atomic, so the main thread can set the target while the listening thread reads it in Serve, with
// no lock.
void TInstanceServer::SetTarget(HWND target) { fTarget.store(target); }

HWND TInstanceServer::Target() const { return fTarget.load(); }

void TInstanceServer::RemoveSocketFile() {
  // Only the file this server bound: never one that replaced it.
  struct stat st {};
  if (::lstat(fSocketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == fDevice &&
      st.st_ino == fInode) {
    ::unlink(fSocketPath.c_str());
  }
}

// The stop descriptor is checked before the listener, so a connection still pending when
// destruction starts is never served.
void TInstanceServer::Run() {
  for (;;) {
    pollfd fds[2] = {{fListener.Get(), POLLIN, 0}, {fStop.Get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    // revents also reports POLLERR or POLLHUP on the listener; accept4 then tells what happened.
    if (fds[0].revents == 0) continue;
    TUniqueFd client(::accept4(fListener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!client) {
      // These errors leave the listener usable: the client left before accept, or a signal came
      // in.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
        continue;
      }
      // Out of descriptors or the like: back off instead of spinning.
      const TIoResult r = WaitReady(
          fStop.Get(), POLLIN, std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
      if (r == TIoResult::Done) return;
      continue;
    }
    // Served synchronously: a second client waits in the backlog until this one finishes or
    // reaches its deadline, and `client` is closed at the end of each pass.
    Serve(client.Get());
  }
}

void TInstanceServer::Serve(int client) {
  // One deadline of kClientDeadline covers both reads, so a client that sends a byte at a time
  // cannot stretch the wait past 2000 ms.
  const auto deadline = std::chrono::steady_clock::now() + kClientDeadline;
  const auto peer = PeerUid(client);
  // An untrusted or unknown peer is dropped without a read or an answer.
  if (!peer || !IsTrustedPeer(*peer, ::getuid())) return;

  unsigned char headerBytes[kForwardHeaderSize];
  if (ReadFully(client, headerBytes, sizeof headerBytes, deadline, fStop.Get()) !=
      TIoResult::Done) {
    return;
  }
  const TForwardHeader header = DecodeForwardHeader(headerBytes);
  // The size is checked before the buffer is allocated, so a huge declared cbData never allocates
  // and nothing past it is read.
  if (header.dwData != CommandLineTag || !IsAcceptableDataSize(header.cbData)) return;
  std::string data(header.cbData, '\0');
  if (ReadFully(client, data.data(), data.size(), deadline, fStop.Get()) != TIoResult::Done) {
    return;
  }
  std::u16string units = DecodeUtf16Le(data);
  // The receiver gets a zero-terminated string only when the last unit is zero.
  if (units.back() != u'\0') return;

  // The target is loaded once, so both messages go to the same window even if SetTarget runs in
  // between.
  if (const HWND target = fTarget.load(); target != 0) {
    // cds points into `units`, which lives until Serve returns; SendMessage returns only once the
    // target has handled the message, so the pointer stays valid while it reads.
    COPYDATASTRUCT cds{static_cast<std::uintptr_t>(header.dwData), header.cbData, units.data()};
    try {
      SendMessage(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
      SendMessage(target, WM_SYSCOMMAND, SC_RESTORE, 0);
    } catch (...) {
      // The window's failure is its own; the forwarder is answered anyway.
    }
  }
  // A fresh deadline, so a slow delivery does not use up the time for the answer; the forwarder
  // treats this byte as Answered.
  const unsigned char answer = 1;
  WriteFully(client, &answer, 1, std::chrono::steady_clock::now() + kClientDeadline, fStop.Get());
}
