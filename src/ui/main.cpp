// Lumora: the program entry. It starts the automatic update check first, in
// every process, then decides, before any window exists, whether this
// process repairs the file associations, hands its command line to a running
// copy, or becomes the running copy and opens its windows. The update
// checker lives as long as main(): its end stops a check still running, so
// a process that ends at once (a repairer, a forwarder) leaves nothing
// behind.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/command_line/process_command_line.h"
#include "app/command_line/repair_switch.h"
#include "app/instance/single_instance.h"
#include "lumora_version.h"
#include "system/update/update_checker.h"
#include "system/update/update_hosts.h"
#include "ui/application/message_pump.h"
#include "ui/desktop/linux_desktop_session.h"
#include "ui/main_window/main_window.h"
#include "ui/skin/skin.h"
#include "ui/update/update_presenter.h"

namespace {

TUpdateCheckDeps UpdateCheckDeps(int argc, char** argv) {
  TUpdateCheckDeps deps;
  deps.updateHost = UpdateHost();
  deps.http.agent = AgentName();
  for (int i = 1; i < argc; ++i) deps.arguments.emplace_back(argv[i]);
  return deps;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-v") == 0)) {
    std::printf("Lumora %s\n", LUMORA_VERSION);
    return 0;
  }
  SetProcessArguments(argc, argv);
  // The picture is drawn into X11 windows: under Wayland the program runs on
  // XWayland. (The environment is changed before any thread starts.)
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "xcb", 1);
  TUpdateChecker updates(UpdateCheckDeps(argc, argv));
  if (LUMORA_AUTO_UPDATE_CHECK) updates.StartUpdateCheck(false);

  QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Lumora"));
  QApplication::setApplicationVersion(QStringLiteral(LUMORA_VERSION));
  QApplication::setDesktopFileName(QStringLiteral("lumora"));

  // The association repair ends the process; it comes with the file
  // associations.
  if (HasRegRepairSwitch(argc, argv)) return 0;

  const TSingleInstance instance = CheckSingleInstance(ProcessCommandLine());
  if (instance.anotherInstance) return 0;

  skin::Apply();
  TMessagePump pump;
  TMainWindowDeps deps;
  deps.checkUpdates = [&updates] { updates.StartUpdateCheck(true); };
  // Media keys, the desktop's media controls and staying awake.
  deps.desktopSession = std::make_unique<TLinuxDesktopSession>();
  auto window = std::make_unique<TfrmMain>(std::move(deps));
  if (!window->Usable()) return 1;
  // Offers (of the automatic check too, when it answered early) show from
  // now on.
  TUpdatePresenter presenter(updates, window.get());
  // Forwarded command lines reach the window from now on.
  if (instance.server) instance.server->SetTarget(window->Handle());
  QObject::connect(window.get(), &TfrmMain::Terminate, &app, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  window->show();
  const int code = app.exec();
  if (instance.server) instance.server->SetTarget(0);
  window.reset();
  return code;
}
