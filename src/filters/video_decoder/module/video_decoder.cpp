/*
 * Builds the video decoder's side of an FFmpeg-based transform filter: codec-id mapping, output
 * type planning, frame conversion and the settings interface. CodecOpened records the stream's
 * size, picture aspect and frame time in fGeometry. GetMediaType and CheckTransform read a copy of
 * it under the receive lock and offer the enabled formats from kOutputFormats. SetOutputType then
 * fixes fOutFormat, and DecideBufferSize sizes buffers from both. For each decoded frame,
 * DeliverFrame derives times, takes an output buffer and has Convert run libswscale straight into
 * it. Setters write the guarded fSettings; streaming code reads fStream, a copy refreshed by
 * TakeSettingsSnapshot.
 */
#include "filters/video_decoder/module/video_decoder.h"

#include <algorithm>

#include "filters/codec_format.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Packs the first character into the lowest byte and the last into the highest.
constexpr DWORD MakeFourCC(char a, char b, char c, char d) {
  return static_cast<DWORD>(static_cast<unsigned char>(a)) |
         static_cast<DWORD>(static_cast<unsigned char>(b)) << 8 |
         static_cast<DWORD>(static_cast<unsigned char>(c)) << 16 |
         static_cast<DWORD>(static_cast<unsigned char>(d)) << 24;
}

