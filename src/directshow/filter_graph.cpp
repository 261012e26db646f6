/*
 * Implements a filter graph that keeps its filters under unique names, connects pins only while
 * stopped, chooses a reference clock and moves every filter through stop, pause and run.
 * Membership, connections and state run under the graph lock; the per-renderer end-of-stream
 * counts run under the separate event lock, so Notify never waits for the graph lock. A first
 * Pause from stopped picks a clock if none was chosen and builds the table of expected EC_COMPLETE
 * events, and Run from stopped always passes through Pause first. Stop can seek back to the
 * position it left, so the next run resumes there.
 */
#include "directshow/filter_graph.h"

#include <algorithm>
#include <chrono>

#include "directshow/enumerators.h"
#include "directshow/filter_graph_impl.h"
#include "directshow/graph_pins.h"
#include "directshow/mem_allocator.h"
#include "directshow/reference_clock.h"
#include "directshow/wide_string.h"

namespace {

using ds::DirectionOf;
using ds::FilterOf;
using ds::PeerOf;
using ds::PinsOf;

// How often StopWhenReady looks at its time-out while a renderer cues.
constexpr DWORD kCuePollMs = 10;

// A filter that ends streams: flagged as renderer, or without output pins.
bool IsRendererLike(IBaseFilter* filter, const std::vector<ComPtr<IPin>>& pins) {
  // The renderer flag is checked first; a filter with no pins at all also counts as renderer-like,
  // since none_of over an empty list is true.
  if (auto flags = ComPtr<IBaseFilter>(filter).As<IAMFilterMiscFlags>()) {
    if (flags->GetMiscFlags() & AM_FILTER_MISC_FLAGS_IS_RENDERER) return true;
  }
  return std::none_of(pins.begin(), pins.end(),
                      [](const ComPtr<IPin>& p) { return DirectionOf(p.get()) == PINDIR_OUTPUT; });
}

}  // namespace

ComPtr<IFilterGraph2> CreateFilterGraph(const FilterGraphOptions& options) {
  return ComPtr<IFilterGraph2>(MakeCom<TFilterGraph>(options).get());
}

// Only the three classes below are created here; any other class id gives REGDB_E_CLASSNOTREG with
// *ppv left null.
HRESULT CreateFrameworkObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (clsid == CLSID_FilterGraph) {
    return MakeCom<TFilterGraph>(FilterGraphOptions{})->QueryInterface(riid, ppv);
  }
  if (clsid == CLSID_SystemClock) return MakeCom<TBCSystemClock>()->QueryInterface(riid, ppv);
  if (clsid == CLSID_MemoryAllocator) return MakeCom<TBCMemAllocator>()->QueryInterface(riid, ppv);
  return REGDB_E_CLASSNOTREG;
}

TFilterGraph::TFilterGraph(const FilterGraphOptions& options)
    : fTimeFormat(TIME_FORMAT_MEDIA_TIME),
      fSystemClock(options.systemClock),
      fCueTimeout(options.cueTimeout) {
  // Without a clock in the options the graph makes its own system clock, which also times
  // StopWhenReady.
  if (!fSystemClock) fSystemClock = ComPtr<IReferenceClock>(MakeCom<TBCSystemClock>().get());
}

TFilterGraph::~TFilterGraph() {
  // Stops without keeping the position, so nothing is seeked, then removes entries from the back
  // so the remaining indexes stay valid.
  TBCAutoLock lock(fGraphLock);
  StopLocked(false);
  while (!fFilters.empty()) RemoveEntryLocked(fFilters.size() - 1);
}

// ---------------------------------------------------------------------------
// Membership and connections

bool TFilterGraph::ContainsLocked(IBaseFilter* filter) {
  return std::any_of(fFilters.begin(), fFilters.end(),
                     [&](const Entry& e) { return e.filter.get() == filter; });
}

