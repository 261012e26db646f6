#pragma once
// TFFmpegDecoder: the base of the decoder filters on FFmpeg's codecs
// (TLAVVideo, TLAVAudio). It owns the packet-in, frames-out loop on the
// upstream streaming thread: a sample carrying a new media type (an in-band
// stream switch) re-opens the codec; each packet goes to the codec and
// every frame it gives back to DeliverFrame; end of stream drains the codec;
// a flush, a start and a stop empty it. It counts what it does and what
// fails (IDecoderStatistics) and reports a failure that persists
// (kPersistentFailures failures in a row without a frame delivered) to the
// graph as EC_ERRORABORT, once per run, refusing further data until the next
// start, flush or stream switch.
//
// Locks, in the order of TBCTransformFilter (filter lock -> receive lock):
// - Nothing reachable from Receive, EndOfStream or EndFlush takes the filter
//   lock: Stop holds it while it waits for the receive lock.
// - Settings live behind a leaf lock of the subclass (TGuarded): setters and
//   getters take only that. The streaming side works from a snapshot taken
//   when streaming starts and whenever a codec is opened (connection or
//   in-band type change); a setting changed while streaming takes effect
//   from then.
// - The counters are atomics.
//
// Hooks a subclass implements:
// | Hook                      | Thread, locks held        | Does                                |
// | TakeSettingsSnapshot()    | app or streaming, receive | copy the settings the streaming side|
// |                           |                           | reads (through the leaf lock)       |
// | AcceptsCodec(view)        | any, none or receive      | whether the codec of an input type  |
// |                           |                           | is taken (leaf lock only)           |
// | ConfigureCodec(ctx, view) | receive                   | codec options before opening        |
// | CodecOpened(ctx, view)    | receive                   | plan the output for the opened      |
// |                           |                           | codec; false refuses the type       |
// | CodecClosed()             | receive                   | free the conversion state           |
// | ReadyToDeliver()          | streaming, receive        | the output is connected and planned |
// | DeliverFrame(frame)       | streaming, receive        | convert one frame and deliver it:   |
// |                           |                           | S_OK delivered or dropped by design,|
// |                           |                           | kConversionFailed, or what Deliver  |
// |                           |                           | returned                            |
// | ResetTiming()             | receive                   | forget the time stamps (base resets |
// |                           |                           | fNextTime and fDiscontinuity)       |
// | SetOutputType(mt)         | app (connecting), filter  | take the output type                |
// |                           | + receive                 |                                     |
// | ConnectionBroken(dir)     | app, filter + receive     | forget the pin's format (the codec  |
// |                           |                           | is closed already for the input)    |

#include <atomic>
#include <optional>

#include "directshow/transform_filter.h"
#include "filters/decoder_statistics.h"
#include "filters/ffmpeg/module/ff_common.h"

class TFFmpegDecoder : public ComExtend<TBCTransformFilter, IDecoderStatistics> {
 public:
  // Failures in a row, without a frame delivered between them, that make
  // the stream fail.
  static constexpr int kPersistentFailures = 50;
  // DeliverFrame's answer for a frame that could not be converted.
  static constexpr HRESULT kConversionFailed = MakeHResult(0xA0040001);

  ~TFFmpegDecoder() override;

  // TBCTransformFilter
  HRESULT CheckInputType(const TBCMediaType* mtIn) override;
  HRESULT SetMediaType(PIN_DIRECTION direction, const TBCMediaType* mt) override;
  HRESULT BreakConnect(PIN_DIRECTION direction) override;
  HRESULT StartStreaming() override;
  HRESULT StopStreaming() override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT EndFlush() override;

  // IDecoderStatistics
  HRESULT GetStatistics(TDecoderStatistics* statistics) override;

 protected:
  TFFmpegDecoder(std::string objectName, const CLSID& clsid, const GUID& majorType);

  virtual void TakeSettingsSnapshot() = 0;
  virtual bool AcceptsCodec(const TCodecFormatView& view) const = 0;
  virtual void ConfigureCodec(AVCodecContext& ctx, const TCodecFormatView& view);
  virtual bool CodecOpened(const AVCodecContext& ctx, const TCodecFormatView& view) = 0;
  virtual void CodecClosed();
  virtual bool ReadyToDeliver() const = 0;
  virtual HRESULT DeliverFrame(AVFrame& frame) = 0;
  virtual void ResetTiming();
  virtual HRESULT SetOutputType(const TBCMediaType& mt) = 0;
  virtual void ConnectionBroken(PIN_DIRECTION direction) = 0;

  // Receive-lock state.
  const AVCodecContext* Codec() const { return fCodec.get(); }
  std::optional<REFERENCE_TIME> fNextTime;  // end of the last frame
  bool fDiscontinuity = true;               // the next delivered sample says so

 private:
  // Opens the codec for an input type; false when it is refused.
  bool OpenDecoder(const AM_MEDIA_TYPE& mt);
  void CloseDecoder();
  void Flush();
  HRESULT DecodePacket(AVPacket* pkt);
  HRESULT DrainFrames();
  // Counts a data-path failure; S_FALSE once it has become persistent.
  HRESULT Failed(std::atomic<LONGLONG>& counter);

  const GUID fMajorType;
  // Receive-lock state.
  ff::CodecContextPtr fCodec;
  ff::FramePtr fFrame;
  int fFailuresInARow = 0;
  bool fStreamFailed = false;  // reported; data is refused until the next reset

  std::atomic<LONGLONG> fPackets{0};
  std::atomic<LONGLONG> fFrames{0};
  std::atomic<LONGLONG> fDecodeFailures{0};
  std::atomic<LONGLONG> fConversionFailures{0};
  std::atomic<LONGLONG> fErrorsReported{0};
};