// The switchable entries of the codecs.
constexpr ff::TCodecEntry<LAVVideoCodec> kCodecEntries[] = {
    {AV_CODEC_ID_H264, Codec_H264},
    {AV_CODEC_ID_VC1, Codec_VC1},
    {AV_CODEC_ID_MPEG1VIDEO, Codec_MPEG1},
    {AV_CODEC_ID_MPEG2VIDEO, Codec_MPEG2},
    {AV_CODEC_ID_MPEG4, Codec_MPEG4},
    {AV_CODEC_ID_MSMPEG4V1, Codec_MSMPEG4},
    {AV_CODEC_ID_MSMPEG4V2, Codec_MSMPEG4},
    {AV_CODEC_ID_MSMPEG4V3, Codec_MSMPEG4},
    {AV_CODEC_ID_VP8, Codec_VP8},
    {AV_CODEC_ID_WMV3, Codec_WMV3},
    {AV_CODEC_ID_WMV1, Codec_WMV12},
    {AV_CODEC_ID_WMV2, Codec_WMV12},
    {AV_CODEC_ID_MJPEG, Codec_MJPEG},
    {AV_CODEC_ID_MJPEGB, Codec_MJPEG},
    {AV_CODEC_ID_THEORA, Codec_Theora},
    {AV_CODEC_ID_FLV1, Codec_FLV1},
    {AV_CODEC_ID_VP6, Codec_VP6},
    {AV_CODEC_ID_VP6A, Codec_VP6},
    {AV_CODEC_ID_VP6F, Codec_VP6},
    {AV_CODEC_ID_SVQ1, Codec_SVQ},
    {AV_CODEC_ID_SVQ3, Codec_SVQ},
    {AV_CODEC_ID_H261, Codec_H261},
    {AV_CODEC_ID_H263, Codec_H263},
    {AV_CODEC_ID_H263I, Codec_H263},
    {AV_CODEC_ID_H263P, Codec_H263},
    {AV_CODEC_ID_INDEO3, Codec_Indeo},
    {AV_CODEC_ID_INDEO4, Codec_Indeo},
    {AV_CODEC_ID_INDEO5, Codec_Indeo},
    {AV_CODEC_ID_TSCC, Codec_TSCC},
    {AV_CODEC_ID_TSCC2, Codec_TSCC},
    {AV_CODEC_ID_FRAPS, Codec_Fraps},
    {AV_CODEC_ID_HUFFYUV, Codec_HuffYUV},
    {AV_CODEC_ID_FFVHUFF, Codec_HuffYUV},
    {AV_CODEC_ID_QTRLE, Codec_QTRle},
    {AV_CODEC_ID_DVVIDEO, Codec_DV},
    {AV_CODEC_ID_BINKVIDEO, Codec_Bink},
    {AV_CODEC_ID_SMACKVIDEO, Codec_Smacker},
    {AV_CODEC_ID_RV10, Codec_RV12},
    {AV_CODEC_ID_RV20, Codec_RV12},
    {AV_CODEC_ID_RV30, Codec_RV34},
    {AV_CODEC_ID_RV40, Codec_RV34},
    {AV_CODEC_ID_LAGARITH, Codec_Lagarith},
    {AV_CODEC_ID_CINEPAK, Codec_Cinepak},
    {AV_CODEC_ID_CSCD, Codec_Camstudio},
    {AV_CODEC_ID_QPEG, Codec_QPEG},
    {AV_CODEC_ID_ZLIB, Codec_ZLIB},
    {AV_CODEC_ID_RPZA, Codec_QTRpza},
    {AV_CODEC_ID_PNG, Codec_PNG},
    {AV_CODEC_ID_MSRLE, Codec_MSRLE},
    {AV_CODEC_ID_PRORES, Codec_ProRes},
    {AV_CODEC_ID_UTVIDEO, Codec_UtVideo},
    {AV_CODEC_ID_DIRAC, Codec_Dirac},
    {AV_CODEC_ID_DNXHD, Codec_DNxHD},
    {AV_CODEC_ID_MSVIDEO1, Codec_MSVideo1},
    {AV_CODEC_ID_8BPS, Codec_8BPS},
    {AV_CODEC_ID_LOCO, Codec_LOCO},
    {AV_CODEC_ID_ZMBV, Codec_ZMBV},
    {AV_CODEC_ID_VCR1, Codec_VCR1},
    {AV_CODEC_ID_SNOW, Codec_Snow},
    {AV_CODEC_ID_FFV1, Codec_FFV1},
    {AV_CODEC_ID_V210, Codec_v210},
    {AV_CODEC_ID_JPEG2000, Codec_JPEG2000},
    {AV_CODEC_ID_VMNC, Codec_VMNC},
    {AV_CODEC_ID_FLIC, Codec_FLIC},
    {AV_CODEC_ID_G2M, Codec_G2M},
    {AV_CODEC_ID_AIC, Codec_ICOD},
    {AV_CODEC_ID_THP, Codec_THP},
    {AV_CODEC_ID_HEVC, Codec_HEVC},
    {AV_CODEC_ID_VP9, Codec_VP9},
    {AV_CODEC_ID_MOTIONPIXELS, Codec_TrueMotion},
    {AV_CODEC_ID_TRUEMOTION1, Codec_TrueMotion},
    {AV_CODEC_ID_TRUEMOTION2, Codec_TrueMotion},
    {AV_CODEC_ID_VP7, Codec_VP7},
    {AV_CODEC_ID_AV1, Codec_AV1},
};

// The output formats this decoder makes, in the order they are offered.
struct TOutputFormat {
  LAVOutPixFmts format;
  const GUID* subtype;
  // Destination pixel format handed to libswscale.
  AVPixelFormat av;
  // Used both for the DIB row size and as biBitCount.
  WORD bitCount;
  DWORD compression;
};
// Row order is the offer order; OutputFormatOf also falls back to the row at index 2.
constexpr TOutputFormat kOutputFormats[] = {
    {LAVOutPixFmt_NV12, &MEDIASUBTYPE_NV12, AV_PIX_FMT_NV12, 12, MakeFourCC('N', 'V', '1', '2')},
    {LAVOutPixFmt_RGB32, &MEDIASUBTYPE_RGB32, AV_PIX_FMT_BGR0, 32, BI_RGB},
    {LAVOutPixFmt_RGB24, &MEDIASUBTYPE_RGB24, AV_PIX_FMT_BGR24, 24, BI_RGB},
};

