/*
 * Runs one push thread per connected source pin and lets the filter restart those threads around a
 * seek. StopThread sets the atomic flag under fStopLock, notifies the condition, calls WakeThread,
 * decommits the allocator and joins. With the base loop, the thread ends only through that stop,
 * because every way out of delivery waits in WaitForStopRequest. RestartStreams holds the filter
 * lock while it flushes, stops, repositions and restarts the streams.
 */
#include "directshow/source.h"

#include <vector>

#include "directshow/source_seeking.h"

// ---------------------------------------------------------------------------
// Stream

TBCSourceStream::TBCSourceStream(std::string objectName, TBCSource* source, std::string pinName)
    : TBCBaseOutputPin(std::move(objectName), source, &source->FilterLock(), std::move(pinName)),
      fSource(source) {}

// Stopping here keeps the thread from outliving the pin; with no thread it returns at once.
TBCSourceStream::~TBCSourceStream() { StopThread(); }

HRESULT TBCSourceStream::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IMediaSeeking::iid) {
    *ppv = nullptr;
    // *ppv is already null, so a source without seeking leaves it null and answers E_NOINTERFACE.
    TBCSourceSeeking* seeking = fSource->Seeking();
    if (!seeking) return E_NOINTERFACE;
    return seeking->NonDelegatingQueryInterface(riid, ppv);
  }
  return TBCBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT TBCSourceStream::OnThreadCreate() { return S_OK; }
HRESULT TBCSourceStream::OnThreadDestroy() { return S_OK; }

HRESULT TBCSourceStream::OnThreadStartPlay() {
  if (TBCSourceSeeking* seeking = fSource->Seeking())
    return DeliverNewSegment(seeking->StartPosition(), seeking->StopPosition(), seeking->Rate());
  return S_OK;
}

HRESULT TBCSourceStream::Active() {
  HRESULT hr = TBCBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  // The thread starts only after the base pin has activated.
  return StartThread();
}

HRESULT TBCSourceStream::Inactive() {
  // The thread is joined first, so no delivery runs while the base pin goes inactive.
  StopThread();
  return TBCBaseOutputPin::Inactive();
}

HRESULT TBCSourceStream::StartThread() {
  // A second call keeps the running thread, and an unconnected pin gets no thread, both with S_OK.
  if (fThread.joinable()) return S_OK;
  if (!IsConnected()) return S_OK;
  // The commit undoes StopThread's decommit, so a restarted thread can get buffers again.
  if (fAllocator) fAllocator->Commit();
  // The flag is cleared before the thread exists, so it cannot see the previous stop request.
  fStopRequested.store(false, std::memory_order_release);
  fThread = std::thread([this] { ThreadProc(); });
  return S_OK;
}

void TBCSourceStream::StopThread() {
  if (!fThread.joinable()) return;
  {
    // The flag is set under fStopLock so a waiter cannot test the predicate and then miss the
    // notification.
    std::lock_guard lock(fStopLock);
    fStopRequested.store(true, std::memory_order_release);
  }
  fStopCond.notify_all();
  WakeThread();
  // A GetDeliveryBuffer in progress fails at once.
  if (fAllocator) fAllocator->Decommit();
  fThread.join();
}

void TBCSourceStream::WakeThread() {}

void TBCSourceStream::WaitForStopRequest() {
  std::unique_lock lock(fStopLock);
  fStopCond.wait(lock, [this] { return StopRequested(); });
}

void TBCSourceStream::ThreadProc() {
  HRESULT hr = OnThreadCreate();
  // If either hook fails, the graph gets the error and end of stream, and the thread then idles
  // until stopped; OnThreadDestroy runs on both paths.
  if (SUCCEEDED(hr)) hr = OnThreadStartPlay();
  if (SUCCEEDED(hr)) {
    DoBufferProcessingLoop();
  } else {
    fFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
    DeliverEndOfStream();
    WaitForStopRequest();
  }
  OnThreadDestroy();
}

HRESULT TBCSourceStream::DoBufferProcessingLoop() {
  while (!StopRequested()) {
    ComPtr<IMediaSample> sample;
    HRESULT hr = GetDeliveryBuffer(sample.Put(), nullptr, nullptr, 0);
    if (FAILED(hr)) break;  // decommitted: stopping
    hr = FillBuffer(sample.get());
    // Only exactly S_OK delivers; S_FALSE or any other success code from FillBuffer ends the
    // stream without an error event.
    if (hr == S_OK) {
      hr = Deliver(sample.get());
      // Dropping the reference returns the buffer before the next GetDeliveryBuffer.
      sample = nullptr;
      // S_FALSE: downstream is flushing; a failure: it stopped taking data.
      if (hr == S_FALSE || FAILED(hr)) break;
      continue;
    }
    sample = nullptr;
    if (FAILED(hr)) fFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
    // A requested stop (a flush or Inactive) already ends the stream, so no end of stream is sent.
    if (!StopRequested()) DeliverEndOfStream();
    break;
  }
  WaitForStopRequest();
  return S_OK;
}

// ---------------------------------------------------------------------------
// Source filter

TBCSource::TBCSource(std::string objectName, const CLSID& clsid)
    : TBCBaseFilter(std::move(objectName), clsid) {}

TBCSource::~TBCSource() = default;

void TBCSource::EnableSeeking(std::unique_ptr<TBCSourceSeeking> seeking) {
  TBCAutoLock lock(fLock);
  fSeeking = std::move(seeking);
}

HRESULT TBCSource::OnPositionChange() { return S_OK; }

HRESULT TBCSource::RestartStreams() {
  TBCAutoLock lock(fLock);
  // No thread runs while stopped, so only the reposition is needed.
  if (IsStopped()) return OnPositionChange();
  std::vector<TBCSourceStream*> streams;
  const int n = GetPinCount();
  for (int i = 0; i < n; ++i) {
    auto* stream = dynamic_cast<TBCSourceStream*>(GetPin(i));
    if (stream && stream->IsConnected()) streams.push_back(stream);
  }
  // Unblock and empty the whole graph downstream, then stop our threads.
  for (auto* s : streams) s->DeliverBeginFlush();
  for (auto* s : streams) s->StopThread();
  HRESULT result = OnPositionChange();
  for (auto* s : streams) s->DeliverEndFlush();
  for (auto* s : streams) {
    const HRESULT hr = s->StartThread();
    // The result keeps the first failure, whether it came from OnPositionChange or a restart.
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}
