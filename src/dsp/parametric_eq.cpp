/*
 * Implements a per-channel peaking biquad equalizer. Control threads store frequency, gain and Q
 * in atomics and raise need_coeff_ or need_amp_. Process, on the streaming thread, consumes those
 * flags and recomputes the sections, either fully through ComputeFull (frequency and Q, then gain)
 * or through ComputeGain alone. It then filters each interleaved channel with that channel's own
 * history in x_ and y_. A change of rate or channel count recomputes everything and clears the
 * history.
 */
#include "dsp/parametric_eq.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/sample_format.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

bool AllFinite(const TDCParametricEQ::Section& s) {
  return std::isfinite(s.b0) && std::isfinite(s.b1) && std::isfinite(s.b2) &&
         std::isfinite(s.inv_a0) && std::isfinite(s.a2);
}

}  // namespace

TDCParametricEQ::TDCParametricEQ() {
  for (int c = 0; c < kMaxChannels; ++c) {
    frequency_[c].store(8000.0f, kRelaxed);
    gain_db_[c].store(0.0f, kRelaxed);
    q_[c].store(1.0f, kRelaxed);
  }
}

void TDCParametricEQ::ComputeFull(int channel) noexcept {
  Section& s = sections_[channel];
  const float fr = frequency_[channel].load(kRelaxed);
  const double rate = sample_rate_;
  double f;
  // The negated test also catches NaN, so a NaN or sub-1 Hz frequency becomes 1 Hz. Twice the
  // frequency and the rate are compared after RoundHalfEven, and anything not below half the rate,
  // e.g. 30000 Hz at 48000, gets f = 0, hence alpha = 0 and bypass.
  if (!(fr >= 1.0f)) {
    f = 1.0;
  } else if (RoundHalfEven(2.0 * static_cast<double>(fr)) < RoundHalfEven(rate)) {
    f = fr;
  } else {
    f = 0.0;  // at or above half the rate: the section reduces to y = x
  }
  const double w = 2.0 * std::numbers::pi * f / rate;
  const double q = q_[channel].load(kRelaxed);
  // A Q that is zero, negative or NaN gives alpha = 0, which ComputeGain turns into bypass.
  s.alpha = q > 0.0 ? std::sin(w) / (2.0 * q) : 0.0;
  // b1 also serves as the feedback coefficient a1, which a peaking section shares with its
  // numerator.
  s.b1 = -2.0 * std::cos(w);
  ComputeGain(channel);
}

void TDCParametricEQ::ComputeGain(int channel) noexcept {
  Section& s = sections_[channel];
  // A is the amplitude ratio 10^(dB/40): 6 dB gives about 1.41, and 0 dB gives A = 1, making b0 =
  // a0 and b2 = a2 so the section passes signal unchanged.
  const double a = std::pow(10.0, static_cast<double>(gain_db_[channel].load(kRelaxed)) / 40.0);
  s.b0 = 1.0 + s.alpha * a;
  s.b2 = 1.0 - s.alpha * a;
  s.inv_a0 = 1.0 / (s.alpha / a + 1.0);
  s.a2 = 1.0 - s.alpha / a;
  // alpha = 0 (no band, or an invalid Q) makes numerator and denominator
  // equal: run it as the exact identity it is.
  s.bypass = s.alpha == 0.0 || !AllFinite(s);
}

void TDCParametricEQ::Process(void* buffer, int size, int sample_rate, int bits, int channels,
                              bool is_float) noexcept {
  if (!Enabled()) return;
  const SampleLayout layout = LayoutOf(bits, is_float);
  if (layout == SampleLayout::kUnsupported || channels <= 0 || sample_rate <= 0) return;

  // The acquire half of acq_rel pairs with the release stores in the setters, so the parameter
  // values written before the flag are seen here.
  const bool need_coeff = need_coeff_.exchange(false, std::memory_order_acq_rel);
  if (need_coeff || sample_rate != sample_rate_ || channels != channels_) {
    sample_rate_ = sample_rate;
    channels_ = channels;
    for (int c = 0; c < std::min(channels_, kMaxChannels); ++c) ComputeFull(c);
    // History from the previous coefficients or format is discarded.
    Flush();
  }
  if (need_amp_.exchange(false, std::memory_order_acq_rel)) {
    for (int c = 0; c < std::min(channels_, kMaxChannels); ++c) ComputeGain(c);
  }

  const bool separate = separate_.load(kRelaxed);
  DispatchLayout(layout, [&](auto tag) {
    ForEachProcessingBlock(buffer, size, decltype(tag)::value, channels,
                           [&](std::uint8_t* block, int frames) {
                             ProcessBlock<decltype(tag)>(block, frames, channels, separate);
                           });
  });
}