// The row of a format; RGB24's for one this decoder does not make.
const TOutputFormat& OutputFormatOf(LAVOutPixFmts f) {
  for (const TOutputFormat& o : kOutputFormats)
    if (o.format == f) return o;
  // Also reached for LAVOutPixFmt_None, so sizes asked for before an output type is set are RGB24
  // sizes.
  return kOutputFormats[2];
}

LONG ImageSize(LAVOutPixFmts f, int w, int h) {
  // Luma plane of w*h bytes plus (h+1)/2 interleaved chroma rows of w bytes each. For 1920x1080
  // that is 2073600 + 1036800 = 3110400 bytes.
  if (f == LAVOutPixFmt_NV12) return w * h + w * ((h + 1) / 2);
  return DibRowBytes(w, OutputFormatOf(f).bitCount) * h;
}

// The picture's sample aspect ratio under the stream aspect setting: 1 the
// container's first, 2 the codec's first, else the codec's only.
AVRational SampleAspect(const TCodecFormat& f, DWORD streamAR) {
  const AVRational codecSar{f.codecSarNum, f.codecSarDen};
  const AVRational streamSar{f.streamSarNum, f.streamSarDen};
  const bool codecValid = codecSar.num > 0 && codecSar.den > 0;
  const bool streamValid = streamSar.num > 0 && streamSar.den > 0;
  // An aspect counts as valid only when both its numerator and denominator are positive; with
  // neither valid the result is square pixels.
  if (streamAR == 1) return streamValid ? streamSar : codecValid ? codecSar : AVRational{1, 1};
  if (streamAR == 2) return codecValid ? codecSar : streamValid ? streamSar : AVRational{1, 1};
  return codecValid ? codecSar : AVRational{1, 1};
}

// Compresses full-range RGB into 16 ... 235.
void LimitRgbRange(BYTE* data, LONG bytes) {
  static const auto lut = [] {
    std::array<std::uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v)
      t[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(16 + (v * 219 + 127) / 255);
    return t;
  }();
  // Maps every byte of the image, including the X byte of RGB32 and any row padding.
  for (LONG i = 0; i < bytes; ++i) data[i] = lut[data[i]];
}

}  // namespace

TLAVVideo::TLAVVideo() : ComExtend("LAV Video Decoder", CLSID_LAVVideo, MEDIATYPE_Video) {
  // Every codec switch and each of the three output formats starts enabled.
  fSettings.Update([](TSettings& s) {
    s.codecs.fill(true);
    for (const TOutputFormat& o : kOutputFormats) s.pixFmts[o.format] = true;
  });
  // Initial streaming copy, so fStream is usable before the first snapshot is taken.
  fStream = fSettings.Get();
}

TLAVVideo::~TLAVVideo() = default;

std::optional<LAVVideoCodec> TLAVVideo::CodecEntry(int codecId) {
  return ff::LookUpCodec(kCodecEntries, codecId);
}

// ---------------------------------------------------------------------------
// Connection

bool TLAVVideo::AcceptsCodec(const TCodecFormatView& view) const {
  if (view.format.kind != TCodecKind::Video) return false;
  // Rejects empty pictures and any side over 16384.
  if (view.format.width <= 0 || view.format.height <= 0 || view.format.width > 16384 ||
      view.format.height > 16384)
    return false;
  if (!avcodec_find_decoder(static_cast<AVCodecID>(view.format.codecId))) return false;
  const auto entry = CodecEntry(view.format.codecId);
  // Codec ids with no table entry are accepted whenever FFmpeg has a decoder for them. Ids with an
  // entry also need their switch on, and an unreadable switch counts as off.
  return !entry || fSettings.GetAt(&TSettings::codecs, *entry).value_or(false);
}

TLAVVideo::TGeometry TLAVVideo::Geometry() {
  // fGeometry is written on the streaming side, so calls made from the application copy it under
  // the same lock.
  TBCAutoLock lock(ReceiveLock());
  return fGeometry;
}

