// The update checker: manual and automatic checks, their attempts and
// pauses, the check stamp, and an end that cuts running checks short.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "loopback_http.h"
#include "platform/registry/registry_sandbox.h"
#include "system/update/update_checker.h"

namespace {

using etest::HttpResponse;
using etest::THttpAnswer;
using etest::TLoopbackHttp;
using namespace std::chrono_literals;

const TVersion4 kOwn{{3, 3, 3, 3}};
const TUtcDate kToday{2026, 12, 9};

// Runs each checker against a registry sandbox, and collects the fetches and pauses that the hooks
// below report.
class UpdateCheckerTest : public ::testing::Test {
 protected:
  // A checker whose requests answer `replies` in turn ("" once they run out)
  // and whose pauses are only recorded.
  std::unique_ptr<TUpdateChecker> Checker(std::vector<std::string> replies,
                                          std::vector<std::string> arguments = {}) {
    // The fetch and pause hooks replace the network and the waiting, so each check runs at once
    // and both can be counted.
    TUpdateCheckDeps deps;
    deps.updateHost = "update.test";
    deps.own = kOwn;
    deps.arguments = std::move(arguments);
    deps.today = [] { return kToday; };
    // Locked because the checker calls its hooks from its own thread while the test reads the
    // results.
    deps.pause = [this](std::chrono::milliseconds d) {
      const std::lock_guard<std::mutex> lock(lock_);
      pauses_.push_back(d.count());
    };
    // replies is captured by value, so it lives as long as the checker does. Each call asserts the
    // host and path, and takes the next reply by the fetch count.
    deps.fetch = [this, replies](const std::string& host, const std::string& path, THttpCancel&) {
      const std::lock_guard<std::mutex> lock(lock_);
      EXPECT_EQ(host + path, "update.test/1.txt");
      const std::size_t n = fetches_++;
      return n < replies.size() ? replies[n] : std::string();
    };
    return std::make_unique<TUpdateChecker>(std::move(deps));
  }
  // A checker asking the loopback server, with pauses cut to nothing.
  std::unique_ptr<TUpdateChecker> ServerChecker(const TLoopbackHttp& server) {
    // Leaves fetch unset, so the requests really reach the loopback server, as the request counts
    // in the tests show.
    TUpdateCheckDeps deps;
    deps.updateHost = server.Host();
    deps.http.agent = "test";
    deps.own = kOwn;
    deps.today = [] { return kToday; };
    deps.pause = [](std::chrono::milliseconds) {};
    return std::make_unique<TUpdateChecker>(std::move(deps));
  }
  // StartUpdateCheck returns before the check ends. WaitIdle waits up to 20 s for it, then
  // TakeOutcomes hands over what the check produced.
  std::vector<TUpdateOutcome> Run(TUpdateChecker& checker, bool manual) {
    checker.StartUpdateCheck(manual);
    EXPECT_TRUE(checker.WaitIdle(20s));
    return checker.TakeOutcomes();
  }

