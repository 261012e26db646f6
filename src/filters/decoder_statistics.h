#pragma once
// IDecoderStatistics: what a decoder filter of "LAVVideo.ax" or
// "LAVAudio.ax" has done since it was created, readable from any thread.
// Data-path failures (a packet the codec refuses, a frame it cannot decode,
// a frame that cannot be converted to the output format) are counted here
// instead of vanishing; a failure that persists also ends the stream with
// EC_ERRORABORT to the graph (see TFFmpegDecoder).

#include "platform/com/unknown.h"

struct TDecoderStatistics {
  LONGLONG packets = 0;             // compressed samples received
  LONGLONG frames = 0;              // frames decoded and delivered
  LONGLONG decodeFailures = 0;      // packets refused and frames failed by the codec
  LONGLONG conversionFailures = 0;  // frames that could not be converted or resampled
  LONGLONG errorsReported = 0;      // persistent failures reported to the graph
};

struct IDecoderStatistics : IUnknown {
  using Base = IUnknown;
  static constexpr IID iid = MakeGuid("{5C0E3A7B-9D41-4E26-B8F3-6A2D17C94E08}");

  virtual HRESULT GetStatistics(TDecoderStatistics* statistics) = 0;

 protected:
  ~IDecoderStatistics() = default;
};