std::vector<LAVOutPixFmts> TLAVVideo::OfferedFormats(const TGeometry& g) const {
  const auto enabled = fSettings.Get(&TSettings::pixFmts);
  // NV12 has half-height chroma rows with interleaved samples, so it is offered only when both
  // sides are even. A 1921x1080 stream gets only RGB32 and RGB24.
  const bool even = g.width % 2 == 0 && g.height % 2 == 0;
  std::vector<LAVOutPixFmts> out;
  for (const TOutputFormat& o : kOutputFormats)
    if (enabled[o.format] && (o.format != LAVOutPixFmt_NV12 || even)) out.push_back(o.format);
  return out;
}

TBCMediaType TLAVVideo::MakeOutputType(LAVOutPixFmts format, const TGeometry& g) {
  const TOutputFormat& o = OutputFormatOf(format);
  const int w = g.width;
  const int h = g.height;
  TBCMediaType mt;
  mt.SetType(&MEDIATYPE_Video);
  mt.SetSubtype(o.subtype);
  mt.SetFormatType(&FORMAT_VideoInfo2);
  mt.SetTemporalCompression(false);
  mt.SetSampleSize(static_cast<ULONG>(ImageSize(format, w, h)));
  VIDEOINFOHEADER2 vih{};
  vih.rcSource = {0, 0, w, h};
  vih.rcTarget = {0, 0, w, h};
  vih.AvgTimePerFrame = g.frameTime;
  vih.dwPictAspectRatioX = static_cast<DWORD>(g.aspectX);
  vih.dwPictAspectRatioY = static_cast<DWORD>(g.aspectY);
  vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  vih.bmiHeader.biWidth = w;
  // Positive height marks a bottom-up DIB, which is how Convert writes the RGB formats.
  vih.bmiHeader.biHeight = h;
  vih.bmiHeader.biPlanes = 1;
  vih.bmiHeader.biBitCount = o.bitCount;
  vih.bmiHeader.biCompression = o.compression;
  vih.bmiHeader.biSizeImage = static_cast<DWORD>(ImageSize(format, w, h));
  // Bits per second for one image per frame. A 3110400-byte NV12 image at frameTime 400000 gives
  // 3110400*8*UNITS/400000 = 622080000, and larger values are clamped to the DWORD maximum.
  if (g.frameTime > 0)
    vih.dwBitRate = static_cast<DWORD>(std::min<std::int64_t>(
        static_cast<std::int64_t>(vih.bmiHeader.biSizeImage) * 8 * UNITS / g.frameTime,
        0xFFFFFFFF));
  mt.SetFormat(&vih, sizeof vih);
  return mt;
}

HRESULT TLAVVideo::GetMediaType(int position, TBCMediaType* mt) {
  if (!mt) return E_POINTER;
  if (position < 0) return E_INVALIDARG;
  const TGeometry g = Geometry();
  // Width 0 means no codec has opened since the input connected, so there is no type to offer.
  if (g.width <= 0) return VFW_E_NOT_CONNECTED;
  const auto formats = OfferedFormats(g);
  if (position >= static_cast<int>(formats.size())) return VFW_S_NO_MORE_ITEMS;
  *mt = MakeOutputType(formats[static_cast<std::size_t>(position)], g);
  return S_OK;
}

