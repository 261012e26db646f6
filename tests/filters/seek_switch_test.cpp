// Seeking to key frames and switching streams through the graph.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "directshow/dshow.h"
#include "filters/pcm_format.h"
#include "fixtures.h"
#include "playback.h"

using namespace fxt;

namespace {

// GetState returns S_OK only once the pause has completed within 10 s, so the Clear and seek that
// follow act on a graph that has settled.
void PauseAndWait(TPlayback& p) {
  auto control = p.Control();
  ASSERT_TRUE(SUCCEEDED(control->Pause()));
  OAFilterState state = 0;
  EXPECT_EQ(control->GetState(10000, &state), S_OK);
}

// Estimates the tone of 32-bit float PCM from sign changes: a sine crosses zero twice per cycle,
// so the frequency is crossings / 2 / seconds. Only the first float of each block, the first
// channel, is read, and from skips earlier samples. Example: 48000 frames at 48 kHz with 1760
// crossings gives 1760 / 2 / 1.0 = 880 Hz.
double FloatFrequency(const std::vector<TCollected>& samples, const TPcmFormat& f,
                      std::size_t from = 0) {
  std::vector<float> x;
  for (std::size_t k = from; k < samples.size(); ++k) {
    const auto& s = samples[k];
    for (std::size_t i = 0; i + f.BlockAlign() <= s.data.size(); i += f.BlockAlign()) {
      float v;
      std::memcpy(&v, s.data.data() + i, 4);
      x.push_back(v);
    }
  }
  int crossings = 0;
  for (std::size_t i = 1; i < x.size(); ++i)
    if ((x[i - 1] < 0) != (x[i] < 0)) ++crossings;
  // An empty input returns 0 rather than dividing by zero.
  return x.empty() ? 0 : crossings / 2.0 / (static_cast<double>(x.size()) / f.sampleRate);
}

// Returns the index of the stream-select entry whose name (the sixth Info output, freed with
// CoTaskMemFree) equals name, or -1 when none does.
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

}  // namespace

TEST(Seeking, LandsOnTheKeyFrameAtOrBeforeTheTarget) {
  TPlayback p;
  ASSERT_TRUE(p.Open(Fixture("mkv")));
  PauseAndWait(p);
  p.videoSink->Clear();
  auto seeking = p.Seeking();
  LONGLONG pos = 13000000;  // 1.3 s; key frames every 0.48 s
  ASSERT_EQ(
      seeking->SetPositions(
          &pos, AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame | AM_SEEKING_ReturnTime,
          nullptr, AM_SEEKING_NoPositioning),
      S_OK);
  // ReturnTime rewrites pos to the key frame reached: at or before 1.3 s and within one key-frame
  // interval of it, which is the key frame at 0.96 s (2 × 0.48).
  EXPECT_LE(pos, 13000000);
  EXPECT_GT(pos, 13000000 - 4800000);
  EXPECT_NEAR(Seconds(pos), 0.96, 0.05);
  ASSERT_TRUE(RunToCompletion(p.graph.get()));
  const auto frames = p.videoSink->Samples();
  ASSERT_FALSE(frames.empty());
  // The first frame shown is the key frame itself (segment start).
  EXPECT_EQ(frames.front().start, 0);
  EXPECT_EQ(frames.size(), 26u);  // frames 24 ... 49
  // The seek flushed the sink at least once.
  EXPECT_GE(p.videoSink->Flushes(), 1);
}

// Key frames every 2.0 s of the video, B-frames (so a key frame's decoding
// time is before its presentation time): a seek lands on the key frame at or
// before the target, also when the target is exactly a key frame's time
// counted from the video's first frame (which in the MKV comes 21 ms after
// the file's start, behind the audio's encoder delay).
TEST(Seeking, KeyFrameSeeksLandOnTheKeyFrameAtOrBefore) {
  // target is the requested time and key is the key frame it must land on, both counted from the
  // video's first frame.
  const struct {
    double target;
    double key;
  } cases[] = {{0.0, 0.0}, {0.04, 0.0}, {1.96, 0.0},  {2.0, 2.0},    {3.0, 2.0},
               {8.0, 8.0}, {9.96, 8.0}, {10.0, 10.0}, {10.04, 10.0}, {11.0, 10.0}};
  // lead is how much later than the file's start the first video frame comes: 0 in the MP4, 21 ms
  // in the MKV. It is added to key to give the expected position.
  for (const auto& [fixture, lead] : {std::pair{"gop_mp4", 0.0}, std::pair{"gop_mkv", 0.021}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(fixture) + " to " + std::to_string(c.target));
      TPlayback p;
      ASSERT_TRUE(p.Open(Fixture(fixture)));
      PauseAndWait(p);
      p.videoSink->Clear();
      // Seconds become 100-ns units, rounded: 9.96 s gives 99600000.
      LONGLONG pos = std::llround(c.target * 1e7);
      ASSERT_EQ(p.Seeking()->SetPositions(&pos,
                                          AM_SEEKING_AbsolutePositioning |
                                              AM_SEEKING_SeekToKeyFrame | AM_SEEKING_ReturnTime,
                                          nullptr, AM_SEEKING_NoPositioning),
                S_OK);
      EXPECT_NEAR(Seconds(pos), c.key + lead, 0.001);
      ASSERT_TRUE(RunToCompletion(p.graph.get()));
      const auto frames = p.videoSink->Samples();
      ASSERT_FALSE(frames.empty());
      EXPECT_EQ(frames.front().start, 0);  // the key frame itself starts the segment
      // The expected count assumes 12 s of video at 25 frames per second, so landing on the key
      // frame at 8.0 leaves (12 − 8) × 25 = 100 frames.
      EXPECT_EQ(frames.size(), static_cast<std::size_t>(std::lround((12.0 - c.key) * 25)));
    }
  }
}

