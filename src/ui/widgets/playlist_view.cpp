/*
 * Draws a playlist of any length as fixed-height rows in a scroll area, asking the row source only
 * for the rows in the area being repainted. Each row's background is a band cut from a strip
 * bitmap and stretched to the view's width, with a cached copy for the current, even and odd bands
 * that is rebuilt when the width changes. SetRows repaints at once when the change can be seen and
 * otherwise only starts a timer that updates the scroll bar later. Below the last row the
 * background bitmap is tiled, with the empty text shown when there are no rows. A left press and a
 * release on the same row emit NodeClicked.
 */
#include "ui/widgets/playlist_view.h"

#include <QFile>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "playlist/playlist_item.h"
#include "playlist/playlist_row.h"
#include "ui/skin/skin.h"

namespace {

// Colours for the file extension and for the current row's duration.
const QColor kExtensionColour(79, 79, 79);
const QColor kCurrentDurationColour(79, 207, 254);

// Names as the file system spells them: bytes that are not UTF-8 become
// replacement characters instead of breaking the row.
QString FromFileName(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// The current band maps to slot 0, the even band to slot 1, and any other top to slot 2.
int BandIndex(int top) {
  if (top == kStripCurrentTop) return 0;
  return top == kStripEvenTop ? 1 : 2;
}

}  // namespace

TPlaylistView::TPlaylistView(QWidget* parent)
    : QAbstractScrollArea(parent),
      fStrip(QStringLiteral(":/playlist/Bitmap_panels.bmp")),
      fBackground(QStringLiteral(":/playlist/playlist_background.bmp")) {
  setObjectName(QStringLiteral("VT"));
  setFrameShape(QFrame::NoFrame);
  // The scroll bar always shows, so the viewport's width does not change as rows come and go.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::NoFocus);
  viewport()->setCursor(Qt::PointingHandCursor);
  // Opaque, because paintEvent covers the whole viewport with rows and background every time.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // One arrow step scrolls exactly one row.
  verticalScrollBar()->setSingleStep(kRowHeight);
  // A single shot that UpdateScrollBar ends; SetRows starts it for changes that cannot be seen.
  fScrollBarTimer.setSingleShot(true);
  fScrollBarTimer.setInterval(kScrollBarDelayMs);
  connect(&fScrollBarTimer, &QTimer::timeout, this, &TPlaylistView::UpdateScrollBar);
}

// Rows arriving below the view change only the scroll bar's range: that is
// brought up to date at most once a frame, so a folder arriving file by file
// costs no painting. What the view shows is painted at once.
void TPlaylistView::SetRows(std::size_t rows, std::int64_t current) {
  // Nothing changed, so neither the bar nor the viewport needs work.
  if (rows == fRows && current == fCurrent) return;
  const std::int64_t scroll = verticalScrollBar()->value();
  const int height = viewport()->height();
  // The change can be seen when the current row moves, when the number of rows in view changes, or
  // when rows were removed, since they may lie above the view.
  const bool seen = current != fCurrent ||
                    VisibleRows(scroll, height, rows) != VisibleRows(scroll, height, fRows) ||
                    rows < fRows;
  fRows = rows;
  fCurrent = current;
  if (seen) {
    fScrollBarTimer.stop();
    UpdateScrollBar();
    viewport()->update();
  } else if (!fScrollBarTimer.isActive()) {
    fScrollBarTimer.start();
  }
}

void TPlaylistView::Refresh() { viewport()->update(); }

void TPlaylistView::SetEmptyText(const QString& text) {
  fEmptyText = text;
  viewport()->update();
}

std::int64_t TPlaylistView::RowAt(int y) const {
  return ::RowAt(verticalScrollBar()->value(), y, fRows);
}

// The range is the content height minus one page, never below 0, so a list shorter than the view
// does not scroll at all.
void TPlaylistView::UpdateScrollBar() {
  // The scroll bar counts pixels in an int: a list too long for that scrolls
  // over as many rows as fit.
  const std::int64_t content =
      static_cast<std::int64_t>(std::min<std::size_t>(fRows, INT_MAX / kRowHeight)) * kRowHeight;
  const int page = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  // The page step is at least one row, even in a viewport shorter than a row.
  bar->setPageStep(std::max(page, kRowHeight));
  bar->setRange(0, static_cast<int>(std::max<std::int64_t>(0, content - page)));
}

void TPlaylistView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The page height changes with the size, so the range and page step are recomputed.
  UpdateScrollBar();
}

// The offsets are ignored: paintEvent works from the bar's value, so the whole viewport is
// redrawn.
void TPlaylistView::scrollContentsBy(int, int) { viewport()->update(); }

