// The main window's popup menu: tracks, languages, proportions, dialogs and
// the file information.
#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QTimer>
#include <cstring>
#include <fstream>
#include <iterator>

#include "app/settings/settings_store.h"
#include "app/texts/ui_texts.h"
#include "main_window_fixture.h"
#include "test_media.h"
#include "ui/forms/error_form.h"
#include "ui/forms/file_info_form.h"
#include "ui/widgets/video_panel.h"

namespace uitest {
namespace {

// Video, three audio streams and two subtitle streams.
std::string Tracks() {
  // The six mapped inputs give one video track, three audio tracks tagged eng, fre and ger, and
  // two subtitle tracks tagged eng and fre, all cut to three seconds.
  return tmedia::Make(
      "ui_tracks.mkv",
      "-f lavfi -i testsrc2=size=320x180:rate=25 -f lavfi -i sine=f=440 -f lavfi -i sine=f=660 "
      "-f lavfi -i sine=f=880 -i SRT -i SRT -t 3 -map 0 -map 1 -map 2 -map 3 -map 4 -map 5 "
      "-c:v libx264 -pix_fmt yuv420p -c:a aac -c:s srt -metadata:s:a:0 language=eng "
      "-metadata:s:a:1 language=fre -metadata:s:a:2 language=ger -metadata:s:s:0 language=eng "
      "-metadata:s:s:1 language=fre OUT");
}

// The tone of a stretch of a float WAV file of the player's (a 44-byte
// header, then interleaved samples): zero crossings of its first channel
// per second, halved. `from` and `to` are in seconds from the end.
double ToneAtEnd(const std::string& path, double from, double to) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  // A file shorter than the header gives 0, which none of the tone checks accept.
  if (bytes.size() < 44) return 0;
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  // These are the WAV header's channel count at byte 22 and sample rate at byte 24, read in host
  // byte order.
  std::memcpy(&channels, bytes.data() + 22, 2);
  std::memcpy(&rate, bytes.data() + 24, 4);
  if (channels == 0 || rate == 0) return 0;
  // A frame holds one float per channel; a trailing partial frame is dropped.
  const std::size_t frames = (bytes.size() - 44) / sizeof(float) / channels;
  auto sample = [&](std::size_t frame) {
    float v = 0;
    // Frame f's first-channel sample starts at byte 44 + f * channels * 4.
    std::memcpy(&v, bytes.data() + 44 + frame * channels * sizeof(float), sizeof v);
    return v;
  };
  // A negative start is clamped to frame 0, so a stretch longer than the file starts at the file's
  // beginning.
  const auto first = static_cast<std::size_t>(std::max(0.0, frames - from * rate));
  const auto last = static_cast<std::size_t>(std::max(0.0, frames - to * rate));
  int crossings = 0;
  for (std::size_t f = first + 1; f < last; ++f)
    if ((sample(f - 1) < 0) != (sample(f) < 0)) ++crossings;
  // Example: at 44100 Hz with from 1.0 and to 0.4, the frames run from frames - 44100 to frames -
  // 17640, which is 0.6 s. An 880 Hz sine crosses zero about 1056 times in that span, and 1056 / 2
  // / 0.6 = 880.
  return crossings / 2.0 / (from - to);
}

QStringList Captions(QMenu* menu) {
  QStringList out;
  // A checked item gets a trailing "*", so a single string holds both its caption and its check
  // state.
  for (QAction* a : menu->actions()) out << a->text() + (a->isChecked() ? "*" : "");
  return out;
}

// Runs `act` when a modal window of type T shows up (checked every 20 ms).
template <typename T>
class WhenShown {
 public:
  explicit WhenShown(std::function<void(T*)> act) : fAct(std::move(act)) {
    // The check runs from whichever event loop is running, including a modal dialog's own loop, so
    // it sees the dialog while the call that opened it is still blocked.
    QObject::connect(&fTimer, &QTimer::timeout, [this] {
      if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
        fSeen = true;
        // fAct can run again on a later tick if the dialog stays open; each action used in these
        // tests closes it.
        fAct(w);
      }
    });
    fTimer.start(20);
  }
  bool Seen() const { return fSeen; }

 private:
  std::function<void(T*)> fAct;
  QTimer fTimer;
  bool fSeen = false;
};

using MenuTest = MainWindowTest;

