/*
 * Implements an audio decoder filter on a codec base: it accepts codec ids by their per-codec
 * switches, plans an output PCM format from what the codec decodes and the enabled sample formats,
 * converts each decoded frame to that format with swresample, gives it a start time and delivers
 * it in allocator-sized buffers. The plan in fOut is set by CodecOpened and DeliverFrame and read
 * under the receive lock by the connection methods. fOutTypeChanged carries a changed plan to the
 * next delivered sample. Settings live in fSettings, and decoding reads only the snapshot in
 * fStream.
 */
#include "filters/audio_decoder/module/audio_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "filters/codec_format.h"

namespace {

// 100 ms in REFERENCE_TIME units (1,000,000); a frame's own time stamp replaces the continuous
// time when the two differ by more than this.
constexpr REFERENCE_TIME kSyncTolerance = 100 * MILLISECONDS;

REFERENCE_TIME FramesToTime(std::int64_t frames, int rate) {
  // 1024 frames at 48000 Hz give 1024 * 10,000,000 / 48000 = 213,333 units; a rate of zero or less
  // gives 0.
  return rate > 0 ? frames * UNITS / rate : 0;
}

// The switchable entries of the codecs (the raw PCM and ADPCM families are
// matched by name below).
constexpr ff::TCodecEntry<LAVAudioCodec> kCodecEntries[] = {
    {AV_CODEC_ID_AAC, Codec_AAC},
    {AV_CODEC_ID_AAC_LATM, Codec_AAC},
    {AV_CODEC_ID_AC3, Codec_AC3},
    {AV_CODEC_ID_EAC3, Codec_EAC3},
    {AV_CODEC_ID_DTS, Codec_DTS},
    {AV_CODEC_ID_MP1, Codec_MP2},
    {AV_CODEC_ID_MP2, Codec_MP2},
    {AV_CODEC_ID_MP3, Codec_MP3},
    {AV_CODEC_ID_TRUEHD, Codec_TRUEHD},
    {AV_CODEC_ID_MLP, Codec_TRUEHD},
    {AV_CODEC_ID_FLAC, Codec_FLAC},
    {AV_CODEC_ID_VORBIS, Codec_VORBIS},
    {AV_CODEC_ID_PCM_DVD, Codec_LPCM},
    {AV_CODEC_ID_PCM_BLURAY, Codec_LPCM},
    {AV_CODEC_ID_WAVPACK, Codec_WAVPACK},
    {AV_CODEC_ID_TTA, Codec_TTA},
    {AV_CODEC_ID_WMAV1, Codec_WMA2},
    {AV_CODEC_ID_WMAV2, Codec_WMA2},
    {AV_CODEC_ID_WMAPRO, Codec_WMAPRO},
    {AV_CODEC_ID_COOK, Codec_Cook},
    {AV_CODEC_ID_RA_144, Codec_RealAudio},
    {AV_CODEC_ID_RA_288, Codec_RealAudio},
    {AV_CODEC_ID_SIPR, Codec_RealAudio},
    {AV_CODEC_ID_WMALOSSLESS, Codec_WMALL},
    {AV_CODEC_ID_ALAC, Codec_ALAC},
    {AV_CODEC_ID_OPUS, Codec_Opus},
    {AV_CODEC_ID_AMR_NB, Codec_AMR},
    {AV_CODEC_ID_AMR_WB, Codec_AMR},
    {AV_CODEC_ID_NELLYMOSER, Codec_Nellymoser},
    {AV_CODEC_ID_TRUESPEECH, Codec_Truespeech},
    {AV_CODEC_ID_TAK, Codec_TAK},
    {AV_CODEC_ID_ATRAC1, Codec_ATRAC},
    {AV_CODEC_ID_ATRAC3, Codec_ATRAC},
    {AV_CODEC_ID_ATRAC3P, Codec_ATRAC},
    // Plain integer and float PCM, as in WAV files.
    {AV_CODEC_ID_PCM_S16LE, Codec_MSPCM},
    {AV_CODEC_ID_PCM_U8, Codec_MSPCM},
    {AV_CODEC_ID_PCM_S24LE, Codec_MSPCM},
    {AV_CODEC_ID_PCM_S32LE, Codec_MSPCM},
    {AV_CODEC_ID_PCM_F32LE, Codec_MSPCM},
};

// The PCM output of each sample format setting, and what swresample makes
// for it (24-bit is packed from 32).
struct TSampleFormatEntry {
  LAVAudioSampleFormat format;
  // These are the bits per delivered sample; for 24 they differ from the 32-bit swresample format,
  // and Resample packs the result.
  WORD bits;
  bool isFloat;
  AVSampleFormat swr;
};
// FormatOf matches on bits and isFloat together, so each pair appears once in this table.
constexpr TSampleFormatEntry kSampleFormats[] = {
    {SampleFormat_16, 16, false, AV_SAMPLE_FMT_S16},
    {SampleFormat_24, 24, false, AV_SAMPLE_FMT_S32},
    {SampleFormat_32, 32, false, AV_SAMPLE_FMT_S32},
    {SampleFormat_U8, 8, false, AV_SAMPLE_FMT_U8},
    {SampleFormat_FP32, 32, true, AV_SAMPLE_FMT_FLT},
};

// Output sample formats in order of preference when the codec's own is off.
constexpr std::array<LAVAudioSampleFormat, 5> kFallbackOrder{
    SampleFormat_FP32, SampleFormat_32, SampleFormat_24, SampleFormat_16, SampleFormat_U8};

const TSampleFormatEntry& EntryOf(LAVAudioSampleFormat f) {
  for (const TSampleFormatEntry& e : kSampleFormats)
    if (e.format == f) return e;
  // A format the table does not hold falls back to 32-bit float.
  return kSampleFormats[4];  // 32-bit float
}

std::optional<LAVAudioSampleFormat> FormatOf(const TPcmFormat& p) {
  for (const TSampleFormatEntry& e : kSampleFormats)
    if (e.bits == p.bits && e.isFloat == p.isFloat) return e.format;
  return std::nullopt;
}

TPcmFormat PcmOf(LAVAudioSampleFormat f, int rate, int channels, DWORD mask) {
  TPcmFormat p;
  p.sampleRate = static_cast<DWORD>(rate);
  p.channels = static_cast<WORD>(channels);
  p.channelMask = mask;
  p.bits = EntryOf(f).bits;
  p.isFloat = EntryOf(f).isFloat;
  return p;
}

AVSampleFormat SwrFormatOf(const TPcmFormat& p) {
  const auto f = FormatOf(p);
  return f ? EntryOf(*f).swr : AV_SAMPLE_FMT_S32;
}

// The sample format setting closest to what the codec decodes to.
LAVAudioSampleFormat NativeFormatOf(AVSampleFormat decoded, int bitsPerRaw) {
  // Planar formats are mapped to their packed forms first, so FLTP counts as FLT and gives FP32.
  switch (av_get_packed_sample_fmt(decoded)) {
    case AV_SAMPLE_FMT_U8:
      return SampleFormat_U8;
    case AV_SAMPLE_FMT_S32:
      // S32 with 17 to 24 significant bits, such as a bits_per_raw_sample of 24, maps to
      // SampleFormat_24; 0 or 32 maps to SampleFormat_32.
      return bitsPerRaw > 16 && bitsPerRaw <= 24 ? SampleFormat_24 : SampleFormat_32;
    case AV_SAMPLE_FMT_S64:
      return SampleFormat_32;
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_DBL:
      return SampleFormat_FP32;
    default:
      // S16 and every other format become 16-bit.
      return SampleFormat_16;
  }
}

}  // namespace

