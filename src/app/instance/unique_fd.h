/*
 * Owns one descriptor, with -1 meaning none: moving transfers it and empties the source, and Reset
 * closes the old descriptor before taking a new one.
 */
#pragma once
// An owned file descriptor, closed when the owner goes.

#include <unistd.h>

#include <utility>

class TUniqueFd {
 public:
  TUniqueFd() = default;
  explicit TUniqueFd(int fd) : fFd(fd) {}
  TUniqueFd(TUniqueFd&& other) noexcept : fFd(std::exchange(other.fFd, -1)) {}
  TUniqueFd& operator=(TUniqueFd&& other) noexcept {
    // The self-check keeps a self-move from closing the descriptor it keeps.
    if (this != &other) Reset(std::exchange(other.fFd, -1));
    return *this;
  }
  TUniqueFd(const TUniqueFd&) = delete;
  TUniqueFd& operator=(const TUniqueFd&) = delete;
  ~TUniqueFd() { Reset(); }

  int Get() const { return fFd; }
  bool Valid() const { return fFd >= 0; }
  explicit operator bool() const { return Valid(); }
  // Gives the descriptor up without closing it.
  int Release() { return std::exchange(fFd, -1); }
  void Reset(int fd = -1) {
    if (fFd >= 0) ::close(fFd);
    fFd = fd;
  }

 private:
  int fFd = -1;
};
