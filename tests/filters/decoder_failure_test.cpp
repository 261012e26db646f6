// Data-path failures of the decoders are counted in their statistics, and a
// stream that never decodes ends with the graph's error event instead of
// playing nothing in silence.

#include <gtest/gtest.h>

#include "directshow/dshow.h"
#include "filters/decoder_statistics.h"
#include "filters/ffmpeg/module/ff_decoder.h"
#include "fixtures.h"
#include "playback.h"

using namespace fxt;

namespace {

template <class Decoder>
TDecoderStatistics StatisticsOf(const ComPtr<Decoder>& decoder) {
  TDecoderStatistics s;
  ComPtr<IDecoderStatistics> stats;
  if (SUCCEEDED(decoder->QueryInterface(IDecoderStatistics::iid, stats.PutVoid())) && stats)
    stats->GetStatistics(&s);
  return s;
}

// The completion events the graph raised, until the first or a time-out.
std::vector<LONG> CompletionEvents(IFilterGraph2* graph) {
  auto events = ComPtr<IFilterGraph2>(graph).As<IMediaEvent>();
  std::vector<LONG> seen;
  for (;;) {
    LONG code = 0;
    LONG_PTR p1 = 0;
    LONG_PTR p2 = 0;
    if (FAILED(events->GetEvent(&code, &p1, &p2, 20000))) return seen;
    events->FreeEventParams(code, p1, p2);
    if (code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT) {
      seen.push_back(code);
      return seen;
    }
  }
}

TEST(DecoderFailures, AStreamThatNeverDecodesEndsWithTheGraphsErrorEvent) {
  TPlayback p;
  ASSERT_TRUE(p.Open(Fixture("broken_video")));
  ASSERT_TRUE(SUCCEEDED(p.Control()->Run()));
  EXPECT_EQ(CompletionEvents(p.graph.get()), std::vector<LONG>{EC_ERRORABORT});
  p.Control()->Stop();
  const TDecoderStatistics s = StatisticsOf(p.video);
  EXPECT_EQ(s.frames, 0);
  EXPECT_GE(s.decodeFailures, TFFmpegDecoder::kPersistentFailures);
  EXPECT_EQ(s.errorsReported, 1);
  EXPECT_EQ(p.videoSink->Count(), 0u);
}

TEST(DecoderFailures, AGoodFileCountsNoFailureAndEndsNormally) {
  TPlayback p;
  ASSERT_TRUE(p.Open(Fixture("mkv")));
  ASSERT_TRUE(SUCCEEDED(p.Control()->Run()));
  EXPECT_EQ(CompletionEvents(p.graph.get()), std::vector<LONG>{EC_COMPLETE});
  p.Control()->Stop();
  for (const TDecoderStatistics& s : {StatisticsOf(p.video), StatisticsOf(p.audio)}) {
    EXPECT_GT(s.packets, 0);
    EXPECT_GT(s.frames, 0);
    EXPECT_EQ(s.decodeFailures, 0);
    EXPECT_EQ(s.conversionFailures, 0);
    EXPECT_EQ(s.errorsReported, 0);
  }
}

}  // namespace
