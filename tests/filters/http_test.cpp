// Network opens: the fixtures served over HTTP on the loopback interface
// play and seek; an address that never answers fails within the time-out.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <utility>
#include <vector>

#include "directshow/dshow.h"
#include "fixtures.h"
#include "http_server.h"
#include "playback.h"

using namespace fxt;

// The server serves FixtureDir, so the URL takes only the part of the fixture's path after its
// last slash.
TEST(Network, HttpFilePlaysAndSeeks) {
  const std::string file = Fixture("mkv");
  TTestHttpServer server(FixtureDir());
  TPlayback p;
  ASSERT_TRUE(p.Open(server.Url(file.substr(file.rfind('/') + 1))));
  DWORD streams = 0;
  p.splitter->Count(&streams);
  // The splitter's stream-select list for this fixture has five entries.
  EXPECT_EQ(streams, 5u);
  ASSERT_TRUE(RunToCompletion(p.graph.get()));
  EXPECT_EQ(p.videoSink->Count(), 50u);
  // Seek back to a key frame and play the rest again.
  p.Control()->Pause();
  p.videoSink->Clear();
  // 10000000 units of 100 ns is 1.0 s; with AM_SEEKING_ReturnTime, pos is overwritten with the key
  // frame actually reached, about 0.96 s.
  LONGLONG pos = 10000000;
  ASSERT_EQ(
      p.Seeking()->SetPositions(
          &pos, AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame | AM_SEEKING_ReturnTime,
          nullptr, AM_SEEKING_NoPositioning),
      S_OK);
  EXPECT_NEAR(Seconds(pos), 0.96, 0.05);
  ASSERT_TRUE(RunToCompletion(p.graph.get()));
  // Playing on from that key frame gives the last 26 of the 50 frames.
  EXPECT_EQ(p.videoSink->Count(), 26u);
}

TEST(Network, AStreamThatFailsMidFilePlaysWhatArrivedThenReportsIt) {
  // Each case pairs a TServeFailure for the server with the HRESULT the graph must report: the
  // first field turns off range requests, the second is the share of the file served, and the
  // third picks a stall over a dropped connection.
  const struct {
    const char* what;
    TServeFailure failure;
    HRESULT expected;
  } cases[] = {
      {"dropped", {false, 0.5, false}, VFW_E_FILE_TOO_SHORT},
      {"stalled", {false, 0.5, true}, VFW_E_TIMEOUT},
      {"dropped, no ranges", {true, 0.5, false}, VFW_E_FILE_TOO_SHORT},
      {"stalled, no ranges", {true, 0.5, true}, VFW_E_TIMEOUT},
  };
  // A one-second time-out keeps the stalled cases short; the splitter reads the variable when it
  // opens the URL.
  setenv("LUMORA_NETWORK_TIMEOUT_MS", "1000", 1);
  const std::string file = Fixture("mkv");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTestHttpServer server(FixtureDir(), false, c.failure);
    TPlayback p;
    ASSERT_TRUE(p.Open(server.Url(file.substr(file.rfind('/') + 1))));
    // RunToEnd, unlike RunToCompletion, gathers the EC_ERRORABORT events that come before
    // EC_COMPLETE, so both the end and the error can be checked.
    const TGraphEnd end = RunToEnd(p.graph.get());
    EXPECT_TRUE(end.completed);
    // Frames of the first half arrived and were shown; not the whole file.
    EXPECT_GT(p.videoSink->Count(), 10u);
    EXPECT_LT(p.videoSink->Count(), 50u);
    EXPECT_GT(p.audioSink->Count(), 0u);
    // The whole failure reaches the graph as exactly one error event.
    ASSERT_EQ(end.errors.size(), 1u);
    EXPECT_EQ(end.errors[0], c.expected);
  }
  unsetenv("LUMORA_NETWORK_TIMEOUT_MS");
}

