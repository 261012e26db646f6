// IMediaSeeking of the filter graph manager: one seeking path per source
// filter, found from the renderers upstream.

#include <algorithm>

#include "directshow/filter_graph_impl.h"
#include "directshow/graph_pins.h"

namespace {

std::vector<ComPtr<IPin>> InputPinsOf(IBaseFilter* filter) {
  return ds::PinsOf(filter, PINDIR_INPUT);
}

// Builds the whole output pin list only to test whether it is empty.
bool HasOutputPins(IBaseFilter* filter) { return !ds::PinsOf(filter, PINDIR_OUTPUT).empty(); }

using ds::FilterOf;
using ds::PeerOf;

// The filter at the start of the chain that feeds `input`.
ComPtr<IBaseFilter> SourceOf(IPin* input) {
  // Steps upstream one connection at a time, always taking the first connected input pin of each
  // filter it reaches.
  ComPtr<IPin> pin(input);
  for (int depth = 0; depth < 64; ++depth) {
    const auto peer = PeerOf(pin.get());
    // An unconnected input pin anywhere on the way means no source is found.
    if (!peer) return nullptr;
    const auto filter = FilterOf(peer.get());
    if (!filter) return nullptr;
    ComPtr<IPin> next;
    for (const auto& in : InputPinsOf(filter.get())) {
      if (PeerOf(in.get())) {
        next = in;
        break;
      }
    }
    // A filter with no connected input is where the chain starts.
    if (!next) return filter;
    pin = next;
  }
  // More than 64 hops, as in a loop of connections, gives null.
  return nullptr;
}

// A filter counts as a renderer if it sets the renderer misc flag or, failing that, has no output
// pins at all.
bool IsRenderer(IBaseFilter* filter) {
  if (auto flags = ComPtr<IBaseFilter>(filter).As<IAMFilterMiscFlags>()) {
    if (flags->GetMiscFlags() & AM_FILTER_MISC_FLAGS_IS_RENDERER) return true;
  }
  return !HasOutputPins(filter);
}

}  // namespace

// Each renderer input that is connected gives at most one path, and paths that end at the same
// non-null source are merged, so a source feeding two renderers is seeked once; the order follows
// fFilters and then pin enumeration.
std::vector<TFilterGraph::SeekPath> TFilterGraph::SeekPathsLocked() {
  std::vector<SeekPath> paths;
  for (const auto& e : fFilters) {
    if (!IsRenderer(e.filter.get())) continue;
    bool first = true;
    for (const auto& in : InputPinsOf(e.filter.get())) {
      const auto peer = PeerOf(in.get());
      // The flag is taken before the connection test, so the renderer's own seeking is tried only
      // when its first enumerated input is connected; if that pin is unconnected, the next input
      // gets the upstream pin's seeking.
      const bool firstPin = first;
      first = false;
      if (!peer) continue;
      const auto source = SourceOf(in.get());
      // Paths whose source is null are never merged with one another.
      if (source && std::any_of(paths.begin(), paths.end(),
                                [&](const SeekPath& p) { return p.source == source; }))
        continue;
      // The renderer's own seeking (it knows the last sample) for its first
      // input, the upstream pin's for the others.
      ComPtr<IMediaSeeking> seeking;
      if (firstPin) seeking = e.filter.As<IMediaSeeking>();
      if (!seeking) seeking = peer.As<IMediaSeeking>();
      // A pin offering no IMediaSeeking on either side gives no path.
      if (seeking) paths.push_back(SeekPath{seeking, source});
    }
  }
  return paths;
}

// Needs a non-empty paths, since it converts through the first path; each caller checks for
// emptiness first.
HRESULT TFilterGraph::ToFormatLocked(const std::vector<SeekPath>& paths, REFERENCE_TIME media,
                                     LONGLONG* out) {
  if (fTimeFormat == TIME_FORMAT_MEDIA_TIME) {
    *out = media;
    return S_OK;
  }
  return paths.front().seeking->ConvertTimeFormat(out, &fTimeFormat, media,
                                                  &TIME_FORMAT_MEDIA_TIME);
}

