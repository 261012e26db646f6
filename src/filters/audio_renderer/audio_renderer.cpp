/*
 * Plays PCM through an audio device and serves as the graph's reference clock. Each sample is
 * converted to float, lined up against its time stamp (silence fills gaps, late frames are cut)
 * and queued in a ring that the device drains through Pull on its own thread, applying volume and
 * balance with a short ramp. The clock runs on system time plus an offset until the device pulls
 * real data; it then follows the frames the device has played, and goes free again on starvation,
 * pause, stop or reopening. fDeviceLock is always taken before fAudioLock, and waits on fChanged
 * are woken by pulls, flushes, stops and closes.
 */
#include "filters/audio_renderer/audio_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "filters/audio_renderer/null_audio_device.h"

namespace {

// Ring capacity in time; at 48000 Hz this gives 24000 frames, with a floor of 1024 frames applied
// in OpenDevice.
constexpr REFERENCE_TIME kRingLength = UNITS / 2;            // queued audio
constexpr REFERENCE_TIME kGapTolerance = 20 * MILLISECONDS;  // ignored time stamp jitter
constexpr REFERENCE_TIME kMaxGap = 10 * UNITS;               // longer gaps restart the timing
constexpr double kGainTimeConstant = 0.005;                  // seconds

// Truncates toward zero; 20 ms (200000 units) at 48000 Hz gives 960 frames.
std::int64_t TimeToFrames(REFERENCE_TIME t, int rate) { return t * rate / UNITS; }
REFERENCE_TIME FramesToTime(std::int64_t frames, int rate) {
  // A zero rate, as before any format is set, yields zero rather than dividing by it.
  return rate > 0 ? frames * UNITS / rate : 0;
}

// Hundredths of a decibel to linear amplitude: -2000 gives 10^-1 = 0.1, and -10000 or lower is
// treated as silence.
float GainOf(LONG hundredthsDb) {
  if (hundredthsDb <= -10000) return 0.0f;
  return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

// Interleaved PCM of the given format to float, n samples (frames x channels).
void ToFloat(const BYTE* src, std::size_t n, const TPcmFormat& f, float* dst) {
  if (f.isFloat) {
    // Float input is already in the ring's format, so it is copied byte for byte.
    std::memcpy(dst, src, n * sizeof(float));
    return;
  }
  switch (f.bits) {
    case 8:
      // 8-bit PCM is unsigned with 128 as the centre, so 0 maps to -1.0 and 128 to 0.0.
      for (std::size_t i = 0; i < n; ++i) dst[i] = (static_cast<int>(src[i]) - 128) / 128.0f;
      break;
    case 16:
      for (std::size_t i = 0; i < n; ++i) {
        std::int16_t v;
        std::memcpy(&v, src + 2 * i, 2);
        dst[i] = v / 32768.0f;
      }
      break;
    case 24:
      for (std::size_t i = 0; i < n; ++i) {
        const BYTE* p = src + 3 * i;
        // The three little-endian bytes fill the top of a 32-bit word, and the arithmetic shift
        // right by 8 sign-extends them; bytes 00 00 80 become -8388608, which is -1.0.
        std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 |
                                                   static_cast<std::uint32_t>(p[1]) << 16 |
                                                   static_cast<std::uint32_t>(p[2]) << 24) >>
                         8;
        dst[i] = static_cast<float>(v / 8388608.0);
      }
      break;
    default:
      // Every depth other than 8, 16 and 24 is read as 32-bit signed integers.
      for (std::size_t i = 0; i < n; ++i) {
        std::int32_t v;
        std::memcpy(&v, src + 4 * i, 4);
        dst[i] = static_cast<float>(v / 2147483648.0);
      }
      break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Clock

TAudioRendererClock::TAudioRendererClock(TAudioRenderer* renderer, IUnknown* owner)
    : TBCBaseReferenceClock(true, owner), fRenderer(renderer) {}

// The scheduler is stopped before the base clock is destroyed.
TAudioRendererClock::~TAudioRendererClock() { StopScheduler(); }

// The clock's time is whatever the renderer's ClockTime reports.
REFERENCE_TIME TAudioRendererClock::GetPrivateTime() { return fRenderer->ClockTime(); }

// ---------------------------------------------------------------------------
// Renderer

TAudioRenderer::TAudioRenderer(TAudioDeviceFactory factory, TAudioTimeSource time)
    : ComExtend("Audio Renderer", CLSID_DSoundRender),
      fFactory(factory ? std::move(factory)
                       : TAudioDeviceFactory([] { return CreateAudioDevice(AudioOutSetting()); })),
      fTime(std::move(time)) {
  // The clock is built with the filter's own unknown as its owner.
  fClock = std::make_unique<TAudioRendererClock>(this, GetUnknown());
  fFreeOffset = 0;
}

TAudioRenderer::~TAudioRenderer() {
  CloseDevice();
  // Released after CloseDevice so the clock outlives the device.
  fClock.reset();
}

HRESULT TAudioRenderer::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  // IReferenceClock is served by the separate clock object, which is AddRef'd before being
  // returned.
  if (riid == IReferenceClock::iid) {
    IReferenceClock* clock = fClock.get();
    if (!clock) return E_NOINTERFACE;
    *ppv = clock;
    clock->AddRef();
    return S_OK;
  }
  return ComExtend::NonDelegatingQueryInterface(riid, ppv);
}

std::unique_ptr<TBCRendererInputPin> TAudioRenderer::CreateInputPin() {
  return std::make_unique<TBCRendererInputPin>(this, kPinName);
}

// ---------------------------------------------------------------------------
// Connection and device

HRESULT TAudioRenderer::CheckMediaType(const TBCMediaType* mt) {
  if (!mt) return E_POINTER;
  return ParsePcmMediaType(*mt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT TAudioRenderer::SetMediaType(const TBCMediaType* mt) {
  if (!mt) return E_POINTER;
  const auto format = ParsePcmMediaType(*mt);
  if (!format) return VFW_E_TYPE_NOT_ACCEPTED;
  fFormat = *format;
  // The format is stored even when opening fails.
  return OpenDevice(*format) ? S_OK : VFW_E_NO_AUDIO_HARDWARE;
}

HRESULT TAudioRenderer::BreakConnect() {
  CloseDevice();
  fFormat = {};
  return S_OK;
}

// fDeviceLock is held throughout, while fAudioLock is taken only in short sections so a running
// device's Pull is not blocked for long.
bool TAudioRenderer::OpenDevice(const TPcmFormat& format) {
  std::lock_guard deviceLock(fDeviceLock);
  if (fDevice) fDevice->Close();
  fDevice.reset();
  const int rate = static_cast<int>(format.sampleRate);
  const int channels = format.channels;
  {
    std::lock_guard lock(fAudioLock);
    // The clock is frozen into free-running time before fRate changes, because ClockLocked depends
    // on the rate and pulled-frame counts.
    GoFreeLocked(fTime());
    fRate = rate;
    fChannels = channels;
    fRingFrames =
        static_cast<std::size_t>(std::max<std::int64_t>(TimeToFrames(kRingLength, rate), 1024));
    fRing.assign(fRingFrames * static_cast<std::size_t>(channels), 0.0f);
    ClearRingLocked();
    fWriteValid = false;
    // Each channel's gain starts at its target, so a new device does not ramp up from silence.
    fGain.assign(static_cast<std::size_t>(channels), 0.0f);
    for (int c = 0; c < channels; ++c)
      fGain[static_cast<std::size_t>(c)] = channels == 1 ? fVolumeGain
                                           : c < 2       ? fGainTarget[c]
                                                         : fVolumeGain;
  }
  std::unique_ptr<TAudioDevice> device = fFactory();
  // Without a device, or if it fails to open, a null device keeps time so playback and the clock
  // still advance.
  if (!device || !device->Open(rate, channels, this)) {
    // No usable output: keep time without sound.
    device = std::make_unique<TNullAudioDevice>(fTime);
    if (!device->Open(rate, channels, this)) return false;
  }
  {
    std::lock_guard lock(fAudioLock);
    fLatency = device->LatencyFrames();
  }
  bool playing;
  {
    std::lock_guard lock(fAudioLock);
    playing = fPlaying;
  }
  // The new device starts paused unless the filter is already running.
  device->SetPaused(!playing);
  fDevice = std::move(device);
  return true;
}

void TAudioRenderer::CloseDevice() {
  std::lock_guard deviceLock(fDeviceLock);
  if (fDevice) fDevice->Close();
  fDevice.reset();
  std::lock_guard lock(fAudioLock);
  GoFreeLocked(fTime());
  ClearRingLocked();
  // Wakes any Write or EndOfStream waiting on the ring that was just cleared.
  fChanged.notify_all();
}

std::string TAudioRenderer::DeviceName() {
  std::lock_guard deviceLock(fDeviceLock);
  return fDevice ? fDevice->Name() : std::string();
}

// ---------------------------------------------------------------------------
// State

HRESULT TAudioRenderer::Stop() {
  {
    // Raising fAbort and the epoch under the lock releases a blocked Write and EndOfStream before
    // the base Stop, which may wait for the streaming thread.
    std::lock_guard lock(fAudioLock);
    fAbort = true;
    ++fAbortEpoch;
    fPlaying = false;
    GoFreeLocked(fTime());
    fChanged.notify_all();
  }
  {
    std::lock_guard deviceLock(fDeviceLock);
    if (fDevice) fDevice->SetPaused(true);
  }
  const HRESULT hr = ComExtend::Stop();
  std::lock_guard lock(fAudioLock);
  // Anything written while the base Stop ran is discarded here, and only then is fAbort lowered.
  ClearRingLocked();
  fWriteValid = false;
  fAbort = false;
  return hr;
}

HRESULT TAudioRenderer::Pause() {
  {
    std::lock_guard lock(fAudioLock);
    // Pull outputs silence while fPlaying is false, and the clock continues from its current
    // value.
    fPlaying = false;
    GoFreeLocked(fTime());
  }
  {
    std::lock_guard deviceLock(fDeviceLock);
    if (fDevice) fDevice->SetPaused(true);
  }
  return ComExtend::Pause();
}

HRESULT TAudioRenderer::Run(REFERENCE_TIME tStart) {
  // The device is unpaused only after the base Run succeeds.
  const HRESULT hr = ComExtend::Run(tStart);
  if (FAILED(hr)) return hr;
  {
    std::lock_guard lock(fAudioLock);
    fPlaying = true;
  }
  std::lock_guard deviceLock(fDeviceLock);
  if (fDevice) fDevice->SetPaused(false);
  return hr;
}

HRESULT TAudioRenderer::BeginFlush() {
  {
    std::lock_guard lock(fAudioLock);
    // Aborting first lets a Receive blocked in Write return so the base BeginFlush can proceed.
    fAbort = true;
    ++fAbortEpoch;
    ClearRingLocked();
    fWriteValid = false;
    fChanged.notify_all();
  }
  return ComExtend::BeginFlush();
}

HRESULT TAudioRenderer::EndFlush() {
  const HRESULT hr = ComExtend::EndFlush();  // waits for a Receive in progress
  std::lock_guard lock(fAudioLock);
  // Cleared again because a Receive finishing during the flush may have written into the ring.
  ClearRingLocked();
  fWriteValid = false;
  fAbort = false;
  return hr;
}

// ---------------------------------------------------------------------------
// Streaming

HRESULT TAudioRenderer::ShouldDrawSampleNow(IMediaSample*, REFERENCE_TIME*, REFERENCE_TIME*) {
  // Audio is queued as it comes; the device's pace is the clock.
  return S_OK;
}

HRESULT TAudioRenderer::DoRenderSample(IMediaSample* sample) {
  AM_MEDIA_TYPE* changed = nullptr;
  // A type attached to a sample reopens the device only if the format actually differs.
  if (sample->GetMediaType(&changed) == S_OK && changed) {
    const auto format = ParsePcmMediaType(*changed);
    DeleteMediaType(changed);
    if (!format) return VFW_E_INVALIDMEDIATYPE;
    if (!(*format == fFormat)) {
      fFormat = *format;
      if (!OpenDevice(*format)) return VFW_E_NO_AUDIO_HARDWARE;
    }
  }
  const int block = fFormat.BlockAlign();
  const int rate = static_cast<int>(fFormat.sampleRate);
  BYTE* data = nullptr;
  const LONG length = sample->GetActualDataLength();
  // Samples shorter than one block, or without data, are skipped without error.
  if (block <= 0 || FAILED(sample->GetPointer(&data)) || !data || length < block) return S_OK;
  // A trailing partial block is ignored.
  std::int64_t frames = length / block;
  const std::size_t n = static_cast<std::size_t>(frames) * fFormat.channels;
  // The conversion buffer only grows.
  if (fConverted.size() < n) fConverted.resize(n);
  ToFloat(data, n, fFormat, fConverted.data());
  const float* src = fConverted.data();

  REFERENCE_TIME start = 0, stop = 0;
  const bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
  bool valid;
  REFERENCE_TIME writePos;
  {
    std::lock_guard lock(fAudioLock);
    valid = fWriteValid;
    writePos = fWritePos;
  }
  // The stream time at which the kept part of this sample will play.
  REFERENCE_TIME pos = valid ? writePos : 0;
  // Example at 48000 Hz with data queued up to 1.000 s: a start of 1.030 s gives a 30 ms gap,
  // above the 20 ms tolerance, so 1440 frames of silence go first; a start of 0.970 s instead cuts
  // the first 1440 frames.
  if (timed) {
    REFERENCE_TIME expected = writePos;
    if (!valid) {
      // Nothing queued: place the data against where the stream is now.
      REFERENCE_TIME now = 0;
      expected = SUCCEEDED(CurrentStreamTime(&now)) ? now : start;
    }
    // With nothing queued there is no tolerance, so the first sample is aligned exactly to the
    // current stream time.
    const REFERENCE_TIME tolerance = valid ? kGapTolerance : 0;
    const REFERENCE_TIME gap = start - expected;
    // Gaps beyond ten seconds either way are treated as a timeline jump: no silence and no
    // trimming.
    if (gap > kMaxGap || gap < -kMaxGap) {
      pos = start;  // a jump in the time stamps: take them as they are
    } else if (gap > tolerance) {
      // If the silence is cut short by a flush or stop, the sample is dropped.
      if (!WriteSilence(TimeToFrames(gap, rate))) return S_OK;
      pos = start;
    } else if (gap < -tolerance) {
      // At most the whole sample is cut; frames may reach zero, and the write position still
      // advances.
      const std::int64_t late = std::min(TimeToFrames(-gap, rate), frames);
      src += late * fFormat.channels;
      frames -= late;
      pos = expected;
    } else {
      pos = expected;
    }
  }
  {
    std::lock_guard lock(fAudioLock);
    // A flush or stop since the earlier reads leaves the write position untouched.
    if (fAbort) return S_OK;
    fWriteValid = true;
    // fWritePos is the stream time at which the queued audio will end.
    fWritePos = pos + FramesToTime(frames, rate);
  }
  if (frames > 0) Write(src, frames);
  return S_OK;
}

// Blocks until the ring has room, copying in pieces that stop at the ring's end; a null pointer
// writes zeros. Returns false on abort or when no ring exists.
bool TAudioRenderer::Write(const float* data, std::int64_t frames) {
  std::unique_lock lock(fAudioLock);
  while (frames > 0) {
    fChanged.wait(lock, [&] { return fAbort || fRingCount < fRingFrames; });
    if (fAbort || fRing.empty()) return false;
    const std::size_t ch = static_cast<std::size_t>(fChannels);
    const std::size_t space = fRingFrames - fRingCount;
    std::size_t n = std::min<std::size_t>(space, static_cast<std::size_t>(frames));
    // The free region starts just after the queued frames, wrapping modulo the ring size.
    const std::size_t writeAt = (fRingRead + fRingCount) % fRingFrames;
    n = std::min(n, fRingFrames - writeAt);
    if (data) {
      std::memcpy(&fRing[writeAt * ch], data, n * ch * sizeof(float));
      data += n * ch;
    } else {
      std::fill_n(&fRing[writeAt * ch], n * ch, 0.0f);
    }
    fRingCount += n;
    frames -= static_cast<std::int64_t>(n);
    fChanged.notify_all();
  }
  return true;
}

bool TAudioRenderer::WriteSilence(std::int64_t frames) { return Write(nullptr, frames); }

HRESULT TAudioRenderer::EndOfStream() {
  {
    // Everything queued must have been heard first.
    std::unique_lock lock(fAudioLock);
    fEndArrived = true;
    // The epoch ends the wait on a stop or flush even if fAbort has already been lowered again.
    const std::uint64_t epoch = fAbortEpoch;
    // With no ring (no device opened) there is nothing to wait for.
    while (!fAbort && fAbortEpoch == epoch && fRingFrames > 0) {
      const REFERENCE_TIME now = fTime();
      if (DrainedLocked(now)) break;
      if (fRingCount > 0) {
        // The device's next pull wakes this wait (as do a flush and a stop).
        fChanged.wait(lock);
        continue;
      }
      // Only what the device holds is left: it has been heard once the
      // device's time has moved on by that much, unless a pull, a flush or
      // a stop comes first.
      const std::int64_t left = fPulledTotal - PlayedFramesLocked(now);
      // FramesToTime is in 100 ns units, so dividing by 10 gives microseconds: 4800 frames left at
      // 48000 Hz waits up to 100000 µs.
      fChanged.wait_for(lock, std::chrono::microseconds(FramesToTime(left, fRate) / 10 + 1));
    }
  }
  return ComExtend::EndOfStream();
}

bool TAudioRenderer::DrainedLocked(REFERENCE_TIME now) const {
  // Drained means the ring is empty and the estimated played frames have reached everything
  // pulled.
  return fRingCount == 0 && PlayedFramesLocked(now) >= fPulledTotal;
}

// Called by the device for `frames` frames; unfilled frames are zeroed, and the count of real
// frames is returned.
int TAudioRenderer::Pull(float* out, int frames) {
  std::lock_guard lock(fAudioLock);
  const REFERENCE_TIME now = fTime();
  const std::size_t ch = static_cast<std::size_t>(fChannels);
  const std::size_t n =
      fPlaying && !fAbort ? std::min<std::size_t>(static_cast<std::size_t>(frames), fRingCount) : 0;
  if (n > 0 && !fSlaved) {
    // On the first real data the slaved clock starts from the current clock value, so the switch
    // causes no jump.
    fSlaveRef = ClockLocked(now);
    fSlaveFrames = fPulledTotal;
    fSlaved = true;
  } else if (n == 0 && fSlaved) {
    // Starved: the clock runs on by itself, and the next data is placed
    // against it rather than after what was queued.
    GoFreeLocked(now);
    // While playing, starvation also drops the write position so the next sample is placed against
    // the running clock.
    if (fPlaying) fWriteValid = false;
  }
  // Gain ramps towards its target per frame.
  const float k =
      static_cast<float>(1.0 - std::exp(-1.0 / (kGainTimeConstant * std::max(fRate, 1))));
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = ((fRingRead + i) % fRingFrames) * ch;
    for (std::size_t c = 0; c < ch; ++c) {
      // Mono uses plain volume; the first two channels take the balanced left and right targets;
      // any further channel uses plain volume.
      const float target = ch == 1 ? fVolumeGain : c < 2 ? fGainTarget[c] : fVolumeGain;
      float& g = fGain[c];
      g += (target - g) * k;
      // Snaps to the target once within 1e-6 so the ramp finishes.
      if (std::fabs(target - g) < 1e-6f) g = target;
      out[i * ch + c] = fRing[at + c] * g;
    }
  }
  std::fill(out + n * ch, out + static_cast<std::size_t>(frames) * ch, 0.0f);
  fRingRead = fRingFrames ? (fRingRead + n) % fRingFrames : 0;
  fRingCount -= n;
  // PlayedFramesLocked counts elapsed frames from this pull's starting total.
  fPulledBefore = fPulledTotal;
  fPulledTotal += static_cast<std::int64_t>(n);
  fLastPull = now;
  fChanged.notify_all();
  return static_cast<int>(n);
}

// ---------------------------------------------------------------------------
// Clock

REFERENCE_TIME TAudioRenderer::ClockTime() {
  std::lock_guard lock(fAudioLock);
  return ClockLocked(fTime());
}

// Example: fPulledBefore 10000, 5 ms since the last pull at 48000 Hz (240 frames) and fLatency 960
// give 9280; the result may be negative early on.
std::int64_t TAudioRenderer::PlayedFramesLocked(REFERENCE_TIME now) const {
  // The device plays what it pulled at its rate, `fLatency` frames behind;
  // it cannot have played more than it was given.
  const std::int64_t elapsed = TimeToFrames(std::max<REFERENCE_TIME>(now - fLastPull, 0), fRate);
  return std::min(fPulledBefore + elapsed - fLatency, fPulledTotal);
}

REFERENCE_TIME TAudioRenderer::ClockLocked(REFERENCE_TIME now) const {
  // Free-running: system time plus the offset saved when the clock last went free.
  if (!fSlaved) return now + fFreeOffset;
  // Slaved: the reference plus the time of the frames played since slaving began, never below the
  // reference.
  const std::int64_t played = std::max<std::int64_t>(PlayedFramesLocked(now) - fSlaveFrames, 0);
  return fSlaveRef + FramesToTime(played, fRate);
}

void TAudioRenderer::GoFreeLocked(REFERENCE_TIME now) {
  if (!fSlaved) return;
  // The offset is chosen so the free clock continues from the value the slaved clock had at `now`.
  fFreeOffset = ClockLocked(now) - now;
  fSlaved = false;
}

void TAudioRenderer::ClearRingLocked() {
  // Clearing the ring also forgets an arrived end of stream; pulled-frame totals are kept.
  fEndArrived = false;
  fRingRead = 0;
  fRingCount = 0;
  fChanged.notify_all();
}

// ---------------------------------------------------------------------------
// IBasicAudio

HRESULT TAudioRenderer::put_Volume(LONG lVolume) {
  // Volume runs from -10000 to 0; a positive balance attenuates the left channel and a negative
  // one the right, so balance 2000 at volume 0 gives left 0.1 and right 1.0.
  if (lVolume < -10000 || lVolume > 0) return E_INVALIDARG;
  std::lock_guard lock(fAudioLock);
  fVolume = lVolume;
  const float v = GainOf(lVolume);
  fVolumeGain = v;
  fGainTarget[0] = v * GainOf(fBalance > 0 ? -fBalance : 0);
  fGainTarget[1] = v * GainOf(fBalance < 0 ? fBalance : 0);
  return S_OK;
}

HRESULT TAudioRenderer::get_Volume(LONG* plVolume) {
  if (!plVolume) return E_POINTER;
  std::lock_guard lock(fAudioLock);
  *plVolume = fVolume;
  return S_OK;
}

HRESULT TAudioRenderer::put_Balance(LONG lBalance) {
  if (lBalance < -10000 || lBalance > 10000) return E_INVALIDARG;
  {
    std::lock_guard lock(fAudioLock);
    fBalance = lBalance;
  }
  LONG volume;
  // The balance is applied by recomputing the targets from the current volume.
  get_Volume(&volume);
  return put_Volume(volume);
}

HRESULT TAudioRenderer::get_Balance(LONG* plBalance) {
  if (!plBalance) return E_POINTER;
  std::lock_guard lock(fAudioLock);
  *plBalance = fBalance;
  return S_OK;
}

bool TAudioRenderer::IsEndOfStreamQueued() {
  std::lock_guard lock(fAudioLock);
  return fEndArrived;
}

bool TAudioRenderer::WaitForQueued(std::int64_t frames, std::chrono::milliseconds timeout) {
  std::unique_lock lock(fAudioLock);
  // The request is capped at the ring's capacity so a larger one can still be met; false on
  // timeout.
  return fChanged.wait_for(lock, timeout, [&] {
    return static_cast<std::int64_t>(fRingCount) >=
           std::min<std::int64_t>(frames, static_cast<std::int64_t>(fRingFrames));
  });
}

float TAudioRenderer::TargetGain(int channel) {
  std::lock_guard lock(fAudioLock);
  // Channel 1 reads the right target and channel 0 the left, matching the mapping used in Pull.
  if (fChannels == 1 || channel >= 2) return fVolumeGain;
  return fGainTarget[channel == 1 ? 1 : 0];
}