template <class Layout>
void TDCParametricEQ::ProcessBlock(std::uint8_t* block, int frames, int channels,
                                   bool separate) noexcept {
  constexpr SampleLayout L = Layout::value;
  constexpr int bps = BytesPerSample(L);
  const std::int64_t stride = static_cast<std::int64_t>(channels) * bps;
  for (int c = 0; c < std::min(channels, kMaxChannels); ++c) {
    // Without separate, every channel uses channel 0's section, though each channel keeps its own
    // history.
    const Section& s = sections_[separate ? c : 0];
    double x1 = x_[c][0], x2 = x_[c][1], y1 = y_[c][0], y2 = y_[c][1];
    std::uint8_t* p = block + static_cast<std::int64_t>(c) * bps;
    for (int n = 0; n < frames; ++n, p += stride) {
      const float x = sample::ReadUnit<L, float>(p);
      float y = x;
      if (!s.bypass) {
        y = static_cast<float>((s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.b1 * y1 - s.a2 * y2) *
                               s.inv_a0);
        // A non-finite output zeroes the sample and the whole history, so one bad value cannot
        // keep feeding back.
        if (!std::isfinite(y)) {
          y = 0.0f;
          x1 = x2 = y1 = y2 = 0.0;
        }
      }
      // The history advances in bypass too, so it holds the true last samples if the section
      // becomes active without a flush.
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      if constexpr (L == SampleLayout::kFloat32) {
        sample::WriteUnit<L, float>(p, ClipFloat(y));
      } else {
        sample::WriteUnit<L, float>(p, y);
      }
    }
    x_[c] = {x1, x2};
    y_[c] = {y1, y2};
  }
}

void TDCParametricEQ::ProcessStream(void* buffer, int bytes, const TDSStream& stream) noexcept {
  Process(buffer, bytes, stream.Frequency, stream.Bits, stream.Channels, FromBOOL(stream.Float));
}

void TDCParametricEQ::Flush() noexcept {
  for (auto& h : x_) h = {0.0, 0.0};
  for (auto& h : y_) h = {0.0, 0.0};
}

HRESULT TDCParametricEQ::get_Enabled(BOOL* enabled) {
  return CopyOutValue(enabled, ToBOOL(Enabled()));
}
HRESULT TDCParametricEQ::set_Enabled(BOOL enabled) {
  SetEnabled(FromBOOL(enabled));
  return S_OK;
}
HRESULT TDCParametricEQ::get_Seperate(BOOL* separate) {
  return CopyOutValue(separate, ToBOOL(separate_.load(kRelaxed)));
}
HRESULT TDCParametricEQ::set_Seperate(BOOL separate) {
  separate_.store(FromBOOL(separate), kRelaxed);
  return S_OK;
}
HRESULT TDCParametricEQ::get_Frequency(BYTE channel, float* hz) {
  return CopyOutValue(hz, channel < kMaxChannels ? frequency_[channel].load(kRelaxed) : 0.0f);
}
HRESULT TDCParametricEQ::set_Frequency(BYTE channel, float hz) {
  if (channel < kMaxChannels) {
    frequency_[channel].store(hz, kRelaxed);
    need_coeff_.store(true, std::memory_order_release);
  }
  return S_OK;
}
HRESULT TDCParametricEQ::get_Gain(BYTE channel, float* db) {
  return CopyOutValue(db, channel < kMaxChannels ? gain_db_[channel].load(kRelaxed) : 0.0f);
}
HRESULT TDCParametricEQ::set_Gain(BYTE channel, float db) {
  if (channel < kMaxChannels) {
    gain_db_[channel].store(db, kRelaxed);
    need_amp_.store(true, std::memory_order_release);
  }
  return S_OK;
}
HRESULT TDCParametricEQ::get_Q(BYTE channel, float* q) {
  return CopyOutValue(q, channel < kMaxChannels ? q_[channel].load(kRelaxed) : 0.0f);
}
HRESULT TDCParametricEQ::set_Q(BYTE channel, float q) {
  if (channel < kMaxChannels) {
    q_[channel].store(q, kRelaxed);
    need_coeff_.store(true, std::memory_order_release);
  }
  return S_OK;
}
