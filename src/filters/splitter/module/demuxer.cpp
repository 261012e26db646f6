/*
 * Opens a local file or a network address through libavformat and serves its streams, packets and
 * seeks in 100-ns units counted from the file's start. Open resolves local paths first and keeps
 * network names apart. It bounds the whole open and the stream probe with a steady-clock deadline
 * that InterruptCallback checks. Abort also cuts off any blocking call. Once the file is open,
 * fStartOffset is subtracted from every packet time, and ReadFailure uses fNetwork and the I/O
 * context to tell a dropped connection from a normal end. KeyFrameAtOrBefore seeks and then reads,
 * so a further Seek is needed before streaming resumes.
 */
#include "filters/splitter/module/demuxer.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "directshow/dshow_types.h"
#include "platform/text/network_address.h"

namespace {

std::int64_t SteadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Attached pictures such as cover art do not count as video. A stream counts only when its codec
// is known and its dimensions, or its sample rate and channels, are filled in.
bool HasPlayableStream(const AVFormatContext* ctx) {
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    const AVStream* st = ctx->streams[i];
    const AVCodecParameters* p = st->codecpar;
    if (p->codec_id == AV_CODEC_ID_NONE) continue;
    if (p->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
        p->width > 0 && p->height > 0)
      return true;
    if (p->codec_type == AVMEDIA_TYPE_AUDIO && p->sample_rate > 0 && p->ch_layout.nb_channels > 0)
      return true;
  }
  return false;
}

// ASCII only: 'F' becomes 'f'; any other byte is returned as it is.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Gives -1 for a non-hex character, so a malformed escape such as "%G1" is copied literally by
// LocalPath.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

}  // namespace

bool TDemuxer::IsNetworkAddress(std::string_view name) { return ::IsNetworkAddress(name); }

std::optional<std::string> TDemuxer::LocalPath(const std::string& name) {
  // A name that exists on disk is a file, whatever it holds ("://" too).
  struct stat st {};
  // lstat succeeds for a name on disk, symbolic links included, so such a name is never parsed as
  // an address.
  if (::lstat(name.c_str(), &st) == 0) return name;
  if (IsNetworkAddress(name)) return std::nullopt;
  // A "file://" address names a local path, percent-escapes decoded.
  constexpr std::string_view kFileScheme = "file://";
  if (name.size() > kFileScheme.size() &&
      std::equal(kFileScheme.begin(), kFileScheme.end(), name.begin(),
                 [](char a, char b) { return a == Lower(b); })) {
    std::string path;
    std::string_view rest = std::string_view(name).substr(kFileScheme.size());
    if (rest.starts_with("localhost/")) rest.remove_prefix(9);
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 &&
          HexValue(rest[i + 2]) >= 0) {
        path += static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
        i += 2;
      } else {
        path += rest[i];
      }
    }
    // A decoded result that is not absolute is not used; the name is returned unchanged instead.
    if (path.starts_with('/')) return path;
  }
  return name;
}

TDemuxer::TDemuxer() = default;

TDemuxer::~TDemuxer() {
  if (fCtx) avformat_close_input(&fCtx);
}

// libavformat polls this during blocking I/O; a return of 1 makes the call give up with
// AVERROR_EXIT.
int TDemuxer::InterruptCallback(void* opaque) {
  return static_cast<TDemuxer*>(opaque)->Interrupted() ? 1 : 0;
}

bool TDemuxer::Interrupted() const {
  if (fAbort.load(std::memory_order_acquire)) return true;
  const std::int64_t deadline = fDeadline.load(std::memory_order_acquire);
  // A deadline of 0 means no open is in progress, so only Abort interrupts reads.
  return deadline != 0 && SteadyNowNs() > deadline;
}

