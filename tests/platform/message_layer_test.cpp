/*
 * Tests the message layer, which gives threads window-style targets with per-thread queues.
 * CreateMessageWindow makes a target owned by the calling thread, PostMessage queues to it,
 * SendMessage runs its procedure on the owner and blocks until it returns, and WaitForMessages,
 * PumpMessages and PumpMessagesUntil drain the calling thread's queue. LoopThread supplies a
 * second owner thread with its own pump so the cross-thread cases can run from the test thread.
 * The tests check ordering, that sent messages go before posted ones and are served while a sender
 * waits, that destroying a target or ending its owner drops its queue and releases blocked
 * senders, and the wake handler.
 */
#include "platform/messages/message_layer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/messages/player_messages.h"

namespace {

using namespace std::chrono_literals;

// kQuit and kRun go to the LoopThread's control target; kTest and kDone go to the targets the
// tests create.
constexpr UINT kQuit = WM_APP + 100;
constexpr UINT kRun = WM_APP + 101;
constexpr UINT kTest = WM_USER + 1;
constexpr UINT kDone = WM_USER + 2;

// A thread running a plain message loop. Targets made with Create() belong to
// it; Run() executes code on it and waits.
class LoopThread {
 public:
  // The constructor waits on the promise until the thread has made its control target, so control_
  // is valid before Run or the destructor use it.
  LoopThread() {
    auto control = control_promise_.get_future();
    thread_ = std::thread([this] {
      bool quit = false;
      const HWND h = CreateMessageWindow([&quit](HWND, UINT msg, WPARAM, LPARAM l) -> LRESULT {
        if (msg == kQuit) quit = true;
        // l holds the address of the std::function given to Run; it stays valid because Run sends
        // and waits.
        if (msg == kRun) (*reinterpret_cast<std::function<void()>*>(l))();
        return 0;
      });
      control_promise_.set_value(h);
      // The loop waits for messages, up to an hour at a time, and pumps what is waiting until
      // kQuit has been handled.
      while (!quit) {
        WaitForMessages(1h);
        PumpMessages();
      }
    });
    control_ = control.get();
  }
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;
  ~LoopThread() {
    // kQuit is posted rather than sent, so the thread handles it in its own loop and then ends,
    // and join waits for that.
    PostMessage(control_, kQuit, 0, 0);
    thread_.join();
  }

  void Run(std::function<void()> fn) {
    // SendMessage blocks until fn has run on the loop thread, so fn may capture the caller's
    // locals by reference.
    SendMessage(control_, kRun, 0, reinterpret_cast<LPARAM>(&fn));
  }
  HWND Create(WindowProc proc) {
    HWND h = 0;
    // The target is created on the loop thread, so that thread owns it and runs its procedure.
    Run([&] { h = CreateMessageWindow(std::move(proc)); });
    return h;
  }
  std::thread::id Id() const { return thread_.get_id(); }

