// The windows' tests run inside one QApplication on the X11 display, with
// the sound going to the null device.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "ui/application/message_pump.h"
#include "ui/skin/skin.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  setenv("LUMORA_AUDIO_OUT", "null", 1);
  QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  QApplication app(argc, argv);
  skin::Apply();
  TMessagePump pump;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
