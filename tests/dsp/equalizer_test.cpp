/*
 * Tests TDCEqualizer: band values stored per channel and bin, the FFT size setting, and Process
 * over interleaved 8-, 16-, 24- and 32-bit integer and 32-bit float buffers. Most cases start from
 * PlayerEqualizer, an enabled 2048-point filter whose output lags its input by 256 samples. They
 * measure either the impulse response, evaluated with a direct DFT in ResponseDb, or the peak of
 * processed sines after the start-up samples. Other cases check that splitting a stream into
 * buffers of any length gives the same output. They also check that float output is never clipped
 * while integer output is, and that non-finite input never reaches the output.
 */
#include "dsp/equalizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/sample_format.h"
#include "test_signals.h"

namespace {

using test_signals::Bytes;
using test_signals::Peak;
using test_signals::Sine;

// The size is set before enabling. SetEnabled is the property setter, which a later test shows
// clears the overlap memory when switching on, unlike the interface's set_Enabled.
ComPtr<TDCEqualizer> PlayerEqualizer() {
  auto eq = MakeCom<TDCEqualizer>();
  eq->set_FFTSize(TDCFFTSize::fts2048);
  eq->SetEnabled(true);
  return eq;
}

// Sets every bin from from to to, both inclusive, on one channel to the same value. band is
// narrowed to int8, so callers keep it within -128..127.
void SetBins(TDCEqualizer& eq, BYTE channel, int from, int to, int band) {
  for (int k = from; k <= to; ++k) {
    eq.set_Band(channel, static_cast<WORD>(k), static_cast<std::int8_t>(band));
  }
}

void RunFloat(TDCEqualizer& eq, std::vector<float>& buf, int channels) {
  eq.Process(buf.data(), Bytes(buf), 32, channels, true);
}

// Magnitude in dB of the response h at bin k of an n-point transform.
double ResponseDb(const std::vector<float>& h, int n, int k) {
  std::complex<double> s = 0;
  for (int i = 0; i < static_cast<int>(h.size()); ++i) {
    s += static_cast<double>(h[i]) * std::polar(1.0, -2 * std::numbers::pi * k * i / n);
  }
  return 20 * std::log10(std::abs(s));
}

// A unit impulse at sample 0 of a silent buffer; after processing, the buffer holds the filter's
// impulse response shifted by its delay.
std::vector<float> ImpulseResponse(TDCEqualizer& eq, int length) {
  std::vector<float> buf(length, 0.0f);
  buf[0] = 1.0f;
  RunFloat(eq, buf, 1);
  return buf;
}

TEST(Equalizer, BandValuesRoundTripAndOutOfRangeIsIgnored) {
  auto eq = MakeCom<TDCEqualizer>();
  std::int8_t b = 99;
  // A fresh equalizer reads band value 0 (unity) for any channel and bin.
  eq->get_Band(0, 5, &b);
  EXPECT_EQ(b, 0);  // unity
  // Every int8 value must round-trip unchanged through set_Band and get_Band.
  for (int v = -128; v <= 127; ++v) {
    eq->set_Band(3, 100, static_cast<std::int8_t>(v));
    eq->get_Band(3, 100, &b);
    ASSERT_EQ(b, v);
  }
  // Channel 10 and bin 8192 are ignored without touching other entries, while bin 8191 is
  // accepted. So these calls accept channels up to 9 and bins up to 8191.
  eq->set_Band(10, 5, 50);
  eq->set_Band(0, 8192, 50);
  eq->set_Band(0, 8191, 50);
  eq->get_Band(10, 5, &b);
  EXPECT_EQ(b, 0);
  eq->get_Band(0, 8192, &b);
  EXPECT_EQ(b, 0);
  eq->get_Band(0, 5, &b);
  EXPECT_EQ(b, 0);
  eq->get_Band(0, 8191, &b);
  EXPECT_EQ(b, 50);
  // Exact equality pins these two mappings with no rounding slack.
  EXPECT_EQ(TDCEqualizer::BandToGain(100), 20.0f);
  EXPECT_EQ(TDCEqualizer::BandToGain(0), 2.0f);
}

TEST(Equalizer, CreationStateAndSizeSetting) {
  auto eq = MakeCom<TDCEqualizer>();
  TDCFFTSize size{};
  eq->get_FFTSize(&size);
  EXPECT_EQ(size, TDCFFTSize::fts1024);
  BOOL b = 1;
  eq->get_Enabled(&b);
  EXPECT_EQ(b, BOOL_FALSE);
  eq->get_Seperate(&b);
  EXPECT_EQ(b, BOOL_FALSE);
  // Size ordinal 13 returns E_INVALIDARG and leaves the default 1024 in place; a null output
  // pointer gives E_POINTER.
  EXPECT_EQ(eq->set_FFTSize(static_cast<TDCFFTSize>(13)), E_INVALIDARG);
  eq->get_FFTSize(&size);
  EXPECT_EQ(size, TDCFFTSize::fts1024);
  EXPECT_EQ(eq->get_Band(0, 0, nullptr), E_POINTER);
}

// All band values 0: flat within +-0.002 dB from bin 20 to bin 1000, about
// +1 dB towards 0 Hz and -1.2 dB at half the rate, centred 256 samples late.
TEST(Equalizer, FlatResponseAndDelayAtTheChainSize) {
  auto eq = PlayerEqualizer();
  const auto h = ImpulseResponse(*eq, 4096);
  EXPECT_EQ(eq->FFTSizeInt(), 2048);
  const auto peak = std::max_element(h.begin(), h.end(),
                                     [](float a, float b) { return std::abs(a) < std::abs(b); });
  // The kernel is centred at tap 256, an eighth of 2048. Nothing past tap 512 may be above 1e-6,
  // so only 513 taps, a quarter of the size plus one, carry the response.
  EXPECT_EQ(peak - h.begin(), 256);
  for (int i = 513; i < 4096; ++i) ASSERT_LT(std::abs(h[i]), 1e-6f) << "513 taps only";
  const std::vector<float> taps(h.begin(), h.begin() + 513);
  double lo = 1e9, hi = -1e9;
  for (int k = 20; k <= 1000; ++k) {
    // The taps are evaluated as a 2048-point response, so bin k lies at k·44100/2048 Hz, about
    // 21.5 Hz per bin at the rate the other tests use.
    const double db = ResponseDb(taps, 2048, k);
    lo = std::min(lo, db);
    hi = std::max(hi, db);
  }
  EXPECT_GT(lo, -0.002);
  EXPECT_LT(hi, 0.002);
  EXPECT_NEAR(ResponseDb(taps, 2048, 0), 1.0, 0.25);
  EXPECT_NEAR(ResponseDb(taps, 2048, 1024), -1.2, 0.25);
}

TEST(Equalizer, DelayIsAnEighthOfTheSizeAtEverySize) {
  // Ordinals 0 to 12 cover every size. All outputs must be finite, but the peak position is
  // checked only from 16 points up.
  for (int ord = 0; ord <= 12; ++ord) {
    const auto size = static_cast<TDCFFTSize>(ord);
    const int n = FFTPoints(size);
    SCOPED_TRACE("N = " + std::to_string(n));
    auto eq = MakeCom<TDCEqualizer>();
    eq->set_FFTSize(size);
    eq->SetEnabled(true);
    // Twice the size holds the whole kernel, about n/4 long and centred at n/8.
    const auto h = ImpulseResponse(*eq, 2 * n);
    for (float v : h) ASSERT_TRUE(std::isfinite(v));
    if (n < 16) continue;  // the tiniest kernels are all window slope
    const auto peak = std::max_element(h.begin(), h.end(),
                                       [](float a, float b) { return std::abs(a) < std::abs(b); });
    EXPECT_EQ(peak - h.begin(), n / 8);
  }
}

TEST(Equalizer, FlatSineComesOutUnchanged256SamplesLater) {
  auto eq = PlayerEqualizer();
  const auto in = test_signals::ToInt16(Sine(20000, 1, 1000, 44100, 0.5));
  auto out = in;
  eq->Process(out.data(), Bytes(out), 16, 1, false);
  // The first 512 samples are skipped as start-up. After that, each output code must equal the
  // input 256 samples earlier, within 2 codes of rounding.
  for (int n = 512; n + 256 < 20000; ++n) ASSERT_NEAR(out[n + 256], in[n], 2) << n;
}

TEST(Equalizer, BandBoostMeasuredOnSines) {
  auto eq = PlayerEqualizer();
  // Band value 60 is expected to give +12 dB. 300 Hz (about bin 14) and 8000 Hz (about bin 371)
  // lie outside bins 48 to 99 and must stay at 0 dB.
  SetBins(*eq, 0, 48, 99, 60);  // the player's band 5 (1034-2153 Hz) at +12 dB
  for (auto [hz, want_db] : {std::pair{1500.0, 12.0}, {300.0, 0.0}, {8000.0, 0.0}}) {
    auto buf = Sine(20000, 1, hz, 44100, 0.1);
    RunFloat(*eq, buf, 1);
    // The peak is measured from sample 4000 on, past start-up, with a 0.05 dB tolerance.
    EXPECT_NEAR(20 * std::log10(Peak(buf, 1, 0, 4000) / 0.1), want_db, 0.05) << hz << " Hz";
  }
}

TEST(Equalizer, ShortBuffersContinueWithoutAClick) {
  auto whole = PlayerEqualizer(), split = PlayerEqualizer();
  SetBins(*whole, 0, 9, 40, 40);
  SetBins(*split, 0, 9, 40, 40);
  auto in = Sine(40000, 2, 440, 44100, 0.3);
  const auto other = Sine(40000, 2, 3100, 44100, 0.2, 1.0);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] += other[i];

