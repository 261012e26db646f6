/*
 * Sets up a tool button with a fixed square size and shows the skin image of an element name,
 * which can be swapped later.
 */
#include "ui/skin/skin_button.h"

#include "ui/skin/skin.h"

TSkinButton::TSkinButton(const QString& objectName, const QString& image, QWidget* parent, int size)
    : QToolButton(parent) {
  setObjectName(objectName);
  setFocusPolicy(Qt::NoFocus);
  setAutoRaise(true);
  setIconSize(QSize(size, size));
  // The button is 12 px wider and taller than its icon, e.g. 36 × 36 for the default 24.
  setFixedSize(size + 12, size + 12);
  setCursor(Qt::PointingHandCursor);
  SetImage(image);
}

void TSkinButton::SetImage(const QString& name) {
  fImage = name;
  setIcon(skin::Image(name));
  // repaint draws at once rather than waiting for the next paint cycle.
  repaint();
}
