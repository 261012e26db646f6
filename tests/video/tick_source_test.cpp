/*
 * Tests two tick sources. The threaded one calls its callback on a thread of its own at the given
 * interval until Stop, can be started again afterwards, and its Stop waits for a tick already in
 * progress. The manual one runs its callback only when the caller calls Tick, and Tick returns
 * false when the source is not running.
 */
#include "video/tick_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <thread>

#include "directshow/sync.h"

namespace {

TEST(ThreadTickSource, TicksOnItsOwnThreadUntilStopped) {
  TThreadTickSource source;
  std::mutex lock;
  std::condition_variable ticked;
  int ticks = 0;
  std::thread::id tickThread;
  source.Start(std::chrono::milliseconds(5), [&] {
    std::lock_guard guard(lock);
    ++ticks;
    tickThread = std::this_thread::get_id();
    ticked.notify_all();
  });
  {
    std::unique_lock guard(lock);
    // The ten-second cap turns a source that never fires into a failure instead of a hang.
    ASSERT_TRUE(ticked.wait_for(guard, std::chrono::seconds(10), [&] { return ticks >= 3; }));
    EXPECT_NE(tickThread, std::this_thread::get_id());
  }
  source.Stop();
  int after;
  {
    std::lock_guard guard(lock);
    after = ticks;
  }
  // Stop returned after the last tick: the count no longer moves. A restart
  // ticks again.
  TBCEvent second(/*manualReset=*/true);
  // The restart gets a callback that only sets an event, so ticks could only grow if the old
  // callback outlived Stop.
  source.Start(std::chrono::milliseconds(5), [&] { second.Set(); });
  EXPECT_TRUE(second.WaitFor(std::chrono::seconds(10)));
  source.Stop();
  std::lock_guard guard(lock);
  EXPECT_EQ(ticks, after);
}

TEST(ThreadTickSource, StopWaitsForATickInProgress) {
  TThreadTickSource source;
  std::latch inTick(1);
  std::atomic<bool> finished{false};
  std::mutex gate;
  // The gate is locked before Start, so the first tick blocks inside its callback until the test
  // unlocks it.
  gate.lock();
  source.Start(std::chrono::milliseconds(1), [&] {
    if (finished) return;
    inTick.count_down();         // once: later ticks return above
    std::lock_guard wait(gate);  // held until the test lets it go
    finished = true;
  });
  inTick.wait();
  // Stop is called from another thread while that tick is blocked. finished being true after the
  // join shows Stop returned only after the tick completed.
  std::thread stopper([&] { source.Stop(); });
  gate.unlock();
  stopper.join();
  EXPECT_TRUE(finished);
}

TEST(ManualTickSource, TicksOnTheCallerUntilStopped) {
  TManualTickSource source;
  EXPECT_FALSE(source.Tick());
  int ticks = 0;
  source.Start(std::chrono::milliseconds(40), [&] { ++ticks; });
  EXPECT_TRUE(source.Running());
  EXPECT_TRUE(source.Tick());
  EXPECT_EQ(ticks, 1);
  source.Stop();
  EXPECT_FALSE(source.Tick());
  EXPECT_EQ(ticks, 1);
}

}  // namespace
