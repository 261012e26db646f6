#pragma once
// The update offer's close button: an owner-drawn 19 x 19 button showing its
// hot picture while it has the focus and its pressed picture while pressed.
// The mouse over it gives it the focus; the mouse leaving it hands the focus
// back to the dialog.
//
// Main thread only.

#include <QAbstractButton>

class TOfferCloseButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TOfferCloseButton(QWidget* parent);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};
