#pragma once
// Runs the message layer's queue of the main thread from Qt's event loop.
// The layer's wake handler (called from whichever thread queued a message)
// only schedules a pump: a queued call on the main thread, at most one
// waiting at a time. The pump itself runs from the event loop, never inline
// in the wake, and also inside modal loops, so a thread blocked in
// SendMessage to the main thread is always served. A pump takes no new
// message once its slice has passed and schedules the next pump instead: a
// thread that sends without pause (a parser handing over a large folder file
// by file) never keeps the window from input and painting for much longer
// than a slice.
//
// Created and destroyed on the main thread; one at a time.

#include <QObject>
#include <atomic>
#include <chrono>

class TMessagePump : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kSlice{8};

  TMessagePump();
  ~TMessagePump() override;

  // Handles what waits now (also called by the scheduled pump).
  void Pump();

 private:
  void Schedule();

  std::atomic<bool> fScheduled{false};
};