TEST_F(MenuTest, TrackMenusListTheStreamsAndSwitchAudio) {
  const std::string clip = Tracks();
  wavPath = sandbox.Dir() + "/heard.wav";
  Create(CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  // The items tagged 41, 42 and 43 carry the video, audio and subtitle menus used below.
  QMenu* audio = window->FindMenuItemByTag(42)->menu();
  QMenu* video = window->FindMenuItemByTag(41)->menu();
  QMenu* subtitles = window->FindMenuItemByTag(43)->menu();
  ASSERT_TRUE(audio && video && subtitles);
  EXPECT_EQ(video->actions().size(), 1);
  ASSERT_EQ(audio->actions().size(), 3);
  EXPECT_TRUE(Captions(audio)[0].startsWith("English")) << Captions(audio).join(", ").toStdString();
  // The program's own item heads the subtitles, checked; the splitter's
  // "No subtitles" stream is not listed.
  const QStringList subs = Captions(subtitles);
  ASSERT_EQ(subs.size(), 3) << subs.join(", ").toStdString();
  EXPECT_EQ(subs[0], QString::fromUtf8("Без субтитров*"));
  EXPECT_FALSE(subs.join(",").contains("No subtitles"));

  // The third stream is the 880 Hz one.
  QAction* third = audio->actions()[2];
  third->trigger();
  EXPECT_TRUE(third->isChecked());
  EXPECT_FALSE(audio->actions()[0]->isChecked());
  // The clip lasts three seconds; waiting for playback to end lets the WAV file hold the chosen
  // stream up to its end.
  ASSERT_TRUE(WaitFor([&] { return !Player().State().Has(psPlayed); }));
  // The window is destroyed before the file is read.
  Destroy();
  // Measures from 1.0 s to 0.4 s before the end and allows 60 Hz of error.
  EXPECT_NEAR(ToneAtEnd(wavPath, 1.0, 0.4), 880, 60);
}

TEST_F(MenuTest, StoredFillChecksItsItemAndTheFilterKeepsItsFirstLanguage) {
  // Fill 3 is written to the non-audio settings before the window exists, so the window applies it
  // when it is created.
  WriteSetting("Fill", 3, false);
  Create();
  EXPECT_TRUE(window->menuItem("N1691")->isChecked());
  EXPECT_EQ(window->menuItem("N1691")->text(), QString::fromUtf8("4:3 в 16:9"));
  const std::string first = window->OpenFilter();
  // rfind with position 0 is a prefix test: the filter starts with the built-in language's
  // heading.
  EXPECT_EQ(first.rfind("Медиафайлы|", 0), 0u);
  window->SetLanguage(kLanguageEnglish);
  // The filter built at creation stays the same after the language changes.
  EXPECT_EQ(window->OpenFilter(), first);
  window->menuItem("N10")->trigger();
  EXPECT_EQ(Player().Fill(), dmKeepAspectRatio);
  EXPECT_FALSE(window->menuItem("N1691")->isChecked());
  // The active language is process-wide; resetting it keeps later tests on the built-in texts.
  SetActiveLanguage(kLanguageBuiltIn);
}

TEST_F(MenuTest, SwitchingToEnglishRetitlesEveryWindowAndIsStored) {
  Create(CommandLine({tmedia::Fixture("garbage")}));
  // The error window now exists (it closes at once here).
  WhenShown<TEForm> close([](TEForm* f) { f->accept(); });
  ASSERT_TRUE(WaitFor([&] { return close.Seen(); }));
  ASSERT_NE(window->errorForm(), nullptr);
  // N22 is the item that switches to English, as the checks that follow show.
  window->menuItem("N22")->trigger();
  EXPECT_EQ(ActiveLanguage(), kLanguageEnglish);
  EXPECT_TRUE(window->menuItem("N22")->isChecked());
  EXPECT_EQ(window->menuItem("N18")->text(), "Open file");
  EXPECT_EQ(window->menuItem("N8")->text(), "video aspect ratios");
  EXPECT_EQ(window->FindMenuItemByTag(43)->menu()->actions()[0]->text(), "No subtitles");
  EXPECT_EQ(window->errorForm()->windowTitle(), "Error");
  EXPECT_EQ(window->errorForm()->Text(), "Bad file");
  int stored = 0;
  // The language is read back without destroying the window, so it was stored when the item was
  // triggered.
  ReadSetting("Language", stored, false);
  EXPECT_EQ(stored, kLanguageEnglish);
  // mnLang1 switches back to the built-in texts.
  window->menuItem("mnLang1")->trigger();
  EXPECT_EQ(window->menuItem("N18")->text(), QString::fromUtf8("Открыть файл"));
  SetActiveLanguage(kLanguageBuiltIn);
}

TEST_F(MenuTest, ACancelledAddressDialogChangesNothing) {
  Create();
  WhenShown<QInputDialog> cancel([](QInputDialog* d) {
    EXPECT_EQ(d->windowTitle(), QString::fromUtf8("Открыть в интернете"));
    EXPECT_EQ(d->labelText(), QString::fromUtf8("Введите адрес потока"));
    d->reject();
  });
  window->menuItem("N20")->trigger();
  // Checked right after trigger, so the dialog was shown and rejected within that call.
  EXPECT_TRUE(cancel.Seen());
  EXPECT_TRUE(window->PlayedFile().empty());
  // After the cancel, no file is set, the cursor is back to the arrow and the player has opened
  // nothing.
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
  EXPECT_FALSE(Player().State().Has(psOpened));
}

TEST_F(MenuTest, StayOnTopIsToggledAndStored) {
  Create();
  window->menuItem("mnOnTOP")->trigger();
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  int stored = 0;
  // Each toggle writes the setting at once; the second read shows the value going back to 0.
  ReadSetting("StayOnTop", stored, false);
  EXPECT_EQ(stored, 1);
  window->menuItem("mnOnTOP")->trigger();
  EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  ReadSetting("StayOnTop", stored, false);
  EXPECT_EQ(stored, 0);
}

TEST_F(MenuTest, FileInformationShowsThePathThenTheReport) {
  const std::string clip = Tracks();
  Create(CommandLine({clip}));
  // Disabled before playback begins; it is enabled once the file plays.
  EXPECT_FALSE(window->menuItem("mnFileInfo")->isEnabled());
  ASSERT_TRUE(WaitForPlaying(clip));
  ASSERT_TRUE(window->menuItem("mnFileInfo")->isEnabled());
  QString text;
  WhenShown<TfrFileInfo> grab([&](TfrFileInfo* f) {
    text = f->Text();
    f->reject();
  });
  window->menuItem("mnFileInfo")->trigger();
  ASSERT_TRUE(grab.Seen());
  // The report begins with "File:  ", the path and three line breaks.
  const QString head = QString::fromStdString("File:  " + clip + "\n\n\n");
  EXPECT_TRUE(text.startsWith(head)) << text.left(200).toStdString();
  EXPECT_TRUE(text.contains("Matroska")) << text.left(400).toStdString();
}

}  // namespace
}  // namespace uitest
