/*
 * Builds the main window for each test from injected parts: an offscreen video output, a tick
 * count read from the fixture's `tick`, and the fixture's monitors, update check and desktop
 * session when they are set. When `wavPath` is set, the sound renderer is replaced by one whose
 * device writes to that file. Tests call Create and then poll with WaitFor or WaitForPlaying.
 * TearDown destroys the window, so its settings are written while the sandbox still exists.
 */
#include "main_window_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "app/command_line/argv_split.h"
#include "directshow/filter_graph.h"
#include "filters/audio_renderer/audio_renderer.h"
#include "filters/audio_renderer/null_audio_device.h"
#include "platform/text/utf.h"
#include "video/offscreen_video_output.h"

namespace uitest {

std::u16string CommandLine(std::initializer_list<std::string> args) {
  // The program name comes first, so CommandLine({}) is built from the program alone, like
  // Create's default.
  std::vector<std::u16string> argv{u"lumora"};
  for (const std::string& a : args) argv.push_back(Utf8ToUtf16(a));
  return BuildCommandLine(argv);
}

void MainWindowTest::TearDown() { Destroy(); }

void MainWindowTest::Create(std::u16string commandLine) {
  TMainWindowDeps deps;
  deps.player.renderer.output = std::make_shared<TOffscreenVideoOutput>(false);
  deps.filtersPath = std::string(LUMORA_FILTERS_DIR) + "/";
  deps.commandLine = std::move(commandLine);
  // Captures `this`, so each call returns the current `tick`; a test moves the window's clock by
  // changing the field.
  deps.tickCount = [this] { return tick; };
  if (monitors)
    deps.monitors = [this](std::function<void()>, std::function<void()>) { return monitors(); };
  deps.checkUpdates = checkUpdates;
  if (desktopSession) deps.desktopSession = desktopSession();
  if (!wavPath.empty()) {
    deps.player.createObject = [wav = wavPath](REFCLSID clsid, REFIID riid, void** ppv) -> HRESULT {
      // Only the sound renderer is swapped; every other class goes to the normal framework
      // creation.
      if (clsid != CLSID_DSoundRender) return CreateFrameworkObject(clsid, riid, ppv);
      TAudioDeviceFactory factory = [wav]() -> std::unique_ptr<TAudioDevice> {
        return std::make_unique<TWavAudioDevice>(wav);
      };
      return MakeCom<TAudioRenderer>(factory)->QueryInterface(riid, ppv);
    };
  }
  window = std::make_unique<TfrmMain>(std::move(deps));
  ASSERT_TRUE(window->Usable());
  window->show();
}

void MainWindowTest::Destroy() {
  // Processing events after the reset lets work queued by the destruction run before the test
  // reads stored settings.
  window.reset();
  QApplication::processEvents();
}

bool MainWindowTest::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    // The condition is tested before any wait, so one that already holds returns true without
    // running the event loop.
    if (clock.elapsed() > timeout.count()) return false;
    // Runs the event loop (and with it the message layer) a few ms at a time.
    QTest::qWait(5);
  }
  return true;
}

bool MainWindowTest::WaitForPlaying(const std::string& file) {
  return WaitFor([&] {
    // The title must equal the name after the last '/'. With no '/', find_last_of returns npos,
    // npos + 1 wraps to 0, and the whole name is compared.
    return window->player() && Player().PlayedFile() == file && Player().State().Has(psPlayed) &&
           window->windowTitle().toStdString() == file.substr(file.find_last_of('/') + 1);
  });
}

}  // namespace uitest
