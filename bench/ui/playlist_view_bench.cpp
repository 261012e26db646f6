// The playlist panel with 100 000 rows:
// - painting the view scrolled through the list (frames per second), next to
//   the same view over 100 rows in the same run: if only the rows in view are
//   painted, the two rates are about the same;
// - a folder tree of 100 000 files arriving through the parser thread, the
//   owner-thread hand-off and the panel, measured from inside the event loop:
//   the longest and the 99.9th-percentile gap between two turns of the loop
//   (the time the window could not answer), in milliseconds of wall clock
//   and of the main thread's processor time, and the number of gaps longer
//   than a frame (16 ms), next to the same folder arriving into the playlist
//   without its panel and to the idle loop (what the machine itself adds).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ui/application/message_pump.h"
#include "ui/forms/playlist_frame.h"
#include "ui/skin/skin.h"
#include "ui/widgets/playlist_view.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 1000;

TPlaylistModel::Options QuietOptions() {
  TPlaylistModel::Options o;
  o.readers = [] { return std::unique_ptr<TDurationReader>(); };
  return o;
}

// A tree of kFolders x kFilesPerFolder empty "*.mp3" files, removed at exit.
struct Tree {
  fs::path root;
  Tree() {
    std::string templ = (fs::temp_directory_path() / "lumora-view-bench-XXXXXX").string();
    root = ::mkdtemp(templ.data());
    for (int d = 0; d < kFolders; ++d) {
      const fs::path folder = root / ("folder " + std::to_string(d));
      fs::create_directories(folder);
      for (int f = 0; f < kFilesPerFolder; ++f)
        std::ofstream(folder / ("track " + std::to_string(f) + ".mp3"));
    }
  }
  ~Tree() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

// Frames of the view scrolled 7 rows further each time (wrapping), painted
// into an image as the window system would have it painted.
void BM_PaintScrolledView(benchmark::State& state) {
  const auto rows = static_cast<int>(state.range(0));
  TfrPlaylist frame([](const std::string&) {}, nullptr, QuietOptions());
  frame.resize(260, 720);
  for (int i = 0; i < rows; ++i)
    frame.Model().Add("/music/folder " + std::to_string(i / 1000) + "/track " + std::to_string(i) +
                      ".mp3");
  TPlaylistView* view = frame.View();
  frame.show();
  QScrollBar* bar = view->verticalScrollBar();
  // The scroll bar catches up with rows that arrived out of view.
  while (bar->maximum() < rows * 36 - view->viewport()->height())
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  QImage image(view->viewport()->size(), QImage::Format_RGB32);
  int value = 0;
  for (auto _ : state) {
    value += 7 * 36;
    if (value > bar->maximum()) value = 0;
    bar->setValue(value);
    view->viewport()->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintScrolledView)
    ->Arg(100)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The main thread's own processor time, which excludes the time the machine
// gave to other processes.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Turns of the event loop while `work` is under way: a zero-interval timer
// notes the time between two of its runs, the time in which the window could
// not have answered, both on the wall clock and as the main thread's own
// processor time (on a busy machine the wall clock also counts the time other
// processes had the processor).
struct TLoopGaps {
  std::vector<double> ms;
  std::vector<double> cpuMs;
  void Measure(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    double lastCpu = ThreadCpuMs();
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      const double cpu = ThreadCpuMs();
      ms.push_back(static_cast<double>(now - last) / 1e6);
      cpuMs.push_back(cpu - lastCpu);
      last = now;
      lastCpu = cpu;
    });
    tick.start();
    while (!done()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  static double At(const std::vector<double>& v, double q) {
    return v.empty() ? 0 : v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
  }
  void Report(benchmark::State& state) {
    std::sort(ms.begin(), ms.end());
    std::sort(cpuMs.begin(), cpuMs.end());
    state.counters["max_gap_ms"] = At(ms, 1.0);
    state.counters["p999_gap_ms"] = At(ms, 0.999);
    state.counters["max_gap_cpu_ms"] = At(cpuMs, 1.0);
    state.counters["gaps_over_16ms"] =
        static_cast<double>(
            std::count_if(ms.begin(), ms.end(), [](double g) { return g > 16.0; })) /
        static_cast<double>(state.iterations());
  }
};

Tree& TheTree() {
  static Tree tree;
  return tree;
}

// The folder arrives into the panel (the playlist and its drawn rows).
void BM_FolderArrivesInThePanel(benchmark::State& state) {
  Tree& tree = TheTree();
  TLoopGaps gaps;
  for (auto _ : state) {
    TfrPlaylist frame([](const std::string&) {}, nullptr, QuietOptions());
    frame.resize(260, 720);
    frame.show();
    QApplication::processEvents();
    frame.ParseList({tree.root.string()}, false);
    gaps.Measure([&] { return frame.Model().RunningBatches() == 0; });
    if (frame.Model().Count() != static_cast<std::size_t>(kFolders) * kFilesPerFolder)
      state.SkipWithError("the folder did not arrive whole");
  }
  gaps.Report(state);
  state.counters["files/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFolders * kFilesPerFolder,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FolderArrivesInThePanel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Reference: the same folder into the playlist alone, through the same loop.
void BM_FolderArrivesInTheListAlone(benchmark::State& state) {
  Tree& tree = TheTree();
  TLoopGaps gaps;
  for (auto _ : state) {
    TPlaylistModel model(QuietOptions());
    model.ParseList({tree.root.string()}, false);
    gaps.Measure([&] { return model.RunningBatches() == 0; });
  }
  gaps.Report(state);
  state.counters["files/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFolders * kFilesPerFolder,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FolderArrivesInTheListAlone)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Reference: the idle loop for two seconds, for what the machine itself adds.
void BM_IdleLoop(benchmark::State& state) {
  TLoopGaps gaps;
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    gaps.Measure([&] { return clock.elapsed() >= 2000; });
  }
  gaps.Report(state);
}
BENCHMARK(BM_IdleLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("LUMORA_AUDIO_OUT", "null", 1);
  QApplication app(argc, argv);
  skin::Apply();
  TMessagePump pump;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
