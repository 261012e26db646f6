/*
 * Provides a native child window that Qt never paints (no paint engine, an empty paintEvent), so
 * the handle from NativeHandle can be handed to a renderer that draws into it. A native caption
 * label sits centred over it and is repositioned on every resize and caption change. Mouse input
 * becomes signals; fClickPress ties a left press to its release so that only a plain press and
 * release inside the panel emits Click.
 */
#include "ui/widgets/video_panel.h"

#include <QMouseEvent>

TVideoPanel::TVideoPanel(QWidget* parent) : QWidget(parent), fCaption(new QLabel(this)) {
  setObjectName(QStringLiteral("TV"));
  setAttribute(Qt::WA_NativeWindow);
  // Paint-on-screen with no system background and opaque paint events keeps Qt from clearing over
  // the picture drawn into this window.
  setAttribute(Qt::WA_PaintOnScreen);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setMinimumSize(1, 1);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(false);

  // The label gets its own native window too, so it is a separate window over the panel's surface
  // rather than something painted into it; it is transparent for the mouse so clicks on it reach
  // the panel.
  fCaption->setAttribute(Qt::WA_NativeWindow);
  fCaption->setWordWrap(true);
  fCaption->setAlignment(Qt::AlignCenter);
  fCaption->setAutoFillBackground(true);
  fCaption->setStyleSheet(
      QStringLiteral("QLabel { background: #101216; color: #d7dbe2; padding: 10px; }"));
  fCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
  fCaption->hide();
}

// winId() creates the native window if it does not exist yet.
quintptr TVideoPanel::NativeHandle() { return static_cast<quintptr>(winId()); }

void TVideoPanel::SetCaption(const QString& text) {
  fCaption->setText(text);
  fCaption->setVisible(!text.isEmpty());
  // resizeEvent ignores its argument, so it is called directly to place the label for the new
  // text.
  resizeEvent(nullptr);
}

QString TVideoPanel::Caption() const {
  return fCaption->isVisible() ? fCaption->text() : QString();
}

void TVideoPanel::resizeEvent(QResizeEvent*) {
  // At most 520 wide with 10 px margins, 80 tall and centred. Example: a panel 300 wide gives w =
  // 280 at x = 10; a panel 10 wide gives w = -10, widened to 1.
  const int w = std::min(width() - 20, 520);
  fCaption->setGeometry((width() - w) / 2, height() / 2 - 40, std::max(w, 1), 80);
}

void TVideoPanel::mousePressEvent(QMouseEvent* event) {
  fClickPress = event->button() == Qt::LeftButton;
  // Other buttons are left to the toolkit: the right one opens the menu.
  if (!fClickPress) event->ignore();
}

void TVideoPanel::mouseReleaseEvent(QMouseEvent* event) {
  const Qt::MouseButtons others = event->buttons();
  const bool modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                               Qt::AltModifier | Qt::MetaModifier);
  // The flag is true when another button is still held or any of Shift, Ctrl, Alt or Meta is down.
  emit MouseUp(event->button(), others != Qt::NoButton || modifiers,
               event->position().toPoint().y(), height());
  // A click is a press and release of the left button; the release that
  // follows a double click is not one.
  if (fClickPress && event->button() == Qt::LeftButton &&
      rect().contains(event->position().toPoint()))
    emit Click();
  // Cleared so that a release needs a fresh left press before it can count as a click.
  fClickPress = false;
}

void TVideoPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt sends press, release, double click, release; clearing here lets the first release emit
  // Click but not the second.
  fClickPress = false;
  if (event->button() == Qt::LeftButton) emit DoubleClick();
}

void TVideoPanel::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  emit MouseMove(p.x(), p.y());
}