HRESULT TFilterGraph::AddFilter(IBaseFilter* pFilter, LPCWSTR pName) {
  if (!pFilter) return E_POINTER;
  TBCAutoLock lock(fGraphLock);
  // A filter already in this graph gives E_INVALIDARG; one that reports another graph gives
  // VFW_E_WRONG_STATE. The graph reference from QueryFilterInfo is released in both cases.
  if (ContainsLocked(pFilter)) return E_INVALIDARG;
  FILTER_INFO info{};
  if (SUCCEEDED(pFilter->QueryFilterInfo(&info)) && info.pGraph) {
    const bool other = info.pGraph != static_cast<IFilterGraph*>(this);
    info.pGraph->Release();
    if (other) return VFW_E_WRONG_STATE;  // still in another graph
  }
  std::u16string base(ds::WideView(pName));
  // Long names are cut to MAX_FILTER_NAME - 6 characters, leaving room for a space, a four-digit
  // suffix and the terminator.
  if (base.size() >= MAX_FILTER_NAME) base.resize(MAX_FILTER_NAME - 6);
  const auto taken = [&](const std::u16string& n) {
    return std::any_of(fFilters.begin(), fFilters.end(),
                       [&](const Entry& e) { return e.name == n; });
  };
  std::u16string name = base;
  bool duplicate = false;
  // A taken name gets suffixes in turn: with "DSP" and "DSP 0001" present, the new name becomes
  // "DSP 0002".
  for (int i = 1; taken(name); ++i) {
    duplicate = true;
    std::string suffix = std::to_string(i);
    // Pads to four digits: 7 becomes "0007"; 12345 keeps all five digits.
    suffix.insert(0, suffix.size() < 4 ? 4 - suffix.size() : 0, '0');
    name = base + ds::ToUtf16(" " + suffix);
  }
  // The filter joins before it is recorded, so a failed join leaves the list unchanged.
  const HRESULT hr = pFilter->JoinFilterGraph(this, name.c_str());
  if (FAILED(hr)) return hr;
  fFilters.push_back(Entry{ComPtr<IBaseFilter>(pFilter), name});
  // A clock chosen earlier is handed to the newcomer; otherwise every filter gets one at the first
  // Pause.
  if (fClockChosen) pFilter->SetSyncSource(fClock.get());
  return duplicate ? VFW_S_DUPLICATE_NAME : S_OK;
}

// Stops the filter, breaks each of its connections on both ends, then detaches it from the clock
// and the graph. Its completion entry is dropped under the event lock, so a late EC_COMPLETE from
// it is ignored by Notify.
HRESULT TFilterGraph::RemoveEntryLocked(std::size_t index) {
  ComPtr<IBaseFilter> filter = fFilters[index].filter;
  filter->Stop();
  for (const auto& pin : PinsOf(filter.get())) {
    if (auto peer = PeerOf(pin.get())) {
      peer->Disconnect();
      pin->Disconnect();
    }
  }
  filter->SetSyncSource(nullptr);
  filter->JoinFilterGraph(nullptr, nullptr);
  fFilters.erase(fFilters.begin() + static_cast<std::ptrdiff_t>(index));
  std::lock_guard events(fEventLock);
  fCompletion.erase(filter.get());
  return S_OK;
}

HRESULT TFilterGraph::RemoveFilter(IBaseFilter* pFilter) {
  if (!pFilter) return E_POINTER;
  TBCAutoLock lock(fGraphLock);
  for (std::size_t i = 0; i < fFilters.size(); ++i) {
    if (fFilters[i].filter.get() != pFilter) continue;
    // The state is checked only once the filter is found, so an unknown filter gives
    // VFW_E_NOT_FOUND in any state.
    if (fState != State_Stopped) return VFW_E_NOT_STOPPED;
    return RemoveEntryLocked(i);
  }
  return VFW_E_NOT_FOUND;
}

HRESULT TFilterGraph::EnumFilters(IEnumFilters** ppEnum) {
  if (!ppEnum) return E_POINTER;
  TBCAutoLock lock(fGraphLock);
  // The enumerator gets its own list, taken under the lock, so later adds and removes do not
  // change it.
  std::vector<ComPtr<IBaseFilter>> filters;
  for (const auto& e : fFilters) filters.push_back(e.filter);
  *ppEnum = MakeCom<TBCEnumFilters>(std::move(filters)).Detach();
  return S_OK;
}

