/*
 * Gathers change notices from two sources: the toolkit's screen signals, and RandR events read on
 * a second X connection. Both go through DisplayChanged, which posts at most one OnDisplayChange
 * per event-loop turn, while the arrival and removal callbacks run at once. The monitor list is
 * read from the toolkit on each call. Dark outputs and attaching go to TXRandrOutputs.
 */
#include "ui/display/component_monitors.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

// Xlib's macros clash with Qt's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

// A connection of its own that receives RandR's change events.
struct TComponentMonitors::TRandrWatch {
  Display* display = nullptr;
  ~TRandrWatch() {
    if (display) XCloseDisplay(display);
  }
};

TComponentMonitors::TComponentMonitors(QObject* owner)
    : QObject(owner), fRandr(std::make_unique<TRandrWatch>()) {
  connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
    // The new screen is watched so that its later geometry changes also count.
    Watch(s);
    if (OnArrival) OnArrival();
    DisplayChanged();
  });
  connect(qApp, &QGuiApplication::screenRemoved, this, [this](QScreen*) {
    if (OnRemove) OnRemove();
    DisplayChanged();
  });
  connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { DisplayChanged(); });
  for (QScreen* s : QGuiApplication::screens()) Watch(s);

  // RandR also tells of outputs that are connected but not in the desktop.
  fRandr->display = XOpenDisplay(nullptr);
  int event = 0, error = 0;
  // Without the extension no notifier is made, and only the toolkit's signals report changes.
  if (fRandr->display && XRRQueryExtension(fRandr->display, &event, &error)) {
    XRRSelectInput(fRandr->display, DefaultRootWindow(fRandr->display),
                   RRScreenChangeNotifyMask | RROutputChangeNotifyMask | RRCrtcChangeNotifyMask);
    // Sends the event selection now rather than leaving it queued in Xlib.
    XFlush(fRandr->display);
    fNotifier = new QSocketNotifier(ConnectionNumber(fRandr->display), QSocketNotifier::Read, this);
    connect(fNotifier, &QSocketNotifier::activated, this, [this] { ReadRandrEvents(); });
  }
}

TComponentMonitors::~TComponentMonitors() {
  // The notifier watches the socket of the RandR connection, so it goes here, before fRandr closes
  // that display. Left as a child, it would be deleted only by the QObject destructor, after the
  // display is already closed.
  delete fNotifier;
  fNotifier = nullptr;
}

void TComponentMonitors::Watch(QScreen* screen) {
  connect(screen, &QScreen::geometryChanged, this, [this] { DisplayChanged(); });
}

void TComponentMonitors::ReadRandrEvents() {
  bool any = false;
  // Every queued event is read and dropped. Their content is not used; any one of them means a
  // change.
  while (XPending(fRandr->display) > 0) {
    XEvent e;
    XNextEvent(fRandr->display, &e);
    any = true;
  }
  if (any) DisplayChanged();
}

void TComponentMonitors::DisplayChanged() {
  // Later calls in the same turn fold into the notice already posted.
  if (fChangePending) return;
  fChangePending = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the callback, so a change raised from inside the callback posts a new notice.
    fChangePending = false;
    if (OnDisplayChange) OnDisplayChange();
  });
}

std::vector<TScreenRect> TComponentMonitors::Monitors() {
  std::vector<TScreenRect> out;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect g = s->geometry();
    out.push_back({g.left(), g.top(), g.width(), g.height()});
  }
  return out;
}

int TComponentMonitors::GetDarkMonitors() { return fOutputs.DarkOutputs(); }

std::string TComponentMonitors::ExpandDesktop() {
  fAddedMonitor = fOutputs.AttachFirstDark();
  return fAddedMonitor;
}

void TComponentMonitors::unExpandDesktop(const std::string& mon) {
  if (mon.empty()) return;
  fOutputs.Detach(mon);
}

std::unique_ptr<IMonitorSystem> MakeComponentMonitors(std::function<void()> changed,
                                                      std::function<void()> arrivedOrRemoved) {
  auto monitors = std::make_unique<TComponentMonitors>();
  monitors->OnDisplayChange = std::move(changed);
  // Copied here and moved only last, so both callbacks hold the same function.
  monitors->OnArrival = arrivedOrRemoved;
  monitors->OnRemove = std::move(arrivedOrRemoved);
  return monitors;
}
