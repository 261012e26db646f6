/*
 * Turns compressed samples into decoded frames with an FFmpeg codec on the upstream streaming
 * thread. Connecting the input opens the codec, and a sample that carries a new media type
 * re-opens it. Receive passes each packet to DecodePacket, and DrainFrames hands every frame to
 * the subclass's DeliverFrame. Failed counts each refusal and, after kPersistentFailures in a row,
 * reports EC_ERRORABORT and refuses further data. Flush, which runs on start, stop, end of flush
 * and end of stream, clears that state along with the codec's buffers.
 */
#include "filters/ffmpeg/module/ff_decoder.h"

#include "filters/codec_format.h"

TFFmpegDecoder::TFFmpegDecoder(std::string objectName, const CLSID& clsid, const GUID& majorType)
    : ComExtend(std::move(objectName), clsid), fMajorType(majorType) {
  // Runs for every decoder that is constructed, so FFmpeg's logging is set before any codec is
  // opened.
  ff::ConfigureLogging();
}

TFFmpegDecoder::~TFFmpegDecoder() = default;

// ---------------------------------------------------------------------------
// Connection

HRESULT TFFmpegDecoder::CheckInputType(const TBCMediaType* mtIn) {
  if (!mtIn) return E_POINTER;
  // Only checks the type here; the codec is opened when SetMediaType takes the input type.
  if (mtIn->majortype != fMajorType) return VFW_E_TYPE_NOT_ACCEPTED;
  const auto view = ReadCodecFormat(*mtIn);
  return view && AcceptsCodec(*view) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT TFFmpegDecoder::SetMediaType(PIN_DIRECTION direction, const TBCMediaType* mt) {
  if (!mt) return E_POINTER;
  TBCAutoLock lock(ReceiveLock());
  // A codec that cannot be opened for the input type refuses the connection.
  if (direction == PINDIR_INPUT) return OpenDecoder(*mt) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
  return SetOutputType(*mt);
}

HRESULT TFFmpegDecoder::BreakConnect(PIN_DIRECTION direction) {
  TBCAutoLock lock(ReceiveLock());
  if (direction == PINDIR_INPUT) CloseDecoder();
  ConnectionBroken(direction);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Codec

void TFFmpegDecoder::ConfigureCodec(AVCodecContext&, const TCodecFormatView&) {}
void TFFmpegDecoder::CodecClosed() {}

void TFFmpegDecoder::ResetTiming() {
  fNextTime.reset();
  fDiscontinuity = true;
}

// Builds the parameters, context and frame in local owners and replaces fCodec and fFrame only
// after every step succeeds, so a refused type leaves the codec that was open before in place.
bool TFFmpegDecoder::OpenDecoder(const AM_MEDIA_TYPE& mt) {
  if (mt.majortype != fMajorType) return false;
  const auto view = ReadCodecFormat(mt);
  if (!view || !AcceptsCodec(*view)) return false;
  const AVCodec* codec = avcodec_find_decoder(static_cast<AVCodecID>(view->format.codecId));
  if (!codec) return false;
  ff::CodecParametersPtr par(avcodec_parameters_alloc());
  if (!par || !ff::ApplyCodecFormat(*view, par.get())) return false;
  ff::CodecContextPtr ctx(avcodec_alloc_context3(codec));
  if (!ctx || avcodec_parameters_to_context(ctx.get(), par.get()) < 0) return false;
  // Sample times are 100-ns units, so a packet's pts reaches the codec unchanged and frame times
  // come back in the same unit.
  ctx->pkt_timebase = ff::kRefTimeBase;
  // Taken before ConfigureCodec so that the codec options follow the settings current at this
  // open.
  TakeSettingsSnapshot();
  ConfigureCodec(*ctx, *view);
  if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return false;
  ff::FramePtr frame(av_frame_alloc());
  if (!frame) return false;
  // The codec is open: the subclass plans its output (and may refuse).
  if (!CodecOpened(*ctx, *view)) return false;
  // Runs only after CodecOpened has accepted the new codec, so the previous codec's conversion
  // state is freed only once the switch is certain.
  CodecClosed();
  fCodec = std::move(ctx);
  fFrame = std::move(frame);
  fFailuresInARow = 0;
  fStreamFailed = false;
  ResetTiming();
  return true;
}

void TFFmpegDecoder::CloseDecoder() {
  fCodec.reset();
  fFrame.reset();
  CodecClosed();
}

void TFFmpegDecoder::Flush() {
  // Drops the frames and references the codec still holds, so frames from before a seek or stop
  // are never delivered.
  if (fCodec) avcodec_flush_buffers(fCodec.get());
  fFailuresInARow = 0;
  fStreamFailed = false;
  ResetTiming();
}

// ---------------------------------------------------------------------------
// Streaming

HRESULT TFFmpegDecoder::StartStreaming() {
  TBCAutoLock lock(ReceiveLock());
  TakeSettingsSnapshot();
  Flush();
  return S_OK;
}

HRESULT TFFmpegDecoder::StopStreaming() {
  TBCAutoLock lock(ReceiveLock());
  Flush();
  return S_OK;
}

HRESULT TFFmpegDecoder::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  AM_MEDIA_TYPE* changed = nullptr;
  // S_OK with a type marks an in-band type change; the type is copied and then freed before the
  // codec is re-opened.
  if (sample->GetMediaType(&changed) == S_OK && changed) {
    // A stream switch: the sample starts the new stream.
    TBCMediaType mt(*changed);
    DeleteMediaType(changed);
    if (!OpenDecoder(mt)) return VFW_E_INVALIDMEDIATYPE;
  }
  if (!fCodec || !ReadyToDeliver()) return VFW_E_NOT_CONNECTED;
  // Once a persistent failure is reported, S_FALSE tells upstream to stop sending until the next
  // reset clears fStreamFailed.
  if (fStreamFailed) return S_FALSE;
  if (sample->IsDiscontinuity() == S_OK) fDiscontinuity = true;
  ff::PacketPtr pkt;
  const HRESULT hr = ff::PacketFromSample(sample, pkt);
  // A sample without data gives S_FALSE here and is dropped as S_OK, without counting it as a
  // packet.
  if (hr != S_OK) return SUCCEEDED(hr) ? S_OK : hr;
  fPackets.fetch_add(1, std::memory_order_relaxed);
  return DecodePacket(pkt.get());
}

HRESULT TFFmpegDecoder::DecodePacket(AVPacket* pkt) {
  int err = avcodec_send_packet(fCodec.get(), pkt);
  // EAGAIN means the codec will not take input until its pending frames are read; the same packet
  // is sent once more after draining.
  if (err == AVERROR(EAGAIN)) {
    // The codec holds frames it wants to give first.
    const HRESULT hr = DrainFrames();
    if (hr != S_OK) return hr;
    err = avcodec_send_packet(fCodec.get(), pkt);
  }
  if (err < 0 && err != AVERROR_EOF) {
    // A packet the codec cannot use (broken data) is skipped and counted.
    const HRESULT hr = Failed(fDecodeFailures);
    if (hr != S_OK) return hr;
  }
  return DrainFrames();
}

HRESULT TFFmpegDecoder::DrainFrames() {
  for (;;) {
    const int err = avcodec_receive_frame(fCodec.get(), fFrame.get());
    if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return S_OK;
    // A frame the codec fails to decode ends this drain; the next packet starts a new one.
    if (err < 0) return Failed(fDecodeFailures);
    HRESULT hr = DeliverFrame(*fFrame);
    av_frame_unref(fFrame.get());
    // Only conversion failures are counted here; any other error from Deliver is returned to
    // upstream without counting it as a failure.
    if (hr == kConversionFailed) {
      hr = Failed(fConversionFailures);
    } else if (hr == S_OK) {
      fFrames.fetch_add(1, std::memory_order_relaxed);
      fFailuresInARow = 0;
    }
    if (hr != S_OK) return hr;
  }
}

HRESULT TFFmpegDecoder::Failed(std::atomic<LONGLONG>& counter) {
  counter.fetch_add(1, std::memory_order_relaxed);
  // With kPersistentFailures at 50, failures 1 to 49 return S_OK and the 50th reports the stream.
  // A delivered frame, a flush or a re-open sets the run back to 0.
  if (++fFailuresInARow < kPersistentFailures) return S_OK;
  // Nothing has come out for a long while: the stream cannot be decoded.
  fStreamFailed = true;
  fErrorsReported.fetch_add(1, std::memory_order_relaxed);
  NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
  return S_FALSE;
}

HRESULT TFFmpegDecoder::EndOfStream() {
  if (fCodec && !fStreamFailed) {
    // A null packet puts the codec into draining, so the frames it still holds are delivered
    // before the end of stream passes downstream.
    avcodec_send_packet(fCodec.get(), nullptr);
    DrainFrames();
  }
  // After draining, the codec accepts packets again only once its buffers are flushed, so the next
  // run can decode.
  Flush();
  return ComExtend::EndOfStream();
}

HRESULT TFFmpegDecoder::EndFlush() {
  {
    TBCAutoLock lock(ReceiveLock());
    Flush();
  }
  return ComExtend::EndFlush();
}

// Each counter is loaded on its own, so the values may come from slightly different moments while
// streaming.
HRESULT TFFmpegDecoder::GetStatistics(TDecoderStatistics* statistics) {
  if (!statistics) return E_POINTER;
  statistics->packets = fPackets.load(std::memory_order_relaxed);
  statistics->frames = fFrames.load(std::memory_order_relaxed);
  statistics->decodeFailures = fDecodeFailures.load(std::memory_order_relaxed);
  statistics->conversionFailures = fConversionFailures.load(std::memory_order_relaxed);
  statistics->errorsReported = fErrorsReported.load(std::memory_order_relaxed);
  return S_OK;
}