  auto a = in, b = in;
  RunFloat(*whole, a, 2);
  std::size_t frame = 0;
  // The lengths include 1535, 1536 and 1537, around the 1536-sample block that the spike test also
  // relies on. The final 100000 is clamped to the frames that remain.
  for (std::size_t len : {1u, 100u, 1000u, 1535u, 1536u, 1537u, 7u, 9000u, 20000u, 100000u}) {
    len = std::min(len, in.size() / 2 - frame);
    // len·8 bytes: two float channels of 4 bytes per frame.
    split->Process(b.data() + 2 * frame, static_cast<int>(len * 8), 32, 2, true);
    frame += len;
  }
  ASSERT_EQ(frame * 2, in.size());
  double worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(double(a[i]) - b[i]));
  // Splitting the buffers may change float results only by rounding, bounded here by 2e-6.
  EXPECT_LT(worst, 2e-6);

  // The same in 16-bit codes: at most one code apart where rounding differs.
  auto wi = PlayerEqualizer(), si = PlayerEqualizer();
  const auto codes = test_signals::ToInt16(in);
  auto ca = codes, cb = codes;
  wi->Process(ca.data(), Bytes(ca), 16, 2, false);
  // These two filters have no bins set. The split run uses 700-frame buffers, and the last one is
  // shortened to what remains.
  for (std::size_t f = 0; f < codes.size() / 2; f += 700) {
    const std::size_t len = std::min<std::size_t>(700, codes.size() / 2 - f);
    si->Process(cb.data() + 2 * f, static_cast<int>(len * 4), 16, 2, false);
  }
  for (std::size_t i = 0; i < ca.size(); ++i) ASSERT_NEAR(ca[i], cb[i], 1) << i;
}

