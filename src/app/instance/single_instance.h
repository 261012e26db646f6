#pragma once
// The single-instance check of the program entry: either this process becomes
// the running instance, or it hands its command line to the one that runs.
//
// The instance is whoever holds an exclusive flock() on the marker's lock
// file; the kernel releases it when that process ends, however it ends, so a
// crashed instance never blocks a start, and of two copies started at the same
// moment exactly one gets it. The holder then listens on the marker socket
// beside the lock file (TInstanceServer).

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "app/instance/instance_server.h"

struct TInstanceOptions {
  // The marker's folder; empty: $XDG_RUNTIME_DIR when it is a private folder of
  // this user, else /tmp/lumora-<uid>. A given folder must be private too.
  std::string directory;
  // The marker's name; empty: the running executable's file name.
  std::string name;
  // How long a forwarder waits for an instance that holds the lock but does not
  // listen yet (it is starting) before it runs as a normal instance.
  std::chrono::milliseconds startWait{2000};
  // How long a forwarder waits for the instance to answer that it has handled
  // the line: a hung instance cannot hang the forwarder.
  std::chrono::milliseconds answerWait{10000};
};

struct TSingleInstance {
  // Another instance runs and has been told (or could not take a line that
  // long): end the process with exit code 0 and create no window.
  bool anotherInstance = false;
  // Set when this process became the running instance: keep it for the
  // process's lifetime and give it the main window's target (SetTarget). Null
  // otherwise, also when the marker cannot be made (a normal instance then).
  std::unique_ptr<TInstanceServer> server;
};

// Never fails: any failure of the marker yields a normal instance (both
// fields clear). `commandLine` is what a forwarder hands over, normally
// ProcessCommandLine().
TSingleInstance CheckSingleInstance(std::u16string_view commandLine,
                                    const TInstanceOptions& options = {});