 private:
  std::promise<HWND> control_promise_;
  HWND control_ = 0;
  std::thread thread_;
};

struct Record {
  HWND hwnd;
  WPARAM value;
  bool operator==(const Record&) const = default;
};

TEST(MessageLayer, PlayerMessageNumbers) {
  EXPECT_EQ(WM_PREVIEWREADY, 0x800u);
  EXPECT_EQ(WM_PLAYERVOLUME, 0x812u);
  EXPECT_EQ(WM_PLAYERSTATE, 0x813u);
  EXPECT_EQ(WM_PLAYEROPENED, 0x814u);
  EXPECT_EQ(WM_GRAPHNOTIFY, 0x8001u);
  EXPECT_EQ(WM_COPYDATA, 0x4Au);
}

TEST(MessageLayer, PostedMessagesRunOnOwnerThreadInFifoOrderAcrossTargets) {
  LoopThread loop;
  std::vector<Record> seen;  // touched on the loop thread only
  std::promise<void> done;
  bool wrong_thread = false;
  // The procedure records the target and value of each kTest, flags any call made off the loop
  // thread, and fulfils done on kDone, which is posted last.
  auto proc = [&](HWND h, UINT msg, WPARAM w, LPARAM) -> LRESULT {
    if (std::this_thread::get_id() != loop.Id()) wrong_thread = true;
    if (msg == kTest) seen.push_back({h, w});
    if (msg == kDone) done.set_value();
    return 0;
  };
  const HWND a = loop.Create(proc);
  const HWND b = loop.Create(proc);
  std::vector<Record> expected;
  for (WPARAM i = 0; i < 200; ++i) {
    // Every third message goes to b and the rest go to a, so the order must hold across both
    // targets of one thread, not just within each target.
    const HWND h = (i % 3 == 0) ? b : a;
    ASSERT_TRUE(PostMessage(h, kTest, i, 0));
    expected.push_back({h, i});
  }
  PostMessage(a, kDone, 0, 0);
  // The kDone posted after all 200 messages arrives last, so seen is complete once done is set.
  done.get_future().wait();
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(wrong_thread);
}

TEST(MessageLayer, EachSendersPostsKeepTheirOrder) {
  LoopThread loop;
  std::vector<WPARAM> seen[2];
  std::latch finished(2);
  const HWND h = loop.Create([&](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    // l carries the sender's number, 0 or 1, which picks its list; the procedure runs only on the
    // loop thread, so the lists need no lock.
    if (msg == kTest) seen[l].push_back(w);
    if (msg == kDone) finished.count_down();
    return 0;
  });
  std::latch start(2);
  auto sender = [&](LPARAM who) {
    // Both senders start together so their posts interleave; only each sender's own order is
    // checked.
    start.arrive_and_wait();
    for (WPARAM i = 0; i < 500; ++i) PostMessage(h, kTest, i, who);
    PostMessage(h, kDone, 0, 0);
  };
  std::thread s0(sender, 0);
  std::thread s1(sender, 1);
  s0.join();
  s1.join();
  // Each sender posts one kDone after its 500 messages, so the latch opens once both have arrived.
  finished.wait();
  for (const auto& list : seen) {
    ASSERT_EQ(list.size(), 500u);
    for (WPARAM i = 0; i < 500; ++i) EXPECT_EQ(list[i], i);
  }
}

TEST(MessageLayer, SendRunsOnOwnerThreadAndReturnsItsResult) {
  LoopThread loop;
  int side_effect = 0;
  std::thread::id ran_on;
  const HWND h = loop.Create([&](HWND, UINT, WPARAM w, LPARAM l) -> LRESULT {
    ran_on = std::this_thread::get_id();
    side_effect = 7;  // visible to the sender once SendMessage returns
    // The result is 20 * 2 + 2 = 42, and later 1 * 2 + 1 = 3 through SendMessageChecked, which
    // reports success and stores the result in r.
    return static_cast<LRESULT>(w) * 2 + l;
  });
  EXPECT_EQ(SendMessage(h, kTest, 20, 2), 42);
  EXPECT_EQ(ran_on, loop.Id());
  EXPECT_EQ(side_effect, 7);
  LRESULT r = 0;
  EXPECT_TRUE(SendMessageChecked(h, kTest, 1, 1, &r));
  EXPECT_EQ(r, 3);
}

TEST(MessageLayer, SendBlocksTheSenderUntilTheProcedureReturns) {
  LoopThread loop;
  std::atomic<bool> sender_returned{false};
  std::latch entered(1);
  std::latch release(1);
  bool returned_early = false;
  const HWND h = loop.Create([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    entered.count_down();
    // The procedure holds here until the main thread releases it, so sender_returned is checked
    // while the send is still in progress.
    release.wait();
    returned_early = sender_returned.load();
    return 5;
  });
  std::thread sender([&] {
    EXPECT_EQ(SendMessage(h, kTest, 0, 0), 5);
    sender_returned = true;
  });
  entered.wait();
  EXPECT_FALSE(sender_returned.load());
  release.count_down();
  sender.join();
  EXPECT_FALSE(returned_early);
}

TEST(MessageLayer, SendFromOwnerThreadRunsInline) {
  int depth = 0;
  int max_depth = 0;
  HWND self = 0;
  self = CreateMessageWindow([&](HWND h, UINT, WPARAM w, LPARAM) -> LRESULT {
    max_depth = std::max(max_depth, ++depth);
    // A send on the owner's own thread recurses directly: w = 3 nests four calls (3, 2, 1, 0), the
    // innermost returns 100 and each level adds 1, giving 103.
    const LRESULT r = w > 0 ? SendMessage(h, kTest, w - 1, 0) + 1 : 100;
    --depth;
    return r;
  });
  EXPECT_EQ(SendMessage(self, kTest, 3, 0), 103);
  EXPECT_EQ(max_depth, 4);
  EXPECT_EQ(PumpMessages(), 0u);  // nothing was queued
  DestroyMessageWindow(self);
}

TEST(MessageLayer, SenderHandlesMessagesSentToItWhileWaiting) {
  // main sends to b; b's procedure sends back to a, owned by main, which
  // must be handled while main waits.
  std::thread::id a_ran_on;
  const HWND a = CreateMessageWindow([&](HWND, UINT, WPARAM w, LPARAM) -> LRESULT {
    a_ran_on = std::this_thread::get_id();
    return static_cast<LRESULT>(w) + 1;
  });
  LoopThread loop;
  const HWND b = loop.Create(
      [a](HWND, UINT, WPARAM w, LPARAM) -> LRESULT { return SendMessage(a, kTest, w, 0) * 10; });
  // b returns (4 + 1) * 10 = 50; a's procedure ran on the main thread while that thread was
  // blocked in its own send.
  EXPECT_EQ(SendMessage(b, kTest, 4, 0), 50);
  EXPECT_EQ(a_ran_on, std::this_thread::get_id());
  DestroyMessageWindow(a);
}

TEST(MessageLayer, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  HWND targets[2] = {0, 0};
  LRESULT results[2] = {0, 0};
  std::atomic<bool> done[2] = {false, false};
  std::latch created(2);
  // Each thread makes a target, then both send to the other at once, so each must serve the
  // incoming send while its own waits. Thread me answers w + me * 1000: thread 0's send (w = 1) is
  // handled by thread 1 as 1001, and thread 1's send (w = 2) by thread 0 as 2.
  auto body = [&](int me) {
    const int other = 1 - me;
    targets[me] = CreateMessageWindow([me](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
      return msg == kTest ? static_cast<LRESULT>(w) + me * 1000 : 0;
    });
    created.arrive_and_wait();
    results[me] = SendMessage(targets[other], kTest, static_cast<WPARAM>(me) + 1, 0);
    done[me] = true;
    PostMessage(targets[other], WM_NULL, 0, 0);  // wakes the other
    // Keep serving the other's send until it has finished.
    while (!done[other]) {
      WaitForMessages(1h);
      PumpMessages();
    }
  };
  std::thread t0(body, 0);
  std::thread t1(body, 1);
  t0.join();
  t1.join();
  EXPECT_EQ(results[0], 1001);  // handled by thread 1
  EXPECT_EQ(results[1], 2);     // handled by thread 0
}

TEST(MessageLayer, SentMessagesTakePriorityOverPosted) {
  std::vector<WPARAM> order;
  const HWND h = CreateMessageWindow([&](HWND, UINT, WPARAM w, LPARAM) -> LRESULT {
    order.push_back(w);
    return 0;
  });
  PostMessage(h, kTest, 1, 0);
  PostMessage(h, kTest, 2, 0);
  std::latch arrived(1);
  // The wake handler fires when the send is queued, so waiting on arrived ensures the send is
  // waiting before the pump runs.
  SetWakeHandler([&] { arrived.count_down(); });
  std::thread sender([&] { EXPECT_TRUE(SendMessageChecked(h, kTest, 99, 0)); });
  arrived.wait();
  // The pump handles all three messages, and the sent one (99) comes before the two posted
  // earlier.
  EXPECT_EQ(PumpMessages(), 3u);
  sender.join();
  SetWakeHandler({});
  EXPECT_EQ(order, (std::vector<WPARAM>{99, 1, 2}));
  DestroyMessageWindow(h);
}

TEST(MessageLayer, PumpHandlesOnlyWhatWaitedWhenCalled) {
  int calls = 0;
  const HWND h = CreateMessageWindow([&](HWND self, UINT, WPARAM, LPARAM) -> LRESULT {
    ++calls;
    PostMessage(self, kTest, 0, 0);  // re-posts itself forever
    return 0;
  });
  EXPECT_FALSE(WaitForMessages(0ms));
  PostMessage(h, kTest, 0, 0);
  EXPECT_TRUE(WaitForMessages(0ms));
  // Each pump handles only the one message waiting when it was called; the copy re-posted during
  // it waits for the next pump.
  EXPECT_EQ(PumpMessages(), 1u);
  EXPECT_EQ(PumpMessages(), 1u);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(WaitForMessages(0ms));
  DestroyMessageWindow(h);
  EXPECT_FALSE(WaitForMessages(0ms));  // the waiting message went with it
}

// A sender that hands over one message after another, each as soon as the
// previous one returns, would keep a plain pump busy for as long as it sends:
// a bounded pump stops when told and leaves the rest for its next call.
TEST(MessageLayer, BoundedPumpStopsWhenToldAndLeavesTheRest) {
  std::vector<WPARAM> seen;
  const HWND h = CreateMessageWindow([&](HWND, UINT, WPARAM w, LPARAM) -> LRESULT {
    seen.push_back(w);
    return 1;
  });
  for (WPARAM i = 0; i < 5; ++i) PostMessage(h, kTest, i, 0);
  std::size_t asked = 0;
  // The predicate is asked after each message; it returns true on the second, which stops the pump
  // with three of the five left.
  EXPECT_EQ(PumpMessagesUntil([&] { return ++asked == 2; }), 2u);
  EXPECT_EQ(seen, (std::vector<WPARAM>{0, 1}));
  EXPECT_TRUE(MessagesWaiting());

  // A thread sending 50 messages back to back: the pump takes them in slices
  // of 10 and every one arrives, in order.
  std::thread sender([&] {
    for (WPARAM i = 100; i < 150; ++i) EXPECT_EQ(SendMessage(h, kTest, i, 0), 1);
  });
  std::size_t slices = 0;
  // The loop runs until the 5 posted and 50 sent messages are all handled, with at most 10 per
  // pass.
  while (seen.size() < 55) {
    if (!MessagesWaiting()) WaitForMessages(1h);
    std::size_t n = 0;
    EXPECT_LE(PumpMessagesUntil([&] { return ++n == 10; }), 10u);
    ++slices;
  }
  sender.join();
  // 55 messages at no more than 10 per slice need at least 6 slices.
  EXPECT_GE(slices, 6u);
  EXPECT_EQ(seen.size(), 55u);
  // Each kind in its own order (sent ones may come before the posted rest).
  std::vector<WPARAM> posted, sent;
  for (WPARAM w : seen) (w < 100 ? posted : sent).push_back(w);
  EXPECT_EQ(posted, (std::vector<WPARAM>{0, 1, 2, 3, 4}));
  ASSERT_EQ(sent.size(), 50u);
  for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i], 100 + i);
  EXPECT_FALSE(MessagesWaiting());
  // Unbounded, as before.
  PostMessage(h, kTest, 7, 0);
  // An empty predicate never stops the pump, so it handles everything that is waiting.
  EXPECT_EQ(PumpMessagesUntil({}), 1u);
  DestroyMessageWindow(h);
}

