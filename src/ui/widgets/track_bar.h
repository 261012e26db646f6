#pragma once
// A track bar in the skin's look: the seek bar `progress` and the volume
// gauge. It only shows Position within 0 ... Max; what a press, a drag and a
// release mean is the main window's (it gets the pointer's x within the bar
// and the bar's width). The bar ignores the wheel so that it reaches the
// window.

#include <QWidget>

class TTrackBar : public QWidget {
  Q_OBJECT
 public:
  explicit TTrackBar(const QString& objectName, QWidget* parent = nullptr);

  int Max() const { return fMax; }
  void SetMax(int max);
  int Position() const { return fPosition; }
  void SetPosition(int position);
  // While the user drags, the thumb follows the pointer instead of Position.
  bool Dragging() const { return fDragging; }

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
  int fMax = 100;
  int fPosition = 0;
  bool fDragging = false;
  bool fHover = false;
  int fDragX = 0;
};
