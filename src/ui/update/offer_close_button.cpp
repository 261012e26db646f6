/*
 * Paints the update offer's close button from ready-made pictures chosen by its pressed and focus
 * state, and moves the focus with the mouse.
 */
#include "ui/update/offer_close_button.h"

#include <QPainter>

#include "app/update/offer_layout.h"
#include "ui/update/offer_pictures.h"

TOfferCloseButton::TOfferCloseButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(kOfferCloseButtonSize, kOfferCloseButtonSize);
}

QSize TOfferCloseButton::sizeHint() const { return {kOfferCloseButtonSize, kOfferCloseButtonSize}; }

void TOfferCloseButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Whether the button is down and whether it has the focus decide which of the three pictures is
  // drawn.
  p.drawPixmap(0, 0, offer_pictures::CloseButton(CloseButtonPicture(isDown(), hasFocus())));
}

void TOfferCloseButton::enterEvent(QEnterEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QAbstractButton::enterEvent(event);
}

void TOfferCloseButton::leaveEvent(QEvent* event) {
  // The focus goes back to the window only if this button still holds it, so a focus taken by the
  // keyboard elsewhere is left alone.
  if (hasFocus() && window()) window()->setFocus(Qt::MouseFocusReason);
  QAbstractButton::leaveEvent(event);
}

void TOfferCloseButton::focusInEvent(QFocusEvent* event) {
  QAbstractButton::focusInEvent(event);
  // A repaint is needed because the picture depends on the focus, which otherwise triggers none.
  update();
}

void TOfferCloseButton::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  update();
}
