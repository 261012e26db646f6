#pragma once
// A main window with its Linux desktop session on the test process's own
// session bus, a client connection that drives it as the desktop's media
// controls do, and fake screen saver and logind services (both on that bus).
// Waits run the event loop until a condition holds; they never sleep.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariant>
#include <memory>

#include "fake_logind.h"
#include "fake_screen_saver.h"
#include "main_window_fixture.h"
#include "signal_recorder.h"
#include "ui/desktop/linux_desktop_session.h"

namespace desktoptest {

inline const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
inline const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");

class DesktopTest : public uitest::MainWindowTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A method call of the client, waited for (bounded); the reply or error.
  QDBusMessage Call(const QString& interface, const QString& method, const QVariantList& args = {});
  QVariant Get(const QString& interface, const QString& name);
  QDBusMessage Set(const QString& interface, const QString& name, const QVariant& value);
  // The service's name has an owner on the bus.
  bool ServiceOwned();

  TLinuxDesktopSession* session = nullptr;
  std::unique_ptr<QDBusConnection> client;
  std::unique_ptr<QDBusConnection> fakes;
  TFakeScreenSaver screenSaver;
  TFakeLogind logind;
  TSignalRecorder recorder;
};

}  // namespace desktoptest
