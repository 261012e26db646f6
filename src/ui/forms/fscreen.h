#pragma once
// TFScreen: the picture's surface on another monitor or a TV set: a
// borderless, black, stay-on-top native window without a mouse pointer,
// whose X11 window the player draws into.

#include <QWidget>

class TFScreen : public QWidget {
  Q_OBJECT
 public:
  TFScreen();
  quintptr NativeHandle() { return static_cast<quintptr>(winId()); }

 protected:
  QPaintEngine* paintEngine() const override { return nullptr; }
  void paintEvent(QPaintEvent*) override {}
};
