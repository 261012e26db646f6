#include "ui/desktop/x11_media_keys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>

#include "app/desktop/media_keys.h"

// Last: Xlib's macros (None, Bool ...) clash with names of Qt and of ours.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace {

// The lock modifiers a grab must not depend on: Caps Lock, Num Lock (Mod2)
// and their combination.
constexpr std::uint16_t kLockCombinations[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                               XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

}  // namespace

TX11MediaKeys::TX11MediaKeys(HWND target) : fTarget(target) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection() || !x11->display()) return;
  fConnection = x11->connection();
  Display* display = x11->display();
  fRoot = static_cast<std::uint32_t>(DefaultRootWindow(display));
  for (const TMediaKeySym& sym : MediaKeySyms()) {
    const KeyCode code = XKeysymToKeycode(display, sym.keysym);
    if (code == 0) continue;  // the keyboard has no such key
    bool taken = false;
    for (const Grab& g : fGrabs) taken = taken || g.keycode == code;
    if (taken) continue;
    // A key grabbed by another program answers BadAccess: it stays there.
    bool granted = true;
    std::vector<xcb_void_cookie_t> cookies;
    for (const std::uint16_t mods : kLockCombinations)
      // Not owner_events: the key is reported on the root window also while
      // one of the program's own windows has the focus.
      cookies.push_back(xcb_grab_key_checked(fConnection, 0, fRoot, mods, code, XCB_GRAB_MODE_ASYNC,
                                             XCB_GRAB_MODE_ASYNC));
    for (const xcb_void_cookie_t cookie : cookies) {
      if (xcb_generic_error_t* error = xcb_request_check(fConnection, cookie)) {
        granted = false;
        std::free(error);
      }
    }
    if (!granted) {
      for (const std::uint16_t mods : kLockCombinations)
        xcb_ungrab_key(fConnection, code, fRoot, mods);
      continue;
    }
    fGrabs.push_back({code, HotKeyId(sym.key)});
  }
  xcb_flush(fConnection);
  QCoreApplication::instance()->installNativeEventFilter(this);
}

TX11MediaKeys::~TX11MediaKeys() {
  if (!fConnection) return;
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  for (const Grab& g : fGrabs)
    for (const std::uint16_t mods : kLockCombinations)
      xcb_ungrab_key(fConnection, g.keycode, fRoot, mods);
  xcb_flush(fConnection);
}

bool TX11MediaKeys::nativeEventFilter(const QByteArray& eventType, void* message,
                                      qintptr* /*result*/) {
  if (eventType != "xcb_generic_event_t" || !message) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7F) != XCB_KEY_PRESS) return false;
  const auto* press = static_cast<const xcb_key_press_event_t*>(message);
  for (const Grab& g : fGrabs) {
    if (press->event != fRoot || g.keycode != press->detail) continue;
    PostMessage(fTarget, kHotKeyMessage, static_cast<WPARAM>(g.hotKeyId), 0);
    return true;
  }
  return false;
}