TEST(MessageLayer, DestroyedTargetDropsWaitingMessages) {
  int calls = 0;
  auto owned = std::make_shared<int>(0);
  std::weak_ptr<int> watch = owned;
  // owned is moved into the procedure, so watch shows whether destroying the target releases the
  // procedure.
  const HWND h = CreateMessageWindow(
      [&calls, owned = std::move(owned)](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        ++calls;
        return 0;
      });
  const HWND other = CreateMessageWindow([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    ++calls;
    return 0;
  });
  for (int i = 0; i < 3; ++i) PostMessage(h, kTest, 0, 0);
  PostMessage(other, kTest, 0, 0);
  // Destroying h drops its three waiting posts, while other's post stays queued.
  EXPECT_TRUE(DestroyMessageWindow(h));
  EXPECT_TRUE(watch.expired());  // the procedure was released
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(PostMessage(h, kTest, 0, 0));
  EXPECT_FALSE(DestroyMessageWindow(h));
  EXPECT_EQ(PumpMessages(), 1u);  // only other's message
  EXPECT_EQ(calls, 1);
  DestroyMessageWindow(other);
}

TEST(MessageLayer, TargetDestroyingItselfDropsItsLaterMessages) {
  std::vector<WPARAM> seen;
  const HWND h = CreateMessageWindow([&](HWND self, UINT, WPARAM w, LPARAM) -> LRESULT {
    seen.push_back(w);
    if (w == 1) DestroyMessageWindow(self);
    return 0;
  });
  for (WPARAM i = 1; i <= 3; ++i) PostMessage(h, kTest, i, 0);
  // The first message destroys h, so messages 2 and 3 are dropped and the pump counts one.
  EXPECT_EQ(PumpMessages(), 1u);
  EXPECT_EQ(seen, std::vector<WPARAM>{1});
}