TEST(Equalizer, FloatKeepsValuesBeyondFullScaleAndIntegersClip) {
  auto eq = PlayerEqualizer();
  // Float output is not clipped: with every bin boosted, the 0.5 sine comes out near 5.0, ten
  // times larger.
  SetBins(*eq, 0, 0, 1023, 100);  // +20 dB everywhere
  auto f = Sine(10000, 1, 1000, 44100, 0.5);
  RunFloat(*eq, f, 1);
  EXPECT_NEAR(Peak(f, 1, 0, 2000), 5.0, 0.05);

  auto eq16 = PlayerEqualizer();
  SetBins(*eq16, 0, 0, 1023, 100);
  auto s = test_signals::ToInt16(Sine(10000, 1, 1000, 44100, 0.5));
  eq16->Process(s.data(), Bytes(s), 16, 1, false);
  // 16-bit output saturates at the code limits instead of wrapping.
  EXPECT_EQ(*std::max_element(s.begin() + 2000, s.end()), 32767);
  EXPECT_EQ(*std::min_element(s.begin() + 2000, s.end()), -32768);

  // 32-bit integer streams come back as multiples of 32768.
  auto eq32 = PlayerEqualizer();
  std::vector<std::int32_t> i32(5000);
  for (std::size_t i = 0; i < i32.size(); ++i) {
    i32[i] = static_cast<std::int32_t>(1e9 * std::sin(0.05 * static_cast<double>(i)));
  }
  eq32->Process(i32.data(), Bytes(i32), 32, 1, false);
  // Every 32-bit integer output sample has its low 15 bits zero, start-up samples included.
  for (std::int32_t v : i32) ASSERT_EQ(v % 32768, 0);
}