HRESULT TFilterGraph::FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) {
  if (!pName || !ppFilter) return E_POINTER;
  *ppFilter = nullptr;
  TBCAutoLock lock(fGraphLock);
  for (const auto& e : fFilters)
    if (e.name == ds::WideView(pName)) return CopyOut(e.filter.get(), ppFilter);
  return VFW_E_NOT_FOUND;
}

HRESULT TFilterGraph::ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) {
  if (!ppinOut || !ppinIn) return E_POINTER;
  TBCAutoLock lock(fGraphLock);
  const auto outFilter = FilterOf(ppinOut);
  const auto inFilter = FilterOf(ppinIn);
  // Checks run in order: null pins, membership of both owners, pin directions, then the stopped
  // state. A null pmt lets the pins choose the type.
  if (!outFilter || !inFilter || !ContainsLocked(outFilter.get()) ||
      !ContainsLocked(inFilter.get()))
    return VFW_E_NOT_IN_GRAPH;
  if (DirectionOf(ppinOut) != PINDIR_OUTPUT || DirectionOf(ppinIn) != PINDIR_INPUT)
    return VFW_E_INVALID_DIRECTION;
  if (fState != State_Stopped) return VFW_E_NOT_STOPPED;
  return ppinOut->Connect(ppinIn, pmt);
}

HRESULT TFilterGraph::Connect(IPin* ppinOut, IPin* ppinIn) {
  return ConnectDirect(ppinOut, ppinIn, nullptr);
}

HRESULT TFilterGraph::Disconnect(IPin* ppin) {
  if (!ppin) return E_POINTER;
  TBCAutoLock lock(fGraphLock);
  // Only the given pin is disconnected; its peer is left as it is, in any state.
  return ppin->Disconnect();
}

HRESULT TFilterGraph::Reconnect(IPin* ppin) { return ReconnectEx(ppin, nullptr); }

HRESULT TFilterGraph::ReconnectEx(IPin* ppin, const AM_MEDIA_TYPE* pmt) {
  if (!ppin) return E_POINTER;
  TBCAutoLock lock(fGraphLock);
  if (fState != State_Stopped) return VFW_E_NOT_STOPPED;
  const auto peer = PeerOf(ppin);
  if (!peer) return VFW_E_NOT_CONNECTED;
  ComPtr<IPin> out(ppin);
  ComPtr<IPin> in = peer;
  // Orients the pair so the output pin initiates, whichever end was passed.
  if (DirectionOf(ppin) == PINDIR_INPUT) std::swap(out, in);
  TBCMediaType current;
  out->ConnectionMediaType(&current);
  out->Disconnect();
  in->Disconnect();
  HRESULT hr = out->Connect(in.get(), pmt);
  // Fall back to the type the pins had.
  if (FAILED(hr) && pmt) hr = out->Connect(in.get(), &current);
  return hr;
}

// Building, rendering and source-loading are unsupported and return E_NOTIMPL with out-pointers
// cleared; logging, Abort and ShouldOperationContinue are accepted and do nothing.
HRESULT TFilterGraph::Render(IPin*) { return E_NOTIMPL; }
HRESULT TFilterGraph::RenderFile(LPCWSTR, LPCWSTR) { return E_NOTIMPL; }
HRESULT TFilterGraph::AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter** ppFilter) {
  if (ppFilter) *ppFilter = nullptr;
  return E_NOTIMPL;
}
HRESULT TFilterGraph::SetLogFile(DWORD_PTR) { return S_OK; }
HRESULT TFilterGraph::Abort() { return S_OK; }
HRESULT TFilterGraph::ShouldOperationContinue() { return S_OK; }
HRESULT TFilterGraph::AddSourceFilterForMoniker(IMoniker*, IBindCtx*, LPCWSTR,
                                                IBaseFilter** ppFilter) {
  if (ppFilter) *ppFilter = nullptr;
  return E_NOTIMPL;
}
HRESULT TFilterGraph::RenderEx(IPin*, DWORD, DWORD*) { return E_NOTIMPL; }

