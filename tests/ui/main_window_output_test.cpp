// The main window's outputs: fullscreen and back, TV output on another
// monitor, and the forwarded "-FULLSCREEN".
#include <QApplication>

#include "main_window_fixture.h"
#include "test_media.h"
#include "ui/forms/fscreen.h"
#include "ui/forms/playlist_frame.h"
#include "ui/skin/skin_button.h"
#include "ui/widgets/video_panel.h"

namespace uitest {
namespace {

// Two monitors side by side, as the window's monitor interface sees them.
class TwoMonitors : public IMonitorSystem {
 public:
  // Primary monitor 1280x1024 at the origin and an 800x600 one to its right at x 1280; the TV test
  // expects the picture on the second one's rectangle.
  std::vector<TScreenRect> Monitors() override { return {{0, 0, 1280, 1024}, {1280, 0, 800, 600}}; }
  int GetDarkMonitors() override { return 0; }
  std::string ExpandDesktop() override { return {}; }
  void unExpandDesktop(const std::string&) override {}
};

std::string Clip() {
  return tmedia::Make("ui_output.mkv",
                      "-f lavfi -i testsrc2=size=320x180:rate=25 -f lavfi -i sine=f=440 -t 20 "
                      "-c:v libx264 -pix_fmt yuv420p -c:a aac OUT");
}

using OutputTest = MainWindowTest;

TEST_F(OutputTest, FullscreenAndBackRestoresTheBoundsAndThePlaylist) {
  const std::string clip = Clip();
  Create(CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  // The playlist is shown first, so the test can see it hidden in fullscreen and shown again
  // afterwards.
  window->TogglePlaylist();
  window->setGeometry(60, 70, 900, 500);
  // Events are processed so the new geometry is in place before it is recorded.
  QApplication::processEvents();
  const QRect before = window->geometry();
  // The native handle is kept to check that the picture's window is never recreated.
  const WId tv = window->tv()->winId();
  window->HandleKey(Qt::Key_Return, Qt::NoModifier);
  ASSERT_EQ(window->Output(), doFullScreen);
  EXPECT_TRUE(Player().GetFullScreen());
  EXPECT_FALSE(window->playlist()->isVisible());
  EXPECT_EQ(window->button("FullScr_button")->Image(), "minimize");
  // The controls float over the picture: three quarters of its width.
  ASSERT_TRUE(WaitFor([&] { return window->width() > 900; }));
  // Integer arithmetic: a central width of 1920 gives 1920 / 4 * 3 = 1440.
  EXPECT_EQ(window->controlPanel()->width(), (window->centralWidget()->width() / 4) * 3);
  window->HandleKey(Qt::Key_Escape, Qt::NoModifier);
  EXPECT_EQ(window->Output(), doNormal);
  // Leaving fullscreen restores the bounds asynchronously, so the test waits for the old geometry.
  ASSERT_TRUE(WaitFor([&] { return window->geometry() == before; }));
  EXPECT_TRUE(window->playlist()->isVisible());
  EXPECT_FALSE(Player().GetFullScreen());
  EXPECT_EQ(window->button("FullScr_button")->Image(), "fullScrn");
  // The picture's window lived through it all.
  EXPECT_EQ(window->tv()->winId(), tv);
}

TEST_F(OutputTest, StayOnTopKeepsThePicturesWindow) {
  Create();
  const WId tv = window->tv()->winId();
  window->menuItem("mnOnTOP")->trigger();
  // Two toggles change the window flags and set them back; the handle check shows the picture's
  // window survives the change.
  window->menuItem("mnOnTOP")->trigger();
  EXPECT_EQ(window->tv()->winId(), tv);
}

TEST_F(OutputTest, TheTvButtonMovesThePictureToTheOtherMonitorAndBack) {
  // Set before Create, because Create reads the factory when it builds the window's parts.
  monitors = [] { return std::make_unique<TwoMonitors>(); };
  const std::string clip = Clip();
  Create(CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  TSkinButton* tv = window->button("tv_button");
  ASSERT_TRUE(tv->isEnabled());
  EXPECT_EQ(tv->toolTip(), QString::fromUtf8("Вывыести на ТВ"));
  window->move(100, 100);
  QApplication::processEvents();
  const QRect before = window->geometry();
  tv->click();
  ASSERT_EQ(window->Output(), doTV);
  EXPECT_TRUE(window->fScreen()->isVisible());
  EXPECT_EQ(window->fScreen()->geometry(), QRect(1280, 0, 800, 600));
  // In TV output the picture moves to the other monitor and the main window shrinks to the control
  // panel's height.
  EXPECT_EQ(window->height(), TfrmMain::kPanelHeight);
  EXPECT_EQ(tv->Image(), "toTvOn");
  EXPECT_EQ(tv->toolTip(), QString::fromUtf8("Вернуться с ТВ"));
  // Enter does nothing in TV output.
  window->HandleKey(Qt::Key_Return, Qt::NoModifier);
  EXPECT_EQ(window->Output(), doTV);
  tv->click();
  EXPECT_EQ(window->Output(), doNormal);
  EXPECT_FALSE(window->fScreen()->isVisible());
  ASSERT_TRUE(WaitFor([&] { return window->geometry() == before; }));
  EXPECT_EQ(tv->Image(), "toTv");
}

TEST_F(OutputTest, ForwardedFullscreenSwitchTogglesAndClearsTheList) {
  const std::string clip = Clip();
  Create(CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  const std::u16string line = CommandLine({"-FULLSCREEN"});
  // The byte count includes the terminating null: (length + 1) UTF-16 units of 2 bytes each.
  COPYDATASTRUCT copy{67542, static_cast<DWORD>((line.size() + 1) * 2),
                      const_cast<char16_t*>(line.c_str())};
  // SendMessage returns after the window handles the message, so the output mode can be checked at
  // once.
  SendMessage(window->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
  EXPECT_EQ(window->Output(), doFullScreen);
  // The list is cleared later, so the test waits for the count to reach 0.
  ASSERT_TRUE(WaitFor([&] { return window->playlist()->Model().Count() == 0; }));
  // The same forwarded line sent again switches fullscreen back off.
  SendMessage(window->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
  EXPECT_EQ(window->Output(), doNormal);
}

}  // namespace
}  // namespace uitest