TEST(Equalizer, EightAndTwentyFourBitStreamsAreFiltered) {
  auto eq = PlayerEqualizer();
  const int frames = 6000;
  std::vector<std::uint8_t> b8(frames), b24(3 * frames);
  for (int n = 0; n < frames; ++n) {
    const double v = std::sin(2 * std::numbers::pi * 1000 * n / 44100);
    // 8-bit samples are unsigned around 128, with a 100-code peak. 24-bit samples are packed three
    // bytes each, peaking at 4,000,000.
    b8[n] = static_cast<std::uint8_t>(128 + std::lrint(100 * v));
    WriteInt24(&b24[3 * n], static_cast<std::int32_t>(std::lrint(4000000 * v)));
  }
  const auto in8 = b8, in24 = b24;
  // Byte counts: one byte per 8-bit sample, three per 24-bit sample.
  eq->Process(b8.data(), frames, 8, 1, false);
  auto eq24 = PlayerEqualizer();
  eq24->Process(b24.data(), 3 * frames, 24, 1, false);
  for (int n = 600; n + 256 < frames; ++n) {
    ASSERT_NEAR(b8[n + 256], in8[n], 1) << n;
    // After the 256-sample delay, 8-bit output must match within one code and 24-bit within 300
    // codes.
    ASSERT_NEAR(ReadInt24(&b24[3 * (n + 256)]), ReadInt24(&in24[3 * n]), 300) << n;
  }
}

TEST(Equalizer, UnsupportedBitsOrDisabledLeaveTheBufferUntouched) {
  auto eq = PlayerEqualizer();
  std::vector<std::int16_t> buf(3000, 1234);
  const auto before = buf;
  // A 20-bit width and a channel count of 0 both return with the buffer unchanged, as does
  // processing while disabled.
  eq->Process(buf.data(), Bytes(buf), 20, 1, false);
  eq->Process(buf.data(), Bytes(buf), 16, 0, false);
  EXPECT_EQ(buf, before);
  eq->set_Enabled(BOOL_FALSE);
  eq->Process(buf.data(), Bytes(buf), 16, 1, false);
  EXPECT_EQ(buf, before);
}

// The interface's set_Enabled keeps the overlap memory; the Enabled
// property clears it when switching on.
TEST(Equalizer, EnabledPropertyFlushesButTheInterfaceSetterDoesNot) {
  // Each setter is tried on a fresh filter after a loud block. Only the property path should leave
  // the following silence at exactly zero.
  for (bool property : {false, true}) {
    auto eq = PlayerEqualizer();
    auto loud = Sine(3000, 1, 500, 44100, 0.8);
    RunFloat(*eq, loud, 1);
    if (property) {
      eq->SetEnabled(false);
      eq->SetEnabled(true);
    } else {
      eq->set_Enabled(BOOL_FALSE);
      eq->set_Enabled(BOOL_TRUE);
    }
    std::vector<float> silence(1000, 0.0f);
    RunFloat(*eq, silence, 1);
    if (property) {
      EXPECT_EQ(Peak(silence, 1, 0), 0.0) << "flushed";
    } else {
      EXPECT_GT(Peak(silence, 1, 0), 0.1) << "the previous block's tail continues";
    }
  }
}