HRESULT TFilterGraph::ToMediaLocked(const std::vector<SeekPath>& paths, LONGLONG value,
                                    REFERENCE_TIME* media) {
  if (fTimeFormat == TIME_FORMAT_MEDIA_TIME) {
    *media = value;
    return S_OK;
  }
  return paths.front().seeking->ConvertTimeFormat(media, &TIME_FORMAT_MEDIA_TIME, value,
                                                  &fTimeFormat);
}

std::optional<REFERENCE_TIME> TFilterGraph::MediaPositionLocked() {
  const auto paths = SeekPathsLocked();
  if (paths.empty()) return std::nullopt;
  // MAX_TIME keeps the clamp below from capping the position when the duration can't be read or
  // converted.
  REFERENCE_TIME duration = MAX_TIME;
  {
    LONGLONG d = 0;
    REFERENCE_TIME media = 0;
    if (SUCCEEDED(paths.front().seeking->GetDuration(&d)) &&
        SUCCEEDED(ToMediaLocked(paths, d, &media)))
      duration = media;
  }
  // This sum survives only when the first path's current position can't be read or converted
  // outside the running-with-clock branch.
  REFERENCE_TIME position = fSeekBase + fPausedStreamTime;
  if (fState == State_Running && fClock) {
    // Playing: the clock tells how far the stream has come.
    const auto elapsed = static_cast<double>(ClockTimeLocked() - fStart) * fRate;
    // Example: fSeekBase 100,000,000 (10 s), 20,000,000 clock units since fStart at rate 1.5 gives
    // 100,000,000 + 30,000,000 = 130,000,000.
    position = fSeekBase + static_cast<REFERENCE_TIME>(elapsed);
  } else {
    // Paused or stopped: the last sample drawn or shown (or the seek target).
    LONGLONG value = 0;
    REFERENCE_TIME media = 0;
    if (SUCCEEDED(paths.front().seeking->GetCurrentPosition(&value)) &&
        SUCCEEDED(ToMediaLocked(paths, value, &media)))
      position = media;
  }
  // Example: a computed 52 s against a 50 s duration reports 50 s; a negative value reports 0.
  return std::clamp<REFERENCE_TIME>(position, 0, duration);
}

HRESULT TFilterGraph::SeekLocked(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                                 DWORD dwStopFlags) {
  const auto paths = SeekPathsLocked();
  if (paths.empty()) return E_NOTIMPL;
  const bool wasRunning = fState == State_Running;
  if (wasRunning) {
    // Every filter is paused first so no stream runs while its position changes; the same sorted
    // order is used to restart them.
    for (const auto& f : SortedFiltersLocked()) f->Pause();
  }
  HRESULT result = E_NOTIMPL;
  bool any = false;
  LONGLONG returnedCurrent = pCurrent ? *pCurrent : 0;
  LONGLONG returnedStop = pStop ? *pStop : 0;
  for (const auto& path : paths) {
    // Each path gets fresh copies of the caller's values, so one path rewriting its times can't
    // change what the next one is given.
    LONGLONG current = pCurrent ? *pCurrent : 0;
    LONGLONG stop = pStop ? *pStop : 0;
    const HRESULT hr = path.seeking->SetPositions(pCurrent ? &current : nullptr, dwCurrentFlags,
                                                  pStop ? &stop : nullptr, dwStopFlags);
    // The first path that succeeds decides the result and the times handed back.
    if (SUCCEEDED(hr) && !any) {
      any = true;
      result = hr;
      returnedCurrent = current;
      returnedStop = stop;
    } else if (FAILED(hr) && !any) {
      result = hr;
    }
  }
  // Only a change of the current position rebases stream time; a seek that sets just the stop
  // position leaves fSeekBase and completion alone.
  if (any && (dwCurrentFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning) {
    // Stream time 0 is now the new position; every stream ends anew.
    LONGLONG value = 0;
    REFERENCE_TIME media = 0;
    // The new base comes from the first path, whichever path succeeded; if that read fails,
    // fSeekBase is kept, but the paused stream time is still zeroed.
    if (SUCCEEDED(paths.front().seeking->GetPositions(&value, nullptr)) &&
        SUCCEEDED(ToMediaLocked(paths, value, &media)))
      fSeekBase = media;
    fPausedStreamTime = 0;
    ResetCompletion();
  }
  if (pCurrent && (dwCurrentFlags & AM_SEEKING_ReturnTime)) *pCurrent = returnedCurrent;
  if (pStop && (dwStopFlags & AM_SEEKING_ReturnTime)) *pStop = returnedStop;
  if (wasRunning) {
    // A fresh start time makes the elapsed time in MediaPositionLocked count from the seek, not
    // from the earlier run.
    fStart = ClockTimeLocked();
    for (const auto& f : SortedFiltersLocked()) f->Run(fStart);
  }
  return result;
}

HRESULT TFilterGraph::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                                   DWORD dwStopFlags) {
  TBCAutoLock lock(fGraphLock);
  return SeekLocked(pCurrent, dwCurrentFlags, pStop, dwStopFlags);
}