TEST(Network, AWholeFileEndsWithoutAnError) {
  const std::string file = Fixture("mkv");
  for (bool ignoreRange : {false, true}) {
    SCOPED_TRACE(ignoreRange ? "no ranges" : "ranges");
    // A share of 1.0 serves the entire file, so no failure is injected in either range mode.
    TTestHttpServer server(FixtureDir(), false, {ignoreRange, 1.0, false});
    TPlayback p;
    ASSERT_TRUE(p.Open(server.Url(file.substr(file.rfind('/') + 1))));
    const TGraphEnd end = RunToEnd(p.graph.get());
    EXPECT_TRUE(end.completed);
    EXPECT_TRUE(end.errors.empty());
    EXPECT_EQ(p.videoSink->Count(), 50u);
  }
}

TEST(Network, AnAddressThatNeverAnswersFailsWithinTheTimeOut) {
  setenv("LUMORA_NETWORK_TIMEOUT_MS", "1500", 1);
  // With true the server is the silent one the test's name describes; Requests() later shows that
  // the request did reach it.
  TTestHttpServer silent(FixtureDir(), true);
  auto splitter = MakeCom<TLAVSplitter>();
  // Load is timed on a bare splitter, with no graph, so the measured time covers only the open.
  const auto started = std::chrono::steady_clock::now();
  const HRESULT hr = splitter->Load(ds::ToUtf16(silent.Url("any.mkv")).c_str(), nullptr);
  const auto took = std::chrono::steady_clock::now() - started;
  unsetenv("LUMORA_NETWORK_TIMEOUT_MS");
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(hr, VFW_E_TIMEOUT);
  // With a 1500 ms time-out the load must take at least 1400 ms, which leaves some scheduling
  // slack, and well under 6 s.
  EXPECT_GE(took, std::chrono::milliseconds(1400));
  EXPECT_LT(took, std::chrono::seconds(6));
  EXPECT_GE(silent.Requests(), 1);
}

TEST(Network, TimeOutSettingIsReadWithinSaneLimits) {
  using std::chrono::milliseconds;
  // Each value is set in the environment and read back. Zero, negative, non-numeric, trailing-unit
  // and empty values fall back to the default; 3600000 and larger values clamp to
  // kMaxNetworkTimeout, including values beyond the range of a 64-bit integer.
  const struct {
    const char* value;
    milliseconds expected;
  } cases[] = {
      {"1500", milliseconds(1500)},
      {"0", TLAVSplitter::kDefaultNetworkTimeout},
      {"-20", TLAVSplitter::kDefaultNetworkTimeout},
      {"ten", TLAVSplitter::kDefaultNetworkTimeout},
      {"15s", TLAVSplitter::kDefaultNetworkTimeout},
      {"", TLAVSplitter::kDefaultNetworkTimeout},
      {"3600000", TLAVSplitter::kMaxNetworkTimeout},
      {"9300000000000", TLAVSplitter::kMaxNetworkTimeout},
      {"9223372036854775807", TLAVSplitter::kMaxNetworkTimeout},
      {"99999999999999999999999999", TLAVSplitter::kMaxNetworkTimeout},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    setenv("LUMORA_NETWORK_TIMEOUT_MS", c.value, 1);
    EXPECT_EQ(TLAVSplitter::NetworkTimeout(), c.expected);
    // Whatever the setting, a local file still opens.
    auto splitter = MakeCom<TLAVSplitter>();
    EXPECT_EQ(splitter->Load(ds::ToUtf16(Fixture("mp3")).c_str(), nullptr), S_OK);
  }
  unsetenv("LUMORA_NETWORK_TIMEOUT_MS");
}

TEST(Network, MissingRemoteFileFails) {
  TTestHttpServer server(FixtureDir());
  auto splitter = MakeCom<TLAVSplitter>();
  // The name is absent from FixtureDir; only FAILED is checked, not a particular code.
  EXPECT_TRUE(FAILED(splitter->Load(ds::ToUtf16(server.Url("no_such.mkv")).c_str(), nullptr)));
}
