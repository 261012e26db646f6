// The windows' tests run inside one QApplication on the X11 display, with
// the sound going to the null device.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>

#include "ui/application/message_pump.h"
#include "ui/skin/skin.h"

int main(int argc, char** argv) {
  // Listing the tests (at build time, where there may be no display) needs
  // no application.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
      ::testing::InitGoogleTest(&argc, argv);
      return RUN_ALL_TESTS();
    }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("LUMORA_AUDIO_OUT", "null", 1);
  QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  QApplication app(argc, argv);
  skin::Apply();
  TMessagePump pump;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