HRESULT TLAVVideo::CheckTransform(const TBCMediaType* mtIn, const TBCMediaType* mtOut) {
  if (!mtIn || !mtOut) return E_POINTER;
  if (mtOut->majortype != MEDIATYPE_Video || mtOut->formattype != FORMAT_VideoInfo2)
    return VFW_E_TYPE_NOT_ACCEPTED;
  const TGeometry g = Geometry();
  const auto* vih = mtOut->FormatAs<VIDEOINFOHEADER2>();
  // Width and height must match the geometry exactly, so a negative (top-down) height is refused.
  if (!vih || vih->bmiHeader.biWidth != g.width || vih->bmiHeader.biHeight != g.height)
    return VFW_E_TYPE_NOT_ACCEPTED;
  // Only a currently offered subtype passes, so a disabled format, or NV12 at an odd size, is
  // refused.
  for (LAVOutPixFmts f : OfferedFormats(g))
    if (mtOut->subtype == *OutputFormatOf(f).subtype) return S_OK;
  return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT TLAVVideo::SetOutputType(const TBCMediaType& mt) {
  // Matches against all three rows, enabled or not; CheckTransform has already filtered them.
  for (const TOutputFormat& o : kOutputFormats)
    if (mt.subtype == *o.subtype) {
      fOutFormat = o.format;
      return S_OK;
    }
  return VFW_E_TYPE_NOT_ACCEPTED;
}

void TLAVVideo::ConnectionBroken(PIN_DIRECTION direction) {
  // Clearing the geometry makes GetMediaType report not connected until the codec opens again.
  // Setting the output to None makes ReadyToDeliver false.
  if (direction == PINDIR_INPUT)
    fGeometry = {};
  else
    fOutFormat = LAVOutPixFmt_None;
}

HRESULT TLAVVideo::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (!allocator || !request) return E_POINTER;
  LONG size;
  {
    TBCAutoLock lock(ReceiveLock());
    size = ImageSize(fOutFormat, fGeometry.width, fGeometry.height);
  }
  // Asks for 4 buffers, passing the image size both as the buffer size and as its minimum.
  return ff::RequestBuffers(allocator, request, 4, size, size);
}

// ---------------------------------------------------------------------------
// Codec

void TLAVVideo::TakeSettingsSnapshot() { fStream = fSettings.Get(); }

// The cached scaler is dropped with the codec and rebuilt by the next Convert.
void TLAVVideo::CodecClosed() { fSws.reset(); }

void TLAVVideo::ConfigureCodec(AVCodecContext& ctx, const TCodecFormatView&) {
  ctx.thread_count = static_cast<int>(std::min<DWORD>(fStream.threads, 64));  // 0: automatic
  ctx.thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
}

bool TLAVVideo::CodecOpened(const AVCodecContext&, const TCodecFormatView& view) {
  const TCodecFormat& f = view.format;
  TGeometry g;
  g.width = f.width;
  g.height = f.height;
  const AVRational sar = SampleAspect(f, fStream.streamAR);
  // Picture aspect is width*sarNum : height*sarDen, reduced, with terms up to 1<<30. For 720x576
  // at SAR 16:15 this is 11520:8640, which reduces to 4:3.
  av_reduce(&g.aspectX, &g.aspectY, static_cast<std::int64_t>(g.width) * sar.num,
            static_cast<std::int64_t>(g.height) * sar.den, 1 << 30);
  if (f.frameRateNum > 0 && f.frameRateDen > 0)
    g.frameTime = UNITS * f.frameRateDen / f.frameRateNum;
  // fGeometry.width is non-zero only after an earlier open on this input connection; the frame
  // time still follows the new stream.
  if (fGeometry.width && (g.width != fGeometry.width || g.height != fGeometry.height)) {
    // A switched stream of another size is scaled to the connected size.
    g.width = fGeometry.width;
    g.height = fGeometry.height;
    g.aspectX = fGeometry.aspectX;
    g.aspectY = fGeometry.aspectY;
  }
  fGeometry = g;
  return true;
}

// ---------------------------------------------------------------------------
// Frames

