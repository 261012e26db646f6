/*
 * Reads the user id of the process at the other end of a socket with SO_PEERCRED and trusts only
 * our own user.
 */
#include "app/instance/peer_credentials.h"

#include <sys/socket.h>

bool IsTrustedPeer(uid_t peer, uid_t self) { return peer == self; }

std::optional<uid_t> PeerUid(int socketFd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) {
    return std::nullopt;
  }
  return cred.uid;
}
