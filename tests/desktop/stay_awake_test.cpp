// The screen saver and suspend are held off exactly while a picture plays,
// on fake services of the test bus; nothing stays held after the close
// command or the window's end.
#include "ui/desktop/stay_awake.h"
#include "app/desktop/media_keys.h"
#include "desktop_fixture.h"
#include "test_media.h"

namespace desktoptest {
namespace {

std::string LongClip() {
  return tmedia::Make("ui_long.mkv",
                      "-f lavfi -i testsrc2=size=320x180:rate=25 -f lavfi -i sine=f=440 -t 4 "
                      "-c:v libx264 -g 12 -pix_fmt yuv420p -c:a aac OUT");
}

using StayAwakeTest = DesktopTest;

TEST_F(StayAwakeTest, HeldWhileAVideoPlaysOnly) {
  const std::string clip = LongClip();
  Create(uitest::CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  ASSERT_TRUE(WaitFor([&] { return screenSaver.Active() == 1 && logind.Held() == 1; }));
  EXPECT_EQ(logind.What(), std::vector<std::string>{"sleep"});

  Player().PlayPause();
  EXPECT_TRUE(WaitFor([&] { return screenSaver.Active() == 0 && logind.Held() == 0; }));
  Player().PlayPause();
  EXPECT_TRUE(WaitFor([&] { return screenSaver.Active() == 1 && logind.Held() == 1; }));
  Player().Stop();
  EXPECT_TRUE(WaitFor([&] { return screenSaver.Active() == 0 && logind.Held() == 0; }));
  Player().Play();
  EXPECT_TRUE(WaitFor([&] { return screenSaver.Active() == 1 && logind.Held() == 1; }));
  // The close command lets go of everything.
  window->close();
  EXPECT_TRUE(WaitFor([&] { return screenSaver.Active() == 0 && logind.Held() == 0; }))
      << screenSaver.Active() << " " << logind.Held();
}

TEST_F(StayAwakeTest, SoundAloneLetsTheScreenSleep) {
  const std::string song = tmedia::Fixture("audio_only");
  Create(uitest::CommandLine({song}));
  ASSERT_TRUE(WaitForPlaying(song));
  // A round trip through the bus after the calls that playing would have made.
  ASSERT_TRUE(WaitFor([&] { return Get(kPlayer, QStringLiteral("PlaybackStatus")) == "Playing"; }));
  EXPECT_FALSE(session->StayAwake()->Wanted());
  EXPECT_EQ(screenSaver.Calls(), 0);
  EXPECT_TRUE(logind.What().empty());
}

TEST_F(StayAwakeTest, TheWindowsEndReleasesWhatIsHeld) {
  const std::string clip = LongClip();
  Create(uitest::CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  ASSERT_TRUE(WaitFor([&] { return screenSaver.Active() == 1 && logind.Held() == 1; }));
  // Ended without the close command (as Escape ends the program).
  Destroy();
  EXPECT_TRUE(WaitFor([&] { return screenSaver.Active() == 0 && logind.Held() == 0; }));
}

TEST_F(StayAwakeTest, AnAnswerAfterTheWishChangedIsGivenBack) {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  TStayAwake awake(bus, bus);
  awake.Set(true);
  awake.Set(false);  // before the answers arrive
  // Both answers are given back: the cookie returned, the lock closed.
  EXPECT_TRUE(WaitFor(
      [&] { return screenSaver.Calls() == 2 && logind.What().size() == 1 && logind.Held() == 0; }));
  EXPECT_EQ(screenSaver.Active(), 0u);
  EXPECT_FALSE(awake.HoldsScreenSaver() || awake.HoldsSleepLock());
}

TEST_F(StayAwakeTest, ASilentScreenSaverHoldsNothingUp) {
  screenSaver.silent = true;
  const std::string clip = LongClip();
  Create(uitest::CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  ASSERT_TRUE(WaitFor([&] { return screenSaver.Calls() == 1; }));
  // The window goes on answering while the call waits.
  const int volume = Player().Volume();
  PostMessage(window->Handle(), kHotKeyMessage, HotKeyId(TMediaKey::VolumeDown), 0);
  EXPECT_TRUE(WaitFor([&] { return Player().Volume() == volume - 5; }, std::chrono::seconds(2)));
  EXPECT_EQ(Get(kPlayer, QStringLiteral("PlaybackStatus")).toString(), "Playing");
  window->close();
  Destroy();
}

TEST(StayAwakeWithoutServices, NothingHappens) {
  // A bus without the services, and no bus at all.
  TStayAwake absent(QDBusConnection::sessionBus(), QDBusConnection(QStringLiteral("no such bus")));
  absent.Set(true);
  absent.Set(false);
  absent.Set(true);
}

}  // namespace
}  // namespace desktoptest
