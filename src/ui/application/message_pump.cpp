#include "ui/application/message_pump.h"

#include <chrono>

#include "platform/messages/message_layer.h"

TMessagePump::TMessagePump() {
  SetWakeHandler([this] { Schedule(); });
  // Messages queued before the handler was set.
  QMetaObject::invokeMethod(
      this, [this] { Pump(); }, Qt::QueuedConnection);
}

TMessagePump::~TMessagePump() { SetWakeHandler({}); }

void TMessagePump::Schedule() {
  if (fScheduled.exchange(true)) return;
  QMetaObject::invokeMethod(
      this, [this] { Pump(); }, Qt::QueuedConnection);
}

void TMessagePump::Pump() {
  fScheduled = false;
  const auto until = std::chrono::steady_clock::now() + kSlice;
  PumpMessagesUntil([until] { return std::chrono::steady_clock::now() >= until; });
  // What still waits is handled in the next slice, after the loop's own
  // events (input, painting, timers) have had their turn.
  if (MessagesWaiting()) Schedule();
}
