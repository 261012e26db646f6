// The main window's settings: what a first start gives, what is read at
// creation and what is written at the end.
#include <QGuiApplication>
#include <QScreen>

#include "app/settings/settings_store.h"
#include "main_window_fixture.h"
#include "ui/skin/skin_button.h"

namespace uitest {
namespace {

int Stored(const char* name, bool audio, int fallback = -12345) {
  int v = fallback;
  ReadSetting(name, v, audio);
  return v;
}

using SettingsTest = MainWindowTest;

TEST_F(SettingsTest, FirstStartGivesTheDefaults) {
  Create();
  EXPECT_EQ(Player().Volume(), 100);
  for (std::uint16_t i = 0; i < 10; ++i) EXPECT_EQ(Player().getEQBand(i), 100) << i;
  EXPECT_FALSE(Player().GetEQEnable());
  // The player starts with its amplifier on; the stored default turns it off.
  EXPECT_FALSE(Player().GetAMPEnable());
  EXPECT_EQ(window->AMP(), 0);
  EXPECT_EQ(window->HQ(), 0);
  EXPECT_EQ(Player().Sharpness(), 0);
  EXPECT_EQ(Player().Fill(), dmFIll);
  EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(window->x(), screen.width() / 2 - window->width() / 2);
  EXPECT_EQ(window->y(), screen.height() / 2 - window->height() / 2);
  EXPECT_EQ(window->button("play_button")->Image(), "play");
  EXPECT_EQ(window->button("AMP_button")->Image(), "highVol");
  EXPECT_EQ(window->button("hq_button")->Image(), "hq");
}

TEST_F(SettingsTest, StoredSettingsAreApplied) {
  WriteSetting("EQ3", 150, true);
  WriteSetting("EQON", 1, true);
  WriteSetting("Volume", 40, true);
  WriteSetting("AMP", 1, true);
  WriteSetting("Fill", 3, false);
  WriteSetting("StayOnTop", 1, false);
  WriteSetting("HQ", 1, false);
  WriteSetting("LastX", 100, false);
  WriteSetting("LastY", 5, false);
  Create();
  EXPECT_EQ(Player().getEQBand(3), 150);
  EXPECT_EQ(Player().getEQBand(4), 100);
  EXPECT_TRUE(Player().GetEQEnable());
  EXPECT_EQ(Player().Volume(), 40);
  EXPECT_TRUE(Player().GetAMPEnable());
  EXPECT_EQ(window->button("AMP_button")->Image(), "highVolOn");
  EXPECT_EQ(Player().Fill(), dm16x9forced);
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(Player().Sharpness(), 77);
  EXPECT_EQ(Player().Vibrance(), 42);
  EXPECT_EQ(window->button("hq_button")->Image(), "hqOn");
  // A top edge under 20 is raised.
  EXPECT_EQ(window->x(), 100);
  EXPECT_EQ(window->y(), 20);
}

TEST_F(SettingsTest, WrittenAtTheEndAndReadBack) {
  WriteSetting("HQ", 2, false);    // kept as it is, but off
  WriteSetting("Fill", 9, false);  // a mode the player does not know
  Create();
  EXPECT_EQ(Player().Sharpness(), 0);
  EXPECT_EQ(Player().Fill(), dmFIll);
  Player().SetVolume(37);
  Player().SetFill(dmPartialCrop);
  window->SetAMP(1);
  window->move(150, 250);
  Destroy();
  EXPECT_EQ(Stored("Fill", false), 2);
  EXPECT_EQ(Stored("HQ", false), 2);
  EXPECT_EQ(Stored("AMP", true), 1);
  EXPECT_EQ(Stored("LastX", false), 150);
  EXPECT_EQ(Stored("LastY", false), 250);
  EXPECT_EQ(Stored("Volume", true), 37);
  // Not written at the end.
  EXPECT_EQ(Stored("StayOnTop", false), -12345);
  EXPECT_EQ(Stored("EQ0", true), -12345);
}

}  // namespace
}  // namespace uitest
