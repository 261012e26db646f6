/*
 * Base class of the small tool windows. The constructor fixes the size, opacity and skin
 * background, and showEvent centres the window on its owner's top-level window only the first
 * time. The static helpers create buttons, labels and panels in the shared look for subclasses to
 * place.
 */
#include "ui/forms/tool_form.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include "ui/skin/skin.h"

// A tool window over its owner whose title bar shows no buttons.
TToolForm::TToolForm(QWidget* owner, const char* name, QSize client)
    : QWidget(owner,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QLatin1String(name));
  setFixedSize(client);
  // 200 / 255 gives an opacity of about 0.78.
  setWindowOpacity(kAlphaBlendValue / 255.0);
  // Without auto-fill the palette's window colour would not be painted behind the children.
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, skin::kWindow);
  setPalette(p);
}

void TToolForm::showEvent(QShowEvent* event) {
  // fPlaced is set only when there is a parent, so a show without an owner still leaves the next
  // show to centre.
  if (!fPlaced && parentWidget()) {
    fPlaced = true;
    // window() lets a nested owner widget still centre on its top-level frame.
    const QRect owner = parentWidget()->window()->frameGeometry();
    // For a 336 by 264 window, the top-left corner goes 168 left of and 132 above the owner's
    // centre.
    move(owner.center() - QPoint(width() / 2, height() / 2));
  }
  QWidget::showEvent(event);
}

QPushButton* TToolForm::MakeButton(QWidget* parent, const char* name, const QRect& geometry,
                                   bool flat) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setGeometry(geometry);
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  // Flat buttons have transparent face and border until hovered; normal buttons turn blue while
  // pressed.
  b->setStyleSheet(
      flat ? QStringLiteral("QPushButton { background: transparent; color: #d7dbe2;"
                            " border: 1px solid transparent; border-radius: 4px; padding: 0px;"
                            " font-size: 11px; }"
                            "QPushButton:hover { background: #2f333d; border-color: #3a3f4a; }"
                            "QPushButton:pressed { background: #3a3f4a; }")
           : QStringLiteral("QPushButton { background: #2f333d; color: #d7dbe2;"
                            " border: 1px solid #3a3f4a; border-radius: 4px; padding: 0px;"
                            " font-size: 11px; }"
                            "QPushButton:hover { background: #3a3f4a; color: white; }"
                            "QPushButton:pressed { background: #45a8ff; color: white; }"));
  return b;
}

QLabel* TToolForm::MakeLabel(QWidget* parent, const char* name, QPoint at, int centredWidth) {
  auto* l = new QLabel(parent);
  l->setObjectName(QLatin1String(name));
  l->setStyleSheet(QStringLiteral("QLabel { color: white; font-size: 11px; }"));
  // With a width, the label gets a fixed 14-pixel-high strip and centres its text; otherwise it is
  // only moved and keeps its default size, which callers fit with adjustSize.
  if (centredWidth > 0) {
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->setGeometry(at.x(), at.y(), centredWidth, 14);
  } else {
    l->move(at);
  }
  return l;
}

QWidget* TToolForm::MakePanel(QWidget* parent, const char* name, const QRect& geometry) {
  auto* w = new QWidget(parent);
  w->setObjectName(QLatin1String(name));
  w->setGeometry(geometry);
  return w;
}
