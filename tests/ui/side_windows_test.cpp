// The equalizer and picture windows on the real player: shown and hidden by
// the main window's buttons, their bars driving the player live, and their
// Reset / Save / Cancel against the player's values and the stored settings.
#include <unistd.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

#include "app/settings/settings_store.h"
#include "app/texts/ui_texts.h"
#include "dsp/wav_file.h"
#include "main_window_fixture.h"
#include "mouse.h"
#include "platform/registry/reg_key.h"
#include "test_media.h"
#include "ui/forms/dsp_form.h"
#include "ui/forms/playlist_frame.h"
#include "ui/forms/video_form.h"
#include "ui/skin/skin_button.h"
#include "ui/widgets/track_bar.h"

namespace uitest {
namespace {

// v starts at the fallback, so a setting that ReadSetting does not fill comes back as -12345, a
// value no test writes; a missing key then fails the comparisons instead of passing by chance.
int Stored(const std::string& name, int fallback = -12345) {
  int v = fallback;
  ReadSetting(name, v, true);
  return v;
}

class SideWindowsTest : public MainWindowTest {
 protected:
  // The main window's button toggles the form, so a second call hides what the first showed; the
  // form is returned either way, and later tests call this just to hide it.
  TDSP_Form* ShowEqualizer() {
    window->button("equalizer_button")->click();
    return window->dspForm();
  }
  TForm_Video* ShowPicture() {
    window->button("video_settings_button")->click();
    return window->videoForm();
  }
  // The band bar's pointer rows 0 ... height - 1 span 200 ... 0.
  static QPoint BandPoint(TTrackBar* bar, int value) {
    // One less than the height, so value 0 lands on the last row and 200 on row 0. Example: a band
    // 177 pixels high gives rows = 176; value 150 maps to y = 50 * 176 / 200 = 44, and value 100
    // to y = 88.
    const int rows = bar->height() - 1;
    return {bar->width() / 2, static_cast<int>(std::lround((200 - value) * rows / 200.0))};
  }
};

TEST_F(SideWindowsTest, ButtonsShowAndHideTheWindowsAsTheyAreBuilt) {
  Create();
  TDSP_Form* eq = window->dspForm();
  TForm_Video* picture = window->videoForm();
  ASSERT_TRUE(eq && picture);
  EXPECT_FALSE(eq->isVisible());
  EXPECT_FALSE(picture->isVisible());
  EXPECT_TRUE(window->button("equalizer_button")->isEnabled());
  EXPECT_TRUE(window->button("video_settings_button")->isEnabled());
  ShowEqualizer();
  EXPECT_TRUE(eq->isVisible());
  ShowPicture();
  EXPECT_TRUE(picture->isVisible());
  ShowEqualizer();
  EXPECT_FALSE(eq->isVisible());
  ShowPicture();
  EXPECT_FALSE(picture->isVisible());

  // Both side windows share the same window setup: tool windows kept on top, drawn at 200/255
  // opacity, parented to the main window.
  for (QWidget* w : {static_cast<QWidget*>(eq), static_cast<QWidget*>(picture)}) {
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint) << w->objectName().toStdString();
    EXPECT_TRUE(w->windowFlags() & Qt::Tool);
    EXPECT_NEAR(w->windowOpacity(), 200 / 255.0, 0.005);
    EXPECT_EQ(w->parentWidget(), window.get());
  }
  EXPECT_EQ(eq->size(), QSize(336, 264));
  EXPECT_EQ(picture->size(), QSize(266, 194));
  // The auto-leveler lies beyond the client area.
  EXPECT_GE(eq->AutoLeveler()->geometry().left(), eq->width());
  // The ten bands carry tags 0 to 9 in order; each is 22 by 177 at y = 40, and only its x is left
  // free.
  for (int b = 0; b < 10; ++b) {
    EXPECT_EQ(eq->Band(b)->Tag(), b);
    EXPECT_EQ(eq->Band(b)->geometry(), QRect(eq->Band(b)->x(), 40, 22, 177));
  }
  // The picture bars are looked up by tag, and the tags used are 1, 2 and 4, not consecutive
  // indexes.
  EXPECT_EQ(picture->Bar(1)->objectName(), "pb_Brightness");
  EXPECT_EQ(picture->Bar(2)->objectName(), "pb_Contrast");
  EXPECT_EQ(picture->Bar(4)->objectName(), "pb_Saturation");
}

TEST_F(SideWindowsTest, TextsFollowTheLanguage) {
  Create();
  TDSP_Form* eq = window->dspForm();
  TForm_Video* picture = window->videoForm();
  struct Case {
    int language;
    const char *eqTitle, *on, *pictureTitle, *reset, *brightness;
  };
  for (const Case& c :
       {Case{kLanguageEnglish, "Equalizer", "On", "Videoparameters", "Reset", "Brightness"},
        Case{kLanguageRussian, "Эквалайзер", "Включен", "Видеопроцессор", "Сбросить", "Яркость"}}) {
    SetActiveLanguage(c.language);
    eq->ApplyTexts();
    picture->ApplyTexts();
    EXPECT_EQ(eq->windowTitle().toStdString(), c.eqTitle);
    EXPECT_EQ(eq->EqualizerSwitch()->text().toStdString(), c.on);
    EXPECT_EQ(picture->windowTitle().toStdString(), c.pictureTitle);
    EXPECT_EQ(picture->ResetButton()->text().toStdString(), c.reset);
    EXPECT_EQ(picture->findChild<QLabel*>("lbl2")->text().toStdString(), c.brightness);
  }
  // No ApplyTexts follows this switch, so lbl5 still holds the texts applied last (Russian); it
  // reads "1k" in that language too.
  SetActiveLanguage(kLanguageBuiltIn);
  EXPECT_EQ(eq->findChild<QLabel*>("lbl5")->text(), "1k");
}

TEST_F(SideWindowsTest, Band3DraggedToTheMiddleIsFlatAtOnceAndCancelRestoresIt) {
  // Written before Create, so the player starts with band 3 at 150 and the bar shows the player's
  // value when the window opens.
  WriteSetting("EQ3", 150, true);
  Create();
  ASSERT_EQ(Player().getEQBand(3), 150);
  TDSP_Form* eq = ShowEqualizer();
  TTrackBar* bar = eq->Band(3);
  EXPECT_EQ(bar->Position(), 150);
  // Only the final position counts: the press at 170 and the move to 100 leave both the player and
  // the bar at 100.
  Drag(bar, BandPoint(bar, 170), BandPoint(bar, 100));
  EXPECT_EQ(Player().getEQBand(3), 100);
  EXPECT_EQ(bar->Position(), 100);
  // The top and the bottom row reach the ends of the range.
  Drag(bar, QPoint(11, 0), QPoint(11, 0));
  EXPECT_EQ(Player().getEQBand(3), 200);
  // Releasing 40 pixels below the bar still gives 0, so positions past the bottom row clamp rather
  // than wrap or go negative.
  Drag(bar, QPoint(11, bar->height() - 1), QPoint(11, bar->height() + 40));
  EXPECT_EQ(Player().getEQBand(3), 0);
  // A move without the button changes nothing.
  SendMouse(bar, QEvent::MouseMove, BandPoint(bar, 120), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(Player().getEQBand(3), 0);
  // Cancel hides the window and puts back every band as it was when the window was shown: band 3
  // returns to 150, and the untouched bands stay at the neutral 100.
  eq->CancelButton()->click();
  EXPECT_FALSE(eq->isVisible());
  EXPECT_EQ(Player().getEQBand(3), 150);
  for (std::uint16_t b : {0, 1, 2, 4, 9}) EXPECT_EQ(Player().getEQBand(b), 100) << b;
  EXPECT_EQ(Stored("EQ3"), 150);  // nothing stored
}

TEST_F(SideWindowsTest, DraggingAcrossTheBarsSetsEachBandItPasses) {
  Create();
  TDSP_Form* eq = ShowEqualizer();
  TTrackBar* from = eq->Band(2);
  // The press alone sets band 2 to 150; the move and release below are sent to band 2, the widget
  // holding the pointer.
  SendMouse(from, QEvent::MouseButtonPress, BandPoint(from, 150), Qt::LeftButton, Qt::LeftButton);
  // The pointer, still captured by band 2, moves over band 5 at its top.
  TTrackBar* over = eq->Band(5);
  // The point at the top of band 5 is taken through global coordinates into band 2's own, as a
  // captured pointer would report it.
  const QPoint onFive = from->mapFromGlobal(over->mapToGlobal(QPoint(11, 0)));
  SendMouse(from, QEvent::MouseMove, onFive, Qt::NoButton, Qt::LeftButton);
  SendMouse(from, QEvent::MouseButtonRelease, onFive, Qt::LeftButton, Qt::NoButton);
  // Band 2 keeps its press value while band 5, the bar under the pointer, takes 200; the move sets
  // the bar it passes over, not the one pressed.
  EXPECT_EQ(Player().getEQBand(2), 150);
  EXPECT_EQ(Player().getEQBand(5), 200);
  EXPECT_EQ(over->Position(), 200);
}

TEST_F(SideWindowsTest, ResetThenHideLeavesTheStoredValuesUnchanged) {
  // Band b is stored as 20 * b (0, 20, ... 180), so every band differs from the neutral 100 and a
  // stray write of the reset values shows.
  for (int b = 0; b < 10; ++b) WriteSetting("EQ" + std::to_string(b), 20 * b, true);
  WriteSetting("EQON", 1, true);
  Create();
  TDSP_Form* eq = ShowEqualizer();
  // Reset sets the player and every bar to 100 at once but keeps the window open.
  eq->ResetButton()->click();
  EXPECT_TRUE(eq->isVisible());
  for (int b = 0; b < 10; ++b) {
    EXPECT_EQ(Player().getEQBand(static_cast<std::uint16_t>(b)), 100) << b;
    EXPECT_EQ(eq->Band(b)->Position(), 100) << b;
  }
  ShowEqualizer();  // the main window's button hides it
  EXPECT_FALSE(eq->isVisible());
  for (int b = 0; b < 10; ++b) {
    EXPECT_EQ(Player().getEQBand(static_cast<std::uint16_t>(b)), 100) << b;
    EXPECT_EQ(Stored("EQ" + std::to_string(b)), 20 * b) << b;
  }
  EXPECT_EQ(Stored("EQON"), 1);
  // Shown again, it reads the player: the flat bands, not the stored ones.
  ShowEqualizer();
  EXPECT_EQ(eq->Band(9)->Position(), 100);
  // Destroying the main window writes no bands either: the stored 20 * b survive both the hide and
  // the teardown.
  Destroy();
  for (int b = 0; b < 10; ++b) EXPECT_EQ(Stored("EQ" + std::to_string(b)), 20 * b) << b;
}

TEST_F(SideWindowsTest, SaveAfterUntickingStoresTheSwitchOffAndTheBands) {
  WriteSetting("EQON", 1, true);
  WriteSetting("EQ7", 30, true);
  Create();
  ASSERT_TRUE(Player().GetEQEnable());
  TDSP_Form* eq = ShowEqualizer();
  EXPECT_TRUE(eq->EqualizerSwitch()->isChecked());
  // Unticking reaches the player at once, before any Save.
  eq->EqualizerSwitch()->click();
  EXPECT_FALSE(Player().GetEQEnable());
  // A drag that starts and ends on the same point acts as a click and sets band 0 to 180.
  Drag(eq->Band(0), BandPoint(eq->Band(0), 180), BandPoint(eq->Band(0), 180));
  eq->SaveButton()->click();
  EXPECT_FALSE(eq->isVisible());
  // Save writes the switch and all ten bands from the player: EQ0 becomes 180, EQ7 keeps its 30
  // because the player held it, and the rest match the player band for band.
  EXPECT_EQ(Stored("EQON"), 0);
  EXPECT_EQ(Stored("EQ0"), 180);
  EXPECT_EQ(Stored("EQ7"), 30);
  for (int b = 1; b < 10; ++b)
    EXPECT_EQ(Stored("EQ" + std::to_string(b)), Player().getEQBand(static_cast<std::uint16_t>(b)));
  // Cancel restores the bands but not the switch.
  ShowEqualizer();
  // Ticking again turns the player's equalizer back on, and the Cancel that follows leaves it on.
  eq->EqualizerSwitch()->click();
  EXPECT_TRUE(Player().GetEQEnable());
  eq->CancelButton()->click();
  EXPECT_TRUE(Player().GetEQEnable());
}

TEST_F(SideWindowsTest, StoredBandsOutOfRangeAreClampedAndNothingElseIsLost) {
  // Below and above the 0 to 200 range, to be clamped to 0 and 200 when the player loads them.
  WriteSetting("EQ0", -5, true);
  WriteSetting("EQ1", 900, true);
  {
    // EQ2 is stored as a string under the audio key, a type ReadSetting cannot take as an integer;
    // the key is closed when the block ends, before Create reads the settings.
    RegKey key;
    ASSERT_EQ(key.Create(RegRoot::CurrentUser, AudioKey), RegStatus::Ok);
    ASSERT_EQ(key.WriteString("EQ2", "a string"), RegStatus::Ok);
  }
  WriteSetting("EQ3", 130, true);
  WriteSetting("Volume", 40, true);
  Create();
  EXPECT_EQ(Player().getEQBand(0), 0);
  EXPECT_EQ(Player().getEQBand(1), 200);
  // The string-typed band falls back to the neutral 100, while the valid EQ3 and the unrelated
  // Volume load as written.
  EXPECT_EQ(Player().getEQBand(2), 100);
  EXPECT_EQ(Player().getEQBand(3), 130);
  EXPECT_EQ(Player().Volume(), 40);
  TDSP_Form* eq = ShowEqualizer();
  EXPECT_EQ(eq->Band(0)->Position(), 0);
  EXPECT_EQ(eq->Band(1)->Position(), 200);
  // A band the player holds beyond the scale shows at the bar's end.
  Player().SetEQBand(4, 260);
  // Hidden and shown again, so the form reads the player's 260 anew.
  ShowEqualizer();
  ShowEqualizer();
  EXPECT_EQ(eq->Band(4)->Position(), 200);
  // Hiding stores nothing: the damaged values are still there to be replaced
  // only by an explicit Save.
  ShowEqualizer();
  EXPECT_EQ(Stored("EQ1"), 900);
  EXPECT_EQ(Stored("Volume"), 40);
}

// The auto-leveler bars respond to clicks even though the form is never shown.
TEST_F(SideWindowsTest, AutoLevelerHandlersDriveTheAmplifier) {
  Create();
  TDSP_Form* eq = window->dspForm();
  // Bars 0, 1 and 2 of the auto-leveler drive the attack, the release and the maximum.
  TTrackBar* attack = eq->AutoLevelerBar(0);
  TTrackBar* release = eq->AutoLevelerBar(1);
  TTrackBar* max = eq->AutoLevelerBar(2);
  Click(attack, QPoint(attack->width() / 4, 8));
  // Dragging from the left edge to one pixel past the right end gives the top of the range, 100.
  Drag(release, QPoint(0, 8), QPoint(release->width(), 8));
  Click(max, QPoint(max->width() / 2, 8));
  EXPECT_EQ(Player().GetAMPAttack(), 25u);  // 52 * 100 / 209 = 24.9
  EXPECT_EQ(Player().GetAMPRelease(), 100u);
  EXPECT_EQ(Player().GetAMPMAX(), 500u);  // 50, times 10
  // Each click of the switch flips the amplifier: the first turns it off, the second turns it back
  // on.
  eq->AutoLevelerSwitch()->click();
  EXPECT_FALSE(Player().GetAMPEnable());
  eq->AutoLevelerSwitch()->click();
  EXPECT_TRUE(Player().GetAMPEnable());
}

TEST_F(SideWindowsTest, PictureWindowCancelSaveAndResetAgainstThePlayer) {
  Create();
  Player().SetBrightness(20);
  Player().SetContrast(-30);
  Player().SetSaturation(55);
  TForm_Video* picture = ShowPicture();
  TTrackBar* brightness = picture->Bar(1);
  TTrackBar* contrast = picture->Bar(2);
  TTrackBar* saturation = picture->Bar(4);
  // A bar shows the player's value plus 100, so 20, -30 and 55 appear as 120, 70 and 155.
  EXPECT_EQ(brightness->Position(), 120);
  EXPECT_EQ(contrast->Position(), 70);
  EXPECT_EQ(saturation->Position(), 155);

  // Live while the bar moves: a press, then the drag.
  SendMouse(brightness, QEvent::MouseButtonPress, QPoint(0, 8), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(Player().Brightness(), -100);
  // x = 209 is the bar's right end and gives position 200, that is 100.
  SendMouse(brightness, QEvent::MouseMove, QPoint(209, 8), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(Player().Brightness(), 100);
  SendMouse(brightness, QEvent::MouseMove, QPoint(104, 8), Qt::NoButton, Qt::LeftButton);
  SendMouse(brightness, QEvent::MouseButtonRelease, QPoint(104, 8), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Player().Brightness(), 0);             // 99.5 rounds to 100
  Drag(contrast, QPoint(150, 8), QPoint(400, 8));  // past the end: the maximum
  EXPECT_EQ(Player().Contrast(), 100);
  EXPECT_EQ(contrast->Position(), 200);
  // Moves without the button do nothing.
  SendMouse(saturation, QEvent::MouseMove, QPoint(10, 8), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(Player().Saturation(), 55);

  // Cancel puts back the values the window was shown with, undoing the live changes.
  picture->CancelButton()->click();
  EXPECT_FALSE(picture->isVisible());
  EXPECT_EQ(Player().Brightness(), 20);
  EXPECT_EQ(Player().Contrast(), -30);
  EXPECT_EQ(Player().Saturation(), 55);

  ShowPicture();
  EXPECT_EQ(contrast->Position(), 70);  // set again from the player
  // A click at the left end sets saturation to -100; Save keeps it and hides the window, and
  // brightness stays at the 20 that Cancel restored.
  Drag(saturation, QPoint(0, 8), QPoint(0, 8));
  picture->SaveButton()->click();
  EXPECT_FALSE(picture->isVisible());
  EXPECT_EQ(Player().Saturation(), -100);
  EXPECT_EQ(Player().Brightness(), 20);

  ShowPicture();
  // Reset zeroes all three on the player and puts the bars at 100 without closing the window.
  picture->ResetButton()->click();
  EXPECT_TRUE(picture->isVisible());
  EXPECT_EQ(Player().Brightness(), 0);
  EXPECT_EQ(Player().Contrast(), 0);
  EXPECT_EQ(Player().Saturation(), 0);
  for (int tag : {1, 2, 4}) EXPECT_EQ(picture->Bar(tag)->Position(), 100) << tag;
  // Cancel after Reset returns to what the window was shown with.
  picture->CancelButton()->click();
  // Returns to -100, the value saved before this showing, not to the 55 of the first showing.
  EXPECT_EQ(Player().Saturation(), -100);
  // The booster is the main window's and untouched by the window.
  EXPECT_EQ(Player().Sharpness(), 0);
}

TEST_F(SideWindowsTest, SavingThePlaylistTellsTheUserWhenItFails) {
  Create();
  window->playlist()->Model().Add("/music/a.mp3");
  // A directory named after the process id, so concurrent runs do not share files.
  const std::string dir = tmedia::FixtureDir() + "/ui_save_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  const QString good = QString::fromStdString(dir + "/list.m3u");
  // A successful save returns true and opens no error box; the file then holds the playlist's
  // path.
  EXPECT_TRUE(window->SavePlaylistTo(good));
  EXPECT_EQ(window->findChild<QMessageBox*>("SaveErrorBox"), nullptr);
  std::ifstream in(dir + "/list.m3u");
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("/music/a.mp3"), std::string::npos);

  for (int language : {kLanguageBuiltIn, kLanguageEnglish}) {
    SetActiveLanguage(language);
    // The parent directory does not exist, so the save fails and returns false.
    EXPECT_FALSE(window->SavePlaylistTo(QString::fromStdString(dir + "/missing/list.m3u")));
    auto* box = window->findChild<QMessageBox*>("SaveErrorBox");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    // The box shows the IDS_100 text in the active language and names the failing path in its
    // informative text.
    EXPECT_EQ(box->text().toStdString(), UiText("IDS_100", language));
    EXPECT_TRUE(box->informativeText().contains("missing/list.m3u"));
    box->close();
    // The next language's findChild must not find this box, so the loop waits until the closed box
    // is gone.
    ASSERT_TRUE(
        WaitFor([&] { return window->findChild<QMessageBox*>("SaveErrorBox") == nullptr; }));
  }
  SetActiveLanguage(kLanguageBuiltIn);
  std::filesystem::remove_all(dir);
}

// An 800 Hz tone (in the middle of band 4, "1k") plays; halfway through,
// band 4 is dragged to the bottom of its bar (a cut of 20 dB). What the
// player sends to its output must lose the tone after the drag.
TEST_F(SideWindowsTest, ABandMovedInTheWindowIsHeardInThePlayingFile) {
  // A 3-second 800 Hz sine at 44.1 kHz in 16-bit PCM.
  const std::string file =
      tmedia::Make("ui_eq_tone_800.wav", "-f lavfi -i sine=f=800:d=3 -ar 44100 -c:a pcm_s16le OUT");
  const std::string capture =
      tmedia::FixtureDir() + "/ui_eq_capture_" + std::to_string(::getpid()) + ".wav";
  // Removes a capture left by an earlier run, so ReadWavFile reads only this run's output.
  std::remove(capture.c_str());
  // Points the audio output at a WAV capture for this test only; the destructor restores "null",
  // as the test main sets it, even when an assertion returns early.
  struct Output {
    explicit Output(const std::string& to) { setenv("LUMORA_AUDIO_OUT", to.c_str(), 1); }
    ~Output() { setenv("LUMORA_AUDIO_OUT", "null", 1); }
  } output("wav:" + capture);
  // The equalizer must be on, or moving the band would not change the sound.
  WriteSetting("EQON", 1, true);
  Create(CommandLine({file}));
  ASSERT_TRUE(WaitForPlaying(file));
  // The drag waits until the position passes 1200, so the capture's early part holds the tone
  // unchanged.
  ASSERT_TRUE(WaitFor([&] { return Player().GetPosition() >= 1200; }));
  TDSP_Form* eq = ShowEqualizer();
  // From the neutral middle (100) to the bottom row, which the earlier tests show gives 0.
  Drag(eq->Band(4), BandPoint(eq->Band(4), 100), QPoint(11, eq->Band(4)->height() - 1));
  EXPECT_EQ(Player().getEQBand(4), 0);
  // The player has stopped once psPlayed is no longer set, i.e. the whole file has played.
  ASSERT_TRUE(WaitFor([&] { return !Player().State().Has(psPlayed); }));
  Destroy();  // closes the output and its capture

  WavAudio wav;
  std::string error;
  ASSERT_TRUE(ReadWavFile(capture, wav, error)) << error;
  std::remove(capture.c_str());
  ASSERT_TRUE(wav.is_float);
  const auto* f = reinterpret_cast<const float*>(wav.data.data());
  const std::int64_t frames = wav.Frames();
  // More than two seconds, so the windows half a second from each end both lie inside the capture.
  ASSERT_GT(frames, wav.sample_rate * 2);
  // The amplitude of 800 Hz over 0.2 s from `from`.
  const auto tone = [&](std::int64_t from) {
    // A fifth of a second: 8820 frames at 44100 Hz.
    const std::int64_t n = wav.sample_rate / 5;
    double re = 0, im = 0;
    for (std::int64_t i = 0; i < n; ++i) {
      const double w = 2 * std::numbers::pi * 800.0 * static_cast<double>(i) / wav.sample_rate;
      // Only the first channel: frame i starts at sample i * channels.
      const double x = f[(from + i) * wav.channels];
      re += x * std::sin(w);
      im += x * std::cos(w);
    }
    // Correlating with sine and cosine gives about A * n / 2 for a tone of amplitude A at any
    // phase, so 2 * |sum| / n is A; for example, A = 0.5 over 8820 frames gives a sum near 2205,
    // and 2 * 2205 / 8820 = 0.5.
    return 2 * std::hypot(re, im) / static_cast<double>(n);
  };
  // One window half a second into the file, before the drag; the other half a second before the
  // end, after it.
  const double before = tone(wav.sample_rate / 2);
  const double after = tone(frames - wav.sample_rate / 2);
  EXPECT_GT(before, 0.1);
  // A 20 dB cut is a factor of 10 in amplitude, so the tone must fall below a fifth of its earlier
  // strength, which leaves a margin.
  EXPECT_LT(after, before / 5) << "before " << before << ", after " << after;
}

}  // namespace
}  // namespace uitest
