// Hostile names and failing network streams through the splitter and the
// decoders: each either fails to load or plays to an end; none crashes or
// hangs. A hang leaves the stacks of every thread behind (hang_watchdog.h).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "directshow/dshow.h"
#include "fixtures.h"
#include "hang_watchdog.h"
#include "http_server.h"
#include "playback.h"

using namespace fxt;

namespace {

namespace fs = std::filesystem;

// One limit per case, well above the 20000 given to RunToEnd below, so that a slow but finishing
// case is not taken for a hang.
constexpr auto kCaseLimit = std::chrono::seconds(60);

// Plays a name that loaded to its end (or to a refusal downstream).
void PlayIfLoaded(const std::string& name) {
  TPlayback p;
  // A name that fails to open or connect is an accepted outcome; only a loaded one has to reach
  // its end.
  if (!p.Open(name)) return;
  EXPECT_TRUE(RunToEnd(p.graph.get(), 20000).completed) << "no end of stream: " << name;
}

int Rounds() {
  int rounds = 12;
  // A value that is not a positive number, such as "abc" (atoi gives 0), still runs one round.
  if (const char* v = std::getenv("LUMORA_FUZZ_ROUNDS")) rounds = std::max(1, std::atoi(v));
  return rounds;
}

}  // namespace

TEST(FuzzInputs, HostileNamesLoadOrFailButNeverHang) {
  const std::string dir = FixtureDir() + "/hostile";
  // Pipes and symbolic links from an earlier run would make mkfifo and create_symlink fail, so the
  // folder starts empty.
  fs::remove_all(dir);
  fs::create_directories(dir + "/odd:/x");
  const auto media = ReadFile(Fixture("mkv"));
  std::vector<std::string> names;
  // Each of these gets a copy of the playable fixture: a newline, a leading dash, percent signs,
  // spaces, bytes that are not UTF-8, and a 254-byte name.
  for (const std::string& n :
       {std::string("plain.mkv"), std::string("odd://x.mkv"), std::string("new\nline.mkv"),
        std::string("-dash.mkv"), std::string("per%25cent%.mkv"), std::string(" spaced .mkv"),
        std::string("caf\xE9.mkv"), std::string("\xCF\xF0\xE8\xE2\xE5\xF2.mkv"),
        std::string("\xFF\xFE\xFD.mkv"), std::string(250, 'n') + ".mkv"}) {
    WriteFile(dir + "/" + n, media);
    names.push_back(dir + "/" + n);
  }
  ::mkfifo((dir + "/pipe.mkv").c_str(), 0600);
  ::mkfifo((dir + "/odd:/x/pipe://y.mkv").c_str(), 0600);
  // A folder, a link to itself, a link to nothing and an empty file, all named like media.
  fs::create_directories(dir + "/folder.mkv");
  fs::create_symlink(dir + "/loop.mkv", dir + "/loop.mkv");
  fs::create_symlink(dir + "/nowhere", dir + "/dangling.mkv");
  WriteFile(dir + "/empty.mkv", {});
  // The names in this list are not written as files; the 5000-byte name is longer than a file
  // system allows for one name.
  for (const std::string& n :
       {std::string("pipe.mkv"), std::string("odd:/x/pipe://y.mkv"), std::string("folder.mkv"),
        std::string("loop.mkv"), std::string("dangling.mkv"), std::string("empty.mkv"),
        std::string("missing.mkv"), std::string(5000, 'p') + ".mkv"})
    names.push_back(dir + "/" + n);
  // These are used as they stand: device and proc files, directories, bare or malformed addresses,
  // and addresses on loopback port 1.
  for (const std::string& n : std::vector<std::string>{
           "", "/dev/zero", "/dev/urandom", "/dev/null", "/proc/self/mem", "/", "file://",
           "file:///", "file://" + dir + "/plain.mkv", "http://127.0.0.1:1/x.mkv", "http://[::1",
           "rtsp://127.0.0.1:1/live", "unknown://host/x.mkv", "://", "http://", "-", "."})
    names.push_back(n);

  // The network timeout for the address cases, far under kCaseLimit; the final 1 overwrites any
  // value already set.
  setenv("LUMORA_NETWORK_TIMEOUT_MS", "1000", 1);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Built anew in each iteration, so every name gets its own full limit.
    THangWatchdog watchdog(kCaseLimit, "hostile name " + name);
    PlayIfLoaded(name);
  }
  // Removed so that later tests in the process see no override.
  unsetenv("LUMORA_NETWORK_TIMEOUT_MS");
  // The pipes' writers are never opened: nothing may have waited for one.
  EXPECT_TRUE(fs::is_fifo(dir + "/pipe.mkv"));
}

TEST(FuzzInputs, FailingAndMutatedNetworkStreamsEndOrFailButNeverHang) {
  const auto original = ReadFile(Fixture("mkv"));
  ASSERT_FALSE(original.empty());
  const std::string dir = FixtureDir() + "/served";
  fs::create_directories(dir);
  setenv("LUMORA_NETWORK_TIMEOUT_MS", "700", 1);
  const int rounds = Rounds();
  for (int r = 0; r < rounds; ++r) {
    // A fixed seed per round, so a failing round repeats exactly; round 3 uses seed 7003.
    const std::uint32_t seed = static_cast<std::uint32_t>(7000 + r);
    std::mt19937 rng(seed);
    TServeFailure failure;
    failure.ignoreRange = rng() % 2 == 0;
    failure.stall = rng() % 2 == 0;
    // Shares of 1.0 or more send the whole file: 1.02 of 1000 bytes puts the cut at byte 1020.
    failure.cutAt = std::uniform_real_distribution<double>(0.0, 1.05)(rng);
    // Some streams are damaged on the way, too.
    std::vector<std::uint8_t> data = original;
    // Rounds 2, 5, 8 and so on also have 16 random bytes overwritten.
    if (r % 3 == 2)
      for (int i = 0; i < 16; ++i) data[rng() % data.size()] = static_cast<std::uint8_t>(rng());
    const std::string name = "net_" + std::to_string(seed) + ".mkv";
    WriteFile(dir + "/" + name, data);
    SCOPED_TRACE("seed " + std::to_string(seed) + " cut " + std::to_string(failure.cutAt) +
                 (failure.stall ? " stall" : " drop") + (failure.ignoreRange ? " no ranges" : ""));
    THangWatchdog watchdog(kCaseLimit, "network case " + name);
    // Declared after the watchdog, so the server is destroyed first and its shutdown also falls
    // under the limit.
    TTestHttpServer server(dir, false, failure);
    PlayIfLoaded(server.Url(name));
  }
  unsetenv("LUMORA_NETWORK_TIMEOUT_MS");
}

TEST(HangWatchdog, AHangLeavesTheStacksOfEveryThreadThenAborts) {
  // The watchdog starts a thread; the threadsafe style runs the death test in a fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The body waits on a predicate that is never true, so after 200 ms the watchdog prints its
  // header, the thread stacks and its closing line, then aborts.
  EXPECT_DEATH(
      {
        THangWatchdog watchdog(std::chrono::milliseconds(200), "the stuck step");
        std::mutex lock;
        std::condition_variable never;
        std::unique_lock hold(lock);
        never.wait(hold, [] { return false; });
      },
      "HANG: the stuck step did not finish.*[Tt]hread.*HANG: the stuck step; aborting");
}
