#pragma once
// TComponentMonitors: the monitors of the desktop (from the toolkit's screen
// list, read fresh on every call), the dark outputs of the display and their
// attaching (RandR), and the notices of changes: a monitor that arrives or
// goes, and any change of the display configuration (the toolkit's screen
// signals and RandR's own events). A storm of changes is folded into one
// notice per turn of the event loop.
//
// Main thread only; the callbacks run there.

#include <QObject>
#include <functional>
#include <memory>

#include "app/display/output_switch.h"
#include "ui/display/xrandr_outputs.h"

class QSocketNotifier;
class QScreen;

class TComponentMonitors : public QObject, public IMonitorSystem {
  Q_OBJECT
 public:
  explicit TComponentMonitors(QObject* owner = nullptr);
  ~TComponentMonitors() override;

  std::vector<TScreenRect> Monitors() override;
  int GetDarkMonitors() override;
  std::string ExpandDesktop() override;
  void unExpandDesktop(const std::string& mon) override;

  std::function<void()> OnArrival;
  std::function<void()> OnRemove;
  std::function<void()> OnDisplayChange;

 private:
  void Watch(QScreen* screen);
  void DisplayChanged();
  void ReadRandrEvents();

  TXRandrOutputs fOutputs;
  std::string fAddedMonitor;
  struct TRandrWatch;
  std::unique_ptr<TRandrWatch> fRandr;
  QSocketNotifier* fNotifier = nullptr;
  bool fChangePending = false;
};

// The display's monitors with the two notices wired.
std::unique_ptr<IMonitorSystem> MakeComponentMonitors(std::function<void()> changed,
                                                      std::function<void()> arrivedOrRemoved);