// ---------------------------------------------------------------------------
// Clock

REFERENCE_TIME TFilterGraph::ClockTimeLocked() {
  // With no clock, stream time is always computed from 0.
  REFERENCE_TIME now = 0;
  if (fClock) fClock->GetTime(&now);
  return now;
}

HRESULT TFilterGraph::SetSyncSourceLocked(IReferenceClock* clock) {
  // Every filter is told before the clock is stored. fClockChosen is set even for a null clock, so
  // the graph then runs without a clock and Pause picks no default.
  if (fState != State_Stopped) return VFW_E_NOT_STOPPED;
  for (const auto& e : fFilters) e.filter->SetSyncSource(clock);
  fClock = ComPtr<IReferenceClock>(clock);
  fClockChosen = true;
  return S_OK;
}

HRESULT TFilterGraph::SetDefaultSyncSource() {
  TBCAutoLock lock(fGraphLock);
  if (fState != State_Stopped) return VFW_E_NOT_STOPPED;
  // Takes the first filter, in list order, that exposes IReferenceClock and has a connected input
  // pin; if none does, the system clock.
  for (const auto& e : fFilters) {
    auto clock = e.filter.As<IReferenceClock>();
    if (!clock) continue;
    const auto pins = PinsOf(e.filter.get());
    const bool fed = std::any_of(pins.begin(), pins.end(), [](const ComPtr<IPin>& p) {
      return DirectionOf(p.get()) == PINDIR_INPUT && PeerOf(p.get());
    });
    if (fed) return SetSyncSourceLocked(clock.get());
  }
  return SetSyncSourceLocked(fSystemClock.get());
}

HRESULT TFilterGraph::SetSyncSource(IReferenceClock* pClock) {
  TBCAutoLock lock(fGraphLock);
  return SetSyncSourceLocked(pClock);
}

HRESULT TFilterGraph::GetSyncSource(IReferenceClock** pClock) {
  TBCAutoLock lock(fGraphLock);
  return CopyOut(fClock.get(), pClock);
}

HRESULT TFilterGraph::GetClassID(CLSID* pClassID) {
  if (!pClassID) return E_POINTER;
  *pClassID = CLSID_FilterGraph;
  return S_OK;
}

// ---------------------------------------------------------------------------
// State

std::vector<ComPtr<IBaseFilter>> TFilterGraph::SortedFiltersLocked() {
  // Downstream first: a filter comes after every filter its outputs feed.
  std::vector<ComPtr<IBaseFilter>> remaining;
  // Repeated passes each move out every filter whose output peers are no longer waiting. For
  // A->B->C the first pass takes C, the second B, the third A; a peer outside the graph never
  // blocks.
  for (const auto& e : fFilters) remaining.push_back(e.filter);
  std::vector<ComPtr<IBaseFilter>> sorted;
  while (!remaining.empty()) {
    bool progress = false;
    for (auto it = remaining.begin(); it != remaining.end();) {
      bool ready = true;
      for (const auto& pin : PinsOf(it->get())) {
        if (DirectionOf(pin.get()) != PINDIR_OUTPUT) continue;
        const auto peer = PeerOf(pin.get());
        if (!peer) continue;
        const auto down = FilterOf(peer.get());
        if (down && std::any_of(remaining.begin(), remaining.end(),
                                [&](const ComPtr<IBaseFilter>& f) { return f == down; })) {
          ready = false;
          break;
        }
      }
      if (ready) {
        sorted.push_back(*it);
        it = remaining.erase(it);
        progress = true;
      } else {
        ++it;
      }
    }
    if (!progress) {  // a cycle: take the rest as they are
      sorted.insert(sorted.end(), remaining.begin(), remaining.end());
      break;
    }
  }
  return sorted;
}

