#pragma once
// A main window on the real player, in a registry sandbox, drawing into
// memory. Waits run Qt's event loop (and so the message layer) until a
// condition holds; they never sleep for a fixed time.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/registry/registry_sandbox.h"
#include "ui/main_window/main_window.h"

namespace uitest {

// The command line of a program started with `args` (each quoted).
std::u16string CommandLine(std::initializer_list<std::string> args);

class MainWindowTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // Creates the window with the command line (none: only the program) and
  // shows it.
  void Create(std::u16string commandLine = u"lumora");
  // Destroys the window: its settings are written.
  void Destroy();
  bool WaitFor(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Waits until the player plays `file` (its opened notification handled).
  bool WaitForPlaying(const std::string& file);

  TDSPlayer& Player() { return *window->player(); }

  ScopedRegistrySandbox sandbox;
  std::uint32_t tick = 1000;  // the window's tick count, moved by the tests
  std::string wavPath;        // when set, the sound is written to this WAV file
  // When set, the window's monitors (else the display's).
  std::function<std::unique_ptr<IMonitorSystem>()> monitors;
  std::function<void()> checkUpdates;  // the window's manual update check
  // When set, makes the window's desktop session (default: none).
  std::function<std::unique_ptr<IDesktopSession>()> desktopSession;
  std::unique_ptr<TfrmMain> window;
};

}  // namespace uitest
