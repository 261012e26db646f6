#pragma once
// Runs the message layer's queue of the main thread from Qt's event loop.
// The layer's wake handler (called from whichever thread queued a message)
// only schedules a pump: a queued call on the main thread, at most one
// waiting at a time. The pump itself runs from the event loop, never inline
// in the wake, and also inside modal loops, so a thread blocked in
// SendMessage to the main thread is always served.
//
// Created and destroyed on the main thread; one at a time.

#include <QObject>
#include <atomic>

class TMessagePump : public QObject {
  Q_OBJECT
 public:
  TMessagePump();
  ~TMessagePump() override;

  // Handles what waits now (also called by the scheduled pump).
  void Pump();

 private:
  std::atomic<bool> fScheduled{false};
};
