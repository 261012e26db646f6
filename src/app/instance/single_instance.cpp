/*
 * Decides at start-up whether this process becomes the instance or forwards its command line.
 * CheckSingleInstance picks a private marker folder, opens the lock file, then loops: winning a
 * non-blocking exclusive flock passes the lock to TInstanceServer::Listen. Losing it sends the
 * encoded line through Forward, which connects to the marker socket, checks the listener's user
 * and waits for the one-byte answer. A refused or lost connection is retried every 10 ms until
 * startWait runs out, because the holder may not listen yet or may be exiting.
 */
#include "app/instance/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app/instance/forwarded_message.h"
#include "app/instance/instance_location.h"
#include "app/instance/instance_messages.h"
#include "app/instance/peer_credentials.h"
#include "app/instance/socket_io.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class TForwardResult {
  Answered,      // the instance handled the line
  Unanswered,    // sent, but no answer in time: the instance hangs
  NotListening,  // no one listens (yet, or any more)
  Lost,          // the connection closed before the answer
  Untrusted,     // another user's process listens
};

// nullopt makes the caller run as a normal instance; getenv may give null when XDG_RUNTIME_DIR is
// unset, and InstanceDirectory receives it as it is, with "/tmp" as the fallback base.
std::optional<std::string> MarkerDirectory(const TInstanceOptions& options) {
  const uid_t uid = ::getuid();
  if (!options.directory.empty()) {
    if (!IsPrivateDirectory(options.directory, uid, false, false)) return std::nullopt;
    return options.directory;
  }
  return InstanceDirectory(std::getenv("XDG_RUNTIME_DIR"), "/tmp", uid);
}

// O_NOFOLLOW refuses a symlink at the lock path, and fstat checks the very file that was opened:
// it must be a regular file of this user. Any failure gives an empty descriptor, so the caller
// runs as a normal instance.
TUniqueFd OpenLockFile(const std::string& path) {
  TUniqueFd lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  struct stat st {};
  if (!lock || ::fstat(lock.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
    return TUniqueFd();
  }
  return lock;
}

TForwardResult Forward(const std::string& socketPath, const std::string& message,
                       std::chrono::milliseconds answerWait) {
  TUniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return TForwardResult::NotListening;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  // A local connect either completes at once or fails (a full backlog fails
  // with EAGAIN): nothing to wait for.
  if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return TForwardResult::NotListening;
  }
  // The user is checked before any byte is written, so the line never reaches another user's
  // listener.
  const auto peer = PeerUid(fd.Get());
  if (!peer || !IsTrustedPeer(*peer, ::getuid())) return TForwardResult::Untrusted;

  // One deadline covers both the write and the answer, so answerWait bounds the whole exchange
  // after the connect.
  const auto deadline = Clock::now() + answerWait;
  switch (WriteFully(fd.Get(), message.data(), message.size(), deadline)) {
    case TIoResult::Done:
      break;
    // The listener accepted but did not take the bytes in time; this counts as a hung instance,
    // like a missing answer.
    case TIoResult::TimedOut:
      return TForwardResult::Unanswered;
    // Closed and Failed land here; Stopped cannot occur because no stop descriptor is passed.
    default:
      return TForwardResult::Lost;
  }
  unsigned char answer = 0;
  switch (ReadFully(fd.Get(), &answer, 1, deadline)) {
    case TIoResult::Done:
      return TForwardResult::Answered;
    case TIoResult::TimedOut:
      return TForwardResult::Unanswered;
    default:
      return TForwardResult::Lost;
  }
}

}  // namespace

TSingleInstance CheckSingleInstance(std::u16string_view commandLine,
                                    const TInstanceOptions& options) {
  TSingleInstance result;
  const auto directory = MarkerDirectory(options);
  if (!directory) return result;
  const auto location =
      LocateInstance(*directory, options.name.empty() ? ExecutableFileName() : options.name);
  if (!location) return result;
  TUniqueFd lock = OpenLockFile(location->lockPath);
  if (!lock) return result;

  // A line the instance would refuse is not sent at all.
  const bool sendable = (commandLine.size() + 1) * 2 <= kMaxForwardedBytes;
  const std::string message = sendable ? EncodeForwardedLine(commandLine) : std::string();
  const auto giveUp = Clock::now() + options.startWait;
  for (;;) {
    // The lock moves into Listen; if Listen fails, it is closed there and `server` stays null, so
    // this process runs as a normal instance.
    if (::flock(lock.Get(), LOCK_EX | LOCK_NB) == 0) {
      result.server = TInstanceServer::Listen(*location, std::move(lock));
      return result;
    }
    if (errno == EINTR) continue;
    // Any other flock error means the marker cannot be used: a normal instance.
    if (errno != EWOULDBLOCK) return result;
    // A line too long to forward still means another instance holds the lock, so this process ends
    // without sending it.
    if (!sendable) {
      result.anotherInstance = true;
      return result;
    }
    switch (Forward(location->socketPath, message, options.answerWait)) {
      case TForwardResult::Answered:
      case TForwardResult::Unanswered:
        result.anotherInstance = true;
        return result;
      // Another user's process listens: run as a normal instance instead of forwarding to it.
      case TForwardResult::Untrusted:
        return result;
      // Falls through to the retry; if the holder has exited, the next flock succeeds and this
      // process becomes the instance.
      case TForwardResult::NotListening:
      case TForwardResult::Lost:
        break;
    }
    // The instance is starting, or ending and about to release the lock.
    if (Clock::now() >= giveUp) return result;
    ::poll(nullptr, 0, 10);
  }
}