TEST(MessageLayer, DestroyReleasesBlockedSenderWithFailure) {
  bool called = false;
  const HWND h = CreateMessageWindow([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    called = true;
    return 1;
  });
  std::latch arrived(1);
  SetWakeHandler([&] { arrived.count_down(); });
  LRESULT result = 123;
  bool handled = true;
  // The sender blocks because h's owner, the main thread, does not pump. Destroying h releases the
  // send with false and a result of 0, and the procedure never runs.
  std::thread sender([&] { handled = SendMessageChecked(h, kTest, 0, 0, &result); });
  arrived.wait();  // the send waits in this thread's queue
  EXPECT_TRUE(DestroyMessageWindow(h));
  sender.join();
  SetWakeHandler({});
  EXPECT_FALSE(handled);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(PumpMessages(), 0u);
  EXPECT_FALSE(called);
}

TEST(MessageLayer, OwnerThreadExitDestroysTargetsAndReleasesSenders) {
  auto owned = std::make_shared<int>(0);
  std::weak_ptr<int> watch = owned;
  std::promise<HWND> made;
  std::latch arrived(1);
  std::thread owner([&, owned = std::move(owned)]() mutable {
    // The wake handler is set on the owner thread. arrived fires when the main thread's send is
    // queued, and the owner then exits without pumping.
    SetWakeHandler([&] { arrived.count_down(); });
    made.set_value(CreateMessageWindow(
        [owned = std::move(owned)](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; }));
    arrived.wait();  // a send waits; leave without pumping
  });
  const HWND h = made.get_future().get();
  // The owner's exit destroys its target, so this send returns false, and the later post, send and
  // IsWindow on h all fail.
  EXPECT_FALSE(SendMessageChecked(h, kTest, 0, 0));
  owner.join();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(PostMessage(h, kTest, 0, 0));
  EXPECT_EQ(SendMessage(h, kTest, 0, 0), 0);
  EXPECT_TRUE(watch.expired());
}

