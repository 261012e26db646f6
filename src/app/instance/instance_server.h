#pragma once
// The running instance's end of the single-instance marker: it owns the
// instance lock, the listening local socket and a listening thread that hands
// every forwarded command line to the main window.
//
// Each connection is served in turn, within a deadline of its own (a client
// that stalls is dropped): the peer must be of this user; the message must
// carry CommandLineTag, a cbData that is even, at least 2 and at most
// kMaxForwardedBytes, all of its bytes and a terminating zero unit. Anything
// else is dropped without reading past the declared size. A valid line goes
// to the target with SendMessage(WM_COPYDATA, 0, &cds), then
// SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0) restores and activates the window;
// then the forwarder gets a one-byte answer. While there is no target the line
// is not delivered, and the forwarder is answered all the same.
//
// Threads: the listening thread makes both SendMessage calls, so the target's
// procedure runs on the target's own thread. Destroying the server stops the
// thread: a wait for a connection or for a client's bytes ends at once, a
// delivery in flight ends when the target has handled it or is destroyed.
// So destroy the target (the window) before the server when both belong to
// the same thread, or clear the target first from a thread that still pumps.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/instance/instance_location.h"
#include "app/instance/unique_fd.h"
#include "platform/messages/message_layer.h"

class TInstanceServer {
 public:
  // How long one client may take to send its message.
  static constexpr std::chrono::milliseconds kClientDeadline{2000};

  // Listens at `location` for the holder of the instance lock `lock`. A stale
  // socket file of this user is replaced; anything else at the socket path (a
  // folder, a regular file, a symlink, another user's socket) is left alone
  // and gives nullptr, as does any failure (the lock is then released).
  static std::unique_ptr<TInstanceServer> Listen(const TInstanceLocation& location, TUniqueFd lock);

  ~TInstanceServer();
  TInstanceServer(const TInstanceServer&) = delete;
  TInstanceServer& operator=(const TInstanceServer&) = delete;

  // The main window's message target; 0 (the start) until it exists. Any
  // thread.
  void SetTarget(HWND target);
  HWND Target() const;

  const std::string& SocketPath() const { return fSocketPath; }

 private:
  TInstanceServer(TUniqueFd lock, TUniqueFd listener, TUniqueFd stop, std::string socketPath,
                  dev_t device, ino_t inode);

  void Run();               // the listening thread
  void Serve(int client);   // the listening thread
  void RemoveSocketFile();  // the destructor

  // Destroyed last: the lock is released after the socket file has gone.
  TUniqueFd fLock;
  TUniqueFd fListener;
  TUniqueFd fStop;  // eventfd: readable once the server is being destroyed
  std::string fSocketPath;
  dev_t fDevice;
  ino_t fInode;
  std::atomic<HWND> fTarget{0};
  std::thread fThread;
};
