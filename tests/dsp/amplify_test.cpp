/*
 * Tests TDCAmplify: its state when created, the limits of its property interface, and how Process
 * scales 8-, 16-, 24- and 32-bit integer samples and 32-bit float samples, clipping at the integer
 * ranges. Gain is in ten-thousandths, so 10000 leaves a sample as it is and 20000 doubles it. The
 * last test checks that TDCDynamicAmplify keeps whatever parameters it is given and leaves buffers
 * bit-identical through ProcessStream, both enabled and disabled.
 */
#include "dsp/amplify.h"

#include <gtest/gtest.h>

#include <vector>

#include "dsp/dynamic_amplify.h"
#include "dsp/sample_format.h"
#include "test_signals.h"

namespace {

using test_signals::Bytes;

// Only channel 0 gets the gain; without Seperate that gain applies to every channel, as a later
// test shows.
ComPtr<TDCAmplify> EnabledAmp(LONG gain) {
  auto amp = MakeCom<TDCAmplify>();
  amp->set_Enabled(BOOL_TRUE);
  amp->set_Volume(0, gain);
  return amp;
}

TEST(Amplify, CreationStateAndInterfaceLimits) {
  auto amp = MakeCom<TDCAmplify>();
  // Starts at 7 rather than a valid BOOL so the check proves the getter wrote the value.
  BOOL b = 7;
  amp->get_Enabled(&b);
  EXPECT_EQ(b, BOOL_FALSE);
  amp->get_Seperate(&b);
  EXPECT_EQ(b, BOOL_FALSE);
  LONG v = 0;
  for (BYTE c = 0; c < 10; ++c) {
    amp->get_Volume(c, &v);
    EXPECT_EQ(v, 10000);
  }
  // Only channels 0 to 9 have a gain slot, so setting index 10 is ignored and reading it gives 0.
  amp->set_Volume(10, 5);  // ignored
  amp->get_Volume(10, &v);
  EXPECT_EQ(v, 0);
  amp->set_Volume(3, -123456);  // any value is accepted
  amp->get_Volume(3, &v);
  EXPECT_EQ(v, -123456);
  amp->set_Enabled(1);  // any non-zero value is true, reported as -1
  amp->get_Enabled(&b);
  EXPECT_EQ(b, BOOL_TRUE);
  EXPECT_EQ(amp->get_Enabled(nullptr), E_POINTER);
}

TEST(Amplify, SixteenBitGains) {
  struct Case {
    LONG gain;
    std::int16_t in, out;
  };
  // Traced: 20000 times 2 is 40000, clipped to 32767; -20001 times 2 is -40002, clipped to -32768;
  // 3 times 0.5 is 1.5, giving 1; -3 times 0.5 is -1.5, giving -1, so halves go toward zero.
  const Case cases[] = {{20000, 20000, 32767}, {20000, -20001, -32768}, {5000, 3, 1},
                        {5000, -3, -1},        {10000, 12345, 12345},   {0, 12345, 0}};
  for (const Case& c : cases) {
    auto amp = EnabledAmp(c.gain);
    std::vector<std::int16_t> buf = {c.in, c.in};
    amp->Process(buf.data(), Bytes(buf), 16, 2, false);
    EXPECT_EQ(buf[0], c.out) << c.in << " x " << c.gain;
    EXPECT_EQ(buf[1], c.out);
  }
}

TEST(Amplify, DisabledOrUnsupportedLeavesBufferUntouched) {
  auto amp = MakeCom<TDCAmplify>();
  amp->set_Volume(0, 20000);
  std::vector<std::int16_t> buf = {1000, -1000};
  amp->Process(buf.data(), Bytes(buf), 16, 2, false);
  EXPECT_EQ(buf, (std::vector<std::int16_t>{1000, -1000}));
  amp->set_Enabled(BOOL_TRUE);
  // A 20-bit width and a channel count of 0 are both refused, and the buffer keeps its values.
  amp->Process(buf.data(), Bytes(buf), 20, 2, false);
  amp->Process(buf.data(), Bytes(buf), 16, 0, false);
  EXPECT_EQ(buf, (std::vector<std::int16_t>{1000, -1000}));
}

TEST(Amplify, EightBitUnityLeavesEveryCode) {
  auto amp = EnabledAmp(10000);
  // All 256 unsigned 8-bit codes, so a unity gain has to map each code to itself, including the
  // middle and both ends.
  std::vector<std::uint8_t> buf(256);
  for (int i = 0; i < 256; ++i) buf[i] = static_cast<std::uint8_t>(i);
  const auto before = buf;
  amp->Process(buf.data(), Bytes(buf), 8, 1, false);
  EXPECT_EQ(buf, before);
}

TEST(Amplify, SeparateGainsAndChannelsBeyondTheTenthAreSilenced) {
  auto amp = EnabledAmp(10000);
  amp->set_Seperate(BOOL_TRUE);
  // Channel c gets 10000 + 1000c, so an input of 1000 becomes 1000 + 100c; channels 10 and 11 have
  // no gain slot and come out as 0. Both the first and the last frame are checked.
  for (BYTE c = 0; c < 10; ++c) amp->set_Volume(c, 10000 + 1000 * c);
  const int channels = 12, frames = 9000;  // spans two processing blocks
  std::vector<std::int16_t> buf(static_cast<std::size_t>(frames) * channels, 1000);
  amp->Process(buf.data(), Bytes(buf), 16, channels, false);
  for (int n : {0, frames - 1}) {
    for (int c = 0; c < channels; ++c) {
      const int want = c < 10 ? 1000 + 100 * c : 0;
      EXPECT_EQ(buf[static_cast<std::size_t>(n) * channels + c], want) << "channel " << c;
    }
  }
}

TEST(Amplify, WithoutSeparateEveryChannelUsesChannelZero) {
  auto amp = EnabledAmp(20000);
  // With Seperate off, this zero gain on channel 1 has no effect.
  amp->set_Volume(1, 0);
  std::vector<std::int32_t> buf = {1000, -1000, 7, 8};
  amp->Process(buf.data(), Bytes(buf), 32, 2, false);
  EXPECT_EQ(buf, (std::vector<std::int32_t>{2000, -2000, 14, 16}));
  std::uint8_t b24[6];
  WriteInt24(b24, 5000000);
  WriteInt24(b24 + 3, -5);
  // 5000000 doubled is 10000000, above the 24-bit maximum of 8388607, so it clips; -5 doubled is
  // -10.
  amp->Process(b24, 6, 24, 2, false);
  EXPECT_EQ(ReadInt24(b24), 8388607);
  EXPECT_EQ(ReadInt24(b24 + 3), -10);
}

TEST(Amplify, FloatSamplesAreSinglePrecisionProducts) {
  auto amp = EnabledAmp(12345);
  // The expected values come from the gain converted to float once, so the effect's products must
  // match single-precision multiplication exactly.
  const float f = static_cast<float>(12345 / 10000.0);
  std::vector<float> buf(20000);
  for (std::size_t i = 0; i < buf.size(); ++i) buf[i] = 0.37f * std::sin(0.01f * i) * (i % 7);
  auto want = buf;
  for (auto& v : want) v = v * f;
  amp->Process(buf.data(), Bytes(buf), 32, 2, true);
  EXPECT_EQ(buf, want);  // bit-identical, and not clipped
  std::vector<float> big = {0.9f};
  // 0.9 times 3 gives 2.7, which shows that float output is not clipped to 1.0.
  amp->set_Volume(0, 30000);
  amp->Process(big.data(), Bytes(big), 32, 1, true);
  EXPECT_FLOAT_EQ(big[0], 2.7f);
}

TEST(DynamicAmplify, HoldsParametersAndLeavesBuffersBitIdentical) {
  auto dyn = MakeCom<TDCDynamicAmplify>();
  DWORD v = 0;
  dyn->get_AttackTime(&v);
  EXPECT_EQ(v, 1000u);
  dyn->get_ReleaseTime(&v);
  EXPECT_EQ(v, 3000u);
  dyn->get_MaxAmplification(&v);
  EXPECT_EQ(v, 10000u);
  dyn->set_AttackTime(7);
  dyn->set_ReleaseTime(0xFFFFFFFF);
  dyn->set_MaxAmplification(3);
  dyn->get_AttackTime(&v);
  EXPECT_EQ(v, 7u);
  dyn->get_ReleaseTime(&v);
  EXPECT_EQ(v, 0xFFFFFFFFu);
  dyn->get_MaxAmplification(&v);
  EXPECT_EQ(v, 3u);
  float amp = 0;
  dyn->get_CurrentAmplification(&amp);
  EXPECT_EQ(amp, 1.0f);

  // The same input must come back unchanged whether the effect is enabled or not.
  for (BOOL on : {BOOL_FALSE, BOOL_TRUE}) {
    dyn->set_Enabled(on);
    std::vector<std::int16_t> buf = {1, -2, 32767, -32768};
    const auto before = buf;
    TDSStream s{8, 44100, 2, 16, BOOL_FALSE, BOOL_FALSE, BOOL_FALSE};
    static_cast<TDCEffect*>(dyn.get())->ProcessStream(buf.data(), Bytes(buf), s);
    EXPECT_EQ(buf, before);
  }
}

}  // namespace