void TFilterGraph::BuildCompletionLocked() {
  // Counts the connected inputs of each renderer-like filter; one with no connected input is
  // skipped, so it never holds back completion. Example: renderers with 1 and 2 connected inputs
  // give an expected total of 3.
  std::map<IBaseFilter*, Completion> completion;
  int total = 0;
  for (const auto& e : fFilters) {
    const auto pins = PinsOf(e.filter.get());
    if (!IsRendererLike(e.filter.get(), pins)) continue;
    int inputs = 0;
    for (const auto& pin : pins)
      if (DirectionOf(pin.get()) == PINDIR_INPUT && PeerOf(pin.get())) ++inputs;
    if (inputs == 0) continue;
    completion[e.filter.get()] = Completion{inputs, 0};
    total += inputs;
  }
  std::lock_guard events(fEventLock);
  fCompletion = std::move(completion);
  fExpectedTotal = total;
  fReceivedTotal = 0;
  fCompleteSent = false;
}

void TFilterGraph::ResetCompletion() {
  {
    std::lock_guard events(fEventLock);
    // Expected counts stay; only the received counts and the sent flag are cleared, then the
    // queue's own completion state outside the event lock.
    for (auto& [filter, c] : fCompletion) c.received = 0;
    fReceivedTotal = 0;
    fCompleteSent = false;
  }
  fEvents.ResetCompletion();
}

