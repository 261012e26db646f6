/*
 * Drives one demux thread and one packet queue per output slot from the application threads. Load
 * opens the demuxer, lists the selectable streams, makes a pin for each stream group present and
 * installs seeking. Pause starts the demux thread, and Stop, seeks, key-frame probes and stream
 * switches join it through StopDemux. DemuxLoop routes each packet to the slot carrying its
 * stream, applies that slot's key-frame, time-stamp and stop-position filters, and pushes it to
 * the queue its pin drains. SwitchStream flushes only the switched pin, moves the demuxer back and
 * has the other slots skip what they already queued.
 */
#include "filters/splitter/module/splitter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "directshow/wide_string.h"
#include "filters/codec_format.h"

namespace {

constexpr const char* kNoSubtitles = "No subtitles";
// Indexed by slot number, which is also the TStreamGroup value (see SlotOfGroup).
constexpr std::array<const char*, TLAVSplitter::kSlots> kPinNames{"Video", "Audio", "Subtitle"};

// Any kind other than video or audio is typed as subtitles.
const GUID& MajorTypeOf(TCodecKind kind) {
  switch (kind) {
    case TCodecKind::Video:
      return MEDIATYPE_Video;
    case TCodecKind::Audio:
      return MEDIATYPE_Audio;
    default:
      return MEDIATYPE_Subtitle;
  }
}

}  // namespace

TLAVSplitter::TLAVSplitter() : ComExtend("LAV Splitter", CLSID_LAVSplitter) {
  ff::ConfigureLogging();
}

TLAVSplitter::~TLAVSplitter() {
  // The demux thread is joined before the pins are destroyed, because DemuxLoop reaches them
  // through PinOfSlot.
  StopDemux();
  for (auto& pin : fPins) pin.reset();
}

// Examples: "25000" gives 25 s; "0", "-5", "12abc" or an empty value fall back to the 10 s
// default; a value too large for strtoll sets ERANGE and gives the one-hour maximum.
std::chrono::milliseconds TLAVSplitter::NetworkTimeout() {
  if (const char* v = std::getenv("LUMORA_NETWORK_TIMEOUT_MS")) {
    char* end = nullptr;
    // Cleared so that ERANGE afterwards can only come from this strtoll.
    errno = 0;
    const long long ms = std::strtoll(v, &end, 10);
    // A number too large for any clock (out of range included) is the
    // longest time-out; anything that is not a positive number is ignored.
    if (end != v && *end == '\0' && ms > 0)
      return errno == ERANGE || ms > kMaxNetworkTimeout.count() ? kMaxNetworkTimeout
                                                                : std::chrono::milliseconds(ms);
  }
  return kDefaultNetworkTimeout;
}

// ---------------------------------------------------------------------------
// IFileSourceFilter

HRESULT TLAVSplitter::Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE*) {
  if (!pszFileName) return E_POINTER;
  TBCAutoLock lock(FilterLock());
  // A filter loads once; a second Load fails without touching the open input.
  if (fDemuxer) return E_UNEXPECTED;
  fFileName = std::u16string(ds::WideView(pszFileName));
  const HRESULT hr = LoadLocked(ds::ToUtf8(fFileName));
  if (FAILED(hr)) {
    fDemuxer.reset();
    fStreams.clear();
    fEntries.clear();
  }
  return hr;
}

