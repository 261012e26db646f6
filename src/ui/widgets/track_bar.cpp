#include "ui/widgets/track_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/skin/skin.h"

TTrackBar::TTrackBar(const QString& objectName, QWidget* parent) : QWidget(parent) {
  setObjectName(objectName);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(10);
}

void TTrackBar::SetMax(int max) {
  fMax = std::max(0, max);
  update();
}

void TTrackBar::SetPosition(int position) {
  if (position == fPosition) return;
  fPosition = position;
  update();
}

void TTrackBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal groove = fHover || fDragging ? 5 : 3;
  const qreal y = height() / 2.0;
  const QRectF track(4, y - groove / 2, width() - 8, groove);
  p.setPen(Qt::NoPen);
  p.setBrush(skin::kTrack);
  p.drawRoundedRect(track, groove / 2, groove / 2);
  double fraction = 0;
  if (fDragging && width() > 0)
    fraction = std::clamp(static_cast<double>(fDragX) / width(), 0.0, 1.0);
  else if (fMax > 0)
    fraction = std::clamp(static_cast<double>(fPosition) / fMax, 0.0, 1.0);
  const qreal x = track.left() + track.width() * fraction;
  p.setBrush(skin::kAccent);
  p.drawRoundedRect(QRectF(track.left(), track.top(), x - track.left(), groove), groove / 2,
                    groove / 2);
  const qreal knob = fHover || fDragging ? 6 : 4.5;
  p.setBrush(fHover || fDragging ? QColor(Qt::white) : skin::kText);
  p.drawEllipse(QPointF(x, y), knob, knob);
}

void TTrackBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();  // the right button opens the menu
    return;
  }
  fDragging = true;
  fDragX = event->position().toPoint().x();
  update();
  emit Pressed(fDragX, width());
}

void TTrackBar::mouseMoveEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x();
  const bool left = event->buttons() & Qt::LeftButton;
  if (fDragging) {
    fDragX = x;
    update();
  }
  emit Moved(x, width(), left);
}

void TTrackBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int x = event->position().toPoint().x();
  fDragging = false;
  update();
  emit Released(x, width());
}

void TTrackBar::wheelEvent(QWheelEvent* event) { event->ignore(); }

void TTrackBar::enterEvent(QEnterEvent*) {
  fHover = true;
  update();
}

void TTrackBar::leaveEvent(QEvent*) {
  fHover = false;
  update();
}
