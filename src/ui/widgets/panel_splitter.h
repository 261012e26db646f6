#pragma once
// The playlist's splitter `split`: a 10-pixel strip on the panel's left edge.
// Dragging it sizes the panel (docked at the right, so dragging to the left
// widens it), never below the panel's minimum width nor past what leaves the
// window's other side some room.

#include <QWidget>

class TPanelSplitter : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 10;
  // Room left to the window's other side while widening.
  static constexpr int kRoomLeft = 200;

  // panel: the widget whose width the splitter drags, never below minWidth.
  TPanelSplitter(QWidget* panel, int minWidth, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QWidget* fPanel;
  int fMinWidth;
  bool fDragging = false;
  int fStartX = 0;
  int fStartWidth = 0;
};
