#pragma once
// TLAVAudio: the audio decoder of "LAVAudio.ax". Input "In" takes the
// splitter's compressed audio types (FORMAT_LumoraCodec); output "Out"
// delivers interleaved PCM at the stream's own sample rate and channel
// layout, as 16-, 24- or 32-bit integers or 32-bit float (the codec's own
// precision where that format is enabled), with a WAVEFORMATEX or
// WAVEFORMATEXTENSIBLE block.
//
// TFFmpegDecoder runs the codec (stream switches, flushing, draining,
// failure counts and locking); this class plans the output format and
// converts each decoded frame with libswresample. A changed output format
// travels on the next output sample. Samples that end before the segment
// start (decoded only to prime the codec after a seek) are dropped, and one
// that straddles it is cut.

#include <array>
#include <optional>

#include "filters/ffmpeg/module/ff_decoder.h"
#include "filters/ffmpeg/module/guarded.h"
#include "filters/lav_settings.h"
#include "filters/pcm_format.h"

class TLAVAudio final : public ComExtend<TFFmpegDecoder, ILAVAudioSettings> {
 public:
  TLAVAudio();
  ~TLAVAudio() override;

  // TBCTransformFilter hooks
  HRESULT CheckTransform(const TBCMediaType* mtIn, const TBCMediaType* mtOut) override;
  HRESULT GetMediaType(int position, TBCMediaType* mt) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

  // ILAVAudioSettings
  HRESULT SetRuntimeConfig(BOOL bRuntimeConfig) override;
  BOOL GetRuntimeConfig() override;
  HRESULT SetFormatConfiguration(LAVAudioCodec aCodec, BOOL bEnabled) override;
  BOOL GetFormatConfiguration(LAVAudioCodec aCodec) override;
  HRESULT SetAutoAVSync(BOOL bAutoSync) override;
  BOOL GetAutoAVSync() override;
  HRESULT SetSampleFormat(LAVAudioSampleFormat format, BOOL bEnabled) override;
  BOOL GetSampleFormat(LAVAudioSampleFormat format) override;
  HRESULT SetTrayIcon(BOOL bEnabled) override;
  BOOL GetTrayIcon() override;

  // The switchable codec entry of an FFmpeg codec id; nullopt when the
  // codec is not switchable (always accepted when a decoder exists).
  static std::optional<LAVAudioCodec> CodecEntry(int codecId);

 private:
  struct TSettings {
    bool runtimeConfig = false;
    std::array<bool, Codec_AudioNB> codecs{};
    bool autoSync = true;
    std::array<bool, SampleFormat_NB> sampleFormats{};
    bool trayIcon = false;
  };
  struct TOutputPlan {
    TPcmFormat pcm;
    AVSampleFormat swrFormat = AV_SAMPLE_FMT_NONE;  // what swresample produces
  };

  // TFFmpegDecoder hooks
  void TakeSettingsSnapshot() override;
  bool AcceptsCodec(const TCodecFormatView& view) const override;
  bool CodecOpened(const AVCodecContext& ctx, const TCodecFormatView& view) override;
  void CodecClosed() override;
  bool ReadyToDeliver() const override { return true; }
  HRESULT DeliverFrame(AVFrame& frame) override;
  HRESULT SetOutputType(const TBCMediaType& mt) override;
  void ConnectionBroken(PIN_DIRECTION direction) override;

  // The output for a decoded format under the snapshot's sample formats.
  TOutputPlan PlanOutput(AVSampleFormat decoded, int bitsPerRaw, int rate,
                         const AVChannelLayout& layout) const;
  // Converts a frame into fConvert; the frames converted, 0 on failure.
  int Resample(const AVFrame& frame, int rate);
  HRESULT DeliverPcm(const std::uint8_t* data, int frames, REFERENCE_TIME start);
  // The start time of a frame of `duration` stamped `pts`.
  REFERENCE_TIME FrameStart(std::int64_t pts, REFERENCE_TIME duration);

  TGuarded<TSettings> fSettings;

  // Receive-lock state.
  TSettings fStream;  // the settings as streaming started or the codec opened
  ff::SwrContextPtr fSwr;
  AVSampleFormat fSwrIn = AV_SAMPLE_FMT_NONE;
  int fSwrRate = 0;
  ff::ChannelLayout fSwrLayout;
  std::vector<std::uint8_t> fConvert;  // converted frames
  TOutputPlan fOut;                    // the output format connected or last sent
  bool fOutTypeChanged = false;        // the next sample carries the new type
};