  ScopedRegistrySandbox sandbox;
  std::mutex lock_;
  std::vector<long> pauses_;
  std::size_t fetches_ = 0;
};

TEST_F(UpdateCheckerTest, AManualCheckOffersOnlyANewerVersionAndReportsNoAnswer) {
  struct Case {
    std::string reply;
    bool outcome;
    bool failed;
  };
  const Case cases[] = {
      {"3.3.3.4\r\n", true, false},
      {"3.3.3.3\r\n", false, false},
      {"4", true, false},
      {"2.0.0.0\r\n", false, false},
      {"", true, true},
  };
  for (const Case& c : cases) {
    fetches_ = 0;
    auto checker = Checker({c.reply});
    const std::vector<TUpdateOutcome> outcomes = Run(*checker, true);
    ASSERT_EQ(outcomes.size(), c.outcome ? 1u : 0u) << c.reply;
    if (c.outcome) {
      EXPECT_TRUE(outcomes[0].manual);
      EXPECT_EQ(outcomes[0].failed, c.failed);
    }
  }
  // Manual checks never pause, even when the reply is empty.
  EXPECT_TRUE(pauses_.empty());
}

TEST_F(UpdateCheckerTest, TheAutomaticCheckMakesFiveAttemptsWithGrowingPausesThenGivesUp) {
  auto checker = Checker({});
  EXPECT_TRUE(Run(*checker, false).empty());
  EXPECT_EQ(fetches_, 5u);
  // Each of the five attempts comes with a pause 333 ms longer than the one before, from 333 to
  // 1665.
  EXPECT_EQ(pauses_, (std::vector<long>{333, 666, 999, 1332, 1665}));
}

TEST_F(UpdateCheckerTest, TheAutomaticCheckStopsAtTheFirstAnswer) {
  // Two empty replies count as no answer. The third is taken: its second line is skipped, and the
  // change list starts after it.
  auto checker = Checker({"", "", "3.4.0.0\r\nx\r\nFixed A\r\n"});
  const std::vector<TUpdateOutcome> outcomes = Run(*checker, false);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(outcomes[0].manual);
  EXPECT_EQ(outcomes[0].reply.changes, std::vector<std::string>{"Fixed A"});
  EXPECT_EQ(fetches_, 3u);
  // An answer that offers nothing newer ends the check as well.
  auto same = Checker({"3.3.3.3"});
  fetches_ = 0;
  EXPECT_TRUE(Run(*same, false).empty());
  EXPECT_EQ(fetches_, 1u);
}

TEST_F(UpdateCheckerTest, AProcessToldToInstallMakesNoAutomaticCheck) {
  // Each argument contains "install" in some letter case and at some position. Each one stops the
  // automatic check before any fetch.
  for (const char* argument : {"-INSTALL", "/install", "x-Install-y"}) {
    auto checker = Checker({"9.0.0.0"}, {"film.mkv", argument});
    EXPECT_TRUE(Run(*checker, false).empty());
  }
  // fetches_ is shared by all three checkers of the loop, so none of them fetched.
  EXPECT_EQ(fetches_, 0u);
  // The manual check does not look at the arguments.
  auto manual = Checker({"9.0.0.0"}, {"-INSTALL"});
  EXPECT_EQ(Run(*manual, true).size(), 1u);
}

TEST_F(UpdateCheckerTest, CancelWritesTodaysStampAndASecondStartThatDayAsksNothing) {
  TLoopbackHttp server([](const std::string&) {
    return THttpAnswer{HttpResponse(200, "3.3.3.4\r\n\r\nFaster start\r\n")};
  });
  // ServerChecker keeps the stamp in the sandboxed registry, so a stamp written after one run is
  // read by the next run.
  auto checker = ServerChecker(server);
  ASSERT_EQ(Run(*checker, false).size(), 1u);
  EXPECT_EQ(server.Requests(), 1);
  // A dismissed offer stores today's stamp, so the next automatic check that day asks the server
  // nothing.
  checker->StoreCheckStamp(false);  // the offer was dismissed
  EXPECT_TRUE(Run(*checker, false).empty());
  EXPECT_EQ(server.Requests(), 1);
  // The manual check asks whatever the stamp says.
  EXPECT_EQ(Run(*checker, true).size(), 1u);
  EXPECT_EQ(server.Requests(), 2);
}

TEST_F(UpdateCheckerTest, SkippingWritesTheOwnVersionAndLaterStartsAskNothing) {
  TLoopbackHttp server(
      [](const std::string&) { return THttpAnswer{HttpResponse(200, "3.3.3.4\r\n")}; });
  auto checker = ServerChecker(server);
  ASSERT_EQ(Run(*checker, false).size(), 1u);
  // Skipping stores the own version as the stamp, which ReadCheckStamp returns.
  checker->StoreCheckStamp(true);
  EXPECT_EQ(ReadCheckStamp(), "3.3.3.3");
  EXPECT_TRUE(Run(*checker, false).empty());
  EXPECT_EQ(server.Requests(), 1);
}

TEST_F(UpdateCheckerTest, RepliesThatOfferNothing) {
  struct Case {
    const char* what;
    std::string response;
    int requests;
  };
  const Case cases[] = {
      {"404", HttpResponse(404, "9.0.0.0\r\n"), 5},
      {"empty", HttpResponse(200, ""), 5},
      {"BOM",
       HttpResponse(200,
                    "\xEF\xBB\xBF"
                    "9.0.0.0\r\n"),
       1},
      {"five fields", HttpResponse(200, "9.0.0.0.0\r\n"), 1},
      {"above 65535", HttpResponse(200, "3.3.3.65540\r\n"), 1},
      {"10 MB", HttpResponse(200, "9.0.0.0\r\n" + std::string(10 << 20, 'x')), 5},
      {"binary", HttpResponse(200, std::string("\0\xff\x80\x01", 4)), 1},
  };
  for (const Case& c : cases) {
    TLoopbackHttp server([&](const std::string&) { return THttpAnswer{c.response}; });
    auto checker = ServerChecker(server);
    EXPECT_TRUE(Run(*checker, false).empty()) << c.what;
    EXPECT_EQ(server.Requests(), c.requests) << c.what;
  }
}

// A manual check waiting on a stalled server. The test passes when destroying the checker does not
// hang on that transfer.
TEST_F(UpdateCheckerTest, TheEndOfTheCheckerCutsAStalledRequestShort) {
  TLoopbackHttp server([](const std::string&) { return THttpAnswer{"", true}; });
  auto checker = ServerChecker(server);
  checker->StartUpdateCheck(true);
  ASSERT_TRUE(server.WaitForRequests(1));
  checker.reset();  // returns once the check's thread has ended
  SUCCEED();
}

TEST_F(UpdateCheckerTest, TheEndOfTheCheckerCutsAPauseShort) {
  // deps.pause is left unset here. Destroying the checker during the first pause must end it, so
  // at most one fetch happens.
  TUpdateCheckDeps deps;
  deps.own = kOwn;
  deps.today = [] { return kToday; };
  std::atomic<int> fetches{0};
  deps.fetch = [&](const std::string&, const std::string&, THttpCancel&) {
    ++fetches;
    return std::string();
  };
  auto checker = std::make_unique<TUpdateChecker>(std::move(deps));
  checker->StartUpdateCheck(false);
  checker.reset();
  EXPECT_LE(fetches, 1);
}

TEST_F(UpdateCheckerTest, TheWindowsAreToldOfOutcomesThatWaitedForThem) {
  auto checker = Checker({"9.0.0.0"});
  checker->StartUpdateCheck(true);
  ASSERT_TRUE(checker->WaitIdle(20s));
  int told = 0;
  // Setting the callback while an outcome is waiting calls it at once. The next outcome calls it
  // again, as the second count shows.
  checker->SetNotify([&] { ++told; });
  EXPECT_EQ(told, 1);
  EXPECT_EQ(checker->TakeOutcomes().size(), 1u);
  checker->StartUpdateCheck(true);
  ASSERT_TRUE(checker->WaitIdle(20s));
  EXPECT_EQ(told, 2);
}

}  // namespace
