/*
 * Builds the player's look from SVG drawings kept in the resources and from the skin's colours. A
 * fixed table maps each element name to a drawing and says whether it is painted in the accent
 * colour, so an "...On" name reuses its base drawing. Image loads the drawing, swaps its colour
 * placeholder for the state's colour, renders it at several sizes and keeps the finished icon in a
 * cache. Apply sets the palette, the Fusion style, a style sheet and the window icon on the
 * running application, so it needs the QApplication to exist first.
 */
#include "ui/skin/skin.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>

namespace skin {
namespace {

// One entry of the element table: the drawing to load and which colour set it is painted in.
struct TElement {
  const char* drawing;  // resources/skin/<drawing>.svg
  bool accent;          // painted in the accent colour
};

// Built once on first use; the keys are the element names that HasImage, ImageNames and Image
// accept, and several keys may share one drawing.
const QHash<QString, TElement>& Elements() {
  static const QHash<QString, TElement> elements = {
      {"play", {"play", false}},
      {"pause", {"pause", false}},
      {"prev", {"prev", false}},
      {"next", {"next", false}},
      {"shuffle", {"shuffle", false}},
      {"shuffleOn", {"shuffle", true}},
      {"repeat", {"repeat", false}},
      {"repeatOn", {"repeat", true}},
      {"volume", {"volume", false}},
      {"volumeOff", {"volumeOff", false}},
      {"highVol", {"highVol", false}},
      {"highVolOn", {"highVol", true}},
      {"hq", {"hq", false}},
      {"hqOn", {"hq", true}},
      {"toTv", {"toTv", false}},
      {"toTvOn", {"toTv", true}},
      {"fullScrn", {"fullScrn", false}},
      {"minimize", {"minimize", false}},
      {"equalizer", {"equalizer", false}},
      {"videoSettings", {"videoSettings", false}},
      {"load", {"load", false}},
      {"playlist", {"playlist", false}},
      {"playlistOn", {"playlist", true}},
  };
  return elements;
}

// Reads a drawing from the Qt resources, e.g. "play" → ":/skin/play.svg"; an unopenable file gives
// an empty array, which Image treats as "no image".
QByteArray Drawing(const char* name) {
  QFile file(QStringLiteral(":/skin/%1.svg").arg(QLatin1String(name)));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Renders one square picture of a drawing in one colour, at the screen's pixel density.
QPixmap Paint(const QByteArray& svg, const QColor& colour, int size, qreal dpr) {
  QByteArray coloured = svg;
  // Every "#COLOR#" in the SVG text becomes the colour's "#rrggbb" name, so one drawing serves all
  // colours.
  coloured.replace("#COLOR#", colour.name().toLatin1());
  QSvgRenderer renderer(coloured);
  // The pixmap holds device pixels: size 24 at a ratio of 1.5 gives 36 × 36, and setting the ratio
  // below makes it still count as 24 × 24 for layouts.
  const int device = qRound(size * dpr);
  QPixmap pixmap(device, device);
  // Cleared first so the parts the drawing leaves empty stay see-through.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter);
  painter.end();
  pixmap.setDevicePixelRatio(dpr);
  return pixmap;
}

}  // namespace

// Only the table is checked, so this is true even when the drawing itself would fail to load.
bool HasImage(const QString& name) { return Elements().contains(name); }

// The order of the names is the hash's, not the table's.
QStringList ImageNames() { return Elements().keys(); }

// Only successful icons are cached; an unknown name or an unreadable drawing returns a null icon
// and is looked up again on the next call.
QIcon Image(const QString& name) {
  static QHash<QString, QIcon> cache;
  if (auto it = cache.constFind(name); it != cache.constEnd()) return *it;
  const auto element = Elements().constFind(name);
  if (element == Elements().constEnd()) return {};
  const QByteArray svg = Drawing(element->drawing);
  if (svg.isEmpty()) return {};
  // Without an application object the pictures are painted at a ratio of 1.
  const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
  const QColor normal = element->accent ? kAccent : kText;
  // Hover is a lighter accent for accent elements and plain white for the others.
  const QColor hover = element->accent ? kAccent.lighter(125) : QColor(Qt::white);
  QIcon icon;
  // Each size gets all three looks, so QIcon can pick the nearest size for whatever icon size a
  // button asks for.
  for (int size : {16, 20, 24, 32}) {
    icon.addPixmap(Paint(svg, normal, size, dpr), QIcon::Normal);
    icon.addPixmap(Paint(svg, hover, size, dpr), QIcon::Active);
    // The disabled look is the same for every element, whether accented or not.
    icon.addPixmap(Paint(svg, kTrack.lighter(140), size, dpr), QIcon::Disabled);
  }
  cache.insert(name, icon);
  return icon;
}

// Renders the "lumora" drawing as is, with no colour placeholder replaced, at five sizes; unlike
// Image the result is not cached and the pixel density is not applied.
QIcon ProgramIcon() {
  QIcon icon;
  QSvgRenderer renderer(Drawing("lumora"));
  for (int size : {16, 32, 48, 64, 128}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// Dark palette for every widget; the disabled group only changes the three text roles, and the
// rest inherit the active colours.
void Apply() {
  QPalette p;
  p.setColor(QPalette::Window, kWindow);
  p.setColor(QPalette::WindowText, kText);
  p.setColor(QPalette::Base, QColor(0x15, 0x17, 0x1c));
  p.setColor(QPalette::AlternateBase, kPanel);
  p.setColor(QPalette::Text, kText);
  p.setColor(QPalette::Button, kPanel);
  p.setColor(QPalette::ButtonText, kText);
  p.setColor(QPalette::Highlight, kAccent);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, kPanel);
  p.setColor(QPalette::ToolTipText, kText);
  p.setColor(QPalette::PlaceholderText, kDimText);
  p.setColor(QPalette::Disabled, QPalette::Text, kDimText);
  p.setColor(QPalette::Disabled, QPalette::WindowText, kDimText);
  p.setColor(QPalette::Disabled, QPalette::ButtonText, kDimText);
  QApplication::setPalette(p);
  // The style is set after the palette and before the style sheet, which then styles tool buttons,
  // menus, tooltips, line edits, list views and push buttons on top of it.
  QApplication::setStyle(QStringLiteral("Fusion"));
  qApp->setStyleSheet(QStringLiteral(
      "QToolButton { border: none; border-radius: 6px; padding: 3px; background: transparent; }"
      "QToolButton:hover { background: #2f333d; }"
      "QToolButton:pressed { background: #3a3f4a; }"
      "QToolTip { color: #d7dbe2; background: #23262e; border: 1px solid #3a3f4a; }"
      "QMenu { background: #1f2228; color: #d7dbe2; border: 1px solid #3a3f4a; padding: 4px; }"
      "QMenu::item { padding: 5px 26px 5px 26px; border-radius: 4px; }"
      "QMenu::item:selected { background: #2f4a6e; color: #ffffff; }"
      "QMenu::item:disabled { color: #5d6370; }"
      "QMenu::separator { height: 1px; background: #3a3f4a; margin: 4px 10px; }"
      "QMenu::indicator { width: 12px; height: 12px; left: 8px; }"
      "QLineEdit { background: #15171c; color: #d7dbe2; border: 1px solid #3a3f4a;"
      " border-radius: 4px; padding: 4px; selection-background-color: #45a8ff; }"
      "QListView { border: none; background: #15171c; color: #d7dbe2; outline: 0; }"
      "QListView::item { padding: 4px 6px; }"
      "QListView::item:selected { background: #2b3a52; }"
      "QPushButton { background: #2f333d; color: #d7dbe2; border: 1px solid #3a3f4a;"
      " border-radius: 4px; padding: 4px 14px; }"
      "QPushButton:hover { background: #3a3f4a; }"));
  // Builds the program icon afresh; each call repeats the rendering.
  QApplication::setWindowIcon(ProgramIcon());
}

}  // namespace skin
