// The program as a user starts it: real `lumora` processes on the display,
// one instance, later copies forwarding their command lines.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "loopback_http.h"
#include "platform/registry/registry_sandbox.h"
#include "test_media.h"

// Xlib's macros clash with Qt's headers: it comes last.
#include <X11/Xlib.h>

extern char** environ;

namespace {

// The titles of the display's top-level windows.
std::vector<std::string> WindowTitles() {
  std::vector<std::string> titles;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return titles;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i) {
      char* name = nullptr;
      if (XFetchName(display, children[i], &name) && name) {
        titles.emplace_back(name);
        XFree(name);
      }
    }
    if (children) XFree(children);
  }
  XCloseDisplay(display);
  return titles;
}

bool HasWindow(const std::string& title) {
  for (const std::string& t : WindowTitles())
    if (t == title) return true;
  return false;
}

bool WaitUntil(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QTest::qWait(20);
  }
  return true;
}

class Lumora {
 public:
  explicit Lumora(std::vector<std::string> args) {
    std::vector<std::string> argv{std::string(LUMORA_BIN_DIR) + "/lumora"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    if (posix_spawn(&pid_, raw[0], nullptr, nullptr, raw.data(), environ) != 0) pid_ = -1;
  }
  ~Lumora() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGTERM);
      WaitExit(10000);
      if (!exited_) kill(pid_, SIGKILL), waitpid(pid_, nullptr, 0);
    }
  }
  bool Running() {
    Poll();
    return pid_ > 0 && !exited_;
  }
  // The exit code, or -1 when it did not end in time.
  int WaitExit(int ms = 20000) {
    WaitUntil([&] { return !Running(); }, ms);
    return exited_ ? code_ : -1;
  }
  void Kill(int sig) { kill(pid_, sig); }

 private:
  void Poll() {
    if (pid_ <= 0 || exited_) return;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  }
  pid_t pid_ = -1;
  bool exited_ = false;
  int code_ = -1;
};

class LumoraProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = sandbox_.Dir() + "/runtime";
    std::filesystem::create_directory(runtime_);
    chmod(runtime_.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    // The programs' update checks ask a server of the test's own.
    UseUpdateServer(update_);
    // The programs started here end while the media information library's
    // threads may still unwind; LeakSanitizer's stop-the-world has been seen
    // to crash there now and then. Their leaks are the in-process window
    // tests' to find; here only their exit codes count.
    const char* asan = std::getenv("ASAN_OPTIONS");
    if (asan) savedAsan_ = asan;
    setenv("ASAN_OPTIONS", (savedAsan_ + ":detect_leaks=0").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("LUMORA_UPDATE_HOST");
    if (savedAsan_.empty())
      unsetenv("ASAN_OPTIONS");
    else
      setenv("ASAN_OPTIONS", savedAsan_.c_str(), 1);
  }
  void UseUpdateServer(const etest::TLoopbackHttp& server) {
    setenv("LUMORA_UPDATE_HOST", server.Host().c_str(), 1);
  }

  ScopedRegistrySandbox sandbox_;
  std::string runtime_;
  std::string savedAsan_;
  etest::TLoopbackHttp update_{
      [](const std::string&) { return etest::THttpAnswer{etest::HttpResponse(404, "")}; }};
};

std::string Clip(const char* name, const char* size) {
  return tmedia::Make(name, std::string("-f lavfi -i testsrc2=size=") + size +
                                ":rate=25 -f lavfi -i sine=f=440 -t 30 -c:v libx264 "
                                "-pix_fmt yuv420p -c:a aac OUT");
}

TEST_F(LumoraProcessTest, ASecondCopyHandsItsFileToTheRunningWindowAndEnds) {
  const std::string first = Clip("proc_first.mp4", "160x120");
  const std::string second = Clip("proc_second.mp4", "176x144");
  Lumora a({first});
  ASSERT_TRUE(WaitUntil([&] { return HasWindow("proc_first.mp4"); }));
  Lumora b({second});
  EXPECT_EQ(b.WaitExit(), 0);
  ASSERT_TRUE(WaitUntil([&] { return HasWindow("proc_second.mp4"); }));
  EXPECT_FALSE(HasWindow("proc_first.mp4"));
  // Without a file the running window is only raised.
  Lumora c({});
  EXPECT_EQ(c.WaitExit(), 0);
  EXPECT_TRUE(a.Running());
  EXPECT_TRUE(HasWindow("proc_second.mp4"));
}

TEST_F(LumoraProcessTest, TwoCopiesStartedAtOnceGiveOneInstance) {
  Lumora a({});
  Lumora b({});
  // One of them forwards its line and ends; the other stays.
  ASSERT_TRUE(WaitUntil([&] { return !a.Running() || !b.Running(); }));
  Lumora& ended = a.Running() ? b : a;
  Lumora& instance = a.Running() ? a : b;
  EXPECT_EQ(ended.WaitExit(), 0);
  EXPECT_TRUE(instance.Running());
}

TEST_F(LumoraProcessTest, AMarkerLeftByACrashedInstanceDoesNotBlockAStart) {
  const std::string clip = Clip("proc_first.mp4", "160x120");
  {
    Lumora crashed({});
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(runtime_ + "/lumora"); }));
    crashed.Kill(SIGKILL);
    crashed.WaitExit();
  }
  ASSERT_TRUE(std::filesystem::exists(runtime_ + "/lumora"));  // the stale socket
  Lumora fresh({clip});
  ASSERT_TRUE(WaitUntil([&] { return HasWindow("proc_first.mp4"); }));
  EXPECT_TRUE(fresh.Running());
}

TEST_F(LumoraProcessTest, AnUpdateServerThatStallsDelaysNeitherTheWindowNorTheEndOfAForwarder) {
  etest::TLoopbackHttp stalled([](const std::string&) { return etest::THttpAnswer{"", true}; });
  UseUpdateServer(stalled);
  Lumora a({});
  // The check waits on the server while the window comes up and stays.
  ASSERT_TRUE(stalled.WaitForRequests(1));
  ASSERT_TRUE(WaitUntil([&] { return HasWindow("Lumora"); }));
  EXPECT_TRUE(a.Running());
  // A copy that forwards its line ends, its own check with it.
  Lumora b({});
  EXPECT_EQ(b.WaitExit(), 0);
  EXPECT_TRUE(a.Running());
}

}  // namespace