TEST(MessageLayer, ZeroHandleIsANoOp) {
  LRESULT r = 55;
  // Handle 0 is no target: posting fails, sends return 0, and SendMessageChecked sets r to 0.
  EXPECT_FALSE(PostMessage(0, kTest, 1, 2));
  EXPECT_EQ(SendMessage(0, kTest, 1, 2), 0);
  EXPECT_FALSE(SendMessageChecked(0, kTest, 1, 2, &r));
  EXPECT_EQ(r, 0);
  EXPECT_FALSE(IsWindow(0));
  EXPECT_FALSE(DestroyMessageWindow(0));
  EXPECT_EQ(PumpMessages(), 0u);
}

TEST(MessageLayer, HandlesAreNeverReused) {
  const HWND first = CreateMessageWindow(DefWindowProc);
  // A new target gets a value different from the destroyed one, so a post to the old handle fails
  // instead of reaching the new target.
  ASSERT_NE(first, 0u);
  DestroyMessageWindow(first);
  const HWND second = CreateMessageWindow(DefWindowProc);
  EXPECT_NE(second, first);
  EXPECT_FALSE(PostMessage(first, kTest, 0, 0));
  EXPECT_TRUE(IsWindow(second));
  DestroyMessageWindow(second);
}

TEST(MessageLayer, WakeHandlerRunsOnTheQueuingThreadForEachMessage) {
  const HWND h = CreateMessageWindow(DefWindowProc);
  std::vector<std::thread::id> wakes;  // written by the poster only
  // The handler runs on the posting thread, and only the poster touches the vector before join, so
  // no lock is needed.
  SetWakeHandler([&] { wakes.push_back(std::this_thread::get_id()); });
  std::thread::id poster_id;
  std::thread poster([&] {
    poster_id = std::this_thread::get_id();
    PostMessage(h, kTest, 0, 0);
    PostMessage(h, kTest, 0, 0);
  });
  poster.join();
  EXPECT_EQ(wakes, (std::vector<std::thread::id>{poster_id, poster_id}));
  SetWakeHandler({});
  // With the handler cleared no wake is recorded, but the message is still queued, so three
  // messages wait for the pump.
  PostMessage(h, kTest, 0, 0);
  EXPECT_EQ(wakes.size(), 2u);
  EXPECT_EQ(PumpMessages(), 3u);
  DestroyMessageWindow(h);
}

