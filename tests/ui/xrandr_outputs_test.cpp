// The RandR backend on the test display. Xvfb has one output, always part of
// the desktop: there is nothing dark to attach, and the calls must say so
// without harm. (Attaching a real dark output needs a display with one.)
#include <gtest/gtest.h>

#include "ui/display/xrandr_outputs.h"

TEST(XRandrOutputs, OnADisplayWithoutDarkOutputsNothingIsAttached) {
  const TXRandrOutputs outputs;
  ASSERT_TRUE(outputs.Available());
  EXPECT_EQ(outputs.DarkOutputs(), 0);
  EXPECT_EQ(outputs.AttachFirstDark(), "");
  EXPECT_FALSE(outputs.Detach("no-such-output"));
  EXPECT_FALSE(outputs.Detach(""));
}

TEST(XRandrOutputs, WithoutADisplayEveryCallAnswersNothing) {
  const TXRandrOutputs outputs(":9999");
  EXPECT_FALSE(outputs.Available());
  EXPECT_EQ(outputs.DarkOutputs(), 0);
  EXPECT_EQ(outputs.AttachFirstDark(), "");
  EXPECT_FALSE(outputs.Detach("HDMI-1"));
}