HRESULT TDemuxer::Open(const std::string& url, std::chrono::milliseconds timeout) {
  if (fCtx || url.empty()) return E_UNEXPECTED;
  std::string target = url;
  const std::optional<std::string> path = LocalPath(url);
  if (path) {
    std::error_code ec;
    // Without a regular file, VFW_E_NOT_FOUND is returned before libavformat is asked.
    if (!std::filesystem::is_regular_file(*path, ec)) return VFW_E_NOT_FOUND;
    if (std::filesystem::file_size(*path, ec) == 0) return VFW_E_UNKNOWN_FILE_TYPE;
    // The "file:" prefix makes a path that contains a colon open as a file.
    target = "file:" + *path;  // a path is never taken for a protocol name
  }
  fNetwork = !path;

  AVFormatContext* ctx = avformat_alloc_context();
  if (!ctx) return E_OUTOFMEMORY;
  ctx->interrupt_callback.callback = &TDemuxer::InterruptCallback;
  ctx->interrupt_callback.opaque = this;
  AVDictionary* opts = nullptr;
  // The same bound goes to the protocol options in microseconds: 5000 ms gives "5000000" for both
  // the read-write and connect timeouts.
  const std::string us = std::to_string(std::chrono::microseconds(timeout).count());
  av_dict_set(&opts, "rw_timeout", us.c_str(), 0);
  av_dict_set(&opts, "timeout", us.c_str(), 0);
  av_dict_set(&opts, "reconnect", "0", 0);

  // Covers both avformat_open_input and avformat_find_stream_info; it is cleared afterwards, so
  // later reads are bounded only by rw_timeout.
  fDeadline.store(SteadyNowNs() + std::chrono::nanoseconds(timeout).count());
  int err = avformat_open_input(&ctx, target.c_str(), nullptr, &opts);
  av_dict_free(&opts);
  if (err < 0) {
    // avformat_open_input frees the context on failure.
    const bool timedOut = Interrupted() && !fAbort.load();
    fDeadline.store(0);
    if (timedOut || err == AVERROR(ETIMEDOUT)) return VFW_E_TIMEOUT;
    if (err == AVERROR(ENOENT)) return VFW_E_NOT_FOUND;
    return VFW_E_UNKNOWN_FILE_TYPE;
  }
  err = avformat_find_stream_info(ctx, nullptr);
  const bool timedOut = Interrupted() && !fAbort.load();
  fDeadline.store(0);
  if (timedOut) {
    avformat_close_input(&ctx);
    return VFW_E_TIMEOUT;
  }
  if (err < 0 || !HasPlayableStream(ctx)) {
    avformat_close_input(&ctx);
    return VFW_E_UNKNOWN_FILE_TYPE;
  }
  fCtx = ctx;
  // AV_TIME_BASE_Q is microseconds, so a start of 1,400,000 µs becomes 14,000,000 units, and a
  // packet at 1.5 s later reads as 1,000,000.
  fStartOffset =
      ctx->start_time != AV_NOPTS_VALUE ? ff::ToRefTime(ctx->start_time, AV_TIME_BASE_Q) : 0;
  return S_OK;
}

int TDemuxer::StreamCount() const { return fCtx ? static_cast<int>(fCtx->nb_streams) : 0; }

const AVStream* TDemuxer::Stream(int index) const {
  if (!fCtx || index < 0 || index >= StreamCount()) return nullptr;
  return fCtx->streams[index];
}

REFERENCE_TIME TDemuxer::Duration() const {
  // Unknown or non-positive durations give 0, which also makes Seekable false.
  if (!fCtx || fCtx->duration == AV_NOPTS_VALUE || fCtx->duration <= 0) return 0;
  return ff::ToRefTime(fCtx->duration, AV_TIME_BASE_Q);
}

bool TDemuxer::Seekable() const {
  return fCtx && fCtx->pb && (fCtx->pb->seekable & AVIO_SEEKABLE_NORMAL) && Duration() > 0;
}

std::optional<REFERENCE_TIME> TDemuxer::PacketTime(const AVPacket& pkt) const {
  const AVStream* st = Stream(pkt.stream_index);
  if (!st) return std::nullopt;
  // The decoding time stamp stands in when a packet has no presentation time stamp.
  std::int64_t ts = pkt.pts != AV_NOPTS_VALUE ? pkt.pts : pkt.dts;
  if (ts == AV_NOPTS_VALUE) return std::nullopt;
  return ff::ToRefTime(ts, st->time_base) - fStartOffset;
}

REFERENCE_TIME TDemuxer::PacketDuration(const AVPacket& pkt) const {
  const AVStream* st = Stream(pkt.stream_index);
  if (!st || pkt.duration <= 0) return 0;
  return ff::ToRefTime(pkt.duration, st->time_base);
}

int TDemuxer::Read(AVPacket* pkt) {
  if (!fCtx) return AVERROR(EINVAL);
  int err;
  do {
    err = av_read_frame(fCtx, pkt);
  } while (err == AVERROR(EAGAIN) && !Interrupted());
  return err;
}

