/*
 * Checks a peaking-filter equalizer against an independent double-precision biquad built from the
 * cookbook peaking formulas, both sample by sample and by steady-state magnitude. Each test makes
 * the equalizer through MakeCom and sets band parameters through indexed setters. It then runs
 * interleaved buffers through Process, passing the rate, bit depth, channel count and a float
 * flag. The tests also pin down when coefficients are recomputed and histories cleared, and how
 * out-of-range frequency, Q and gain are handled. They cover how channels share or split band
 * settings and how state carries across buffer boundaries.
 */
#include "dsp/parametric_eq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "dsp/sample_format.h"
#include "test_signals.h"

namespace {

using test_signals::Bytes;
using test_signals::Peak;
using test_signals::Sine;

// The cookbook peaking section, written out independently.
struct ReferencePeak {
  // Coefficients as the cookbook gives them, not normalised; Step and MagnitudeDb divide by a0
  // themselves.
  double b0, b1, b2, a0, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  ReferencePeak(double f0, double db, double q, double rate) {
    // a is the square root of the linear gain (dB over 40, not 20), and w0 is the centre in
    // radians per sample; 1000 Hz at 44100 gives w0 of about 0.1425, and 9 dB gives a of about
    // 1.679.
    const double a = std::pow(10.0, db / 40), w0 = 2 * std::numbers::pi * f0 / rate;
    const double alpha = std::sin(w0) / (2 * q);
    // Pairing alpha*a in the numerator with alpha/a in the denominator makes the gain at w0 equal
    // a squared, which is the requested dB.
    b0 = 1 + alpha * a;
    b1 = -2 * std::cos(w0);
    b2 = 1 - alpha * a;
    a0 = 1 + alpha / a;
    a1 = -2 * std::cos(w0);
    a2 = 1 - alpha / a;
  }
  float Step(float x) {
    // The difference equation runs in double and is rounded once to float, so the equalizer is
    // compared within 1e-6 rather than bit for bit.
    const auto y = static_cast<float>((b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0);
    // The older history must be overwritten from the newer one before the newer takes the current
    // sample.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
  double MagnitudeDb(double f, double rate) const {
    // z1 is z^-1 on the unit circle at f; the modulus of the numerator over the denominator
    // polynomial, in dB, is the steady-state gain at f.
    const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * f / rate);
    const std::complex<double> h = (b0 + b1 * z1 + b2 * z1 * z1) / (a0 + a1 * z1 + a2 * z1 * z1);
    return 20 * std::log10(std::abs(h));
  }
};

// Only band 0 is set; the other bands keep their defaults, whose gain is 0.
ComPtr<TDCParametricEQ> Peaking(float hz, float db, float q) {
  auto eq = MakeCom<TDCParametricEQ>();
  eq->set_Enabled(BOOL_TRUE);
  eq->set_Frequency(0, hz);
  eq->set_Gain(0, db);
  eq->set_Q(0, q);
  return eq;
}

// 32 bits with the float flag true selects 32-bit float samples; Bytes gives the length in bytes.
void RunFloat(TDCParametricEQ& eq, std::vector<float>& buf, int channels, int rate = 44100) {
  eq.Process(buf.data(), Bytes(buf), rate, 32, channels, true);
}

// Band 0 defaults to 8000 Hz, gains to 0 and Q to 1, with the equalizer disabled and the separate
// setting off; index 10 is out of range, so its setter changes nothing and its getter yields 0.
TEST(ParametricEQ, CreationStateAndInterface) {
  auto eq = MakeCom<TDCParametricEQ>();
  float v = 0;
  eq->get_Frequency(0, &v);
  EXPECT_EQ(v, 8000.0f);
  eq->get_Gain(9, &v);
  EXPECT_EQ(v, 0.0f);
  eq->get_Q(4, &v);
  EXPECT_EQ(v, 1.0f);
  eq->set_Q(10, 5.0f);  // ignored
  eq->get_Q(10, &v);
  EXPECT_EQ(v, 0.0f);
  // b starts at 1 so the checks show the getters really write false.
  BOOL b = 1;
  eq->get_Enabled(&b);
  EXPECT_EQ(b, BOOL_FALSE);
  eq->get_Seperate(&b);
  EXPECT_EQ(b, BOOL_FALSE);
}

TEST(ParametricEQ, MatchesTheReferenceSectionSampleBySample) {
  const float hz = 1000, db = 9, q = 2;
  auto eq = Peaking(hz, db, q);
  ReferencePeak ref(hz, db, q, 44100);
  auto buf = Sine(20000, 1, 700, 44100, 0.4);
  const auto other = Sine(20000, 1, 3000, 44100, 0.2);
  for (std::size_t i = 0; i < buf.size(); ++i) buf[i] += other[i];
  std::vector<float> want(buf.size());
  // The reference output is passed through ClipFloat because the equalizer limits float output to
  // full scale.
  for (std::size_t i = 0; i < buf.size(); ++i) want[i] = ClipFloat(ref.Step(buf[i]));
  RunFloat(*eq, buf, 1);
  for (std::size_t i = 0; i < buf.size(); ++i) ASSERT_NEAR(buf[i], want[i], 1e-6) << i;
}

TEST(ParametricEQ, SteadyStateResponseFollowsTheCookbookFormula) {
  const float hz = 1000, db = 9, q = 2;
  const ReferencePeak ref(hz, db, q, 44100);
  for (double f : {100.0, 500.0, 900.0, 1000.0, 1100.0, 2000.0, 10000.0}) {
    auto eq = Peaking(hz, db, q);
    // One second of signal; measuring from frame 22050 on skips the start-up transient.
    auto buf = Sine(44100, 1, f, 44100, 0.1);
    RunFloat(*eq, buf, 1);
    // Gain is output peak over the 0.1 input peak; a 9 dB boost at the centre gives a peak near
    // 0.282.
    const double got = 20 * std::log10(Peak(buf, 1, 0, 22050) / 0.1);
    EXPECT_NEAR(got, ref.MagnitudeDb(f, 44100), 0.01) << f << " Hz";
  }
  // The reference itself must hit the requested gain at the centre.
  EXPECT_NEAR(ref.MagnitudeDb(1000, 44100), 9.0, 1e-9);
}

TEST(ParametricEQ, ZeroDecibelsIsTransparent) {
  auto eq = MakeCom<TDCParametricEQ>();
  eq->set_Enabled(BOOL_TRUE);
  // With every gain at 0 numerator and denominator match, so 16-bit output must equal the input
  // code for code.
  const auto in = test_signals::ToInt16(Sine(20000, 2, 1234, 44100, 0.9));
  auto buf = in;
  eq->Process(buf.data(), Bytes(buf), 44100, 16, 2, false);
  EXPECT_EQ(buf, in);
}

TEST(ParametricEQ, BandAtOrAboveHalfTheRateIsBypassed) {
  // 22050 is half of 44100; a centre there or above marks the section bypassed and leaves samples
  // untouched, while 22049 still gets a working section.
  for (float hz : {22050.0f, 30000.0f}) {
    auto eq = Peaking(hz, 12, 1);
    auto buf = Sine(5000, 1, 18000, 44100, 0.7);
    const auto in = buf;
    RunFloat(*eq, buf, 1);
    EXPECT_EQ(buf, in) << hz;
    EXPECT_TRUE(eq->SectionOf(0).bypass);
  }
  auto below = Peaking(22049, 12, 1);
  // The rate reaches the equalizer only through Process, so a short run precedes the SectionOf
  // check.
  std::vector<float> one(4, 0.1f);
  RunFloat(*below, one, 1);
  EXPECT_FALSE(below->SectionOf(0).bypass);
}

TEST(ParametricEQ, FrequencyBelowOneHertzIsOneHertz) {
  // 0.5 Hz is raised to 1 Hz, so both sections end with identical coefficients.
  auto a = Peaking(0.5f, 6, 1), b = Peaking(1.0f, 6, 1);
  std::vector<float> buf(4, 0.0f);
  RunFloat(*a, buf, 1);
  RunFloat(*b, buf, 1);
  EXPECT_EQ(a->SectionOf(0).alpha, b->SectionOf(0).alpha);
  EXPECT_EQ(a->SectionOf(0).b1, b->SectionOf(0).b1);
  EXPECT_EQ(a->SectionOf(0).b0, b->SectionOf(0).b0);
}

// A gain change keeps the histories; a frequency or Q change clears them.
TEST(ParametricEQ, RecomputationRules) {
  // Change 0 alters gain, 1 frequency and 2 Q; the +12 dB, Q 4 burst at the centre leaves energy
  // in the histories, and 50 silent samples show whether it rings on.
  for (int change = 0; change < 3; ++change) {
    auto eq = Peaking(1000, 12, 4);
    auto loud = Sine(2000, 1, 1000, 44100, 0.5);
    RunFloat(*eq, loud, 1);
    if (change == 0) eq->set_Gain(0, 6);
    if (change == 1) eq->set_Frequency(0, 1200);
    if (change == 2) eq->set_Q(0, 3);
    std::vector<float> silence(50, 0.0f);
    RunFloat(*eq, silence, 1);
    if (change == 0) {
      EXPECT_GT(Peak(silence, 1, 0), 0.01) << "the section rings on";
    } else {
      EXPECT_EQ(Peak(silence, 1, 0), 0.0) << "histories cleared";
    }
  }
  // A new sample rate recomputes and clears as well.
  auto eq = Peaking(1000, 12, 4);
  auto loud = Sine(2000, 1, 1000, 44100, 0.5);
  RunFloat(*eq, loud, 1);
  std::vector<float> silence(50, 0.0f);
  // Same parameters at 48000 instead of 44100 forces recomputation.
  RunFloat(*eq, silence, 1, 48000);
  EXPECT_EQ(Peak(silence, 1, 0), 0.0);
}

TEST(ParametricEQ, ChannelsShareParametersButKeepTheirOwnHistories) {
  const int frames = 5000;
  // Different tones, and a phase of 2 radians on the right, make the two channels distinct.
  auto left = Sine(frames, 1, 900, 44100, 0.3), right = Sine(frames, 1, 2500, 44100, 0.3, 2.0);
  std::vector<float> stereo(2 * frames);
  for (int n = 0; n < frames; ++n) {
    stereo[2 * n] = left[n];
    stereo[2 * n + 1] = right[n];
  }
  auto eq = Peaking(1000, 10, 1.5f);
  eq->set_Frequency(1, 5000);  // not used without the separate setting
  eq->set_Gain(1, -20);
  // Stereo output must equal two independent mono runs bit for bit: channel 1 uses band 0's
  // parameters and keeps its own histories.
  RunFloat(*eq, stereo, 2);
  auto mono = Peaking(1000, 10, 1.5f);
  auto l = left, r = right;
  RunFloat(*mono, l, 1);
  auto mono2 = Peaking(1000, 10, 1.5f);
  RunFloat(*mono2, r, 1);
  for (int n = 0; n < frames; ++n) {
    ASSERT_EQ(stereo[2 * n], l[n]) << n;
    ASSERT_EQ(stereo[2 * n + 1], r[n]) << n;
  }

  // With the separate setting, channel 1 uses its own parameters.
  auto sep = Peaking(1000, 10, 1.5f);
  sep->set_Seperate(BOOL_TRUE);
  sep->set_Frequency(1, 2500);
  sep->set_Gain(1, -20);
  sep->set_Q(1, 1);
  // Both channels carry the same 2500 Hz tone; from frame 10000 on, channel 1's -20 dB cut gives
  // about 0.05, while channel 0's 1 kHz band still lifts it above 0.5.
  auto both = Sine(20000, 2, 2500, 44100, 0.5);
  RunFloat(*sep, both, 2);
  EXPECT_LT(Peak(both, 2, 1, 10000), 0.06);  // -20 dB at its centre
  EXPECT_GT(Peak(both, 2, 0, 10000), 0.5);   // channel 0's band boosts around 1 kHz
}

TEST(ParametricEQ, OpenCornersNeverBreakTheOutput) {
  // A Q of 0 or below bypasses the section.
  for (float q : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    // 0, -1 and NaN must all leave the buffer bit-identical.
    auto eq = Peaking(1000, 12, q);
    auto buf = Sine(2000, 1, 1000, 44100, 0.5);
    const auto in = buf;
    RunFloat(*eq, buf, 1);
    EXPECT_EQ(buf, in) << q;
  }
  // Absurd gains give non-finite coefficients: bypassed, never NaN.
  for (float db : {1e6f, -1e6f}) {
    // ±1e6 dB makes pow(10, db/40) overflow to infinity or underflow to zero, so the coefficients
    // are not finite; output must stay finite and within ±1.
    auto eq = Peaking(1000, db, 1);
    auto buf = Sine(2000, 1, 1000, 44100, 0.5);
    RunFloat(*eq, buf, 1);
    for (float v : buf) ASSERT_TRUE(std::isfinite(v) && std::abs(v) <= 1.0f) << db;
  }
  // Float output is limited to full scale; integer output clips.
  auto boost = Peaking(1000, 20, 1);
  auto f = Sine(5000, 1, 1000, 44100, 0.5);
  RunFloat(*boost, f, 1);
  EXPECT_EQ(Peak(f, 1, 0), 1.0);
  // Channels from the eleventh on pass through; a rate of 0 changes nothing.
  auto eq = Peaking(1000, 12, 1);
  // With 12 channels, the eleventh and twelfth (indexes 10 and 11) must pass through, while
  // channel 0 at frame 500 must change.
  auto many = Sine(1000, 12, 1000, 44100, 0.5);
  const auto in = many;
  RunFloat(*eq, many, 12);
  for (std::size_t i = 0; i < many.size(); i += 12) {
    ASSERT_EQ(many[i + 10], in[i + 10]);
    ASSERT_EQ(many[i + 11], in[i + 11]);
  }
  EXPECT_NE(many[500 * 12], in[500 * 12]);
  auto again = many;
  RunFloat(*eq, many, 12, 0);
  EXPECT_EQ(many, again);
}

TEST(ParametricEQ, StateCarriesAcrossBuffersAndBlocks) {
  // Two identical equalizers: one processes the whole 16-bit stereo buffer, the other the same
  // samples in uneven pieces.
  auto whole = Peaking(700, 8, 3), split = Peaking(700, 8, 3);
  const auto in = test_signals::ToInt16(Sine(30000, 2, 650, 44100, 0.6));
  auto a = in, b = in;
  whole->Process(a.data(), Bytes(a), 44100, 16, 2, false);
  std::size_t frame = 0;
  // The last length is capped by the min to the rest: 30000 - 3 - 8190 - 1 - 5000 = 16806 frames;
  // the pieces straddle 8192-frame block edges.
  for (std::size_t len : {3u, 8190u, 1u, 5000u, 100000u}) {
    len = std::min(len, in.size() / 2 - frame);
    // Each frame is 4 bytes, two channels of 2 bytes each.
    split->Process(b.data() + 2 * frame, static_cast<int>(len * 4), 44100, 16, 2, false);
    frame += len;
  }
  EXPECT_EQ(a, b);
}

}  // namespace
