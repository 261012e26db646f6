#pragma once
// A watchdog for tests that must not hang: armed for one step, it waits on a
// condition for the step's time limit; when the step has not finished by
// then it prints what hung and the stack of every thread of the process to
// stderr, then aborts, so that a rare hang leaves its cause behind.
//
// The stacks come from gdb attached to the process when gdb is installed
// and may attach (it prints symbols, source lines and arguments); otherwise
// every thread is signalled and prints its own backtrace (addresses that
// addr2line resolves against the build).

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace fxt {

class THangWatchdog {
 public:
  THangWatchdog(std::chrono::milliseconds limit, std::string what);
  // Disarms the watchdog (the step finished) and joins its thread.
  ~THangWatchdog();
  THangWatchdog(const THangWatchdog&) = delete;
  THangWatchdog& operator=(const THangWatchdog&) = delete;

 private:
  void Watch(std::chrono::milliseconds limit);

  const std::string fWhat;
  std::mutex fLock;
  std::condition_variable fDone;
  bool fFinished = false;
  std::thread fThread;
};

// Prints the stack of every thread of this process to stderr.
void DumpAllThreadStacks();

}  // namespace fxt
