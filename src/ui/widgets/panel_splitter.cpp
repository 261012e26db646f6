/*
 * Resizes a docked panel by dragging a thin strip. A left press records the pointer's screen x and
 * the panel's width, each move passes the start width, the distance moved, the minimum width and
 * the room available to DraggedPanelWidth and fixes the panel at its result, and a left release
 * ends the drag.
 */
#include "ui/widgets/panel_splitter.h"

#include <QMouseEvent>
#include <QPainter>

#include "playlist/playlist_row.h"
#include "ui/skin/skin.h"

TPanelSplitter::TPanelSplitter(QWidget* panel, int minWidth, QWidget* parent)
    : QWidget(parent), fPanel(panel), fMinWidth(minWidth) {
  setObjectName(QStringLiteral("split"));
  setFixedWidth(kWidth);
  setCursor(Qt::SplitHCursor);
}

void TPanelSplitter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), skin::kPanel);
  // A 1 px line in the window colour marks the strip's right edge.
  p.fillRect(QRect(width() - 1, 0, 1, height()), skin::kWindow);
  // A grip of three dots in the middle.
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(skin::kTrack.lighter(150));
  // Three dots 6 px apart, centred on the strip.
  for (int i = -1; i <= 1; ++i)
    p.drawEllipse(QPointF(width() / 2.0 - 0.5, height() / 2.0 + i * 6), 1.5, 1.5);
}

void TPanelSplitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  fDragging = true;
  // Screen coordinates are used because the strip itself may move as the panel resizes.
  fStartX = event->globalPosition().toPoint().x();
  fStartWidth = fPanel->width();
}

void TPanelSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!fDragging) return;
  const int dx = event->globalPosition().toPoint().x() - fStartX;
  const QWidget* window = fPanel->parentWidget();
  // The room is the parent window's width minus kRoomLeft; with no parent the start width serves
  // as the room.
  const int room = window ? window->width() - kRoomLeft : fStartWidth;
  fPanel->setFixedWidth(DraggedPanelWidth(fStartWidth, dx, fMinWidth, room));
}

void TPanelSplitter::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) fDragging = false;
}