HRESULT TDemuxer::ReadFailure(int err) const {
  // AVERROR_EXIT comes from the interrupt callback, so a read cut off on purpose counts as a
  // normal end.
  if (err >= 0 || err == AVERROR_EXIT || fAbort.load(std::memory_order_acquire)) return S_OK;
  const AVIOContext* pb = fCtx ? fCtx->pb : nullptr;
  int ioError = pb ? pb->error : 0;
  if (ioError == AVERROR_EOF || ioError == AVERROR_EXIT) ioError = 0;
  // An AVERROR_EOF result defers to the I/O context's own error, since demuxers report I/O errors
  // as an end of file.
  const int cause = err != AVERROR_EOF ? err : ioError;
  if (cause == AVERROR(ETIMEDOUT)) return VFW_E_TIMEOUT;
  if (cause != 0) {
    // For a network input these causes mean the connection dropped; for a local file they give
    // E_FAIL.
    if (cause == AVERROR(EIO) || cause == AVERROR(ECONNRESET) || cause == AVERROR(EPIPE) ||
        cause == AVERROR_EOF)
      return fNetwork ? VFW_E_FILE_TOO_SHORT : E_FAIL;
    return E_FAIL;
  }
  // The input ended before the length its server announced.
  if (fNetwork && pb && pb->eof_reached) {
    const std::int64_t size = avio_size(const_cast<AVIOContext*>(pb));
    if (size > 0 && avio_tell(const_cast<AVIOContext*>(pb)) < size) return VFW_E_FILE_TOO_SHORT;
  }
  return S_OK;
}

bool TDemuxer::Seek(REFERENCE_TIME t, int videoStream) {
  if (!fCtx) return false;
  if (t < 0) t = 0;
  // Media times are relative to the file's start, so the file's start offset is added back before
  // converting to stream units.
  const REFERENCE_TIME target = t + fStartOffset;
  if (const AVStream* st = Stream(videoStream)) {
    const std::int64_t ts = ff::FromRefTime(target, st->time_base);
    if (av_seek_frame(fCtx, videoStream, ts, AVSEEK_FLAG_BACKWARD) >= 0) return true;
  }
  const std::int64_t ts = ff::FromRefTime(target, AV_TIME_BASE_Q);
  // A max_ts equal to ts asks for a position at or before the target on any stream.
  if (avformat_seek_file(fCtx, -1, INT64_MIN, ts, ts, 0) >= 0) return true;
  if (av_seek_frame(fCtx, -1, ts, AVSEEK_FLAG_BACKWARD) >= 0) return true;
  // Formats without an index may still seek by bytes to the start.
  if (t == 0 && fCtx->pb && avio_seek(fCtx->pb, 0, SEEK_SET) >= 0) {
    avformat_flush(fCtx);
    return true;
  }
  return false;
}

REFERENCE_TIME TDemuxer::StartLead(int stream) const {
  const AVStream* st = Stream(stream);
  if (!st || st->start_time == AV_NOPTS_VALUE) return 0;
  const REFERENCE_TIME lead = ff::ToRefTime(st->start_time, st->time_base) - fStartOffset;
  // With the file starting at 0, a stream whose first frame is at 0.1 s gives a lead of 1,000,000;
  // a stream at 0.6 s exceeds kMaxStartLead and gives 0.
  return lead > 0 && lead <= kMaxStartLead ? lead : 0;
}

std::optional<REFERENCE_TIME> TDemuxer::KeyFrameAtOrBefore(int stream, REFERENCE_TIME t) {
  // Targets count in the stream's own frame times: a key frame at t after
  // the stream's first frame is "at t", also when the stream starts a little
  // after the file (behind another stream's encoder delay).
  t += StartLead(stream);
  // The index alone is not enough: some formats fill it only while reading.
  if (!Stream(stream) || !Seek(t, stream)) return std::nullopt;
  ff::PacketPtr pkt(av_packet_alloc());
  if (!pkt) return std::nullopt;
  // Bounds the search so a stream with no further key frame cannot read through the whole file.
  constexpr int kMaxPackets = 10000;
  for (int i = 0; i < kMaxPackets && !Interrupted(); ++i) {
    if (Read(pkt.get()) < 0) return std::nullopt;
    const bool key = pkt->stream_index == stream && (pkt->flags & AV_PKT_FLAG_KEY);
    const std::optional<REFERENCE_TIME> time = key ? PacketTime(*pkt) : std::nullopt;
    av_packet_unref(pkt.get());
    // The first key frame of the stream after the seek decides: if it lies after the shifted
    // target, the answer is nullopt, and no later packet is examined.
    if (key) return time && *time <= t ? time : std::nullopt;
  }
  return std::nullopt;
}
