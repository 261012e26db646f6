/*
 * Runs each update check on its own thread and hands its outcomes to the windows' side.
 * StartUpdateCheck registers a TRun in fRuns and counts it in fRunning before the thread starts.
 * Run picks the manual or automatic path and always ends in Finish, which uncounts the run, marks
 * it done and wakes the waiters on fChanged. The destructor sets fStopping, cancels every transfer
 * and joins every thread. Pause, Fetch and Deliver each look at fStopping, so a stopping checker
 * starts no new request and keeps no late outcome.
 */
#include "system/update/update_checker.h"

#include "system/update/check_rules.h"
#include "system/update/http_cancel.h"

// Owned through a unique_ptr in fRuns, so its address stays fixed while the thread holds a
// reference to it. done is set by Finish under fLock, and Reap reads it without the lock.
struct TUpdateChecker::TRun {
  bool manual = false;
  THttpCancel cancel;
  std::atomic<bool> done{false};
  std::thread thread;
};

TUpdateChecker::TUpdateChecker(TUpdateCheckDeps deps) : fDeps(std::move(deps)) {
  if (!fDeps.fetch) {
    const THttpOptions http = fDeps.http;
    // The options are copied into the lambda, so the default fetch does not read fDeps while it
    // runs on a check thread.
    fDeps.fetch = [http](const std::string& host, const std::string& path, THttpCancel& cancel) {
      return HttpGetText(host, path, http, &cancel);
    };
  }
  if (!fDeps.today) fDeps.today = &TodayUtc;
}

TUpdateChecker::~TUpdateChecker() {
  {
    // fStopping is set under the lock before the notify, so a Pause waiting on fChanged sees it,
    // and Deliver drops any outcome that comes later.
    const std::lock_guard<std::mutex> lock(fLock);
    fStopping = true;
    fNotify = nullptr;
  }
  fChanged.notify_all();
  // Every transfer is cancelled before the first join, so the threads wind down side by side
  // instead of one after another.
  for (const std::unique_ptr<TRun>& run : fRuns) run->cancel.Cancel();
  for (const std::unique_ptr<TRun>& run : fRuns)
    if (run->thread.joinable()) run->thread.join();
}

void TUpdateChecker::StartUpdateCheck(bool manual) {
  // Finished runs are joined and dropped first, so fRuns only grows by the checks that are still
  // running.
  Reap();
  auto run = std::make_unique<TRun>();
  run->manual = manual;
  // r stays valid after the move into fRuns, because the unique_ptr keeps the TRun at the same
  // address on the heap.
  TRun& r = *run;
  {
    const std::lock_guard<std::mutex> lock(fLock);
    if (fStopping) return;
    // Counted before the thread exists, so WaitIdle cannot see zero while a check is still
    // starting.
    ++fRunning;
  }
  fRuns.push_back(std::move(run));
  try {
    // If the thread cannot be created, Finish gives back the count taken above and marks the run
    // done for Reap.
    r.thread = std::thread([this, &r] { Run(r); });
  } catch (...) {
    // No thread: no check this time.
    Finish(r);
  }
}

void TUpdateChecker::Reap() {
  for (auto it = fRuns.begin(); it != fRuns.end();) {
    if ((*it)->done) {
      // done is set inside Finish, before the thread returns, so this join can still wait a moment
      // for the thread to end.
      if ((*it)->thread.joinable()) (*it)->thread.join();
      it = fRuns.erase(it);
    } else {
      ++it;
    }
  }
}

void TUpdateChecker::Run(TRun& run) {
  try {
    if (run.manual)
      RunManual(run);
    else
      RunAutomatic(run);
  } catch (...) {
    // A check that fails in an unforeseen way is a check without answer.
  }
  // Reached after an exception as well, so fRunning always comes back down.
  Finish(run);
}

void TUpdateChecker::Finish(TRun& run) {
  {
    const std::lock_guard<std::mutex> lock(fLock);
    --fRunning;
    run.done = true;
  }
  fChanged.notify_all();
}

void TUpdateChecker::RunManual(TRun& run) {
  const std::string body = Fetch(run);
  // An empty body is the only case that reports a failure; a parsed reply that offers nothing
  // newer delivers nothing at all.
  if (body.empty()) {
    Deliver(TUpdateOutcome{true, true, {}});
    return;
  }
  TUpdateReply reply = ParseUpdateReply(body);
  if (OffersNewer(reply, fDeps.own)) Deliver(TUpdateOutcome{true, false, std::move(reply)});
}

void TUpdateChecker::RunAutomatic(TRun& run) {
  if (MentionsInstall(fDeps.arguments)) return;
  if (!IsCheckDue(fDeps.today(), fDeps.own)) return;
  // Only an empty body moves on to the next attempt. Any body that arrives ends the loop, whether
  // or not it offers a newer version.
  for (int attempt = 1; attempt <= kAutomaticAttempts; ++attempt) {
    // When the checker is stopping, the run returns before the request is made.
    if (!Pause(AttemptPause(attempt))) return;
    const std::string body = Fetch(run);
    if (body.empty()) continue;
    TUpdateReply reply = ParseUpdateReply(body);
    if (OffersNewer(reply, fDeps.own)) Deliver(TUpdateOutcome{false, false, std::move(reply)});
    return;
  }
}

std::string TUpdateChecker::Fetch(TRun& run) {
  // This covers a stop that comes before the request starts; a transfer already under way is cut
  // short through run.cancel.
  if (Stopping()) return {};
  return fDeps.fetch(fDeps.updateHost, kUpdateFilePath, run.cancel);
}

bool TUpdateChecker::Stopping() {
  const std::lock_guard<std::mutex> lock(fLock);
  return fStopping;
}

bool TUpdateChecker::Pause(std::chrono::milliseconds duration) {
  if (fDeps.pause) {
    fDeps.pause(duration);
    // An injected pause cannot be woken by fChanged, so the stop is only checked once it has
    // returned.
    return !Stopping();
  }
  std::unique_lock<std::mutex> lock(fLock);
  // wait_for returns true when fStopping became true, so Pause answers false, and a plain time-out
  // answers true.
  return !fChanged.wait_for(lock, duration, [this] { return fStopping; });
}

void TUpdateChecker::Deliver(TUpdateOutcome outcome) {
  const std::lock_guard<std::mutex> lock(fLock);
  if (fStopping) return;
  fOutcomes.push_back(std::move(outcome));
  if (fNotify) fNotify();
}

void TUpdateChecker::SetNotify(std::function<void()> notify) {
  const std::lock_guard<std::mutex> lock(fLock);
  fNotify = std::move(notify);
  // A function set while outcomes are already waiting is called at once, so an outcome delivered
  // before SetNotify is not missed.
  if (fNotify && !fOutcomes.empty()) fNotify();
}

std::vector<TUpdateOutcome> TUpdateChecker::TakeOutcomes() {
  const std::lock_guard<std::mutex> lock(fLock);
  // Hands over every waiting outcome and leaves the queue empty.
  return std::exchange(fOutcomes, {});
}

void TUpdateChecker::StoreCheckStamp(bool skip) const {
  ::StoreCheckStamp(skip, fDeps.today(), fDeps.own);
}

bool TUpdateChecker::WaitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(fLock);
  // Finish notifies fChanged after each decrement; the predicate turns true once fRunning reaches
  // 0.
  return fChanged.wait_for(lock, timeout, [this] { return fRunning == 0; });
}