HRESULT TFilterGraph::GetCurrentPosition(LONGLONG* pCurrent) {
  if (!pCurrent) return E_POINTER;
  TBCAutoLock lock(fGraphLock);
  const auto media = MediaPositionLocked();
  if (!media) return E_NOTIMPL;
  // The paths are gathered again here, after MediaPositionLocked found at least one.
  return ToFormatLocked(SeekPathsLocked(), *media, pCurrent);
}

HRESULT TFilterGraph::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
  TBCAutoLock lock(fGraphLock);
  if (pCurrent) {
    // The current position is read first; its failure returns before the stop is touched.
    const HRESULT hr = GetCurrentPosition(pCurrent);
    if (FAILED(hr)) return hr;
  }
  if (pStop) return GetStopPosition(pStop);
  return S_OK;
}

HRESULT TFilterGraph::GetCapabilities(DWORD* pCapabilities) {
  if (!pCapabilities) return E_POINTER;
  TBCAutoLock lock(fGraphLock);
  const auto paths = SeekPathsLocked();
  if (paths.empty()) return E_NOTIMPL;
  // Starts with every bit set and ANDs in each path, so only capabilities all paths share remain;
  // a path whose query fails adds no restriction.
  DWORD caps = ~DWORD{0};
  for (const auto& p : paths) {
    DWORD c = 0;
    if (SUCCEEDED(p.seeking->GetCapabilities(&c))) caps &= c;
  }
  *pCapabilities = caps;
  return S_OK;
}

HRESULT TFilterGraph::CheckCapabilities(DWORD* pCapabilities) {
  if (!pCapabilities) return E_POINTER;
  DWORD caps = 0;
  const HRESULT hr = GetCapabilities(&caps);
  if (FAILED(hr)) return hr;
  const DWORD asked = *pCapabilities;
  *pCapabilities &= caps;
  if (*pCapabilities == asked) return S_OK;
  // Example: asking 0b0110 against 0b0011 leaves 0b0010, a partial match and S_FALSE; nothing left
  // gives E_FAIL.
  return *pCapabilities ? S_FALSE : E_FAIL;
}

HRESULT TFilterGraph::IsFormatSupported(const GUID* pFormat) {
  if (!pFormat) return E_POINTER;
  TBCAutoLock lock(fGraphLock);
  const auto paths = SeekPathsLocked();
  // Without paths, only media time counts as supported.
  if (paths.empty()) return *pFormat == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
  for (const auto& p : paths)
    if (p.seeking->IsFormatSupported(pFormat) != S_OK) return S_FALSE;
  return S_OK;
}