TEST(Equalizer, SeparateChannelsUseTheirOwnGains) {
  auto eq = PlayerEqualizer();
  // Seperate is the property's name as declared; with it on, each channel uses its own bins.
  eq->set_Seperate(BOOL_TRUE);
  SetBins(*eq, 1, 0, 1023, 60);  // channel 1: +12 dB everywhere
  // A mono buffer first: the spectra are made for every channel, so the
  // stereo buffer that follows finds channel 1's ready.
  std::vector<float> mono(100, 0.0f);
  RunFloat(*eq, mono, 1);
  auto buf = Sine(10000, 2, 1000, 44100, 0.1);
  RunFloat(*eq, buf, 2);
  // Channel 0 keeps its unset bins and stays at 0 dB, while channel 1 gets its +12 dB.
  EXPECT_NEAR(20 * std::log10(Peak(buf, 2, 0, 3000) / 0.1), 0.0, 0.05);
  EXPECT_NEAR(20 * std::log10(Peak(buf, 2, 1, 3000) / 0.1), 12.0, 0.05);

  // Switching back: every channel uses channel 0's gains again.
  eq->set_Seperate(BOOL_FALSE);
  auto again = Sine(10000, 2, 1000, 44100, 0.1);
  RunFloat(*eq, again, 2);
  // With separation off, channel 1's boosted bins are no longer used, so it returns to 0 dB.
  EXPECT_NEAR(20 * std::log10(Peak(again, 2, 1, 3000) / 0.1), 0.0, 0.05);
}

TEST(Equalizer, ChannelsBeyondTheTenthPassThrough) {
  auto eq = PlayerEqualizer();
  const int channels = 12;
  auto buf = Sine(3000, channels, 700, 44100, 0.5);
  const auto in = buf;
  RunFloat(*eq, buf, channels);
  // Channels 10 and 11 of a 12-channel buffer come back bit-identical and without delay.
  for (std::size_t i = 0; i < buf.size(); i += channels) {
    ASSERT_EQ(buf[i + 10], in[i + 10]);
    ASSERT_EQ(buf[i + 11], in[i + 11]);
  }
  // Channels 0 to 9 are filtered and delayed.
  EXPECT_NEAR(buf[(1000 + 256) * channels], in[1000 * channels], 1e-3);
  EXPECT_NEAR(buf[(1000 + 256) * channels + 9], in[1000 * channels + 9], 1e-3);
  // At the same index, channel 9's output differs from its input, which shows it really was
  // delayed and not passed through.
  EXPECT_GT(std::abs(buf[1000 * channels + 9] - in[1000 * channels + 9]), 0.1);
}

TEST(Equalizer, NoFiniteFloatInputGivesNonFiniteOutput) {
  const float kMax = std::numeric_limits<float>::max();
  const std::vector<std::vector<float>> spikes = {
      {kMax}, {-kMax}, {1e30f}, {3e38f, -3e38f}, {kMax, kMax, kMax, kMax}, {1e6f}};
  // Each spike goes through both unity and maximum boost, up to ±float max and repeated values.
  for (int band : {0, 127}) {  // unity and the strongest boost
    for (const auto& spike : spikes) {
      SCOPED_TRACE(testing::Message() << "band " << band << ", spike " << spike[0]);
      // 3·1536 samples span three 1536-sample blocks. The spike at sample 2000 falls in the
      // second.
      const auto clean = Sine(3 * 1536, 1, 1000, 44100, 0.5);
      auto eqClean = PlayerEqualizer();
      SetBins(*eqClean, 0, 0, 1023, band);
      auto expected = clean;
      RunFloat(*eqClean, expected, 1);

      auto eq = PlayerEqualizer();
      SetBins(*eq, 0, 0, 1023, band);
      auto buf = clean;
      std::copy(spike.begin(), spike.end(), buf.begin() + 2000);  // in the second block
      RunFloat(*eq, buf, 1);
      for (float v : buf) ASSERT_TRUE(std::isfinite(v));
      // The block before the spike is untouched by it.
      for (int i = 0; i < 1536; ++i) ASSERT_EQ(buf[i], expected[i]) << i;
    }
  }
}

TEST(Equalizer, NonFiniteFloatSamplesReadAsSilence) {
  auto eq = PlayerEqualizer();
  std::vector<float> buf(3000, 0.0f);
  buf[10] = std::numeric_limits<float>::quiet_NaN();
  buf[11] = std::numeric_limits<float>::infinity();
  RunFloat(*eq, buf, 1);
  // NaN and infinity are read as zero, so the silent buffer stays exactly zero everywhere.
  for (float v : buf) ASSERT_EQ(v, 0.0f);
}

}  // namespace
