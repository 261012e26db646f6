/*
 * Paints the update offer dialog's pictures into transparent pixmaps sized from the layout
 * constants. The header, the one-pixel background row and the three close-button looks are painted
 * directly. The panel is painted once at its full height and cut into a top, a one-pixel middle
 * and a bottom piece, which the dialog draws separately so it can stretch the middle. Each call
 * paints anew; nothing is cached.
 */
#include "ui/update/offer_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "ui/skin/skin.h"

namespace offer_pictures {

namespace {

// Light colours for the panel, drawn on the light background rather than in the skin's dark ones.
const QColor kPanelBorder{0xc5, 0xcc, 0xd8};
const QColor kPanelFill{0xff, 0xff, 0xff};

QPixmap Blank(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// The panel's outline, drawn into a picture of its full height; the three
// pieces are cut from it.
QPixmap Panel() {
  // With the piece heights given in the header, 4 + 1 + 6 = 11 px: top, one middle row, bottom.
  const int height = kOfferPanelTop.height + 1 + kOfferPanelBottom.height;
  QPixmap pixmap = Blank(kOfferPanelMiddle.width, height);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // A soft shadow along the bottom edge.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 28));
  // Offset 2 px down, the shadow reaches the bottom edge while the outline below stops 2 px short
  // of it, so the shadow shows only beneath the panel.
  p.drawRoundedRect(QRectF(1.5, 2.5, pixmap.width() - 3, height - 3), 4, 4);
  p.setPen(QPen(kPanelBorder, 1));
  p.setBrush(kPanelFill);
  // The 0.5 offsets put the 1 px border on whole pixels, keeping it sharp with antialiasing on.
  p.drawRoundedRect(QRectF(0.5, 0.5, pixmap.width() - 1, height - 3), 4, 4);
  return pixmap;
}

}  // namespace

QPixmap Header() {
  QPixmap pixmap = Blank(kOfferHeader.width, kOfferHeader.height);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient shade(0, 0, 0, kOfferHeader.height);
  shade.setColorAt(0, skin::kPanel.lighter(115));
  shade.setColorAt(1, skin::kWindow);
  p.fillRect(pixmap.rect(), shade);
  // A 2 px accent line along the header's bottom edge; the name's box below ends above it.
  p.fillRect(QRect(0, kOfferHeader.height - 2, kOfferHeader.width, 2), skin::kAccent);
  // The icon sits at (10, 7) at 24 × 24, and the name starts at x 42, just right of it.
  skin::ProgramIcon().paint(&p, QRect(10, 7, 24, 24));
  QFont font = p.font();
  font.setPixelSize(16);
  font.setBold(true);
  p.setFont(font);
  p.setPen(skin::kText);
  p.drawText(QRect(42, 0, 200, kOfferHeader.height - 2), Qt::AlignVCenter | Qt::AlignLeft,
             QStringLiteral("Lumora"));
  return pixmap;
}

QPixmap Background() {
  // Only one row tall: the gradient runs across, dark at both edges and lightest in the middle,
  // and the dialog repeats this row downwards.
  QPixmap pixmap = Blank(kOfferWidth, 1);
  QPainter p(&pixmap);
  QLinearGradient shade(0, 0, kOfferWidth, 0);
  shade.setColorAt(0, QColor(0xe4, 0xe8, 0xef));
  shade.setColorAt(0.5, QColor(0xf0, 0xf3, 0xf7));
  shade.setColorAt(1, QColor(0xe4, 0xe8, 0xef));
  p.fillRect(pixmap.rect(), shade);
  return pixmap;
}

QPixmap CloseButton(TCloseButtonPicture picture) {
  QPixmap pixmap = Blank(kOfferCloseButtonSize, kOfferCloseButtonSize);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QColor cross = skin::kDimText;
  // The normal look is just a dim cross; hot and pressed fill a rounded accent square, darker when
  // pressed, under a white cross.
  if (picture != TCloseButtonPicture::Normal) {
    p.setPen(Qt::NoPen);
    p.setBrush(picture == TCloseButtonPicture::Pressed ? skin::kAccent.darker(140) : skin::kAccent);
    p.drawRoundedRect(QRectF(0.5, 0.5, kOfferCloseButtonSize - 1, kOfferCloseButtonSize - 1), 3, 3);
    cross = Qt::white;
  }
  p.setPen(QPen(cross, 2, Qt::SolidLine, Qt::RoundCap));
  const qreal a = 6;
  // The cross runs from 6 px inside each edge, e.g. from 6 to 13 on a 19 px button.
  const qreal b = kOfferCloseButtonSize - 6;
  p.drawLine(QPointF(a, a), QPointF(b, b));
  p.drawLine(QPointF(b, a), QPointF(a, b));
  return pixmap;
}

QPixmap PanelTop() { return Panel().copy(0, 0, kOfferPanelTop.width, kOfferPanelTop.height); }

// The middle piece is the single row right after the top piece, which the dialog stretches to the
// middle's height.
QPixmap PanelMiddle() { return Panel().copy(0, kOfferPanelTop.height, kOfferPanelMiddle.width, 1); }

QPixmap PanelBottom() {
  return Panel().copy(0, kOfferPanelTop.height + 1, kOfferPanelBottom.width,
                      kOfferPanelBottom.height);
}

}  // namespace offer_pictures
