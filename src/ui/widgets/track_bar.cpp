/*
 * Paints a horizontal or vertical groove with an accent fill up to a thumb and turns the pointer
 * into signals, leaving all meaning to the owner. The fill fraction normally comes from
 * BarFraction(Position, Min, Max); during a left-button drag with the thumb following, the last
 * pointer coordinate along the bar is used instead. The mouse handlers only record drag and hover
 * state and emit Pressed, Moved and Released with that coordinate and the bar's extent; the owner
 * converts them into values and calls SetPosition or SetValue back. Hover and drag both thicken
 * the groove and enlarge and brighten the knob.
 */
#include "ui/widgets/track_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "app/window/bar_value.h"
#include "ui/skin/skin.h"

TTrackBar::TTrackBar(const QString& objectName, QWidget* parent, Qt::Orientation orientation)
    : QWidget(parent), fOrientation(orientation) {
  setObjectName(objectName);
  setFocusPolicy(Qt::NoFocus);
  // Tracking is on so that Moved is emitted on plain hover too, with leftButton false.
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  if (orientation == Qt::Horizontal)
    setMinimumHeight(10);
  else
    setMinimumWidth(10);
}

void TTrackBar::SetMax(int max) {
  // Keeps Max at or above Min, e.g. with Min 0, SetMax(-5) gives Max 0; Position is not re-clamped
  // here.
  fMax = std::max(fMin, max);
  update();
}

void TTrackBar::SetRange(int min, int max) {
  fMin = min;
  fMax = std::max(min, max);
  update();
}

void TTrackBar::SetPosition(int position) {
  // Equal positions return early, so repeated updates with the same value cost no repaint.
  if (position == fPosition) return;
  fPosition = position;
  update();
}

void TTrackBar::SetValue(int value) { SetPosition(std::clamp(value, fMin, fMax)); }

void TTrackBar::SetMark(int value) {
  // The value is kept even when out of range; only fHasMark decides whether it is drawn, e.g.
  // range 0..20 and SetMark(-1) shows no mark.
  fHasMark = value >= fMin && value <= fMax;
  fMark = value;
  update();
}

int TTrackBar::Along(const QPointF& p) const {
  return fOrientation == Qt::Horizontal ? p.toPoint().x() : p.toPoint().y();
}

int TTrackBar::Extent() const { return fOrientation == Qt::Horizontal ? width() : height(); }

void TTrackBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  double fraction = BarFraction(fPosition, fMin, fMax);
  // Extent() > 0 guards the division. Example: a horizontal bar 200 wide with fDragAt 50 gives
  // 0.25; a vertical bar 200 tall with y 50 from the top gives 1 - 0.25 = 0.75, since its top is
  // the end of the range. Clamping pins the thumb at an end when the pointer leaves the bar.
  if (fDragging && fThumbFollows && Extent() > 0) {
    const double at = static_cast<double>(fDragAt) / Extent();
    fraction = std::clamp(fOrientation == Qt::Horizontal ? at : 1.0 - at, 0.0, 1.0);
  }
  if (fOrientation == Qt::Horizontal)
    PaintHorizontal(p, fraction);
  else
    PaintVertical(p, fraction);
}

void TTrackBar::PaintHorizontal(QPainter& p, double fraction) {
  const qreal groove = fHover || fDragging ? 5 : 3;
  const qreal y = height() / 2.0;
  // The track is inset 4 px at both ends, so fraction 0 puts the knob's centre at x = 4.
  const QRectF track(4, y - groove / 2, width() - 8, groove);
  p.setPen(Qt::NoPen);
  p.setBrush(skin::kTrack);
  p.drawRoundedRect(track, groove / 2, groove / 2);
  // Example: width 208 gives a track 200 wide; fraction 0.25 puts the thumb at x = 4 + 50 = 54,
  // and the accent runs from 4 to 54 (zero width at fraction 0).
  const qreal x = track.left() + track.width() * fraction;
  p.setBrush(skin::kAccent);
  p.drawRoundedRect(QRectF(track.left(), track.top(), x - track.left(), groove), groove / 2,
                    groove / 2);
  const qreal knob = fHover || fDragging ? 6 : 4.5;
  p.setBrush(fHover || fDragging ? QColor(Qt::white) : skin::kText);
  p.drawEllipse(QPointF(x, y), knob, knob);
}

// A vertical bar: its top is the end of the range; the filled part runs
// from the mark (or the bottom) to the thumb.
void TTrackBar::PaintVertical(QPainter& p, double fraction) {
  const qreal groove = fHover || fDragging ? 5 : 4;
  const qreal x = width() / 2.0;
  const QRectF track(x - groove / 2, 4, groove, height() - 8);
  p.setPen(Qt::NoPen);
  p.setBrush(skin::kTrack);
  p.drawRoundedRect(track, groove / 2, groove / 2);
  // Fractions are measured up from the track's bottom, so fraction 1 is its top.
  const auto yOf = [&](double f) { return track.bottom() - track.height() * f; };
  const qreal y = yOf(fraction);
  const qreal base = fHasMark ? yOf(BarFraction(fMark, fMin, fMax)) : track.bottom();
  p.setBrush(skin::kAccent);
  // min and abs let the fill run either way, so a thumb below the mark is filled down from the
  // mark.
  p.drawRoundedRect(QRectF(track.left(), std::min(y, base), groove, std::abs(base - y)), groove / 2,
                    groove / 2);
  if (fHasMark) {
    p.setBrush(skin::kDimText);
    p.drawRect(QRectF(x - 6, base - 0.5, 12, 1));
  }
  const QRectF knob(x - 8, y - 3.5, 16, 7);
  p.setBrush(fHover || fDragging ? QColor(Qt::white) : skin::kText);
  p.drawRoundedRect(knob, 2.5, 2.5);
}

void TTrackBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    // Ignoring the event passes it on to the parent.
    event->ignore();  // the right button opens the menu
    return;
  }
  // The drag state is set before Pressed is emitted, so the owner already sees Dragging() true and
  // the repaint shows the thumb at the pointer.
  fDragging = true;
  fDragAt = Along(event->position());
  update();
  emit Pressed(fDragAt, Extent());
}

void TTrackBar::mouseMoveEvent(QMouseEvent* event) {
  const int at = Along(event->position());
  const bool left = event->buttons() & Qt::LeftButton;
  if (fDragging) {
    fDragAt = at;
    update();
  }
  // Emitted on every move, dragging or not; fDragAt changes only during a drag.
  emit Moved(at, Extent(), left);
}

void TTrackBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int at = Along(event->position());
  // Cleared before Released, so the owner sees Dragging() false and the thumb returns to Position
  // unless the owner sets a new one.
  fDragging = false;
  update();
  emit Released(at, Extent());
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