HRESULT TLAVSplitter::LoadLocked(const std::string& url) {
  auto demuxer = std::make_unique<TDemuxer>();
  const HRESULT hr = demuxer->Open(url, NetworkTimeout());
  if (FAILED(hr)) return hr;
  fDemuxer = std::move(demuxer);
  fStreams = DescribeStreams(*fDemuxer->Context());

  TSelectionRules rules;
  rules.audioLanguages = ParseLanguageList(fAudioLanguages);
  rules.subtitleLanguages = ParseLanguageList(fSubtitleLanguages);
  rules.subtitleMode = fSubtitleMode;
  rules.preferHighQualityAudio = fPreferHQAudio;

  bool hasSubtitles = false;
  // Groups are visited in slot order, and within each every stream of that group gets an entry in
  // stream order; the subtitle group then adds a "No subtitles" entry. Example: streams video,
  // audio, audio, subtitle give entries 0, 1, 2, 3, then -1, all grouped accordingly.
  for (int g = 0; g < kSlots; ++g) {
    const auto group = static_cast<TStreamGroup>(g);
    for (int i = 0; i < static_cast<int>(fStreams.size()); ++i)
      if (fStreams[i].group == group) fEntries.push_back({i, group});
    const auto first = std::find_if(fStreams.begin(), fStreams.end(),
                                    [&](const TStreamInfo& s) { return s.group == group; });
    if (first == fStreams.end()) continue;
    if (group == TStreamGroup::Subtitle) {
      hasSubtitles = true;
      fEntries.push_back({-1, group});
    }
    // ChooseStream may choose nothing (-1): the slot then carries no stream, but the pin still
    // gets the type of the group's first stream.
    const int chosen = ChooseStream(fStreams, group, rules);
    fSlots[g].stream = chosen >= 0 ? fStreams[chosen].index : -1;
    const int typeStream = chosen >= 0 ? fStreams[chosen].index : first->index;
    fPins[g] = std::make_unique<TSplitterPin>(this, g, kPinNames[g], StreamType(typeStream));
  }
  (void)hasSubtitles;
  // Seeks are positioned on the selected video stream, or on none when the video slot carries no
  // stream.
  fVideoStream = fSlots[0].stream;

  const REFERENCE_TIME duration = fDemuxer->Duration();
  auto seeking = std::make_unique<TSplitterSeeking>(this, duration);
  // Position, stop and duration can always be read; the three seek capabilities are added only
  // when the demuxer reports the input seekable.
  DWORD caps = AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
  if (fDemuxer->Seekable())
    caps |= AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards;
  seeking->SetCapabilities(caps);
  EnableSeeking(std::move(seeking));
  fSegmentStart = 0;
  // A duration of zero or less leaves the segment open-ended.
  fSegmentStop = duration > 0 ? duration : MAX_TIME;
  // The setting is in megabytes; the shift gives bytes, so 256 becomes 268435456.
  fQueues.SetMemoryLimit(static_cast<std::size_t>(fQueueMemMB) << 20);
  IncrementPinVersion();
  return S_OK;
}

HRESULT TLAVSplitter::GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) {
  if (!ppszFileName) return E_POINTER;
  TBCAutoLock lock(FilterLock());
  *ppszFileName = nullptr;
  if (!fDemuxer) return E_FAIL;
  *ppszFileName = ds::CoTaskStrDup(fFileName);
  if (!*ppszFileName) return E_OUTOFMEMORY;
  if (pmt) {
    *pmt = AM_MEDIA_TYPE{};
    pmt->majortype = MEDIATYPE_Stream;
  }
  return S_OK;
}

// Takes an AVStream index, not an fStreams index; an index the demuxer does not know gives an
// empty type.
TBCMediaType TLAVSplitter::StreamType(int streamIndex) const {
  TBCMediaType mt;
  const AVStream* st = fDemuxer->Stream(streamIndex);
  if (!st) return mt;
  const TCodecFormat format = ff::CodecFormatOf(*st);
  mt.SetType(&MajorTypeOf(format.kind));
  mt.SetSubtype(&MEDIASUBTYPE_LumoraCodec);
  mt.SetTemporalCompression(true);
  mt.SetVariableSize();
  const AVCodecParameters* p = st->codecpar;
  // A negative extradata size is passed as zero length.
  WriteCodecFormat(
      mt, format,
      {p->extradata,
       p->extradata_size > 0 ? static_cast<std::size_t>(p->extradata_size) : std::size_t{0}});
  return mt;
}

TSplitterPin* TLAVSplitter::PinOfSlot(int slot) const {
  // An out-of-range slot and a slot without a pin both give null.
  return slot >= 0 && slot < kSlots ? fPins[static_cast<std::size_t>(slot)].get() : nullptr;
}

// ---------------------------------------------------------------------------
// State changes