bool TLAVVideo::Convert(const AVFrame& frame, BYTE* dst, LONG size) {
  const int w = fGeometry.width;
  const int h = fGeometry.height;
  // A buffer smaller than one output image fails the conversion.
  if (ImageSize(fOutFormat, w, h) > size) return false;
  const TOutputFormat& out = OutputFormatOf(fOutFormat);
  const auto inFormat = static_cast<AVPixelFormat>(frame.format);
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(inFormat);
  if (!desc) return false;
  // sws_getCachedContext takes ownership of the released context. It reuses the context when
  // nothing changed, else it frees it and builds a new one; a null result leaves fSws empty.
  fSws.reset(sws_getCachedContext(fSws.release(), frame.width, frame.height, inFormat, w, h, out.av,
                                  SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!fSws) return false;

  // Colour matrix and ranges. RGB is made full range; a limited-range output
  // (16 ... 235, asked for, or "as the input" for a limited input) is
  // compressed afterwards.
  const bool srcFull = frame.color_range == AVCOL_RANGE_JPEG || desc->flags & AV_PIX_FMT_FLAG_RGB;
  const bool nv12 = fOutFormat == LAVOutPixFmt_NV12;
  const DWORD range = fStream.rgbRange;
  const bool limitedRgb =
      !nv12 && (range == LAVRGBRange_Limited || (range == LAVRGBRange_Input && !srcFull));
  // NV12 keeps the source range. RGB is always produced full range and, if needed, compressed
  // afterwards by LimitRgbRange.
  const int dstFull = nv12 ? srcFull : 1;
  int space = frame.colorspace;
  // With no usable matrix, pictures taller than 576 rows use BT.709, others BT.601. So 720x576
  // gets 601 and 1280x720 gets 709.
  if (space == AVCOL_SPC_UNSPECIFIED || space == AVCOL_SPC_RESERVED)
    space = frame.height > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
  const int* coefficients = sws_getCoefficients(space);
  // Brightness 0, with contrast and saturation of 1<<16, which is unity in 16.16 fixed point.
  sws_setColorspaceDetails(fSws.get(), coefficients, srcFull, coefficients, dstFull, 0, 1 << 16,
                           1 << 16);

  std::uint8_t* planes[4] = {};
  int strides[4] = {};
  if (nv12) {
    planes[0] = dst;
    strides[0] = w;
    // The chroma plane follows the luma plane directly, with the same stride as a luma row.
    planes[1] = dst + static_cast<std::size_t>(w) * h;
    strides[1] = w;
  } else {
    // Bottom-up rows: start at the last row and step backwards.
    const int row = DibRowBytes(w, out.bitCount);
    // Pointing at the last row with a negative stride makes swscale fill the DIB bottom-up.
    planes[0] = dst + static_cast<std::size_t>(row) * (h - 1);
    strides[0] = -row;
  }
  // The whole source height is converted in one slice; the source may differ in size from w x h
  // and is scaled.
  if (sws_scale(fSws.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) <= 0)
    return false;
  if (limitedRgb) LimitRgbRange(dst, ImageSize(fOutFormat, w, h));
  return true;
}

HRESULT TLAVVideo::DeliverFrame(AVFrame& frame) {
  if (frame.width <= 0 || frame.height <= 0) return kConversionFailed;
  // Duration comes from the packet, else from the stream's frame time, else 400000 units (40 ms at
  // 100 ns per unit).
  REFERENCE_TIME duration = frame.pkt_duration > 0 ? frame.pkt_duration : fGeometry.frameTime;
  if (duration <= 0) duration = 400000;
  const std::int64_t pts = frame.best_effort_timestamp;
  // A frame with no timestamp follows on from the previous frame's stop; the first such frame
  // starts at 0.
  REFERENCE_TIME start = pts != AV_NOPTS_VALUE ? pts : fNextTime.value_or(0);
  REFERENCE_TIME stop = start + duration;
  // Advanced before the drop check, so dropped frames still move the running time on.
  fNextTime = stop;
  // Frames before the segment start were decoded only to reach it.
  if (stop <= 0) return S_OK;

  ComPtr<IMediaSample> out;
  HRESULT hr = OutputPin()->GetDeliveryBuffer(out.Put(), nullptr, nullptr, 0);
  // A successful call that yields no sample still fails, with E_FAIL.
  if (FAILED(hr) || !out) return hr == S_OK ? E_FAIL : hr;
  BYTE* dst = nullptr;
  out->GetPointer(&dst);
  if (!dst || !Convert(frame, dst, out->GetSize())) return kConversionFailed;
  // Actual length is one image, not the whole buffer, which may be larger.
  out->SetActualDataLength(ImageSize(fOutFormat, fGeometry.width, fGeometry.height));
  out->SetTime(&start, &stop);
  out->SetSyncPoint(BOOL_TRUE);
  // The pending discontinuity goes on this sample only and is then cleared.
  out->SetDiscontinuity(ToBOOL(fDiscontinuity));
  fDiscontinuity = false;
  return OutputPin()->Deliver(out.get());
}

// ---------------------------------------------------------------------------
// ILAVVideoSettings

#define LUMORA_SETTING(Name, Type, member)                                          \
  HRESULT TLAVVideo::Set##Name(Type v) {                                            \
    fSettings.Set(&TSettings::member, static_cast<decltype(TSettings::member)>(v)); \
    return S_OK;                                                                    \
  }                                                                                 \
  Type TLAVVideo::Get##Name() { return static_cast<Type>(fSettings.Get(&TSettings::member)); }
