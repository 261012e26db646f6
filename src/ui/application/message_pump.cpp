#include "ui/application/message_pump.h"

#include "platform/messages/message_layer.h"

TMessagePump::TMessagePump() {
  SetWakeHandler([this] {
    if (fScheduled.exchange(true)) return;
    QMetaObject::invokeMethod(
        this, [this] { Pump(); }, Qt::QueuedConnection);
  });
  // Messages queued before the handler was set.
  QMetaObject::invokeMethod(
      this, [this] { Pump(); }, Qt::QueuedConnection);
}

TMessagePump::~TMessagePump() { SetWakeHandler({}); }

void TMessagePump::Pump() {
  fScheduled = false;
  PumpMessages();
}
