// The playlist panel with 100 000 rows:
// - painting the view scrolled through the list (frames per second), next to
//   the same view over 100 rows in the same run: if only the rows in view are
//   painted, the two rates are about the same;
// - a folder tree of 100 000 files arriving through the parser thread, the
//   owner-thread hand-off and the panel, measured from inside the event loop:
//   the longest and the 99th-percentile gap between two turns of the loop
//   (the time the window could not answer), in milliseconds.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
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
  QApplication::processEvents();
  QImage image(view->viewport()->size(), QImage::Format_RGB32);
  QScrollBar* bar = view->verticalScrollBar();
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

// The folder arrives while a zero-interval timer notes every turn of the
// event loop.
void BM_FolderArrives(benchmark::State& state) {
  static Tree tree;
  std::vector<double> gaps;
  double worst = 0;
  for (auto _ : state) {
    TfrPlaylist frame([](const std::string&) {}, nullptr, QuietOptions());
    frame.resize(260, 720);
    frame.show();
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      gaps.push_back(static_cast<double>(now - last) / 1e6);
      last = now;
    });
    tick.start();
    frame.ParseList({tree.root.string()}, false);
    while (frame.Model().RunningBatches() > 0)
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    tick.stop();
    if (frame.Model().Count() != static_cast<std::size_t>(kFolders) * kFilesPerFolder)
      state.SkipWithError("the folder did not arrive whole");
  }
  std::sort(gaps.begin(), gaps.end());
  if (!gaps.empty()) worst = gaps.back();
  state.counters["max_blocked_ms"] = worst;
  state.counters["p99_gap_ms"] =
      gaps.empty() ? 0 : gaps[static_cast<std::size_t>(0.99 * (gaps.size() - 1))];
  state.counters["loop_turns"] = static_cast<double>(gaps.size()) / state.iterations();
  state.counters["files/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFolders * kFilesPerFolder,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FolderArrives)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