// Values above max are refused; for example SetStreamAR(3) returns E_INVALIDARG.
#define LUMORA_SETTING_UPTO(Name, member, max) \
  HRESULT TLAVVideo::Set##Name(DWORD v) {      \
    if (v > (max)) return E_INVALIDARG;        \
    fSettings.Set(&TSettings::member, v);      \
    return S_OK;                               \
  }                                            \
  DWORD TLAVVideo::Get##Name() { return fSettings.Get(&TSettings::member); }
// A failed indexed write becomes E_INVALIDARG, and an unreadable entry reads as FALSE.
#define LUMORA_SETTING_LIST(Name, Index, member)                                      \
  HRESULT TLAVVideo::Set##Name(Index i, BOOL b) {                                     \
    return fSettings.SetAt(&TSettings::member, i, FromBOOL(b)) ? S_OK : E_INVALIDARG; \
  }                                                                                   \
  BOOL TLAVVideo::Get##Name(Index i) {                                                \
    return ToBOOL(fSettings.GetAt(&TSettings::member, i).value_or(false));            \
  }

// These write fSettings only; streaming code sees a change at the next TakeSettingsSnapshot, when
// fStream is refreshed.
LUMORA_SETTING(RuntimeConfig, BOOL, runtimeConfig)
LUMORA_SETTING(DeintAggressive, BOOL, deintAggressive)
LUMORA_SETTING(UseMSWMV9Decoder, BOOL, msWmv9)
LUMORA_SETTING(DVDVideoSupport, BOOL, dvd)
LUMORA_SETTING(TrayIcon, BOOL, trayIcon)
LUMORA_SETTING_UPTO(NumThreads, threads, 256)
LUMORA_SETTING_UPTO(StreamAR, streamAR, 2)
LUMORA_SETTING_UPTO(RGBOutputRange, rgbRange, 2)
LUMORA_SETTING_UPTO(DeintFieldOrder, deintFieldOrder, 2)
LUMORA_SETTING_UPTO(SWDeintMode, swDeintMode, 3)
LUMORA_SETTING_UPTO(SWDeintOutput, swDeintOutput, 1)
LUMORA_SETTING_UPTO(HWAccelResolutionFlags, hwResFlags, 7)
LUMORA_SETTING_LIST(FormatConfiguration, LAVVideoCodec, codecs)
LUMORA_SETTING_LIST(PixelFormat, LAVOutPixFmts, pixFmts)
LUMORA_SETTING_LIST(HWAccelCodec, LAVVideoHWCodec, hwCodecs)

#undef LUMORA_SETTING
#undef LUMORA_SETTING_UPTO
#undef LUMORA_SETTING_LIST

HRESULT TLAVVideo::SetHWAccel(LAVHWAccel a) {
  // Accepts only values from 0 up to, but not including, HWAccel_NB.
  if (a < 0 || a >= HWAccel_NB) return E_INVALIDARG;
  fSettings.Set(&TSettings::hwAccel, a);
  return S_OK;
}
LAVHWAccel TLAVVideo::GetHWAccel() { return fSettings.Get(&TSettings::hwAccel); }
