// The decoders' streaming side never waits for the filter lock: the
// application holds it in Stop while it waits for a Receive in progress, so
// a streaming thread that took it could deadlock the graph. The first tests
// hold the lock on the test thread and expect data to keep flowing; the
// stress test stops, pauses, seeks and switches streams in a loop while
// frames are converted and the settings change, for every decoder and
// output format (run under ThreadSanitizer too).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "directshow/dshow.h"
#include "directshow/wide_string.h"
#include "filters/decoder_statistics.h"
#include "filters/pcm_format.h"
#include "fixtures.h"
#include "playback.h"

using namespace fxt;

namespace {

int AudioEntry(TLAVSplitter* s, const char* name) {
  DWORD n = 0;
  s->Count(&n);
  for (DWORD i = 0; i < n; ++i) {
    LPWSTR w = nullptr;
    s->Info(static_cast<LONG>(i), nullptr, nullptr, nullptr, nullptr, &w, nullptr, nullptr);
    const std::string text = ds::ToUtf8(ds::WideView(w));
    CoTaskMemFree(w);
    if (text == name) return static_cast<int>(i);
  }
  return -1;
}

// Read through the interface, as the player would.
template <class Decoder>
TDecoderStatistics StatisticsOf(const ComPtr<Decoder>& decoder) {
  TDecoderStatistics s;
  ComPtr<IDecoderStatistics> stats;
  if (SUCCEEDED(decoder->QueryInterface(IDecoderStatistics::iid, stats.PutVoid())) && stats)
    stats->GetStatistics(&s);
  return s;
}

// Runs `body` and fails the test (ending the process, whose threads are
// stuck) when it does not return within `limit`.
void WithWatchdog(std::chrono::seconds limit, const std::function<void()>& body) {
  auto done = std::async(std::launch::async, body);
  if (done.wait_for(limit) == std::future_status::timeout) {
    std::fprintf(stderr, "the decoders hung: no progress for %lld s\n",
                 static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::abort();
  }
  done.get();
}

TEST(DecoderLocking, VideoFramesAreConvertedWhileTheFilterLockIsHeld) {
  for (const LAVOutPixFmts format : {LAVOutPixFmt_NV12, LAVOutPixFmt_RGB32}) {
    TPlayback p;
    ASSERT_TRUE(p.Open(Fixture("mkv"), {.videoFormat = format}));
    p.video->SetRGBOutputRange(LAVRGBRange_Limited);
    p.videoSink->CloseGateAfter(1);
    ASSERT_TRUE(SUCCEEDED(p.Control()->Run()));
    ASSERT_TRUE(p.videoSink->WaitForCount(1));
    {
      TBCAutoLock held(p.video->FilterLock());
      p.videoSink->OpenGate();
      EXPECT_TRUE(p.videoSink->WaitForCount(10, 5000)) << "format " << format;
    }
    p.Control()->Stop();
  }
}

// The frequency of a float PCM signal from its zero crossings.
double Frequency(const std::vector<TCollected>& samples, std::size_t from, const TPcmFormat& f) {
  std::vector<float> x;
  for (std::size_t k = from; k < samples.size(); ++k)
    for (std::size_t i = 0; i + f.BlockAlign() <= samples[k].data.size(); i += f.BlockAlign()) {
      float v;
      std::memcpy(&v, samples[k].data.data() + i, sizeof v);
      x.push_back(v);
    }
  int crossings = 0;
  for (std::size_t i = 1; i < x.size(); ++i)
    if ((x[i - 1] < 0) != (x[i] < 0)) ++crossings;
  return x.empty() ? 0 : crossings / 2.0 / (static_cast<double>(x.size()) / f.sampleRate);
}

TEST(DecoderLocking, AnAudioStreamSwitchIsDecodedWhileTheFilterLockIsHeld) {
  TPlayback p;
  ASSERT_TRUE(p.Open(Fixture("mkv")));
  p.audioSink->CloseGateAfter(5);
  ASSERT_TRUE(SUCCEEDED(p.Control()->Run()));
  ASSERT_TRUE(p.audioSink->WaitForCount(5));
  // The application holds the locks in the graph's order (the splitter's,
  // then the decoder's) while it switches; the new stream's type then
  // arrives in band.
  const int rus = AudioEntry(p.splitter.get(), "Russian (AAC, 2.0)");
  ASSERT_GE(rus, 0);
  const std::size_t before = p.audioSink->Count();
  {
    TBCAutoLock splitter(p.splitter->FilterLock());
    TBCAutoLock decoder(p.audio->FilterLock());
    ASSERT_EQ(p.splitter->Enable(rus, AMSTREAMSELECTENABLE_ENABLE), S_OK);
    p.audioSink->OpenGate();
    EXPECT_TRUE(p.audioSink->WaitForCount(before + 30, 5000));
  }
  p.Control()->Stop();
  const auto format = ParsePcmMediaType(p.audioSink->Connected());
  ASSERT_TRUE(format && format->isFloat);
  EXPECT_NEAR(Frequency(p.audioSink->Samples(), before + 5, *format), 880, 20);
  EXPECT_GT(StatisticsOf(p.audio).frames, 30);
}

struct TStressCase {
  LAVOutPixFmts videoFormat;
  const char* name;
};

class DecoderStress : public testing::TestWithParam<TStressCase> {};

TEST_P(DecoderStress, StopPauseSeekAndSwitchWhileFramesAreConverted) {
  TPlayback p;
  ASSERT_TRUE(p.Open(Fixture("mkv"), {.videoFormat = GetParam().videoFormat}));
  const int streams[2] = {AudioEntry(p.splitter.get(), "English (AAC, 2.0)"),
                          AudioEntry(p.splitter.get(), "Russian (AAC, 2.0)")};
  ASSERT_GE(streams[0], 0);
  ASSERT_GE(streams[1], 0);
  auto control = p.Control();
  auto seeking = p.Seeking();

  // The application changes settings all the while.
  std::atomic<bool> stop{false};
  std::thread settings([&] {
    for (DWORD i = 0; !stop; ++i) {
      p.video->SetRGBOutputRange(i % 3);
      p.video->SetNumThreads(i % 2);
      p.video->SetStreamAR(i % 3);
      p.audio->SetAutoAVSync(ToBOOL(i % 2 == 0));
      StatisticsOf(p.video);
      StatisticsOf(p.audio);
      std::this_thread::yield();
    }
  });

  WithWatchdog(std::chrono::seconds(120), [&] {
    for (int round = 0; round < 24; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      // From a position with frames ahead, so that they are being
      // converted when the next call lands.
      LONGLONG from = (round % 5) * 3000000;
      seeking->SetPositions(&from, AM_SEEKING_AbsolutePositioning, nullptr,
                            AM_SEEKING_NoPositioning);
      const std::size_t video = p.videoSink->Count();
      const std::size_t audio = p.audioSink->Count();
      ASSERT_TRUE(SUCCEEDED(control->Run()));
      EXPECT_TRUE(p.videoSink->WaitForCount(video + 1 + round % 3, 5000));
      EXPECT_TRUE(p.audioSink->WaitForCount(audio + 1, 5000));
      switch (round % 4) {
        case 0:
          control->Stop();
          break;
        case 1:
          control->Pause();
          break;
        case 2: {
          LONGLONG pos = (round % 7) * 2500000;
          seeking->SetPositions(&pos, AM_SEEKING_AbsolutePositioning, nullptr,
                                AM_SEEKING_NoPositioning);
          break;
        }
        default:
          p.splitter->Enable(streams[round / 4 % 2], AMSTREAMSELECTENABLE_ENABLE);
          break;
      }
    }
    control->Stop();
  });
  stop = true;
  settings.join();

  // After all that the graph still plays a file to its end.
  LONGLONG pos = 0;
  seeking->SetPositions(&pos, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  p.videoSink->Clear();
  ASSERT_TRUE(RunToCompletion(p.graph.get()));
  EXPECT_EQ(p.videoSink->Count(), 50u);
  EXPECT_GT(StatisticsOf(p.video).frames, 50);
  EXPECT_GT(StatisticsOf(p.audio).frames, 0);
  EXPECT_EQ(StatisticsOf(p.video).errorsReported, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, DecoderStress,
                         testing::Values(TStressCase{LAVOutPixFmt_NV12, "NV12"},
                                         TStressCase{LAVOutPixFmt_RGB32, "RGB32"},
                                         TStressCase{LAVOutPixFmt_RGB24, "RGB24"}),
                         [](const testing::TestParamInfo<TStressCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
