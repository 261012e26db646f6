// instance_probe: a stand-in for the program entry in the single-instance
// tests. It saves its arguments, runs the single-instance check and prints
// its role on the first line: "forwarded" (it then ends with 0), "alone" (a
// normal instance without a marker) or "instance". The instance prints
// "line <text>" for every forwarded command line and "restore" for every
// restore command its message target receives. Both roles that stay run until
// their standard input closes.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/command_line/process_command_line.h"
#include "app/instance/instance_messages.h"
#include "app/instance/single_instance.h"
#include "app/instance/unique_fd.h"
#include "platform/messages/message_layer.h"
#include "platform/text/utf.h"

namespace {

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Whether standard input is still open; waits for it or for `wake`.
bool WaitInputOrWake(int wake) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake, POLLIN, 0}};
  if (::poll(fds, 2, -1) < 0) return true;
  if (fds[1].revents & POLLIN) {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(wake, &count, sizeof count);
  }
  if (fds[0].revents != 0) {
    char buffer[256];
    return ::read(STDIN_FILENO, buffer, sizeof buffer) > 0;
  }
  return true;
}

LRESULT Probe(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (cds->dwData == CommandLineTag) {
      Say("line " + Utf16ZToUtf8(static_cast<const char16_t*>(cds->lpData)));
    }
    return 1;
  }
  if (msg == WM_SYSCOMMAND && wParam == SC_RESTORE) {
    Say("restore");
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  SetProcessArguments(argc, argv);
  TSingleInstance check = CheckSingleInstance(ProcessCommandLine());
  if (check.anotherInstance) {
    Say("forwarded");
    return 0;
  }
  if (!check.server) {
    Say("alone");
    while (WaitInputOrWake(-1)) {
    }
    return 0;
  }
  TUniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  SetWakeHandler([fd = wake.Get()] {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
  });
  const HWND window = CreateMessageWindow(Probe);
  check.server->SetTarget(window);
  Say("instance");
  do {
    PumpMessages();
  } while (WaitInputOrWake(wake.Get()));
  // The window goes first: a delivery in flight is then released.
  DestroyMessageWindow(window);
  check.server.reset();
  SetWakeHandler({});
  return 0;
}
