/*
 * Starts a child program with pipes on its standard input and output, and builds its environment
 * by putting the given entries in front of the inherited ones they do not replace. A failed spawn
 * leaves fPid at -1, so Started is false, but the pipe ends are still kept. ReadLine collects raw
 * output in fBuffer and hands it out one line at a time, closing fOut once the pipe ends. Wait
 * drains output through ReadLine until that happens or the deadline passes, then reaps the child.
 * The destructor closes the input first, then kills and reaps any child still recorded.
 */
#include "probe_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

TProbeProcess::TProbeProcess(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::string>& env) {
  int in[2];
  int out[2];
  // If the first pipe fails, every descriptor and fPid stay at -1.
  if (::pipe2(in, O_CLOEXEC) != 0) return;
  // The first pipe's ends are closed here so that a failure of the second leaks nothing.
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads from the read end of `in` and writes to the write end of `out`; the parent
  // keeps the opposite ends.
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);

  std::vector<std::string> argStrings = {program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers point into argStrings, which must stay alive until posix_spawn returns.
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The given entries replace those of the same name.
  std::vector<std::string> envStrings = env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // The name keeps its '=', so "PATH=" does not match a given "PATHX=..." entry; an entry
    // without '=' gets an empty name, which every given entry starts with.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    // rfind(name, 0) == 0 tests for a prefix: a given "LANG=C" drops an inherited
    // "LANG=en_US.UTF-8".
    for (const std::string& given : env) replaced = replaced || given.rfind(name, 0) == 0;
    if (!replaced) envStrings.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    fPid = pid;
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  fIn = in[1];
  fOut = out[0];
}

TProbeProcess::~TProbeProcess() {
  // Closing input first lets a child that reads standard input see its end.
  CloseInput();
  if (fPid > 0) {
    ::kill(fPid, SIGKILL);
    ::waitpid(fPid, nullptr, 0);
  }
  if (fOut >= 0) ::close(fOut);
}

std::optional<std::string> TProbeProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Lines already buffered are returned even after the deadline or after fOut is closed; text
    // after the last newline is never returned.
    const auto newline = fBuffer.find('\n');
    if (newline != std::string::npos) {
      std::string line = fBuffer.substr(0, newline);
      fBuffer.erase(0, newline + 1);
      return line;
    }
    if (fOut < 0) return std::nullopt;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd pfd{fOut, POLLIN, 0};
    const int n = ::poll(&pfd, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    // Interrupted polls, timeouts and other poll errors all loop back, and the deadline check
    // above ends the loop.
    if (n <= 0) continue;
    char chunk[4096];
    const ssize_t got = ::read(fOut, chunk, sizeof chunk);
    // Zero is end of file and a negative count is an error; both close fOut, and the loop then
    // returns a buffered line or nullopt.
    if (got <= 0) {
      ::close(fOut);
      fOut = -1;
      continue;
    }
    fBuffer.append(chunk, static_cast<std::size_t>(got));
  }
}

void TProbeProcess::CloseInput() {
  if (fIn >= 0) ::close(fIn);
  fIn = -1;
}

int TProbeProcess::Wait(std::chrono::milliseconds timeout) {
  if (fPid <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Output read here is discarded; the loop ends when the pipe reaches end of file or the deadline
  // passes.
  while (fOut >= 0 && std::chrono::steady_clock::now() < deadline) {
    ReadLine(
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
  }
  if (fOut >= 0) ::kill(fPid, SIGKILL);  // did not end in time
  int status = 0;
  // Output still open after the deadline means the child was killed above, so the result is -1
  // whatever its status says.
  const bool hung = fOut >= 0;
  ::waitpid(fPid, &status, 0);
  // Resetting fPid keeps Kill and the destructor from signalling a reaped process.
  fPid = -1;
  if (hung || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void TProbeProcess::Kill(int signal) {
  if (fPid > 0) ::kill(fPid, signal);
}
