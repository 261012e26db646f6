// The media keys: their actions on the window's seam (the hot key message),
// and the grabs of the XF86 keys on the X11 display, held from the window's
// creation to its close command.
#include "app/desktop/media_keys.h"
#include "desktop_fixture.h"
#include "test_media.h"
#include "ui/desktop/x11_media_keys.h"
#include "ui/forms/playlist_frame.h"
#include "ui/skin/skin_button.h"
#include "ui/widgets/track_bar.h"

// Last: Xlib's macros (None, Bool ...) clash with names of Qt and of ours.
#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace desktoptest {
namespace {

using MediaKeysTest = DesktopTest;

void PostKey(TfrmMain& window, TMediaKey key) {
  PostMessage(window.Handle(), kHotKeyMessage, static_cast<WPARAM>(HotKeyId(key)), 0);
}

TEST_F(MediaKeysTest, EachKeyActsOnThePlayerOrPlaylist) {
  const std::string first = tmedia::Fixture("av");
  const std::string second = tmedia::Fixture("av_single");
  Create(uitest::CommandLine({first, second}));
  ASSERT_TRUE(WaitForPlaying(first));
  ASSERT_TRUE(WaitFor([&] { return window->playlist()->Model().Count() == 2; }));
  Player().SetVolume(50);

  struct Case {
    TMediaKey key;
    std::function<bool()> done;
  };
  const Case cases[] = {
      {TMediaKey::VolumeUp, [&] { return Player().Volume() == 55; }},
      {TMediaKey::VolumeDown, [&] { return Player().Volume() == 50; }},
      {TMediaKey::Mute,
       [&] {
         return Player().GetMute() && window->button("volume_button")->Image() == "volumeOff";
       }},
      {TMediaKey::Mute, [&] { return !Player().GetMute(); }},
      {TMediaKey::PlayPause, [&] { return Player().State().Has(psPaused); }},
      {TMediaKey::PlayPause, [&] { return !Player().State().Has(psPaused); }},
      {TMediaKey::Next, [&] { return Player().PlayedFile() == second; }},
      {TMediaKey::Previous, [&] { return Player().PlayedFile() == first; }},
  };
  for (const Case& c : cases) {
    PostKey(*window, c.key);
    EXPECT_TRUE(WaitFor(c.done)) << HotKeyId(c.key);
  }
}

// Whether another X client may grab the key of `keysym` on the root window.
bool OthersCanGrab(KeySym keysym) {
  Display* other = XOpenDisplay(nullptr);
  if (!other) return false;
  static bool failed = false;
  failed = false;
  const auto previous = XSetErrorHandler([](Display*, XErrorEvent* e) {
    if (e->error_code == BadAccess) failed = true;
    return 0;
  });
  const KeyCode code = XKeysymToKeycode(other, keysym);
  XGrabKey(other, code, 0, DefaultRootWindow(other), True, GrabModeAsync, GrabModeAsync);
  XSync(other, False);
  XSetErrorHandler(previous);
  XCloseDisplay(other);
  return !failed;
}

TEST_F(MediaKeysTest, GrabbedFromCreationToTheCloseCommand) {
  Display* probe = XOpenDisplay(nullptr);
  ASSERT_NE(probe, nullptr);
  // The X server's standard keyboard map has the media keys.
  const bool hasKey = XKeysymToKeycode(probe, XF86XK_AudioPlay) != 0;
  XCloseDisplay(probe);
  ASSERT_TRUE(hasKey);
  Create();
  ASSERT_NE(session->MediaKeys(), nullptr);
  EXPECT_GE(session->MediaKeys()->GrabbedKeys(), 6u);
  EXPECT_FALSE(OthersCanGrab(XF86XK_AudioPlay));
  window->close();
  EXPECT_EQ(session->MediaKeys(), nullptr);
  EXPECT_TRUE(OthersCanGrab(XF86XK_AudioPlay));
}

// Presses and releases the key of `keysym` as the keyboard would.
void PressKey(KeySym keysym) {
  Display* keyboard = XOpenDisplay(nullptr);
  ASSERT_NE(keyboard, nullptr);
  const KeyCode code = XKeysymToKeycode(keyboard, keysym);
  XTestFakeKeyEvent(keyboard, code, True, CurrentTime);
  XTestFakeKeyEvent(keyboard, code, False, CurrentTime);
  XSync(keyboard, False);
  XCloseDisplay(keyboard);
}

TEST_F(MediaKeysTest, PressedKeysReachThePlayerWhateverHasTheFocus) {
  const std::string clip = tmedia::Fixture("av");
  Create(uitest::CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  Player().SetVolume(50);
  ASSERT_TRUE(WaitFor([&] { return window->volumeGauge()->Position() == 50; }));
  window->activateWindow();
  PressKey(XF86XK_AudioLowerVolume);
  EXPECT_TRUE(WaitFor([&] { return Player().Volume() == 45; }));
  PressKey(XF86XK_AudioPlay);
  EXPECT_TRUE(WaitFor([&] { return Player().State().Has(psPaused); }));
}

}  // namespace
}  // namespace desktoptest
