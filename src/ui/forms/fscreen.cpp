/*
 * A borderless, stay-on-top, black top-level window with its own native window, no cursor and no
 * Qt painting, so another renderer can draw through its handle.
 */
#include "ui/forms/fscreen.h"

TFScreen::TFScreen()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("TFScreen"));
  setAttribute(Qt::WA_NativeWindow);
  setAttribute(Qt::WA_PaintOnScreen);
  setAttribute(Qt::WA_NoSystemBackground);
  setCursor(Qt::BlankCursor);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
}
