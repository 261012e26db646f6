// The main window with files: opening, fitting, resuming, the end of the
// list, keys, the video area's pointer, dropped files, forwarded lines and
// the error window.
#include <sys/stat.h>

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "app/settings/settings_store.h"
#include "main_window_fixture.h"
#include "test_media.h"
#include "ui/forms/error_form.h"
#include "ui/forms/playlist_frame.h"
#include "ui/skin/skin_button.h"
#include "ui/widgets/video_panel.h"

namespace uitest {
namespace {

// 4 s, 320x180, a key frame every 0.5 s.
std::string LongClip() {
  // With -g 12 at 25 frames per second, key frames are 12 frames apart.
  return tmedia::Make("ui_long.mkv",
                      "-f lavfi -i testsrc2=size=320x180:rate=25 -f lavfi -i sine=f=440 -t 4 "
                      "-c:v libx264 -g 12 -pix_fmt yuv420p -c:a aac OUT");
}

// 4 s, 640x360.
std::string WideClip() {
  return tmedia::Make("ui_640x360_4s.mp4",
                      "-f lavfi -i testsrc2=size=640x360:rate=25 -f lavfi -i sine=f=440 -t 4 "
                      "-c:v libx264 -pix_fmt yuv420p -c:a aac OUT");
}

using PlaybackTest = MainWindowTest;

TEST_F(PlaybackTest, PlaysTheCommandLineAndFitsTheWindowToTheVideo) {
  const std::string clip = WideClip();
  Create(CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  // 640 x 360 is under 400 lines: enlarged by 4/3.
  EXPECT_EQ(window->tv()->width(), 853);
  EXPECT_EQ(window->tv()->height(), 480);
  // The playing notice follows the opened one.
  EXPECT_TRUE(WaitFor([&] { return window->button("play_button")->Image() == "pause"; }));
  // The command line puts exactly one item in the list.
  EXPECT_EQ(window->playlist()->Model().Count(), 1u);
}

TEST_F(PlaybackTest, EndOfTheLastItemWithoutRepeatStopsAndClearsThePlayedMarks) {
  const std::string clip = tmedia::Fixture("av_short");
  Create(CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  // The short fixture plays to its end; the wait needs both the stopped state and the button's
  // play image.
  ASSERT_TRUE(WaitFor([&] {
    return !Player().State().Has(psPlayed) && window->button("play_button")->Image() == "play";
  }));
  // The played marks are cleared: the next start plays the list again.
  EXPECT_FALSE(window->playlist()->Model().Item(0).played);
  EXPECT_EQ(window->button("play_button")->Image(), "play");
}

TEST_F(PlaybackTest, ResumesAtHalfTheFileOnceAndNotNearItsEnd) {
  const std::string clip = LongClip();
  // 2000 ms is half of the 4 s clip.
  SaveResumePoint(clip, 2000);
  Create(CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  // Allows the position to start up to 100 ms before the stored point.
  EXPECT_GE(Player().GetPosition(), 1900);
  // Taken once.
  EXPECT_EQ(TakeResumePoint(clip), 0);

  SaveResumePoint(clip, 3800);  // 95 %
  // The same window is asked to open the file again, now with a point at 95 %.
  window->ParseCommandLine(CommandLine({clip}));
  ASSERT_TRUE(
      WaitFor([&] { return Player().State().Has(psPlayed) && TakeResumePoint(clip) == 0; }));
  EXPECT_LT(Player().GetPosition(), 1500);
}

TEST_F(PlaybackTest, ClosingStoresTheResumePointEscapeDoesNot) {
  const std::string clip = LongClip();
  Create(CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  bool ended = false;
  // Connected before Escape is pressed, so the Terminate signal is caught.
  QObject::connect(window.get(), &TfrmMain::Terminate, [&] { ended = true; });
  window->HandleKey(Qt::Key_Escape, Qt::NoModifier);
  EXPECT_TRUE(ended);
  Destroy();
  // Ending with Escape leaves no resume point.
  EXPECT_EQ(TakeResumePoint(clip), 0);

  Create(CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  // Plays past 100 ms so that a stored point would be non-zero.
  ASSERT_TRUE(WaitFor([&] { return Player().GetPosition() > 100; }));
  window->close();
  Destroy();
  const std::int64_t point = TakeResumePoint(clip);
  // Closing the window stores a point between 0 and the clip's 4000 ms.
  EXPECT_GT(point, 0);
  EXPECT_LT(point, 4000);
}

TEST_F(PlaybackTest, KeysAndButtonsDriveThePlayer) {
  const std::string clip = LongClip();
  Create(CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  window->HandleKey(Qt::Key_Space, Qt::NoModifier);
  ASSERT_TRUE(WaitFor([&] { return window->button("play_button")->Image() == "play"; }));
  EXPECT_TRUE(Player().State().Has(psPaused));
  // Only the keypad's minus lowers the volume: 100 becomes 95.
  window->HandleKey(Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_EQ(Player().Volume(), 95);
  window->HandleKey(Qt::Key_Minus, Qt::NoModifier);  // not the keypad's: nothing
  EXPECT_EQ(Player().Volume(), 95);
  window->HandleKey(Qt::Key_P, Qt::NoModifier);
  EXPECT_TRUE(window->playlist()->isVisible());
  // The volume button mutes the sound and switches its image to "volumeOff".
  window->button("volume_button")->click();
  EXPECT_TRUE(Player().GetMute());
  EXPECT_EQ(window->button("volume_button")->Image(), "volumeOff");
  window->button("play_button")->click();
  ASSERT_TRUE(WaitFor([&] { return window->button("play_button")->Image() == "pause"; }));
}

TEST_F(PlaybackTest, SmallPointerJitterDoesNotRevealTheFullscreenControls) {
  const std::string clip = LongClip();
  Create(CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  // Each move is sent straight to the picture widget with its local position and that position
  // mapped to global coordinates.
  auto move = [&](int x, int y) {
    QMouseEvent e(QEvent::MouseMove, QPointF(x, y), window->tv()->mapToGlobal(QPointF(x, y)),
                  Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window->tv(), &e);
  };
  // This first position, taken before fullscreen, is the one later moves are measured against.
  move(100, 100);
  window->ToFullScreen();
  ASSERT_EQ(window->Output(), doFullScreen);
  // The window reads this clock; WaitFor runs the event loop so its timer can hide the controls.
  tick += 5000;  // past the 3 s the controls stay
  ASSERT_TRUE(WaitFor([&] { return !window->controlPanel()->isVisible(); }));
  move(102, 103);  // the same 4 x 4 cell
  EXPECT_FALSE(window->controlPanel()->isVisible());
  // Eight pixels to the right lies outside the cell and shows the controls again.
  move(108, 100);
  EXPECT_TRUE(window->controlPanel()->isVisible());
  window->HandleKey(Qt::Key_Escape, Qt::NoModifier);
  EXPECT_EQ(window->Output(), doNormal);
}

TEST_F(PlaybackTest, DroppedFilesReplaceTheListAndPlay) {
  const std::string first = tmedia::Fixture("av_single");
  const std::string second = LongClip();
  Create();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(second)),
                QUrl::fromLocalFile(QString::fromStdString(first))});
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &enter);
  // The drag must be accepted on enter before the drop is sent.
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &drop);
  // The first dropped URL plays first, so the dropped order is kept.
  ASSERT_TRUE(WaitForPlaying(second));
  ASSERT_TRUE(WaitFor([&] { return window->playlist()->Model().Count() == 2; }));
}

TEST_F(PlaybackTest, ForwardedCommandLinesReplaceTheListOthersAreIgnored) {
  const std::string clip = LongClip();
  Create();
  auto forward = [&](std::uintptr_t tag, const std::u16string& line) {
    COPYDATASTRUCT copy{tag, static_cast<DWORD>((line.size() + 1) * 2),
                        const_cast<char16_t*>(line.c_str())};
    SendMessage(window->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
  };
  forward(12345, CommandLine({clip}));  // not a command line
  forward(67542, u"lumora");            // only the program
  QApplication::processEvents();
  // Neither forwarded line changes the list or opens a file.
  EXPECT_EQ(window->playlist()->Model().Count(), 0u);
  EXPECT_TRUE(window->PlayedFile().empty());
  // The position switches come before the file and move the window to x 30, y 120.
  forward(67542, CommandLine({"-TOP120", "-LEFT30", clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  EXPECT_EQ(window->y(), 120);
  EXPECT_EQ(window->x(), 30);
}

TEST_F(PlaybackTest, AFileThatCannotBeOpenedShowsTheErrorWindowAMissingOneNothing) {
  // A file that does not exist creates no error window.
  Create(CommandLine({"/nonexistent/file.mkv"}));
  QApplication::processEvents();
  EXPECT_EQ(window->errorForm(), nullptr);

  QString shown;
  QTimer closer;
  // The timer polls for a visible error window, records its title and text, and closes it.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (TEForm* form = window->errorForm(); form && form->isVisible()) {
      shown = form->windowTitle() + "|" + form->Text();
      form->accept();
    }
  });
  closer.start(20);
  window->ParseCommandLine(CommandLine({tmedia::Fixture("garbage")}));
  ASSERT_TRUE(WaitFor([&] { return !shown.isEmpty(); }));
  // The expected text is compared verbatim, including the double space.
  EXPECT_EQ(shown, QString::fromUtf8("Ошибка|Возможно файл, который вы хотите открыть,  "
                                     "поврежден или недоступен."));

  // Playback that breaks off later is reported the same way.
  shown.clear();
  // LastError is set before the message is posted, and the error window shows it as its tooltip.
  Player().LastError = "the stream stalled";
  // PostMessage only queues the message; WaitFor runs the loop that delivers it.
  PostMessage(window->Handle(), WM_PLAYERERROR, 0x80004005, 0);
  ASSERT_TRUE(WaitFor([&] { return !shown.isEmpty(); }));
  EXPECT_EQ(window->errorForm()->toolTip(), "the stream stalled");
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

TEST_F(PlaybackTest, NamesThatCannotBePlayedAreSkippedWithoutHanging) {
  const std::string dir = sandbox.Dir() + "/names";
  // A directory with a clip's name.
  std::filesystem::create_directories(dir + "/folder.mkv");
  // mkfifo makes a named pipe; opening it for reading would block until something writes to it.
  ASSERT_EQ(mkfifo((dir + "/pipe.mkv").c_str(), 0600), 0);
  const std::string clip = LongClip();
  Create(CommandLine({dir + "/pipe.mkv", dir + "/missing.mkv", dir + "/folder.mkv", clip}));
  // The pipe is never opened (it would block), the others are passed over.
  ASSERT_TRUE(WaitForPlaying(clip));
  // None of the skipped names opens the error window.
  EXPECT_EQ(window->errorForm(), nullptr);
}

TEST_F(PlaybackTest, ADamagedSettingsStoreGivesTheDefaults) {
  {
    // The store is truncated and filled with 4096 copies of one byte, which is not a valid store.
    std::ofstream db(sandbox.UserDb(), std::ios::binary | std::ios::trunc);
    db << std::string(4096, '\x5a');
  }
  Create();
  // The damaged store gives the default volume of 100.
  EXPECT_EQ(Player().Volume(), 100);
  Player().SetVolume(30);
  Destroy();
  int volume = 0;
  // The volume set after creation is written when the window is destroyed and read back from the
  // audio settings.
  ReadSetting("Volume", volume, true);
  EXPECT_EQ(volume, 30);
}

}  // namespace
}  // namespace uitest