TEST(Seeking, BackToTheStartAfterTheEnd) {
  TPlayback p;
  ASSERT_TRUE(p.Open(Fixture("mkv")));
  ASSERT_TRUE(RunToCompletion(p.graph.get()));
  // The graph is paused after its end, so Clear runs while nothing is being delivered, and the
  // seek to 0 then replays all 50 frames.
  p.Control()->Pause();
  p.videoSink->Clear();
  p.audioSink->Clear();
  LONGLONG pos = 0;
  ASSERT_EQ(p.Seeking()->SetPositions(&pos, AM_SEEKING_AbsolutePositioning, nullptr,
                                      AM_SEEKING_NoPositioning),
            S_OK);
  ASSERT_TRUE(RunToCompletion(p.graph.get()));
  EXPECT_EQ(p.videoSink->Count(), 50u);
}

TEST(StreamSwitching, WhilePausedTheNewStreamPlaysFromThePosition) {
  TPlayback p;
  ASSERT_TRUE(p.Open(Fixture("mkv")));
  PauseAndWait(p);
  // The entry is found by its display name and enabled in the paused graph, before playback
  // starts.
  const int rus = AudioEntry(p.splitter.get(), "Russian (AAC, 2.0)");
  ASSERT_GE(rus, 0);
  ASSERT_EQ(p.splitter->Enable(rus, AMSTREAMSELECTENABLE_ENABLE), S_OK);
  DWORD flags = 0;
  p.splitter->Info(rus, nullptr, &flags, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(flags & AMSTREAMSELECTINFO_ENABLED);
  ASSERT_TRUE(RunToCompletion(p.graph.get()));
  const auto format = ParsePcmMediaType(p.audioSink->Connected());
  ASSERT_TRUE(format);
  // The audio played is a tone of about 880 Hz, the one expected of the Russian entry.
  EXPECT_NEAR(FloatFrequency(p.audioSink->Samples(), *format), 880, 15);
  EXPECT_EQ(p.videoSink->Count(), 50u);  // the video went on undisturbed
}

TEST(StreamSwitching, WhilePlayingKeepsTheVideoAndItsPosition) {
  TPlayback p;
  ASSERT_TRUE(p.Open(Fixture("mkv")));
  // The gates hold each sink after 20 video and 10 audio samples, so the switch happens
  // mid-playback at a known point while the streaming threads are blocked.
  p.videoSink->CloseGateAfter(20);
  p.audioSink->CloseGateAfter(10);
  ASSERT_TRUE(SUCCEEDED(p.Control()->Run()));
  ASSERT_TRUE(p.videoSink->WaitForCount(20));
  ASSERT_TRUE(p.audioSink->WaitForCount(10));
  const std::size_t before = p.audioSink->Count();
  // This is the start time of the last sample from the old stream, compared later with the first
  // sample after the switch.
  const REFERENCE_TIME lastBefore = p.audioSink->Samples().back().start;
  const int rus = AudioEntry(p.splitter.get(), "Russian (AAC, 2.0)");
  ASSERT_EQ(p.splitter->Enable(rus, AMSTREAMSELECTENABLE_ENABLE), S_OK);
  p.videoSink->OpenGate();
  p.audioSink->OpenGate();
  LONG code = 0;
  ASSERT_EQ(p.graph.As<IMediaEvent>()->WaitForCompletion(20000, &code), S_OK);
  const auto frames = p.videoSink->Samples();
  ASSERT_EQ(frames.size(), 50u);
  for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_GT(frames[i].start, frames[i - 1].start);
  const auto audio = p.audioSink->Samples();
  // audio[before] is the first sample delivered after the gates opened, which comes from the new
  // stream.
  ASSERT_GT(audio.size(), before);
  // The new stream starts near where the old one was, not at the start.
  EXPECT_GT(audio[before].start, 0);
  // The two must be within 5000000 units, 0.5 s, of each other.
  EXPECT_LT(std::llabs(audio[before].start - lastBefore), 5000000);
  const auto format = ParsePcmMediaType(p.audioSink->Connected());
  ASSERT_TRUE(format);
  // The frequency is measured only from index before onward, that is, on the new stream's samples.
  EXPECT_NEAR(FloatFrequency(audio, *format, before), 880, 20);
}

TEST(StreamSwitching, NoSubtitlesEntrySwitchesSubtitlesOff) {
  auto s = MakeCom<TLAVSplitter>();
  ASSERT_EQ(s->Load(ds::ToUtf16(Fixture("mkv")).c_str(), nullptr), S_OK);
  DWORD n = 0;
  s->Count(&n);
  // The last entry is the one that switches subtitles off, so enabling it must disable the
  // subtitle entry just before it (n - 2).
  ASSERT_EQ(s->Enable(static_cast<LONG>(n - 1), AMSTREAMSELECTENABLE_ENABLE), S_OK);
  DWORD flags = 0;
  s->Info(static_cast<LONG>(n - 1), nullptr, &flags, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(flags & AMSTREAMSELECTINFO_ENABLED);
  s->Info(static_cast<LONG>(n - 2), nullptr, &flags, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_FALSE(flags & AMSTREAMSELECTINFO_ENABLED);
  // An index one past the end is rejected with E_INVALIDARG.
  EXPECT_EQ(s->Enable(static_cast<LONG>(n), AMSTREAMSELECTENABLE_ENABLE), E_INVALIDARG);
}
