// Throughput of the player's effect chain (equalizer on, dynamic amplifier,
// compressor on) on 16-bit stereo 44.1 kHz audio, one core, as a realtime
// factor; the equalizer's vector path against its scalar path; and FFmpeg's
// firequalizer and acompressor on the same input in the same run (through the
// ffmpeg command-line tool, one thread, minus its own decoding and I/O
// measured with anull).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "dsp/compressor.h"
#include "dsp/eq_bands.h"
#include "dsp/equalizer.h"
#include "dsp/filter_list.h"
#include "ratio_report.h"

namespace {

// Sample rate, channel count and length of the test input: kFrames is 44100 × 30 = 1 323 000
// frames, 2 646 000 interleaved samples.
constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kSeconds = 30;
constexpr int kFrames = kRate * kSeconds;
// One buffer is 4410 frames, 8820 samples, so the input splits into exactly 300 buffers.
constexpr int kBufferFrames = kRate / 10;  // 100 ms, as a decoder delivers them
// FFmpeg reads the input this many times over, so that its start-up is small
// against the filtering.
constexpr int kFFmpegLoops = 10;

// Music-like test input: a few partials under a slow envelope that swings
// from quiet to near full scale, plus a little noise.
const std::vector<std::int16_t>& Input() {
  // Built once on first call and kept for the process, so every benchmark and the ffmpeg input
  // file see the same samples; the fixed seed keeps them the same from run to run.
  static const std::vector<std::int16_t> input = [] {
    std::vector<std::int16_t> v(static_cast<std::size_t>(kFrames) * kChannels);
    std::mt19937 gen(7);
    std::normal_distribution<double> noise(0.0, 0.01);
    for (int n = 0; n < kFrames; ++n) {
      const double t = static_cast<double>(n) / kRate;
      // The envelope runs from 0.15 to 0.95 with a period of 4 seconds (0.25 Hz), so the dynamics
      // stages see both quiet and loud passages.
      const double env = 0.15 + 0.8 * (0.5 + 0.5 * std::sin(2 * std::numbers::pi * 0.25 * t));
      for (int c = 0; c < kChannels; ++c) {
        // The partial amplitudes sum to 1.0, so the peak is near 0.95 before noise; the channels
        // differ by 1 Hz in the low partial and by a phase of one radian in the middle one.
        double s = 0.5 * std::sin(2 * std::numbers::pi * (110 + c) * t) +
                   0.3 * std::sin(2 * std::numbers::pi * 880 * t + c) +
                   0.2 * std::sin(2 * std::numbers::pi * 5000 * t);
        s = env * s + noise(gen);
        // Clamping before scaling keeps noise peaks inside the int16 range; 1.0 maps to 32767.
        v[static_cast<std::size_t>(n) * kChannels + c] =
            static_cast<std::int16_t>(std::lrint(std::clamp(s, -1.0, 1.0) * 32767));
      }
    }
    return v;
  }();
  return input;
}

// Runs process(buffer, bytes) over the whole input in 100 ms buffers.
template <class Fn>
void RunOverInput(benchmark::State& state, Fn&& process) {
  const auto& in = Input();
  std::vector<std::int16_t> buf(static_cast<std::size_t>(kBufferFrames) * kChannels);
  // Each buffer is copied afresh from the untouched input, so every pass processes the same audio
  // and the copy is part of the time; BM_CopyOnly measures that copy alone for subtraction.
  for (auto _ : state) {
    for (std::size_t pos = 0; pos < in.size(); pos += buf.size()) {
      // Shortens the last buffer when the input is not a whole number of buffers; with these
      // constants no buffer is shorter.
      const std::size_t n = std::min(buf.size(), in.size() - pos);
      std::memcpy(buf.data(), in.data() + pos, n * sizeof(std::int16_t));
      // The processor gets the size in bytes, not samples: 8820 samples give 17640.
      process(buf.data(), static_cast<int>(n * sizeof(std::int16_t)));
      benchmark::DoNotOptimize(buf.data());
    }
  }
  // Counts 30 seconds of audio per iteration as a rate, so the counter reads seconds of audio per
  // second of measured time, the realtime factor.
  state.counters["realtime_x"] =
      benchmark::Counter(static_cast<double>(kSeconds) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_CopyOnly(benchmark::State& state) {
  RunOverInput(state, [](std::int16_t*, int) {});
}

void BM_PlayerChain(benchmark::State& state) {
  TDCFilterList list;
  // Added in this order, so the equalizer is index 0 for GetDSPInterface below.
  list.Add(TDCFilterType::ftEqualizer)->SetEnabled(true);
  list.Add(TDCFilterType::ftDynamicAmplify)->SetEnabled(true);
  list.Add(TDCFilterType::ftCompressor)->SetEnabled(true);
  auto eq = list.GetDSPInterface(0).As<IDCEqualizer>();
  for (auto [band, value] : {std::pair{0, 140}, {1, 130}, {2, 110}, {8, 115}, {9, 130}}) {
    SetUserEQBand(*eq, band, value);
  }
  // Initialised with this rate, channel count and 16 bits after the bands are set and before any
  // processing.
  list.Init({0, kRate, kChannels, 16, BOOL_FALSE, BOOL_FALSE, BOOL_FALSE});
  RunOverInput(state, [&](std::int16_t* p, int bytes) { list.Process(p, bytes); });
}

void RunEqualizer(benchmark::State& state, TDCFFT::Path path) {
  // The path argument is the only difference between BM_Equalizer (automatic choice) and
  // BM_EqualizerScalar (scalar forced).
  auto eq = MakeCom<TDCEqualizer>(path);
  eq->set_FFTSize(TDCFFTSize::fts2048);
  eq->SetEnabled(true);
  SetUserEQBand(*eq, 0, 140);
  SetUserEQBand(*eq, 9, 130);
  RunOverInput(state,
               [&](std::int16_t* p, int bytes) { eq->Process(p, bytes, 16, kChannels, false); });
}
void BM_Equalizer(benchmark::State& s) { RunEqualizer(s, TDCFFT::Path::kAuto); }
void BM_EqualizerScalar(benchmark::State& s) { RunEqualizer(s, TDCFFT::Path::kScalar); }

void BM_Compressor(benchmark::State& state) {
  auto comp = MakeCom<TDCCompressor>();
  // Only enabled; every other compressor setting stays as construction left it.
  comp->set_Enabled(BOOL_TRUE);
  RunOverInput(state, [&](std::int16_t* p, int bytes) {
    comp->Process(p, bytes, 16, kChannels, false, kRate);
  });
}

// --- FFmpeg on the same input.

const std::string& RawInputPath() {
  // Written once per process into the temp directory as raw interleaved samples with no header,
  // the form the command's -f s16le -ar 44100 -ac 2 input reads; main removes it at exit.
  static const std::string path = [] {
    const auto p = std::filesystem::temp_directory_path() / "lumora_chain_bench_input.s16";
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    const auto& in = Input();
    out.write(reinterpret_cast<const char*>(in.data()),
              static_cast<std::streamsize>(in.size() * sizeof(std::int16_t)));
    return p.string();
  }();
  return path;
}

bool HaveFFmpeg() {
  // Probed once and cached; a zero status from the shell means the ffmpeg binary ran.
  static const bool have =
      std::system("ffmpeg -hide_banner -loglevel quiet -version > /dev/null 2>&1") == 0;
  return have;
}

const char* const kFirEqualizer =
    "firequalizer=gain_entry='entry(0,8);entry(65,8);entry(130,6);entry(270,2);"
    "entry(480,0);entry(9000,0);entry(12000,3);entry(17000,6);entry(22050,6)'";
const char* const kCompressor = "acompressor=threshold=0.2512:ratio=2:attack=50:release=500";

void RunFFmpeg(benchmark::State& state, const std::string& filter) {
  if (!HaveFFmpeg()) {
    state.SkipWithError("ffmpeg not found");
    return;
  }
  // -stream_loop 9 makes ffmpeg read the file ten times, 300 seconds of audio per run; -f null
  // discards the output, and the thread options keep it to one core like the player code.
  const std::string cmd =
      "ffmpeg -hide_banner -nostdin -loglevel error -threads 1 -filter_threads 1 "
      "-stream_loop " +
      std::to_string(kFFmpegLoops - 1) + " -f s16le -ar 44100 -ac 2 -i " + RawInputPath() +
      " -af \"" + filter + "\" -f null - > /dev/null 2>&1";
  for (auto _ : state) {
    // Wall time of the whole child process, start-up included, becomes the iteration time because
    // these benchmarks are registered with manual time.
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(cmd.c_str());
    const auto t1 = std::chrono::steady_clock::now();
    // A non-zero status marks the benchmark as failed and stops its iterations.
    if (rc != 0) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
}

// anull passes the audio through unchanged, so its time is ffmpeg's own decoding, looping and
// start-up, which the summary subtracts from the others.
void BM_FFmpegAnull(benchmark::State& s) { RunFFmpeg(s, "anull"); }
void BM_FFmpegFirEqualizer(benchmark::State& s) { RunFFmpeg(s, kFirEqualizer); }
void BM_FFmpegCompressor(benchmark::State& s) { RunFFmpeg(s, kCompressor); }
void BM_FFmpegBoth(benchmark::State& s) {
  RunFFmpeg(s, std::string(kFirEqualizer) + "," + kCompressor);
}

BENCHMARK(BM_CopyOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerChain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Equalizer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EqualizerScalar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compressor)->Unit(benchmark::kMillisecond);
// Three fixed iterations, each one timed by RunFFmpeg rather than by the library.
BENCHMARK(BM_FFmpegAnull)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_FFmpegFirEqualizer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_FFmpegCompressor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_FFmpegBoth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void PrintSummary(const RatioReporter& r) {
  // Turns a benchmark's time, taken as milliseconds, into a realtime factor, optionally after
  // subtracting a reference time: 150 ms for 30 s of audio gives 30 × 1000 / 150 = 200x. A missing
  // time, or a difference that is not above zero, gives 0.
  auto rt = [&](const std::string& name, const char* minus = nullptr,
                double seconds = kSeconds) -> double {
    auto t = r.Time(name);
    if (!t) return 0;
    double ms = *t;
    if (minus) {
      auto b = r.Time(minus);
      if (!b) return 0;
      ms -= *b;
    }
    return ms > 0 ? seconds * 1000.0 / ms : 0;
  };
  const double chain = rt("BM_PlayerChain"), chain_net = rt("BM_PlayerChain", "BM_CopyOnly");
  // ffmpeg's time covers ten passes of the input, 300 seconds, so its factors divide that length
  // instead of 30.
  constexpr double kFF = kSeconds * kFFmpegLoops;
  const double ff = rt("BM_FFmpegBoth", nullptr, kFF);
  const double ff_net = rt("BM_FFmpegBoth", "BM_FFmpegAnull", kFF);
  std::printf(
      "\nRealtime factors (seconds of 16-bit stereo 44.1 kHz audio per second, one core)\n");
  std::printf(
      "  player chain (equalizer on, dynamic amplifier, compressor on): %8.0fx  (goal 200x)\n",
      chain);
  std::printf("  equalizer alone: vector %8.0fx, scalar %8.0fx (vector/scalar time %.2f)\n",
              rt("BM_Equalizer"), rt("BM_EqualizerScalar"),
              r.Ratio("BM_Equalizer", "BM_EqualizerScalar").value_or(0));
  std::printf("  compressor alone: %8.0fx\n", rt("BM_Compressor"));
  // ff is 0 when rt found no positive time for BM_FFmpegBoth, and then no ffmpeg line is computed.
  if (ff > 0) {
    std::printf(
        "  ffmpeg firequalizer,acompressor: %8.0fx as run, %8.0fx without its decoding and "
        "I/O (anull subtracted)\n",
        ff, ff_net);
    std::printf("  ffmpeg firequalizer alone (net) %8.0fx, acompressor alone (net) %8.0fx\n",
                rt("BM_FFmpegFirEqualizer", "BM_FFmpegAnull", kFF),
                rt("BM_FFmpegCompressor", "BM_FFmpegAnull", kFF));
    if (ff_net > 0) {
      // Both sides are net of their pass-through cost (copy-only and anull), so a value above 1
      // means the player chain filters faster.
      std::printf("  player chain / ffmpeg filters speed ratio (net): %.2f\n", chain_net / ff_net);
    }
  } else {
    std::printf("  ffmpeg: not run\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The reporter keeps the results so the summary can compute its factors after all benchmarks
  // have run.
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintSummary(reporter);
  benchmark::Shutdown();
  std::error_code ec;
  // Removes the ffmpeg input file; the error code absorbs any failure, including when no ffmpeg
  // benchmark ran and the file was never written.
  std::filesystem::remove(std::filesystem::temp_directory_path() / "lumora_chain_bench_input.s16",
                          ec);
  return 0;
}
