#pragma once
// The playlist's rows (the frame's `VT`): a scrolled area that keeps no data
// of its own. It knows the number of rows and the current row, and paints
// each visible row from the playlist by index: its band of the row strip,
// "N.  name" on line 1 and, once the duration is known, the extension and
// the duration on line 2. Below the last row the background tile repeats.
// Only the rows in view are read and painted, so the list's length does not
// matter. A click on a row is reported with its index.
//
// Main thread only.

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <functional>

struct TPlayListItem;

class TPlaylistView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // Reads item `index` (a copy; an empty item when out of range).
  using TItemSource = std::function<TPlayListItem(std::size_t index)>;

  // How long the scroll bar may lag behind rows arriving out of view.
  static constexpr int kScrollBarDelayMs = 16;

  explicit TPlaylistView(QWidget* parent = nullptr);

  void SetSource(TItemSource source) { fSource = std::move(source); }
  // The playlist has `rows` rows and `current` is its current row; repaints
  // what changed.
  void SetRows(std::size_t rows, std::int64_t current);
  // Some durations were filled in: the rows in view are painted again.
  void Refresh();
  std::size_t Rows() const { return fRows; }
  std::int64_t Current() const { return fCurrent; }
  // The row under a point of the viewport, or -1.
  std::int64_t RowAt(int y) const;
  // The text shown when the list is empty.
  void SetEmptyText(const QString& text);

  // Paints row `index` of `item` into a cell (the view's paint does this for
  // every row in view).
  void DrawNode(QPainter& p, const QRect& cell, std::int64_t index, const TPlayListItem& item);

 signals:
  void NodeClicked(std::int64_t index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void UpdateScrollBar();
  // The strip's band stretched to the cell's width (cached per width).
  const QPixmap& Band(int top, int width);

  QTimer fScrollBarTimer;
  TItemSource fSource;
  std::size_t fRows = 0;
  std::int64_t fCurrent = -1;
  std::int64_t fPressedRow = -1;
  QString fEmptyText;
  QPixmap fStrip;
  QPixmap fBackground;
  int fBandWidth = -1;
  QPixmap fBands[3];
};