HRESULT TFilterGraph::PauseLocked() {
  if (fState == State_Paused) return S_OK;
  if (fState == State_Stopped) {
    if (!fClockChosen) SetDefaultSyncSource();
    BuildCompletionLocked();
    fEvents.ResetCompletion();
    // From stopped the stream starts at 0; from running, stream time so far is kept. Example:
    // clock 5 s with fStart 2 s keeps 3 s, and a later Run at clock 10 s sets fStart to 7 s,
    // resuming at 3 s.
    fPausedStreamTime = 0;
  } else {
    fPausedStreamTime = ClockTimeLocked() - fStart;
  }
  HRESULT result = S_OK;
  for (const auto& f : SortedFiltersLocked()) {
    const HRESULT hr = f->Pause();
    // Every filter is still paused after a failure; the first failure is returned and the state
    // becomes paused regardless.
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  fState = State_Paused;
  if (FAILED(result)) return result;
  for (const auto& e : fFilters) {
    FILTER_STATE fs;
    // S_FALSE while any filter is still cueing.
    if (e.filter->GetState(0, &fs) == VFW_S_STATE_INTERMEDIATE) return S_FALSE;
  }
  return S_OK;
}

HRESULT TFilterGraph::RunLocked(std::optional<REFERENCE_TIME> tStart) {
  if (fState == State_Running) return S_OK;
  if (fState == State_Stopped) {
    const HRESULT hr = PauseLocked();
    if (FAILED(hr)) return hr;
  }
  // An explicit start time overrides the resume computation.
  fStart = tStart ? *tStart : ClockTimeLocked() - fPausedStreamTime;
  HRESULT result = S_OK;
  for (const auto& f : SortedFiltersLocked()) {
    const HRESULT hr = f->Run(fStart);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  fState = State_Running;
  return result;
}

HRESULT TFilterGraph::StopLocked(bool keepPosition) {
  if (fState == State_Stopped) return S_OK;
  // The position is read before the filters stop, since stopping would lose it.
  const std::optional<REFERENCE_TIME> position =
      keepPosition ? MediaPositionLocked() : std::nullopt;
  HRESULT result = S_OK;
  for (const auto& f : SortedFiltersLocked()) {
    const HRESULT hr = f->Stop();
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  fState = State_Stopped;
  fPausedStreamTime = 0;
  ResetCompletion();
  if (position) {
    // The next run resumes where this one stopped.
    LONGLONG target = 0;
    const auto paths = SeekPathsLocked();
    if (!paths.empty() && SUCCEEDED(ToFormatLocked(paths, *position, &target)))
      SeekLocked(&target, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  }
  return result;
}

HRESULT TFilterGraph::Run() {
  TBCAutoLock lock(fGraphLock);
  return RunLocked(std::nullopt);
}

HRESULT TFilterGraph::Run(REFERENCE_TIME tStart) {
  TBCAutoLock lock(fGraphLock);
  return RunLocked(tStart);
}

HRESULT TFilterGraph::Pause() {
  TBCAutoLock lock(fGraphLock);
  return PauseLocked();
}

HRESULT TFilterGraph::Stop() {
  TBCAutoLock lock(fGraphLock);
  return StopLocked(true);
}

HRESULT TFilterGraph::StateLocked(DWORD msTimeout, FILTER_STATE* state) {
  *state = fState;
  if (fState != State_Paused) return S_OK;
  std::vector<ComPtr<IBaseFilter>> filters;
  for (const auto& e : fFilters) filters.push_back(e.filter);
  // One deadline is shared by all filters: with 100 ms, a first filter taking 60 ms leaves about
  // 40 ms for the rest. INFINITE passes through unchanged.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(msTimeout);
  for (const auto& f : filters) {
    DWORD wait = msTimeout;
    if (msTimeout != INFINITE) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      wait = left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
    }
    FILTER_STATE fs;
    if (f->GetState(wait, &fs) == VFW_S_STATE_INTERMEDIATE) return VFW_S_STATE_INTERMEDIATE;
  }
  return S_OK;
}

HRESULT TFilterGraph::GetState(LONG msTimeout, OAFilterState* pfs) {
  if (!pfs) return E_POINTER;
  FILTER_STATE state;
  HRESULT hr;
  {
    TBCAutoLock lock(fGraphLock);
    // The LONG time-out becomes a DWORD, so -1 turns into INFINITE.
    hr = StateLocked(static_cast<DWORD>(msTimeout), &state);
  }
  *pfs = state;
  return hr;
}

HRESULT TFilterGraph::GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) {
  if (!State) return E_POINTER;
  TBCAutoLock lock(fGraphLock);
  return StateLocked(dwMilliSecsTimeout, State);
}

HRESULT TFilterGraph::StopWhenReady() {
  TBCAutoLock lock(fGraphLock);
  HRESULT hr = PauseLocked();
  if (FAILED(hr)) {
    StopLocked(false);
    return hr;
  }
  // Wait for every filter to cue, at most the cue time-out on the system
  // clock (a stream that never delivers must not block us).
  TBCEvent timeout;
  DWORD_PTR cookie = 0;
  REFERENCE_TIME now = 0;
  fSystemClock->GetTime(&now);
  // The event fires at now plus the cue time-out; if the advise fails, the poll loop waits without
  // a bound.
  const bool haveTimeout = SUCCEEDED(fSystemClock->AdviseTime(now, fCueTimeout, &timeout, &cookie));
  bool timedOut = false;
  for (const auto& e : fFilters) {
    FILTER_STATE fs;
    // Each GetState blocks for at most kCuePollMs, so the time-out is checked about every 10 ms.
    while (e.filter->GetState(kCuePollMs, &fs) == VFW_S_STATE_INTERMEDIATE) {
      if (haveTimeout && timeout.Check()) {
        timedOut = true;
        break;
      }
    }
    if (timedOut) break;
  }
  if (haveTimeout) fSystemClock->Unadvise(cookie);
  // Stops keeping the position, so the graph ends stopped at the cued position; S_FALSE reports a
  // time-out.
  StopLocked(true);
  return timedOut ? S_FALSE : S_OK;
}

HRESULT TFilterGraph::RenderFile(BSTR) { return E_NOTIMPL; }
HRESULT TFilterGraph::AddSourceFilter(BSTR, IDispatch** ppUnk) {
  if (ppUnk) *ppUnk = nullptr;
  return E_NOTIMPL;
}
HRESULT TFilterGraph::get_FilterCollection(IDispatch** ppUnk) {
  if (ppUnk) *ppUnk = nullptr;
  return E_NOTIMPL;
}
HRESULT TFilterGraph::get_RegFilterCollection(IDispatch** ppUnk) {
  if (ppUnk) *ppUnk = nullptr;
  return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// Events

HRESULT TFilterGraph::Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
  // With default handling, EC_COMPLETE is counted per renderer (param2 is the filter) up to its
  // expected count, and one EC_COMPLETE with S_OK is posted when the total is reached, once until
  // the next reset. With totals 1 and 2, three events post one; a fourth from the first renderer
  // is ignored.
  if (EventCode == EC_COMPLETE && fCompleteDefault.load()) {
    bool complete = false;
    {
      std::lock_guard events(fEventLock);
      auto it = fCompletion.find(reinterpret_cast<IBaseFilter*>(EventParam2));
      if (it == fCompletion.end()) return S_OK;  // not a stream end we wait for
      if (it->second.received < it->second.expected) {
        ++it->second.received;
        ++fReceivedTotal;
      }
      if (fReceivedTotal >= fExpectedTotal && !fCompleteSent) {
        fCompleteSent = true;
        complete = true;
      }
    }
    // Posted outside the event lock.
    if (complete) fEvents.Push(EC_COMPLETE, S_OK, 0);
    return S_OK;
  }
  fEvents.Push(EventCode, EventParam1, EventParam2);
  return S_OK;
}

HRESULT TFilterGraph::GetEventHandle(OAEVENT* hEvent) {
  if (!hEvent) return E_POINTER;
  *hEvent = reinterpret_cast<OAEVENT>(&fEvents.Handle());
  return S_OK;
}

HRESULT TFilterGraph::GetEvent(LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2,
                               LONG msTimeout) {
  if (!lEventCode || !lParam1 || !lParam2) return E_POINTER;
  TGraphEventQueue::Event e{};
  const HRESULT hr = fEvents.Get(&e, msTimeout);
  // On failure all out-values are zeroed so callers never read stale data.
  if (FAILED(hr)) {
    *lEventCode = 0;
    *lParam1 = *lParam2 = 0;
    return hr;
  }
  *lEventCode = e.code;
  *lParam1 = e.param1;
  *lParam2 = e.param2;
  return S_OK;
}

HRESULT TFilterGraph::WaitForCompletion(LONG msTimeout, LONG* pEvCode) {
  if (pEvCode) *pEvCode = 0;
  {
    TBCAutoLock lock(fGraphLock);
    // The graph lock is released before the wait, so other graph calls can proceed while it
    // blocks.
    if (fState != State_Running) return VFW_E_WRONG_STATE;
  }
  return fEvents.WaitForCompletion(msTimeout, pEvCode);
}

HRESULT TFilterGraph::CancelDefaultHandling(LONG lEvCode) {
  // Only EC_COMPLETE has default handling here; the flag is atomic and read by Notify without a
  // lock.
  if (lEvCode != EC_COMPLETE) return E_INVALIDARG;
  fCompleteDefault = false;
  return S_OK;
}

HRESULT TFilterGraph::RestoreDefaultHandling(LONG lEvCode) {
  if (lEvCode != EC_COMPLETE) return E_INVALIDARG;
  fCompleteDefault = true;
  return S_OK;
}

HRESULT TFilterGraph::FreeEventParams(LONG, LONG_PTR, LONG_PTR) {
  // No event of this framework carries allocated parameters.
  return S_OK;
}

HRESULT TFilterGraph::SetNotifyWindow(OAHWND hwnd, LONG lMsg, LONG_PTR lInstanceData) {
  fEvents.SetNotifyWindow(hwnd, static_cast<UINT>(lMsg), lInstanceData);
  return S_OK;
}

HRESULT TFilterGraph::SetNotifyFlags(LONG lNoNotifyFlags) {
  // Only 0 and AM_MEDIAEVENT_NONOTIFY are accepted.
  if (lNoNotifyFlags != 0 && lNoNotifyFlags != AM_MEDIAEVENT_NONOTIFY) return E_INVALIDARG;
  fEvents.SetNotifyFlags(lNoNotifyFlags);
  return S_OK;
}

HRESULT TFilterGraph::GetNotifyFlags(LONG* lplNoNotifyFlags) {
  if (!lplNoNotifyFlags) return E_POINTER;
  *lplNoNotifyFlags = fEvents.NotifyFlags();
  return S_OK;
}
