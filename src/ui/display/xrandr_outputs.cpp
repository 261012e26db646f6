/*
 * Each public call opens a fresh connection through Open and keeps an ErrorGuard for its lifetime.
 * Every X structure is freed through the unique_ptr deleters. Attaching grows the screen first,
 * then, under a server grab, sets a free CRTC to the output's first mode at the right edge of the
 * desktop. Detaching switches the CRTC off and shrinks the screen to the bounding box of the CRTCs
 * that remain.
 */
#include "ui/display/xrandr_outputs.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
struct ResourcesFree {
  void operator()(XRRScreenResources* r) const { XRRFreeScreenResources(r); }
};
struct OutputFree {
  void operator()(XRROutputInfo* o) const { XRRFreeOutputInfo(o); }
};
struct CrtcFree {
  void operator()(XRRCrtcInfo* c) const { XRRFreeCrtcInfo(c); }
};
using TDisplay = std::unique_ptr<Display, DisplayCloser>;
using TResources = std::unique_ptr<XRRScreenResources, ResourcesFree>;
using TOutput = std::unique_ptr<XRROutputInfo, OutputFree>;
using TCrtc = std::unique_ptr<XRRCrtcInfo, CrtcFree>;

// A connection with RandR 1.2 or later, with X errors made harmless: a
// refused request must not end the program.
TDisplay Open(const std::string& name) {
  TDisplay d(XOpenDisplay(name.empty() ? nullptr : name.c_str()));
  if (!d) return d;
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(d.get(), &event, &error) || !XRRQueryVersion(d.get(), &major, &minor) ||
      major < 1 || (major == 1 && minor < 2))
    return {};
  return d;
}

// Returning 0 drops the error, where Xlib's default handler would end the process.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

class ErrorGuard {
 public:
  // The previous handler comes back on destruction; copying is forbidden, so it is restored
  // exactly once.
  ErrorGuard() : fOld(XSetErrorHandler(IgnoreErrors)) {}
  ~ErrorGuard() { XSetErrorHandler(fOld); }
  ErrorGuard(const ErrorGuard&) = delete;
  ErrorGuard& operator=(const ErrorGuard&) = delete;

 private:
  XErrorHandler fOld;
};

bool Dark(const XRROutputInfo& o) { return o.connection == RR_Connected && o.crtc == None; }

XRRModeInfo* FindMode(XRRScreenResources* res, RRMode id) {
  for (int i = 0; i < res->nmode; ++i)
    if (res->modes[i].id == id) return &res->modes[i];
  return nullptr;
}

// The bounding box of the CRTCs in use, leaving out `except`.
void DesktopSize(Display* d, XRRScreenResources* res, RRCrtc except, int* w, int* h) {
  *w = 0;
  *h = 0;
  // For example, CRTCs at x 0 width 1920 and at x 1920 width 1280 give w 3200. A CRTC with no mode
  // is off and adds nothing.
  for (int i = 0; i < res->ncrtc; ++i) {
    if (res->crtcs[i] == except) continue;
    TCrtc c(XRRGetCrtcInfo(d, res, res->crtcs[i]));
    if (!c || c->mode == None) continue;
    *w = std::max(*w, c->x + static_cast<int>(c->width));
    *h = std::max(*h, c->y + static_cast<int>(c->height));
  }
}

void ResizeScreen(Display* d, Window root, int w, int h) {
  const int screen = DefaultScreen(d);
  // Keeps the display's current pixels per millimetre: 1920 pixels over 508 mm, grown to 3840
  // pixels, give 1016 mm. Without a pixel width, the fallback ratio gives 508 mm for 1920 pixels.
  // Either way the result is at least 1 mm.
  const int mmW = DisplayWidth(d, screen) > 0
                      ? DisplayWidthMM(d, screen) * w / DisplayWidth(d, screen)
                      : w * 254 / 960;
  const int mmH = DisplayHeight(d, screen) > 0
                      ? DisplayHeightMM(d, screen) * h / DisplayHeight(d, screen)
                      : h * 254 / 960;
  XRRSetScreenSize(d, root, w, h, std::max(1, mmW), std::max(1, mmH));
}

}  // namespace

bool TXRandrOutputs::Available() const { return static_cast<bool>(Open(fDisplay)); }

