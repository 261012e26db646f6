#pragma once
// A track bar in the skin's look: the seek bar `progress`, the volume gauge
// and the bars of the picture and equalizer windows. It only shows Position
// within Min ... Max; what a press, a drag and a release mean is its owner's
// (it gets the pointer's place along the bar, x for a horizontal bar and y
// from the top for a vertical one, and the bar's extent in that direction).
// The bar ignores the wheel so that it reaches the window.

#include <QWidget>

class TTrackBar : public QWidget {
  Q_OBJECT
 public:
  explicit TTrackBar(const QString& objectName, QWidget* parent = nullptr,
                     Qt::Orientation orientation = Qt::Horizontal);

  int Min() const { return fMin; }
  int Max() const { return fMax; }
  void SetMax(int max);
  void SetRange(int min, int max);
  int Position() const { return fPosition; }
  // As given (the seek bar may briefly run past its maximum) ...
  void SetPosition(int position);
  // ... or kept within Min ... Max, as the windows' bars keep their values.
  void SetValue(int value);
  // While the user drags, the thumb follows the pointer instead of Position
  // (unless SetThumbFollowsPointer(false): then it shows Position only).
  bool Dragging() const { return fDragging; }
  void SetThumbFollowsPointer(bool follows) { fThumbFollows = follows; }
  // The owner's number for the bar (which setting it drives).
  int Tag() const { return fTag; }
  void SetTag(int tag) { fTag = tag; }
  // A mark across the bar at this value (the equalizer's flat line); none
  // when outside the range.
  void SetMark(int value);
  Qt::Orientation Orientation() const { return fOrientation; }

 signals:
  void Pressed(int x, int width);
  void Moved(int x, int width, bool leftButton);
  void Released(int x, int width);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int Along(const QPointF& p) const;
  int Extent() const;
  void PaintHorizontal(QPainter& p, double fraction);
  void PaintVertical(QPainter& p, double fraction);

  Qt::Orientation fOrientation;
  int fMin = 0;
  int fMax = 100;
  int fPosition = 0;
  int fTag = 0;
  int fMark = -1;
  bool fHasMark = false;
  bool fDragging = false;
  bool fThumbFollows = true;
  bool fHover = false;
  int fDragAt = 0;
};
