/*
 * Arms a watcher thread that waits on a condition for the step's limit while the destructor sets
 * the finished flag under the lock and joins. On a timeout the watcher prints what hung, dumps the
 * stacks and aborts. The dump first runs gdb in a forked child against this process; when that
 * does not succeed, each thread is sent SIGUSR2, and its handler writes its own backtrace and
 * posts a semaphore that the sender waits on.
 */
#include "hang_watchdog.h"

#include <dirent.h>
#include <execinfo.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace fxt {
namespace {

// The sender waits for one post per signalled thread, so the backtraces come one after another.
sem_t gDumped;

void DumpOwnStack(int) {
  void* frames[64];
  const int n = backtrace(frames, 64);
  char head[64];
  const int len = std::snprintf(head, sizeof head, "--- thread %ld\n", syscall(SYS_gettid));
  if (len > 0) (void)!write(STDERR_FILENO, head, static_cast<std::size_t>(len));
  backtrace_symbols_fd(frames, n, STDERR_FILENO);
  sem_post(&gDumped);
}

// gdb attached to this process: true when it printed the stacks.
bool DumpWithGdb() {
  if (access("/usr/bin/gdb", X_OK) != 0) return false;
  // Under Yama's restricted ptrace a child may attach only when allowed.
  prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  const std::string pid = std::to_string(getpid());
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // gdb's stdout goes to stderr, next to the HANG lines.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    // timeout bounds gdb itself to 120 seconds, so the dump cannot hang in turn.
    execl("/usr/bin/timeout", "timeout", "120", "/usr/bin/gdb", "-p", pid.c_str(), "-batch", "-nx",
          "-ex", "set pagination off", "-ex", "thread apply all bt", nullptr);
    // Reached only when exec fails; _exit skips the atexit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A missing gdb, a failed exec, a refused attach or a kill by timeout all give false, and the
  // signal dump follows.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void DumpBySignals() {
  sem_init(&gDumped, 0, 0);
  void* warm[1];
  backtrace(warm, 1);  // loads the unwinder outside the signal handlers
  struct sigaction sa {};
  sa.sa_handler = DumpOwnStack;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGUSR2, &sa, nullptr);
  std::vector<long> threads;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(dir))
      if (e->d_name[0] != '.') threads.push_back(std::strtol(e->d_name, nullptr, 10));
    closedir(dir);
  }
  for (long tid : threads) {
    if (syscall(SYS_tgkill, getpid(), tid, SIGUSR2) != 0) continue;
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += 2;  // a thread that cannot run its handler is skipped
    // sem_timedwait takes an absolute CLOCK_REALTIME time; an interrupted wait resumes with the
    // same deadline.
    while (sem_timedwait(&gDumped, &until) != 0 && errno == EINTR) {
    }
  }
}

}  // namespace

void DumpAllThreadStacks() {
  if (!DumpWithGdb()) DumpBySignals();
}

// fThread is the last member, so the name, lock, condition and flag exist before the watcher
// starts.
THangWatchdog::THangWatchdog(std::chrono::milliseconds limit, std::string what)
    : fWhat(std::move(what)), fThread([this, limit] { Watch(limit); }) {}

THangWatchdog::~THangWatchdog() {
  {
    std::lock_guard lock(fLock);
    // The flag is set under the lock, so the watcher cannot check it and then miss the notify.
    fFinished = true;
  }
  fDone.notify_all();
  fThread.join();
}

void THangWatchdog::Watch(std::chrono::milliseconds limit) {
  std::unique_lock lock(fLock);
  // The predicate also covers spurious wakeups; true means the step finished in time.
  if (fDone.wait_for(lock, limit, [this] { return fFinished; })) return;
  std::fprintf(stderr, "HANG: %s did not finish within %lld ms; the stacks of every thread:\n",
               fWhat.c_str(), static_cast<long long>(limit.count()));
  std::fflush(stderr);
  DumpAllThreadStacks();
  std::fprintf(stderr, "HANG: %s; aborting\n", fWhat.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fxt
