#pragma once
// Stops a running HttpGetText from another thread at once: the transfer
// waits on its sockets and on this signal together. A cancel before the
// transfer starts makes it answer empty without connecting.
//
// Thread-safe: Cancel may be called from any thread, any number of times;
// the transfer's thread calls Attach and Detach. One lock guards the flag
// and the attached transfer.

#include <mutex>

class THttpCancel {
 public:
  THttpCancel() = default;
  THttpCancel(const THttpCancel&) = delete;
  THttpCancel& operator=(const THttpCancel&) = delete;

  void Cancel();
  bool Cancelled() const;

  // For HttpGetText: `multi` (a CURLM*) is woken by Cancel until Detach.
  // False when already cancelled (nothing is attached then).
  bool Attach(void* multi);
  void Detach();

 private:
  mutable std::mutex fLock;
  bool fCancelled = false;
  void* fMulti = nullptr;
};