TLAVAudio::TLAVAudio() : ComExtend("LAV Audio Decoder", CLSID_LAVAudio, MEDIATYPE_Audio) {
  fSettings.Update([](TSettings& s) {
    // Every codec and every sample format starts enabled, and fStream takes its first snapshot
    // here.
    s.codecs.fill(true);
    s.sampleFormats.fill(true);
  });
  fStream = fSettings.Get();
}

TLAVAudio::~TLAVAudio() = default;

std::optional<LAVAudioCodec> TLAVAudio::CodecEntry(int codecId) {
  // The table is checked first; other ids match by name prefix, so pcm_s16be gives Codec_PCM, and
  // no match gives nullopt.
  if (const auto entry = ff::LookUpCodec(kCodecEntries, codecId)) return entry;
  const char* name = avcodec_get_name(static_cast<AVCodecID>(codecId));
  if (name && std::strncmp(name, "pcm_", 4) == 0) return Codec_PCM;  // the other raw forms
  if (name && std::strncmp(name, "adpcm_", 6) == 0) return Codec_ADPCM;
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Connection

bool TLAVAudio::AcceptsCodec(const TCodecFormatView& view) const {
  if (view.format.kind != TCodecKind::Audio) return false;
  if (!avcodec_find_decoder(static_cast<AVCodecID>(view.format.codecId))) return false;
  const auto entry = CodecEntry(view.format.codecId);
  // A codec without a switch is accepted, while one with a switch is accepted only when it is on.
  return !entry || fSettings.GetAt(&TSettings::codecs, *entry).value_or(false);
}

HRESULT TLAVAudio::CheckTransform(const TBCMediaType* mtIn, const TBCMediaType* mtOut) {
  if (!mtIn || !mtOut) return E_POINTER;
  const auto out = ParsePcmMediaType(*mtOut);
  if (!out) return VFW_E_TYPE_NOT_ACCEPTED;
  {
    TBCAutoLock lock(ReceiveLock());
    // With no plan (zero channels), every type is refused; otherwise rate and channel count must
    // equal the plan's.
    if (!fOut.pcm.channels || out->sampleRate != fOut.pcm.sampleRate ||
        out->channels != fOut.pcm.channels)
      return VFW_E_TYPE_NOT_ACCEPTED;
  }
  const auto f = FormatOf(*out);
  // The offered sample format must also be enabled.
  return f && fSettings.GetAt(&TSettings::sampleFormats, *f).value_or(false)
             ? S_OK
             : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT TLAVAudio::GetMediaType(int position, TBCMediaType* mt) {
  if (!mt) return E_POINTER;
  if (position < 0) return E_INVALIDARG;
  TPcmFormat planned;
  {
    TBCAutoLock lock(ReceiveLock());
    planned = fOut.pcm;
  }
  if (!planned.channels) return VFW_E_NOT_CONNECTED;
  // The planned format first, then every other enabled one.
  const auto enabled = fSettings.Get(&TSettings::sampleFormats);
  // With FP32 planned and all formats on, the offers are FP32, 32, 24, 16 and U8, because FP32
  // from kFallbackOrder equals the plan and is skipped; position 5 then gives VFW_S_NO_MORE_ITEMS.
  std::vector<TPcmFormat> offers{planned};
  for (LAVAudioSampleFormat f : kFallbackOrder) {
    if (!enabled[static_cast<std::size_t>(f)]) continue;
    const TPcmFormat p =
        PcmOf(f, static_cast<int>(planned.sampleRate), planned.channels, planned.channelMask);
    if (std::find(offers.begin(), offers.end(), p) == offers.end()) offers.push_back(p);
  }
  if (position >= static_cast<int>(offers.size())) return VFW_S_NO_MORE_ITEMS;
  *mt = MakePcmMediaType(offers[static_cast<std::size_t>(position)]);
  return S_OK;
}

HRESULT TLAVAudio::SetOutputType(const TBCMediaType& mt) {
  const auto out = ParsePcmMediaType(mt);
  if (!out) return VFW_E_TYPE_NOT_ACCEPTED;
  // The type the pin agreed on may differ from the plan, and swrFormat follows it so Resample
  // converts to what was accepted.
  fOut.pcm = *out;
  fOut.swrFormat = SwrFormatOf(*out);
  return S_OK;
}

void TLAVAudio::ConnectionBroken(PIN_DIRECTION direction) {
  // Losing the input drops the plan, so GetMediaType then answers VFW_E_NOT_CONNECTED and
  // CheckTransform refuses everything.
  if (direction == PINDIR_INPUT) fOut = {};
}

HRESULT TLAVAudio::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (!allocator || !request) return E_POINTER;
  TPcmFormat pcm;
  {
    TBCAutoLock lock(ReceiveLock());
    pcm = fOut.pcm;
  }
  const LONG block = std::max<LONG>(pcm.BlockAlign(), 1);
  // A tenth of a second per buffer; larger decoded frames go out in pieces.
  LONG size = static_cast<LONG>(pcm.BytesPerSecond() / 10);
  size = std::max<LONG>(size, 16384);
  size -= size % block;
  return ff::RequestBuffers(allocator, request, 8, size, block);
}

// ---------------------------------------------------------------------------
// Codec

void TLAVAudio::TakeSettingsSnapshot() { fStream = fSettings.Get(); }

void TLAVAudio::CodecClosed() {
  // The next Resample rebuilds the context from scratch.
  fSwr.reset();
  fSwrLayout = {};
  fSwrIn = AV_SAMPLE_FMT_NONE;
  fSwrRate = 0;
}

bool TLAVAudio::CodecOpened(const AVCodecContext& ctx, const TCodecFormatView& view) {
  const int rate = ctx.sample_rate > 0 ? ctx.sample_rate : view.format.sampleRate;
  ff::ChannelLayout layout;
  // The codec's layout is used when it has one; otherwise it comes from the media type's channel
  // count (1 to 64) and mask.
  if (ctx.ch_layout.nb_channels > 0)
    layout = ff::ChannelLayout(ctx.ch_layout);
  else if (view.format.channels > 0 && view.format.channels <= 64)
    ff::LayoutFromMask(layout.get(), view.format.channels, view.format.channelMask);
  // A missing rate, or zero or more than 32 channels, fails the open.
  if (rate <= 0 || layout->nb_channels <= 0 || layout->nb_channels > 32) return false;
  const int raw =
      ctx.bits_per_raw_sample > 0 ? ctx.bits_per_raw_sample : view.format.bitsPerRawSample;
  const TOutputPlan plan = PlanOutput(ctx.sample_fmt, raw, rate, *layout);
  // A plan that differs from one already in place marks the type changed, so the next delivered
  // sample carries the new media type.
  if (fOut.pcm.channels && !(plan.pcm == fOut.pcm)) fOutTypeChanged = true;
  fOut = plan;
  return true;
}

TLAVAudio::TOutputPlan TLAVAudio::PlanOutput(AVSampleFormat decoded, int bitsPerRaw, int rate,
                                             const AVChannelLayout& layout) const {
  const LAVAudioSampleFormat wanted = NativeFormatOf(decoded, bitsPerRaw);
  const auto& enabled = fStream.sampleFormats;
  LAVAudioSampleFormat chosen = SampleFormat_16;
  // The format nearest the codec's is used when enabled, else the first enabled one in
  // kFallbackOrder; with none enabled, 16-bit is used anyway.
  if (enabled[static_cast<std::size_t>(wanted)]) {
    chosen = wanted;
  } else {
    for (LAVAudioSampleFormat f : kFallbackOrder)
      if (enabled[static_cast<std::size_t>(f)]) {
        chosen = f;
        break;
      }
  }
  DWORD mask = static_cast<DWORD>(ff::ChannelMask(layout) & 0x3FFFF);
  // The mask is cut to its low 18 bits; if its bit count differs from the channel count, such as a
  // 6-channel layout without a mask, the default mask for that count replaces it.
  if (std::popcount(mask) != layout.nb_channels) mask = DefaultChannelMask(layout.nb_channels);
  TOutputPlan plan;
  plan.pcm = PcmOf(chosen, rate, layout.nb_channels, mask);
  plan.swrFormat = SwrFormatOf(plan.pcm);
  return plan;
}

// ---------------------------------------------------------------------------
// Frames

int TLAVAudio::Resample(const AVFrame& frame, int rate) {
  const auto inFormat = static_cast<AVSampleFormat>(frame.format);
  // The context is rebuilt when the input format, rate or layout changes.
  if (!fSwr || fSwrIn != inFormat || fSwrRate != rate ||
      av_channel_layout_compare(fSwrLayout.get(), &frame.ch_layout) != 0) {
    fSwr.reset();
    fSwrLayout = ff::ChannelLayout(frame.ch_layout);
    SwrContext* swr = nullptr;
    // Layout and rate are the same in and out, so only the sample format changes.
    const int ok = swr_alloc_set_opts2(&swr, fSwrLayout.get(), fOut.swrFormat, rate,
                                       fSwrLayout.get(), inFormat, rate, 0, nullptr);
    fSwr.reset(swr);
    // A failed setup leaves no context, so the next frame tries again; returning 0 makes
    // DeliverFrame fail this one.
    if (ok < 0 || !fSwr || swr_init(fSwr.get()) < 0) {
      fSwr.reset();
      return 0;
    }
    fSwrIn = inFormat;
    fSwrRate = rate;
  }
  const int channels = frame.ch_layout.nb_channels;
  const int swrBytes = av_get_bytes_per_sample(fOut.swrFormat);
  const std::size_t need = static_cast<std::size_t>(frame.nb_samples) * channels * swrBytes;
  // The buffer only grows and is reused across frames.
  if (fConvert.size() < need) fConvert.resize(need);
  std::uint8_t* out[1] = {fConvert.data()};
  const int converted =
      swr_convert(fSwr.get(), out, frame.nb_samples,
                  const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
  if (converted <= 0) return 0;
  if (fOut.pcm.bits == 24 && !fOut.pcm.isFloat) {
    // Keep the upper three bytes of each little-endian 32-bit sample.
    const std::size_t n = static_cast<std::size_t>(converted) * channels;
    // Each sample's bytes 1 to 3 move to offset i*3; working forward in place is sound because i*3
    // never passes i*4+1.
    for (std::size_t i = 0; i < n; ++i) std::memmove(&fConvert[i * 3], &fConvert[i * 4 + 1], 3);
  }
  return converted;
}

REFERENCE_TIME TLAVAudio::FrameStart(std::int64_t pts, REFERENCE_TIME duration) {
  // The stream's time stamps, or continuous from the last frame (with
  // automatic sync, as long as the two stay within the tolerance).
  REFERENCE_TIME start;
  // Continuous time is used when there is a previous end and no discontinuity, and either auto
  // sync is on or the frame has no stamp.
  if (fNextTime && !fDiscontinuity && (fStream.autoSync || pts == AV_NOPTS_VALUE)) {
    start = *fNextTime;
    // A continuous start of 1,000,000 with a stamp of 2,200,000 differs by 1,200,000, more than
    // the tolerance, so the stamp is used.
    if (pts != AV_NOPTS_VALUE && std::llabs(pts - start) > kSyncTolerance) start = pts;
  } else {
    // Otherwise the stamp is used; with no stamp, the previous end is used, or 0 for the first
    // frame.
    start = pts != AV_NOPTS_VALUE ? pts : fNextTime.value_or(0);
  }
  fNextTime = start + duration;
  return start;
}

HRESULT TLAVAudio::DeliverFrame(AVFrame& frame) {
  const int rate = frame.sample_rate > 0 ? frame.sample_rate : Codec()->sample_rate;
  const auto inFormat = static_cast<AVSampleFormat>(frame.format);
  // Frames that cannot be converted fail with kConversionFailed.
  if (frame.nb_samples <= 0 || rate <= 0 || frame.ch_layout.nb_channels <= 0 ||
      frame.ch_layout.nb_channels > 32 || inFormat == AV_SAMPLE_FMT_NONE)
    return kConversionFailed;

  // A format change inside the stream (rate, channels, sample type).
  if (static_cast<int>(fOut.pcm.sampleRate) != rate ||
      fOut.pcm.channels != frame.ch_layout.nb_channels) {
    // Only a rate or channel change replans; a sample-format change alone keeps the plan, and
    // Resample converts it.
    fOut = PlanOutput(inFormat, Codec()->bits_per_raw_sample, rate, frame.ch_layout);
    fOutTypeChanged = true;
  }
  const int converted = Resample(frame, rate);
  if (converted <= 0) return kConversionFailed;

  const REFERENCE_TIME duration = FramesToTime(converted, rate);
  const REFERENCE_TIME start = FrameStart(frame.best_effort_timestamp, duration);
  // Priming audio before the segment start is not delivered.
  if (start + duration <= 0) return S_OK;
  int skip = 0;
  if (start < 0) {
    // Samples before 0 are cut, rounding up: at 48000 Hz a start of -10,000 gives (480,000,000 +
    // 9,999,999) / 10,000,000 = 48 skipped samples.
    skip = static_cast<int>((-start * rate + UNITS - 1) / UNITS);
    skip = std::min(skip, converted);
  }
  const std::size_t block = fOut.pcm.BlockAlign();
  return DeliverPcm(fConvert.data() + skip * block, converted - skip,
                    start + FramesToTime(skip, rate));
}

HRESULT TLAVAudio::DeliverPcm(const std::uint8_t* data, int frames, REFERENCE_TIME start) {
  const int block = fOut.pcm.BlockAlign();
  const int rate = static_cast<int>(fOut.pcm.sampleRate);
  while (frames > 0) {
    ComPtr<IMediaSample> out;
    HRESULT hr = OutputPin()->GetDeliveryBuffer(out.Put(), nullptr, nullptr, 0);
    // A failing call returns its code, while a missing sample with S_OK gives E_FAIL.
    if (FAILED(hr) || !out) return hr == S_OK ? E_FAIL : hr;
    BYTE* dst = nullptr;
    out->GetPointer(&dst);
    // Capacity counts whole frames, so a buffer smaller than one block fails.
    const int capacity = out->GetSize() / block;
    if (!dst || capacity <= 0) return E_FAIL;
    const int n = std::min(frames, capacity);
    std::memcpy(dst, data, static_cast<std::size_t>(n) * block);
    out->SetActualDataLength(n * block);
    REFERENCE_TIME stop = start + FramesToTime(n, rate);
    // Each piece ends where the next begins, so the stamps chain without gaps.
    out->SetTime(&start, &stop);
    out->SetSyncPoint(BOOL_TRUE);
    // Only the first sample after a discontinuity carries the flag.
    out->SetDiscontinuity(ToBOOL(fDiscontinuity));
    fDiscontinuity = false;
    if (fOutTypeChanged) {
      TBCMediaType mt = MakePcmMediaType(fOut.pcm);
      out->SetMediaType(&mt);
      fOutTypeChanged = false;
    }
    hr = OutputPin()->Deliver(out.get());
    // Any result other than S_OK, including S_FALSE, stops delivery of the rest.
    if (hr != S_OK) return hr;
    data += static_cast<std::size_t>(n) * block;
    frames -= n;
    start = stop;
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// ILAVAudioSettings

HRESULT TLAVAudio::SetRuntimeConfig(BOOL b) {
  // Setting changes reach decoding only when TakeSettingsSnapshot copies them into fStream.
  fSettings.Set(&TSettings::runtimeConfig, FromBOOL(b));
  return S_OK;
}
BOOL TLAVAudio::GetRuntimeConfig() { return ToBOOL(fSettings.Get(&TSettings::runtimeConfig)); }
HRESULT TLAVAudio::SetFormatConfiguration(LAVAudioCodec c, BOOL b) {
  // A false result from SetAt becomes E_INVALIDARG.
  return fSettings.SetAt(&TSettings::codecs, c, FromBOOL(b)) ? S_OK : E_INVALIDARG;
}
BOOL TLAVAudio::GetFormatConfiguration(LAVAudioCodec c) {
  // A codec the settings do not hold reads as off.
  return ToBOOL(fSettings.GetAt(&TSettings::codecs, c).value_or(false));
}
HRESULT TLAVAudio::SetAutoAVSync(BOOL b) {
  fSettings.Set(&TSettings::autoSync, FromBOOL(b));
  return S_OK;
}
BOOL TLAVAudio::GetAutoAVSync() { return ToBOOL(fSettings.Get(&TSettings::autoSync)); }
HRESULT TLAVAudio::SetSampleFormat(LAVAudioSampleFormat f, BOOL b) {
  return fSettings.SetAt(&TSettings::sampleFormats, f, FromBOOL(b)) ? S_OK : E_INVALIDARG;
}
BOOL TLAVAudio::GetSampleFormat(LAVAudioSampleFormat f) {
  return ToBOOL(fSettings.GetAt(&TSettings::sampleFormats, f).value_or(false));
}
HRESULT TLAVAudio::SetTrayIcon(BOOL b) {
  fSettings.Set(&TSettings::trayIcon, FromBOOL(b));
  return S_OK;
}
BOOL TLAVAudio::GetTrayIcon() { return ToBOOL(fSettings.Get(&TSettings::trayIcon)); }
