#pragma once
// The keyboard's media keys on an X11 display: passive grabs of the XF86
// audio keys on the root window, so that they reach the player whichever
// window has the focus. A pressed key is posted to the window's message
// target as its hot key. Keys another program has grabbed already stay with
// it; without an X11 display nothing is grabbed. The grabs are released on
// destruction.
//
// Main thread only.

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <vector>

#include "platform/messages/message_layer.h"

struct xcb_connection_t;

class TX11MediaKeys : public QAbstractNativeEventFilter {
 public:
  explicit TX11MediaKeys(HWND target);
  ~TX11MediaKeys() override;
  TX11MediaKeys(const TX11MediaKeys&) = delete;
  TX11MediaKeys& operator=(const TX11MediaKeys&) = delete;

  // How many keys are grabbed (for the tests).
  std::size_t GrabbedKeys() const { return fGrabs.size(); }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  struct Grab {
    std::uint8_t keycode;
    int hotKeyId;
  };

  HWND fTarget;
  xcb_connection_t* fConnection = nullptr;
  std::uint32_t fRoot = 0;
  std::vector<Grab> fGrabs;
};