HRESULT TFilterGraph::QueryPreferredFormat(GUID* pFormat) {
  if (!pFormat) return E_POINTER;
  *pFormat = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

HRESULT TFilterGraph::GetTimeFormat(GUID* pFormat) {
  if (!pFormat) return E_POINTER;
  TBCAutoLock lock(fGraphLock);
  *pFormat = fTimeFormat;
  return S_OK;
}

HRESULT TFilterGraph::IsUsingTimeFormat(const GUID* pFormat) {
  if (!pFormat) return E_POINTER;
  TBCAutoLock lock(fGraphLock);
  return *pFormat == fTimeFormat ? S_OK : S_FALSE;
}

HRESULT TFilterGraph::SetTimeFormat(const GUID* pFormat) {
  if (!pFormat) return E_POINTER;
  TBCAutoLock lock(fGraphLock);
  // TIME_FORMAT_NONE is stored as media time.
  const GUID format = *pFormat == TIME_FORMAT_NONE ? TIME_FORMAT_MEDIA_TIME : *pFormat;
  const auto paths = SeekPathsLocked();
  for (const auto& p : paths) {
    if (FAILED(p.seeking->SetTimeFormat(&format))) {
      // On a failure, every path, including ones not yet changed, is set back to the format the
      // graph still holds.
      for (const auto& q : paths) q.seeking->SetTimeFormat(&fTimeFormat);
      return E_INVALIDARG;
    }
  }
  // With no paths, nothing can convert, so only media time is accepted.
  if (paths.empty() && format != TIME_FORMAT_MEDIA_TIME) return E_INVALIDARG;
  fTimeFormat = format;
  return S_OK;
}

HRESULT TFilterGraph::GetDuration(LONGLONG* pDuration) {
  if (!pDuration) return E_POINTER;
  TBCAutoLock lock(fGraphLock);
  const auto paths = SeekPathsLocked();
  if (paths.empty()) return E_NOTIMPL;
  HRESULT result = E_NOTIMPL;
  LONGLONG longest = 0;
  for (const auto& p : paths) {
    LONGLONG d = 0;
    if (SUCCEEDED(p.seeking->GetDuration(&d))) {
      result = S_OK;
      // The longest duration wins; paths whose query fails are skipped, and E_NOTIMPL comes back
      // only when none answers.
      longest = std::max(longest, d);
    }
  }
  if (SUCCEEDED(result)) *pDuration = longest;
  return result;
}

HRESULT TFilterGraph::GetStopPosition(LONGLONG* pStop) {
  if (!pStop) return E_POINTER;
  TBCAutoLock lock(fGraphLock);
  const auto paths = SeekPathsLocked();
  if (paths.empty()) return E_NOTIMPL;
  return paths.front().seeking->GetStopPosition(pStop);
}

HRESULT TFilterGraph::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat,
                                        LONGLONG Source, const GUID* pSourceFormat) {
  if (!pTarget) return E_POINTER;
  TBCAutoLock lock(fGraphLock);
  // A null format pointer means the graph's current format, so two nulls return Source unchanged
  // without needing any path.
  const GUID target = pTargetFormat ? *pTargetFormat : fTimeFormat;
  const GUID source = pSourceFormat ? *pSourceFormat : fTimeFormat;
  if (target == source) {
    *pTarget = Source;
    return S_OK;
  }
  const auto paths = SeekPathsLocked();
  if (paths.empty()) return E_NOTIMPL;
  return paths.front().seeking->ConvertTimeFormat(pTarget, &target, Source, &source);
}

HRESULT TFilterGraph::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) {
  if (pEarliest) *pEarliest = 0;
  if (pLatest) return GetDuration(pLatest);
  return S_OK;
}

HRESULT TFilterGraph::SetRate(double dRate) {
  // Written as a negated test so that zero, negatives and NaN are all rejected.
  if (!(dRate > 0)) return E_INVALIDARG;
  TBCAutoLock lock(fGraphLock);
  const auto paths = SeekPathsLocked();
  if (paths.empty()) return E_NOTIMPL;
  // Keep the position continuous across the change.
  const auto position = MediaPositionLocked();
  for (const auto& p : paths) {
    const HRESULT hr = p.seeking->SetRate(dRate);
    if (FAILED(hr)) {
      // One failure rolls every path back to the rate still stored in fRate.
      for (const auto& q : paths) q.seeking->SetRate(fRate);
      return hr;
    }
  }
  if (position && fState == State_Running) {
    // Example: at 13 s a change to rate 2 sets the base to 13 s and restarts the clock origin, so
    // one clock second later the position reads 15 s.
    fSeekBase = *position;
    fStart = ClockTimeLocked();
  }
  fRate = dRate;
  return S_OK;
}

HRESULT TFilterGraph::GetRate(double* pdRate) {
  if (!pdRate) return E_POINTER;
  TBCAutoLock lock(fGraphLock);
  const auto paths = SeekPathsLocked();
  // Falls back to the stored rate when there are no paths or the first one can't answer.
  if (!paths.empty() && SUCCEEDED(paths.front().seeking->GetRate(pdRate))) return S_OK;
  *pdRate = fRate;
  return S_OK;
}

HRESULT TFilterGraph::GetPreroll(LONGLONG* pllPreroll) {
  if (!pllPreroll) return E_POINTER;
  *pllPreroll = 0;
  return S_OK;
}