int TXRandrOutputs::DarkOutputs() const {
  TDisplay d = Open(fDisplay);
  if (!d) return 0;
  ErrorGuard guard;
  TResources res(XRRGetScreenResourcesCurrent(d.get(), DefaultRootWindow(d.get())));
  if (!res) return 0;
  int dark = 0;
  for (int i = 0; i < res->noutput; ++i) {
    TOutput o(XRRGetOutputInfo(d.get(), res.get(), res->outputs[i]));
    if (o && Dark(*o)) ++dark;
  }
  return dark;
}

std::string TXRandrOutputs::AttachFirstDark() const {
  TDisplay d = Open(fDisplay);
  if (!d) return {};
  ErrorGuard guard;
  const Window root = DefaultRootWindow(d.get());
  // Unlike the Current variant used for counting, this call lets the server probe the outputs, so
  // a monitor plugged in just now is seen.
  TResources res(XRRGetScreenResources(d.get(), root));
  if (!res) return {};
  for (int i = 0; i < res->noutput; ++i) {
    RROutput id = res->outputs[i];
    TOutput o(XRRGetOutputInfo(d.get(), res.get(), id));
    if (!o || !Dark(*o) || o->nmode == 0) continue;
    // A CRTC this output can use that drives nothing yet.
    RRCrtc free = None;
    for (int c = 0; c < o->ncrtc && free == None; ++c) {
      TCrtc crtc(XRRGetCrtcInfo(d.get(), res.get(), o->crtcs[c]));
      // Only a CRTC with no outputs and no mode counts as free; one already in use is not shared.
      if (crtc && crtc->noutput == 0 && crtc->mode == None) free = o->crtcs[c];
    }
    // The preferred modes come first.
    XRRModeInfo* mode = FindMode(res.get(), o->modes[0]);
    if (free == None || !mode) continue;
    int w = 0, h = 0;
    DesktopSize(d.get(), res.get(), None, &w, &h);
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
    XRRGetScreenSizeRange(d.get(), root, &minW, &minH, &maxW, &maxH);
    // The output goes right of everything. A 1920x1080 desktop with a 1280x1200 mode becomes
    // 3200x1200, with the output at x 1920, y 0. Anything beyond the server's maximum size skips
    // this output.
    const int newW = w + static_cast<int>(mode->width);
    const int newH = std::max(h, static_cast<int>(mode->height));
    if (newW > maxW || newH > maxH) continue;
    // The grab keeps other clients from seeing the grown screen before the CRTC fills it.
    XGrabServer(d.get());
    ResizeScreen(d.get(), root, newW, newH);
    const Status s = XRRSetCrtcConfig(d.get(), res.get(), free, CurrentTime, w, 0, mode->id,
                                      RR_Rotate_0, &id, 1);
    XUngrabServer(d.get());
    // The sync makes errors from these requests arrive while the guard still ignores them.
    XSync(d.get(), False);
    if (s == RRSetConfigSuccess) return std::string(o->name, static_cast<std::size_t>(o->nameLen));
    // The output went or refused the mode: the screen goes back.
    ResizeScreen(d.get(), root, std::max(w, 1), std::max(h, 1));
    XSync(d.get(), False);
  }
  return {};
}

bool TXRandrOutputs::Detach(const std::string& name) const {
  if (name.empty()) return false;
  TDisplay d = Open(fDisplay);
  if (!d) return false;
  ErrorGuard guard;
  const Window root = DefaultRootWindow(d.get());
  TResources res(XRRGetScreenResources(d.get(), root));
  if (!res) return false;
  for (int i = 0; i < res->noutput; ++i) {
    TOutput o(XRRGetOutputInfo(d.get(), res.get(), res->outputs[i]));
    // The output name is built from its length, not read up to a terminator.
    if (!o || std::string(o->name, static_cast<std::size_t>(o->nameLen)) != name) continue;
    // An output with no CRTC counts as already detached.
    if (o->crtc == None) return true;  // already off
    XGrabServer(d.get());
    const Status s = XRRSetCrtcConfig(d.get(), res.get(), o->crtc, CurrentTime, 0, 0, None,
                                      RR_Rotate_0, nullptr, 0);
    int w = 0, h = 0;
    // The switched-off CRTC is left out, so the screen shrinks to what remains. Nothing is resized
    // when no CRTC remains.
    DesktopSize(d.get(), res.get(), o->crtc, &w, &h);
    if (s == RRSetConfigSuccess && w > 0 && h > 0) ResizeScreen(d.get(), root, w, h);
    XUngrabServer(d.get());
    XSync(d.get(), False);
    return s == RRSetConfigSuccess;
  }
  return false;
}
