#pragma once
// Whose process is at the other end of a local socket.

#include <sys/types.h>

#include <optional>

// Whether a peer of user `peer` may exchange command lines with a process of
// user `self`: only the same user. (A root peer is not trusted either: it
// would hand its files to a user's player.)
bool IsTrustedPeer(uid_t peer, uid_t self);

// The user of the process at the other end of a connected local socket
// (SO_PEERCRED); nullopt when the system does not tell.
std::optional<uid_t> PeerUid(int socketFd);
