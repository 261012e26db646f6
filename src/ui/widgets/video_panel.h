#pragma once
// The video area `TV`: a black native child window whose X11 id goes to the
// player, which draws the picture into it from its own threads. Qt paints
// nothing there; a caption text, when set, is shown in a native label above
// the picture. Mouse events are passed on as signals; the main window
// decides what they mean.

#include <QLabel>
#include <QWidget>

class TVideoPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TVideoPanel(QWidget* parent = nullptr);

  // The X11 window the player draws into.
  quintptr NativeHandle();
  // A text shown over the picture; empty hides it.
  void SetCaption(const QString& text);
  QString Caption() const;
  // Pending click state (7 pending, 0 none), as the window keeps it.
  int Tag = 0;

 signals:
  void MouseUp(Qt::MouseButton button, bool othersOrModifiers, int y, int height);
  void Click();
  void DoubleClick();
  void MouseMove(int x, int y);

 protected:
  QPaintEngine* paintEngine() const override { return nullptr; }
  void paintEvent(QPaintEvent*) override {}
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QLabel* fCaption;
  bool fClickPress = false;  // the press that began this click was not a double click
};
