#pragma once
// TLAVVideo: the video decoder of "LAVVideo.ax". Input "In" takes the
// splitter's compressed video types (FORMAT_LumoraCodec); output "Out"
// offers, in this fixed order, the enabled ones of
//   NV12 (format 1; top-down, luma rows of `width` bytes, then the
//        interleaved chroma rows; offered for even sizes),
//   RGB32 (format 11; B, G, R, X; bottom-up),
//   RGB24 (format 12; B, G, R; bottom-up, rows padded to 4 bytes),
// each with a VIDEOINFOHEADER2: the coded size, the picture aspect ratio
// from the display aspect ratio, and the frame duration. libswscale writes
// each frame straight into the output sample's buffer.
//
// TFFmpegDecoder runs the codec (stream switches, flushing, draining,
// failure counts and locking); this class plans the output types and
// converts each frame. Frames whose display time ends before the segment
// start (decoded after a seek only to reach the target) are not delivered.
// Frames of another size than the connected one are scaled to it. Hardware decoding and
// deinterlacing are settings only: decoding is in software and frames go out as decoded.

#include <array>
#include <optional>

#include "directshow/formats.h"
#include "filters/ffmpeg/module/ff_decoder.h"
#include "filters/ffmpeg/module/guarded.h"
#include "filters/lav_settings.h"

class TLAVVideo final : public ComExtend<TFFmpegDecoder, ILAVVideoSettings> {
 public:
  TLAVVideo();
  ~TLAVVideo() override;

  // TBCTransformFilter hooks
  HRESULT CheckTransform(const TBCMediaType* mtIn, const TBCMediaType* mtOut) override;
  HRESULT GetMediaType(int position, TBCMediaType* mt) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

  // ILAVVideoSettings
  HRESULT SetRuntimeConfig(BOOL bRuntimeConfig) override;
  BOOL GetRuntimeConfig() override;
  HRESULT SetFormatConfiguration(LAVVideoCodec vCodec, BOOL bEnabled) override;
  BOOL GetFormatConfiguration(LAVVideoCodec vCodec) override;
  HRESULT SetNumThreads(DWORD dwNum) override;
  DWORD GetNumThreads() override;
  HRESULT SetStreamAR(DWORD bStreamAR) override;
  DWORD GetStreamAR() override;
  HRESULT SetPixelFormat(LAVOutPixFmts pixFmt, BOOL bEnabled) override;
  BOOL GetPixelFormat(LAVOutPixFmts pixFmt) override;
  HRESULT SetRGBOutputRange(DWORD dwRange) override;
  DWORD GetRGBOutputRange() override;
  HRESULT SetDeintFieldOrder(DWORD fieldOrder) override;
  DWORD GetDeintFieldOrder() override;
  HRESULT SetDeintAggressive(BOOL bAggressive) override;
  BOOL GetDeintAggressive() override;
  HRESULT SetSWDeintMode(DWORD deintMode) override;
  DWORD GetSWDeintMode() override;
  HRESULT SetSWDeintOutput(DWORD deintOutput) override;
  DWORD GetSWDeintOutput() override;
  HRESULT SetHWAccel(LAVHWAccel hwAccel) override;
  LAVHWAccel GetHWAccel() override;
  HRESULT SetHWAccelCodec(LAVVideoHWCodec hwAccelCodec, BOOL bEnabled) override;
  BOOL GetHWAccelCodec(LAVVideoHWCodec hwAccelCodec) override;
  HRESULT SetHWAccelResolutionFlags(DWORD dwResFlags) override;
  DWORD GetHWAccelResolutionFlags() override;
  HRESULT SetUseMSWMV9Decoder(BOOL bEnabled) override;
  BOOL GetUseMSWMV9Decoder() override;
  HRESULT SetDVDVideoSupport(BOOL bEnabled) override;
  BOOL GetDVDVideoSupport() override;
  HRESULT SetTrayIcon(BOOL bEnabled) override;
  BOOL GetTrayIcon() override;

  static std::optional<LAVVideoCodec> CodecEntry(int codecId);

 private:
  struct TGeometry {
    int width = 0;
    int height = 0;
    int aspectX = 0;  // picture aspect ratio
    int aspectY = 0;
    REFERENCE_TIME frameTime = 0;
  };
  struct TSettings {
    bool runtimeConfig = false;
    std::array<bool, Codec_VideoNB> codecs{};
    DWORD threads = 0;
    DWORD streamAR = 2;
    std::array<bool, LAVOutPixFmt_NB> pixFmts{};
    DWORD rgbRange = LAVRGBRange_Full;
    DWORD deintFieldOrder = 0;
    bool deintAggressive = false;
    DWORD swDeintMode = 0;
    DWORD swDeintOutput = 0;
    LAVHWAccel hwAccel = HWAccel_None;
    std::array<bool, HWCodec_NB> hwCodecs{};
    DWORD hwResFlags = LAVHWResFlag_SD | LAVHWResFlag_HD;
    bool msWmv9 = false;
    bool dvd = false;
    bool trayIcon = false;
  };

  // TFFmpegDecoder hooks
  void TakeSettingsSnapshot() override;
  bool AcceptsCodec(const TCodecFormatView& view) const override;
  void ConfigureCodec(AVCodecContext& ctx, const TCodecFormatView& view) override;
  bool CodecOpened(const AVCodecContext& ctx, const TCodecFormatView& view) override;
  void CodecClosed() override;
  bool ReadyToDeliver() const override { return fOutFormat != LAVOutPixFmt_None; }
  HRESULT DeliverFrame(AVFrame& frame) override;
  HRESULT SetOutputType(const TBCMediaType& mt) override;
  void ConnectionBroken(PIN_DIRECTION direction) override;

  // The output types in their fixed order, for a geometry.
  std::vector<LAVOutPixFmts> OfferedFormats(const TGeometry& g) const;
  static TBCMediaType MakeOutputType(LAVOutPixFmts format, const TGeometry& g);
  TGeometry Geometry();  // under the receive lock, for the application's calls
  bool Convert(const AVFrame& frame, BYTE* dst, LONG size);

  TGuarded<TSettings> fSettings;

  // Receive-lock state.
  TSettings fStream;  // the settings as streaming started or the codec opened
  ff::SwsContextPtr fSws;
  TGeometry fGeometry;                           // of the input stream
  LAVOutPixFmts fOutFormat = LAVOutPixFmt_None;  // connected output
};