HRESULT TLAVSplitter::Pause() {
  TBCAutoLock lock(FilterLock());
  // Read before the base Pause changes the state.
  const bool wasStopped = IsStopped();
  const HRESULT hr = ComExtend::Pause();
  if (FAILED(hr) || !fDemuxer) return hr;
  // StartDemux does nothing while a thread is still joinable, so a thread kept reading by a
  // non-seekable Stop goes on; one stopped by a key-frame probe is started again here.
  if (wasStopped || !fDemuxThread.joinable()) {
    for (int s = 0; s < kSlots; ++s) {
      TSplitterPin* pin = PinOfSlot(s);
      // An unconnected pin's queue is always empty and, if open, would keep the soft limit from
      // ever applying to the others.
      fQueues.SetOpen(s, pin && pin->IsConnected());
    }
    // Set by Stop and SnapToKeyFrame; the demuxer is repositioned before the thread starts so
    // reading begins at the segment start.
    if (fNeedSeek) {
      SeekDemuxer(SegmentStart());
      fNeedSeek = false;
    }
    StartDemux();
  }
  return hr;
}

HRESULT TLAVSplitter::Run(REFERENCE_TIME tStart) {
  TBCAutoLock lock(FilterLock());
  // From stopped, Pause runs first so the queues and demux thread are set up before the base Run.
  if (IsStopped()) {
    const HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  return ComExtend::Run(tStart);
}

HRESULT TLAVSplitter::Stop() {
  TBCAutoLock lock(FilterLock());
  // A stream that cannot seek (a server without Range support) cannot start
  // again at the segment start: reading goes on, what is queued is kept,
  // and the next run continues where the stream is.
  const bool keepReading = fDemuxer && !fDemuxer->Seekable();
  if (!keepReading) StopDemux();
  const HRESULT hr = ComExtend::Stop();
  if (keepReading) {
    // Ends the pins delivered before the stop do not count for the next run:
    // a pin whose queue has run dry after the demuxer finished gets its end
    // again.
    if (fDemuxEnded.load())
      for (int s = 0; s < kSlots; ++s)
        if (PinOfSlot(s) && fQueues.Count(s) == 0) fQueues.Push(s, TQueuedPacket{});
    return hr;
  }
  // Cleared only after the thread has been joined, so nothing can be pushed behind the clear.
  fQueues.ClearAll();
  // The next run starts again at the segment start.
  if (fDemuxer) fNeedSeek = true;
  return hr;
}

// ---------------------------------------------------------------------------
// Demux thread

void TLAVSplitter::OnEndOfStream() {
  // Counts down only while a failure is pending; without one a pin's end is not counted.
  if (SUCCEEDED(fStreamFailure.load())) return;
  // fetch_sub returns the old value, so the pin taking the count from 1 to 0 reports. Example: two
  // open pins store 2; the first end leaves 1, the second sees 1 and raises the event.
  if (fPendingEnds.fetch_sub(1) == 1) NotifyStreamFailure();
}

void TLAVSplitter::NotifyStreamFailure() {
  // The exchange empties the failure, so a second call reports nothing.
  const HRESULT failure = fStreamFailure.exchange(S_OK);
  if (FAILED(failure)) NotifyEvent(EC_ERRORABORT, failure, 0);
}

void TLAVSplitter::StartDemux() {
  // Does nothing while a thread object is joinable, even if its loop has already returned.
  if (fDemuxThread.joinable() || !fDemuxer) return;
  // A failure not yet reported belongs to the data just dropped.
  fStreamFailure.store(S_OK);
  fDemuxStop = false;
  // The abort, interrupt and ended flags are reset before the thread exists, so the new loop sees
  // none left from the last stop.
  fDemuxer->ClearAbort();
  fQueues.Resume();
  fDemuxEnded = false;
  fDemuxThread = std::thread([this] {
    DemuxLoop();
    // Set when the loop returns for any reason; Stop's keep-reading path uses it to give dry pins
    // their end again.
    fDemuxEnded = true;
  });
}

void TLAVSplitter::StopDemux() {
  if (!fDemuxThread.joinable()) return;
  // Each place the thread can block is released: the stop flag between reads, Abort for a blocking
  // read, Interrupt for a full queue. After the join the flags are reset so later reads and waits
  // are not cut short.
  fDemuxStop = true;
  if (fDemuxer) fDemuxer->Abort();
  fQueues.Interrupt();
  fDemuxThread.join();
  fDemuxStop = false;
  if (fDemuxer) fDemuxer->ClearAbort();
  fQueues.Resume();
}

void TLAVSplitter::ResetSlots() {
  for (TSlotState& s : fSlots) {
    s.ended = false;
    s.waitKeyFrame = false;
    s.skipUntilDts.reset();
    s.dropBefore.reset();
    s.lastQueuedDts.reset();
  }
}

// Clears every slot's filters and end flag after the seek, so no skip, key-frame wait or ended
// state from before carries into the new position.
void TLAVSplitter::SeekDemuxer(REFERENCE_TIME t) {
  fDemuxer->Seek(t, fVideoStream);
  ResetSlots();
  for (auto& pin : fPins)
    if (pin) {
      pin->MarkDiscontinuity();
      pin->ResetLastDelivered();
    }
}

void TLAVSplitter::QueueEndOfStream(int slot) {
  TSlotState& s = fSlots[static_cast<std::size_t>(slot)];
  // One end per slot; later calls do nothing until ResetSlots or a switch clears ended.
  if (s.ended) return;
  s.ended = true;
  fQueues.Push(slot, TQueuedPacket{});
}

void TLAVSplitter::DemuxLoop() {
  // Null without a seeking object; stop-position checks are then skipped.
  TBCSourceSeeking* seeking = Seeking();
  for (;;) {
    if (fDemuxStop.load()) return;
    ff::PacketPtr pkt(av_packet_alloc());
    // An allocation failure ends the loop without queuing any end.
    if (!pkt) return;
    const int err = fDemuxer->Read(pkt.get());
    // Checked again because an abort from StopDemux makes Read fail, which must not be taken for
    // the end of the file.
    if (fDemuxStop.load()) return;
    if (err < 0) {
      // End of file, or a read error: every open pin ends its stream after
      // what it has queued, so what arrived is played. A failure is reported
      // when the last of them is about to deliver its end (so the graph's
      // error event comes before its end of stream).
      const HRESULT failure = fDemuxer->ReadFailure(err);
      if (FAILED(failure)) {
        // Counts connected pins whose end is still ahead; OnEndOfStream counts each one down, and
        // with none the failure is raised at once.
        int open = 0;
        for (int s = 0; s < kSlots; ++s)
          if (TSplitterPin* pin = PinOfSlot(s); pin && pin->IsConnected() && !fSlots[s].ended)
            ++open;
        fPendingEnds.store(open);
        fStreamFailure.store(failure);
        if (open == 0) NotifyStreamFailure();
      }
      // Every slot with a pin gets its end, connected or not, and slots already ended are skipped
      // by QueueEndOfStream.
      for (int s = 0; s < kSlots; ++s)
        if (PinOfSlot(s)) QueueEndOfStream(s);
      return;
    }
    int slot = -1;
    // Packets of streams no slot carries are dropped.
    for (int s = 0; s < kSlots; ++s)
      if (fSlots[s].stream >= 0 && fSlots[s].stream == pkt->stream_index) slot = s;
    if (slot < 0) continue;
    TSlotState& state = fSlots[static_cast<std::size_t>(slot)];
    if (state.ended) continue;

    const std::optional<REFERENCE_TIME> t = fDemuxer->PacketTime(*pkt);
    const REFERENCE_TIME duration = fDemuxer->PacketDuration(*pkt);
    // After a video switch, packets are dropped up to the first key frame so decoding restarts on
    // one.
    if (state.waitKeyFrame) {
      if (!(pkt->flags & AV_PKT_FLAG_KEY)) continue;
      state.waitKeyFrame = false;
    }
    // Example for the skip below: last queued dts 9000, demuxer moved back; packets with dts 8000
    // to 9000 or none are dropped, and 9040 is queued and ends the skip.
    const std::int64_t dts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
    if (state.skipUntilDts) {
      if (dts == AV_NOPTS_VALUE || dts <= *state.skipUntilDts) continue;
      state.skipUntilDts.reset();
    }
    if (state.dropBefore) {
      // Example: a packet at 5.0 s lasting 0.04 s with dropBefore 6.0 s is dropped; the first one
      // ending at or after 6.0 s, or without a time, ends the filter.
      if (t && *t + duration < *state.dropBefore) continue;
      state.dropBefore.reset();
    }
    if (t && seeking) {
      const REFERENCE_TIME stop = seeking->StopPosition();
      const REFERENCE_TIME total = seeking->Duration();
      // Applies only with a known duration and a stop before it; the slot reaching the stop gets
      // its end, and the loop returns once every slot with a pin has ended.
      if (total > 0 && stop < total && *t >= stop) {
        QueueEndOfStream(slot);
        bool all = true;
        for (int s = 0; s < kSlots; ++s)
          if (PinOfSlot(s) && !fSlots[s].ended) all = false;
        if (all) return;
        continue;
      }
    }

    TQueuedPacket item;
    // An item without a time has neither start nor stop; a stop is set only for a positive
    // duration.
    if (t) {
      item.hasTime = true;
      item.start = *t;
      if (duration > 0) {
        item.hasStop = true;
        item.stop = *t + duration;
      }
    }
    // Remembered so a later stream switch can make this slot skip re-read packets up to here.
    if (dts != AV_NOPTS_VALUE) state.lastQueuedDts = dts;
    item.packet = std::move(pkt);
    // False only after Interrupt from StopDemux; the packet is then dropped.
    if (!fQueues.WaitForSpace(slot)) return;
    fQueues.Push(slot, std::move(item));
  }
}

// ---------------------------------------------------------------------------
// Seeking

HRESULT TLAVSplitter::OnSeek() {
  TBCAutoLock lock(FilterLock());
  if (!fDemuxer) return E_UNEXPECTED;
  // The thread must be stopped before the queues, segment and demuxer position change under it.
  StopDemux();
  fQueues.ClearAll();
  TBCSourceSeeking* seeking = Seeking();
  // Without a seeking object the segment is the whole stream.
  fSegmentStart = seeking ? seeking->StartPosition() : 0;
  fSegmentStop = seeking ? seeking->StopPosition() : MAX_TIME;
  const HRESULT hr = RestartStreams();
  fQueues.ClearAll();
  SeekDemuxer(SegmentStart());
  fNeedSeek = false;
  // Started again only when paused or running; a stopped filter starts it in Pause, already
  // positioned since fNeedSeek is false.
  if (IsActive()) StartDemux();
  return hr;
}

REFERENCE_TIME TLAVSplitter::SnapToKeyFrame(REFERENCE_TIME t) {
  TBCAutoLock lock(FilterLock());
  // With no video stream nothing is snapped; the target comes back unchanged.
  if (!fDemuxer || fVideoStream < 0) return t;
  // The demuxer is probed with the demux thread stopped; the seek that
  // follows positions it again and restarts the thread.
  StopDemux();
  const std::optional<REFERENCE_TIME> key = fDemuxer->KeyFrameAtOrBefore(fVideoStream, t);
  fNeedSeek = true;
  // A key frame before zero is clamped to zero; when none is found the target is kept.
  return key ? std::max<REFERENCE_TIME>(*key, 0) : t;
}

// ---------------------------------------------------------------------------
// IAMStreamSelect

HRESULT TLAVSplitter::Count(DWORD* pcStreams) {
  if (!pcStreams) return E_POINTER;
  TBCAutoLock lock(FilterLock());
  *pcStreams = static_cast<DWORD>(fEntries.size());
  return S_OK;
}

HRESULT TLAVSplitter::Info(LONG lIndex, AM_MEDIA_TYPE** ppmt, DWORD* pdwFlags, LCID* plcid,
                           DWORD* pdwGroup, LPWSTR* ppszName, IUnknown** ppObject,
                           IUnknown** ppUnk) {
  TBCAutoLock lock(FilterLock());
  if (ppmt) *ppmt = nullptr;
  if (ppszName) *ppszName = nullptr;
  if (ppObject) *ppObject = nullptr;
  if (ppUnk) *ppUnk = nullptr;
  // Out of range: S_FALSE, with the out pointers already nulled.
  if (lIndex < 0 || lIndex >= static_cast<LONG>(fEntries.size())) return S_FALSE;
  const TEntry& e = fEntries[static_cast<std::size_t>(lIndex)];
  const int slot = SlotOfGroup(e.group);
  const int selected = fSlots[static_cast<std::size_t>(slot)].stream;
  const TStreamInfo* info = e.stream >= 0 ? &fStreams[static_cast<std::size_t>(e.stream)] : nullptr;
  // The "No subtitles" entry is enabled exactly when the subtitle slot carries no stream, and a
  // stream entry when it is the one its slot carries.
  const bool enabled = info ? info->index == selected : selected < 0;
  if (pdwFlags) *pdwFlags = enabled ? AMSTREAMSELECTINFO_ENABLED : 0;
  if (plcid) *plcid = info ? info->lcid : 0;
  if (pdwGroup) *pdwGroup = static_cast<DWORD>(e.group);
  if (ppszName) {
    *ppszName = ds::CoTaskStrDup(ds::ToUtf16(info ? info->name : kNoSubtitles));
    if (!*ppszName) return E_OUTOFMEMORY;
  }
  // The "No subtitles" entry has no media type; *ppmt stays null.
  if (ppmt && info) {
    TBCMediaType mt = StreamType(info->index);
    *ppmt = CreateMediaType(&mt);
  }
  return S_OK;
}

HRESULT TLAVSplitter::Enable(LONG lIndex, DWORD dwFlags) {
  TBCAutoLock lock(FilterLock());
  if (lIndex < 0 || lIndex >= static_cast<LONG>(fEntries.size())) return E_INVALIDARG;
  if (dwFlags & AMSTREAMSELECTENABLE_ENABLEALL) return E_NOTIMPL;
  const TEntry& e = fEntries[static_cast<std::size_t>(lIndex)];
  const int slot = SlotOfGroup(e.group);
  int target = e.stream >= 0 ? fStreams[static_cast<std::size_t>(e.stream)].index : -1;
  // Example: disabling a subtitle entry not in use returns S_OK unchanged; disabling the one in
  // use switches the slot to no stream; disabling video, audio or "No subtitles" gives E_NOTIMPL.
  if (!(dwFlags & AMSTREAMSELECTENABLE_ENABLE)) {
    // Disabling is possible only for subtitles (no subtitle stream).
    if (e.group != TStreamGroup::Subtitle || e.stream < 0) return E_NOTIMPL;
    if (fSlots[static_cast<std::size_t>(slot)].stream != target) return S_OK;
    target = -1;
  }
  return SwitchStream(slot, target);
}

REFERENCE_TIME TLAVSplitter::CurrentPosition(int slot) {
  // While running, the clock's stream time plus the segment start, not below zero; otherwise this
  // pin's last delivered time, then any pin's, then the segment start.
  REFERENCE_TIME t = 0;
  if (State() == State_Running && SUCCEEDED(StreamTime(&t)))
    return std::max<REFERENCE_TIME>(SegmentStart() + t, 0);
  if (TSplitterPin* pin = PinOfSlot(slot))
    if (const auto last = pin->LastDelivered()) return *last;
  for (const auto& pin : fPins)
    if (pin)
      if (const auto last = pin->LastDelivered()) return *last;
  return SegmentStart();
}

HRESULT TLAVSplitter::SwitchStream(int slot, int avStream) {
  TSplitterPin* pin = PinOfSlot(slot);
  // E_UNEXPECTED for a slot without a pin, as when the group is absent.
  if (!pin) return E_UNEXPECTED;
  TSlotState& state = fSlots[static_cast<std::size_t>(slot)];
  if (state.stream == avStream) return S_OK;
  // Switching to no stream keeps the pin's old media type.
  if (avStream >= 0) pin->SetStreamType(StreamType(avStream));
  if (slot == 0) fVideoStream = avStream;

  if (!fDemuxThread.joinable() || !pin->IsConnected()) {
    // Not streaming: the next run reads the new stream from the segment.
    state.stream = avStream;
    return S_OK;
  }

  // Streaming: only this pin's path is flushed; the other pins go on with
  // what they have queued and skip what they already received once the
  // demuxer has been moved back to the playing position.
  const REFERENCE_TIME position = CurrentPosition(slot);
  StopDemux();
  pin->DeliverBeginFlush();
  // The begin-flush releases a delivery blocked downstream, so Hold's wait for it to leave can
  // end.
  fQueues.Hold(slot);
  fQueues.Clear(slot);
  pin->DeliverEndFlush();
  pin->DeliverNewSegment(SegmentStart(), SegmentStop(), 1.0);
  pin->MarkDiscontinuity();
  pin->ResetLastDelivered();

  for (int s = 0; s < kSlots; ++s) {
    TSlotState& other = fSlots[static_cast<std::size_t>(s)];
    if (s == slot) continue;
    // A slot that queued nothing has no last dts, so it skips nothing.
    other.skipUntilDts = other.lastQueuedDts;
    other.dropBefore.reset();
    other.waitKeyFrame = false;
  }
  state.stream = avStream;
  state.ended = false;
  state.skipUntilDts.reset();
  state.lastQueuedDts.reset();
  state.dropBefore = position;
  // Only the video slot waits for a key frame.
  state.waitKeyFrame = slot == 0;
  // A video switch seeks on the new stream; other switches seek on the current video stream.
  fDemuxer->Seek(position, slot == 0 ? avStream : fVideoStream);
  // Released after the seek so the consumer only sees packets read from the new position.
  fQueues.Release(slot);
  StartDemux();
  return S_OK;
}

// ---------------------------------------------------------------------------
// ILAVFSettings

HRESULT TLAVSplitter::SetRuntimeConfig(BOOL b) {
  TBCAutoLock lock(FilterLock());
  fRuntimeConfig = FromBOOL(b);
  return S_OK;
}
BOOL TLAVSplitter::GetRuntimeConfig() {
  TBCAutoLock lock(FilterLock());
  return ToBOOL(fRuntimeConfig);
}

HRESULT TLAVSplitter::SetPreferredLanguages(LPCWSTR p) {
  TBCAutoLock lock(FilterLock());
  // A null pointer clears the list; the list is used by the next Load.
  fAudioLanguages = p ? ds::ToUtf8(ds::WideView(p)) : std::string();
  return S_OK;
}
HRESULT TLAVSplitter::GetPreferredLanguages(LPWSTR* pp) {
  if (!pp) return E_POINTER;
  TBCAutoLock lock(FilterLock());
  *pp = ds::CoTaskStrDup(ds::ToUtf16(fAudioLanguages));
  return *pp ? S_OK : E_OUTOFMEMORY;
}
HRESULT TLAVSplitter::SetPreferredSubtitleLanguages(LPCWSTR p) {
  TBCAutoLock lock(FilterLock());
  fSubtitleLanguages = p ? ds::ToUtf8(ds::WideView(p)) : std::string();
  return S_OK;
}
HRESULT TLAVSplitter::GetPreferredSubtitleLanguages(LPWSTR* pp) {
  if (!pp) return E_POINTER;
  TBCAutoLock lock(FilterLock());
  *pp = ds::CoTaskStrDup(ds::ToUtf16(fSubtitleLanguages));
  return *pp ? S_OK : E_OUTOFMEMORY;
}

HRESULT TLAVSplitter::SetSubtitleMode(LAVSubtitleMode mode) {
  // Out-of-range modes are rejected before taking the lock.
  if (mode < LAVSubtitleMode_NoSubs || mode > LAVSubtitleMode_Advanced) return E_INVALIDARG;
  TBCAutoLock lock(FilterLock());
  fSubtitleMode = mode;
  return S_OK;
}
LAVSubtitleMode TLAVSplitter::GetSubtitleMode() {
  TBCAutoLock lock(FilterLock());
  return fSubtitleMode;
}

HRESULT TLAVSplitter::SetMaxQueueMemSize(DWORD mb) {
  // Accepts 1 to 4096 MB and applies it to the queues at once, waking a blocked producer.
  if (mb == 0 || mb > 4096) return E_INVALIDARG;
  TBCAutoLock lock(FilterLock());
  fQueueMemMB = mb;
  fQueues.SetMemoryLimit(static_cast<std::size_t>(mb) << 20);
  return S_OK;
}
DWORD TLAVSplitter::GetMaxQueueMemSize() {
  TBCAutoLock lock(FilterLock());
  return fQueueMemMB;
}

HRESULT TLAVSplitter::SetTrayIcon(BOOL b) {
  TBCAutoLock lock(FilterLock());
  fTrayIcon = FromBOOL(b);
  return S_OK;
}
BOOL TLAVSplitter::GetTrayIcon() {
  TBCAutoLock lock(FilterLock());
  return ToBOOL(fTrayIcon);
}

HRESULT TLAVSplitter::SetPreferHighQualityAudioStreams(BOOL b) {
  TBCAutoLock lock(FilterLock());
  fPreferHQAudio = FromBOOL(b);
  return S_OK;
}
BOOL TLAVSplitter::GetPreferHighQualityAudioStreams() {
  TBCAutoLock lock(FilterLock());
  return ToBOOL(fPreferHQAudio);
}