TEST(MessageLayer, ExceptionInSentProcedureReachesTheSender) {
  LoopThread loop;
  const HWND h = loop.Create([](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    // The exception thrown on the loop thread is rethrown from SendMessage in the sender.
    if (msg == kTest) throw std::runtime_error("bad file");
    return 9;
  });
  EXPECT_THROW(SendMessage(h, kTest, 0, 0), std::runtime_error);
  EXPECT_EQ(SendMessage(h, kDone, 0, 0), 9);  // the owner still pumps
}

TEST(MessageLayer, CopyDataIsReadableDuringTheSend) {
  LoopThread loop;
  std::string received;
  const HWND h = loop.Create([&](HWND, UINT msg, WPARAM, LPARAM l) -> LRESULT {
    if (msg != WM_COPYDATA) return 0;
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
    // Only data tagged with this dwData is accepted; cbData bytes are copied while the send is
    // still in progress.
    if (cds->dwData != 67542) return 0;
    received.assign(static_cast<const char*>(cds->lpData), cds->cbData);
    return 1;
  });
  std::string text = "player.exe \"a b.mkv\"";
  COPYDATASTRUCT cds{67542, static_cast<DWORD>(text.size()), text.data()};
  // The text is passed without a terminator, so cbData gives its length; the result 1 shows the
  // tag matched.
  EXPECT_EQ(SendMessage(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 1);
  EXPECT_EQ(received, text);
}

}  // namespace
