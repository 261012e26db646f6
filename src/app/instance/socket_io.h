#pragma once
// Reading and writing a whole buffer on a non-blocking socket before a
// deadline, optionally cut short by a stop descriptor becoming readable.

#include <chrono>
#include <cstddef>

enum class TIoResult {
  Done,      // every byte moved
  Closed,    // the peer closed (or reset) the connection first
  TimedOut,  // the deadline passed first
  Stopped,   // the stop descriptor became readable first
  Failed,    // another error
};

using TIoDeadline = std::chrono::steady_clock::time_point;

// `stopFd` -1: no stop descriptor.
TIoResult ReadFully(int fd, void* buffer, std::size_t size, TIoDeadline deadline, int stopFd = -1);
TIoResult WriteFully(int fd, const void* buffer, std::size_t size, TIoDeadline deadline,
                     int stopFd = -1);

// Waits until `fd` is ready for `events` (poll events); the same results.
TIoResult WaitReady(int fd, short events, TIoDeadline deadline, int stopFd = -1);
