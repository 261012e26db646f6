#pragma once
// TUpdateChecker: asks the update server whether a newer version of the
// program exists. Each StartUpdateCheck runs one check on a thread of its
// own and returns at once:
//
// - manual: one request; an empty answer is a failure the user is told of,
//   a reply offering a newer version is an offer, anything else is nothing;
// - automatic: nothing when an argument mentions "install" or when the
//   check stamp says the check rests (see check_stamp.h); else up to five
//   requests, each after a growing pause, until one answers; a reply offering
//   a newer version is an offer; failures stay silent.
//
// Outcomes (offers and the manual check's failures) wait in the checker
// until the windows take them (TakeOutcomes); the notify function tells the
// windows' side that one arrived. The windows show the offer and then store
// the check stamp (StoreCheckStamp).
//
// Threads: StartUpdateCheck, SetNotify and the destructor belong to the
// owner's thread; TakeOutcomes and StoreCheckStamp may be called from any
// thread. fLock guards the outcomes, the notify function and the stopping
// flag; the notify function is called with fLock held, so it must only post
// (it must not call back into the checker). The destructor stops every
// running check at once (pauses and transfers are cut short) and joins its
// thread: no check outlives its checker.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "system/update/check_stamp.h"
#include "system/update/http_get_text.h"
#include "system/update/update_reply.h"
#include "system/update/version4.h"

class THttpCancel;

// The path of the version text on the update host.
inline constexpr char kUpdateFilePath[] = "/1.txt";

struct TUpdateOutcome {
  bool manual = false;
  // A manual check that got no answer.
  bool failed = false;
  // The reply of an offer.
  TUpdateReply reply;
};

struct TUpdateCheckDeps {
  std::string updateHost;
  // The agent name and the limits of the requests.
  THttpOptions http;
  TVersion4 own = OwnVersion();
  // The process's arguments without the program itself.
  std::vector<std::string> arguments;
  // The request; default HttpGetText(host, path, http, &cancel). Called on
  // the check threads, possibly two at a time.
  std::function<std::string(const std::string& host, const std::string& path, THttpCancel& cancel)>
      fetch;
  // Today's UTC date; default TodayUtc.
  std::function<TUtcDate()> today;
  // The pause before an automatic attempt; default: a wait that the
  // checker's end cuts short. Called on the check threads.
  std::function<void(std::chrono::milliseconds)> pause;
};

class TUpdateChecker {
 public:
  explicit TUpdateChecker(TUpdateCheckDeps deps);
  ~TUpdateChecker();
  TUpdateChecker(const TUpdateChecker&) = delete;
  TUpdateChecker& operator=(const TUpdateChecker&) = delete;

  void StartUpdateCheck(bool manual);

  // `notify` runs (with the checker's lock held, on a check thread or here)
  // whenever an outcome is waiting; an empty function detaches. After
  // SetNotify returns, the previous function is not running and is not
  // called again.
  void SetNotify(std::function<void()> notify);
  std::vector<TUpdateOutcome> TakeOutcomes();

  // Writes the check stamp after an offer was shown: the own version when
  // skip, else today's date.
  void StoreCheckStamp(bool skip) const;

  const TVersion4& Own() const { return fDeps.own; }

  // Waits until every started check has ended, at most `timeout`; whether
  // they all have.
  bool WaitIdle(std::chrono::milliseconds timeout);

 private:
  struct TRun;
  void Run(TRun& run);
  void RunManual(TRun& run);
  void RunAutomatic(TRun& run);
  // False when the checker is ending.
  bool Pause(std::chrono::milliseconds duration);
  bool Stopping();
  std::string Fetch(TRun& run);
  void Deliver(TUpdateOutcome outcome);
  void Finish(TRun& run);
  void Reap();

  TUpdateCheckDeps fDeps;
  std::mutex fLock;
  std::condition_variable fChanged;
  bool fStopping = false;
  int fRunning = 0;
  std::vector<TUpdateOutcome> fOutcomes;
  std::function<void()> fNotify;
  // Owner's thread only.
  std::vector<std::unique_ptr<TRun>> fRuns;
};
