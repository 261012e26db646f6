#pragma once
// A child process with pipes on its standard input and output, for tests
// that start real programs. Every wait is bounded.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class TProbeProcess {
 public:
  // Starts `program` with `args` (after argv[0] = program) and this process's
  // environment, in which the `env` entries ("NAME=value") replace those of
  // the same name.
  TProbeProcess(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& env);
  // Kills and reaps the child if it still runs.
  ~TProbeProcess();
  TProbeProcess(const TProbeProcess&) = delete;
  TProbeProcess& operator=(const TProbeProcess&) = delete;

  bool Started() const { return fPid > 0; }
  // The next line of output without its newline; nullopt at the end of output
  // or when none came in time.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Closes the child's standard input.
  void CloseInput();
  // Waits for the output to end and reaps the child; its exit code, or -1
  // when it did not end in time (it is then killed) or was killed.
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  void Kill(int signal);

 private:
  pid_t fPid = -1;
  int fIn = -1;   // the child's standard input
  int fOut = -1;  // the child's standard output
  std::string fBuffer;
};