// All three bands are rebuilt together when the width changes; a strip that fails to load gives
// null bands, which DrawNode replaces with flat colours.
const QPixmap& TPlaylistView::Band(int top, int width) {
  if (width != fBandWidth) {
    fBandWidth = width;
    for (int t : {kStripCurrentTop, kStripEvenTop, kStripOddTop}) {
      const QPixmap band = fStrip.copy(0, t, fStrip.width(), kRowHeight);
      // Stretched without smoothing, like a colour-on-colour blit.
      fBands[BandIndex(t)] = band.isNull()
                                 ? QPixmap()
                                 : band.scaled(std::max(1, width), kRowHeight,
                                               Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
  }
  return fBands[BandIndex(top)];
}

void TPlaylistView::DrawNode(QPainter& p, const QRect& cell, std::int64_t index,
                             const TPlayListItem& item) {
  const QPixmap& band = Band(RowBandTop(index, fCurrent), cell.width());
  if (band.isNull())
    p.fillRect(cell, index == fCurrent ? skin::kTrack : skin::kPanel);
  else
    p.drawPixmap(cell.topLeft(), band);

  // The title and detail boxes of the row come from the layout shared with the playlist code.
  const TRowLayout layout = LayoutRow(cell.left(), cell.top(), cell.width(), cell.height());
  QFont font1 = font();
  font1.setPointSize(8);
  p.setFont(font1);
  p.setPen(Qt::white);
  const QRect title(layout.title.left, layout.title.top, layout.title.width, layout.title.height);
  // The title goes through RowTitle and file-name decoding and is cut with an ellipsis to fit its
  // box.
  const QString line1 = FromFileName(RowTitle(index, item.name));
  p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             p.fontMetrics().elidedText(line1, Qt::ElideRight, title.width()));

  const std::string duration = RowDuration(item.duration);
  // Rows without a duration show only the title, with no extension either.
  if (duration.empty()) return;
  QFont font2 = font();
  font2.setPointSize(10);
  p.setFont(font2);
  const QRect detail(layout.detail.left, layout.detail.top, layout.detail.width,
                     layout.detail.height);
  const QString time = QString::fromStdString(duration);
  const int timeWidth = p.fontMetrics().horizontalAdvance(time);
  p.setPen(index == fCurrent ? kCurrentDurationColour : QColor(Qt::white));
  p.drawText(detail, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, time);
  // The extension gets what the right-aligned time leaves, minus a 6 px gap: a detail box 80 px
  // wide with a time 40 px wide leaves it 34 px.
  const int extWidth = std::max(0, detail.width() - timeWidth - 6);
  p.setPen(kExtensionColour);
  p.drawText(QRect(detail.left(), detail.top(), extWidth, detail.height()),
             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             p.fontMetrics().elidedText(FromFileName(item.ext.substr(0, kRowNameLimit)),
                                        Qt::ElideRight, extWidth));
}

void TPlaylistView::paintEvent(QPaintEvent* event) {
  QPainter p(viewport());
  const int w = viewport()->width();
  const int h = viewport()->height();
  const std::int64_t scroll = verticalScrollBar()->value();
  const QRect dirty = event->rect();
  // Only rows meeting the repainted area are drawn; with no source, none are, and the background
  // fills the view.
  const TVisibleRows rows = VisibleRows(scroll + dirty.top(), dirty.height(), fSource ? fRows : 0);
  for (std::int64_t i = rows.first; i < rows.end; ++i) {
    // A row's cell sits at its content offset minus the scroll: row 3 at row height 20, scrolled
    // by 50, starts at y 10.
    const QRect cell(0, static_cast<int>(i * kRowHeight - scroll), w, kRowHeight);
    DrawNode(p, cell, i, fSource(static_cast<std::size_t>(i)));
  }
  // Everything under the last row gets the tiled background, or the window colour if the bitmap
  // failed to load.
  const std::int64_t bottom = ContentBottom(scroll, fSource ? fRows : 0);
  if (bottom < h) {
    const QRect rest(0, static_cast<int>(bottom), w, h - static_cast<int>(bottom));
    if (fBackground.isNull())
      p.fillRect(rest, skin::kWindow);
    else
      p.drawTiledPixmap(rest, fBackground);
    // The empty text shows only when the list has no rows at all.
    if (fRows == 0 && !fEmptyText.isEmpty()) {
      p.setPen(skin::kDimText);
      p.drawText(rest.adjusted(20, 0, -20, 0), Qt::AlignCenter | Qt::TextWordWrap, fEmptyText);
    }
  }
}

void TPlaylistView::mousePressEvent(QMouseEvent* event) {
  // Any press other than the left button clears the pressed row, so the next release cannot count
  // as a click.
  fPressedRow = event->button() == Qt::LeftButton ? RowAt(event->position().toPoint().y()) : -1;
}

void TPlaylistView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const std::int64_t row = RowAt(event->position().toPoint().y());
  // A click: pressed and released on the same row.
  if (row >= 0 && row == fPressedRow) emit NodeClicked(row);
  // Reset after every left release, whether it clicked or not.
  fPressedRow = -1;
}
