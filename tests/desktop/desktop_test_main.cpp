// The desktop tests run inside one QApplication on the X11 display, with the
// sound going to the null device and a session bus of their own.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "private_bus.h"
#include "ui/application/message_pump.h"
#include "ui/skin/skin.h"

int main(int argc, char** argv) {
  // Listing the tests (at build time) needs neither a display nor a bus.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
      ::testing::InitGoogleTest(&argc, argv);
      return RUN_ALL_TESTS();
    }
  TPrivateBus bus;
  if (bus.Address().empty()) {
    std::fprintf(stderr, "desktop_tests: dbus-daemon could not be started\n");
    return 1;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("LUMORA_AUDIO_OUT", "null", 1);
  QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  int code = 0;
  {
    QApplication app(argc, argv);
    skin::Apply();
    TMessagePump pump;
    ::testing::InitGoogleTest(&argc, argv);
    code = RUN_ALL_TESTS();
  }
  return code;
}
