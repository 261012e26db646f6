/*
 * Pure helpers for drawing and hit-testing the playlist view. They turn a row index, a scroll
 * offset and a viewport size into strip bands, row text, text rectangles, visible row ranges and
 * the row under a point. All row geometry rests on kRowHeight, so VisibleRows, RowAt and
 * ContentBottom agree on where each row lies. No helper keeps state, so the caller passes the same
 * scrollY and count to each.
 */
#include "playlist/playlist_row.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/date_time.h"

int RowBandTop(std::int64_t row, std::int64_t current) {
  if (row == current) return kStripCurrentTop;
  // A negative odd row also takes the odd band, since its remainder is -1 and not 0.
  return row % 2 != 0 ? kStripOddTop : kStripEvenTop;
}

std::string RowTitle(std::int64_t row, std::string_view name) {
  if (name.size() > kRowNameLimit) {
    std::size_t cut = kRowNameLimit;
    // Back to the start of a UTF-8 sequence so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name = name.substr(0, cut);
  }
  std::string text = std::to_string(row + 1);
  text += ".  ";
  text += name;
  return text;
}

std::string RowDuration(double days) {
  // The negated comparison also rejects NaN, which fails every comparison, and isfinite rejects
  // the infinities.
  if (!(days > 0) || !std::isfinite(days)) return {};
  return FormatTimeHMS(days);
}

TRowLayout LayoutRow(int left, int top, int width, int height) {
  TRowLayout l;
  l.title = {left + 6, top + 2, std::max(0, width - 26), 17};
  l.detail = {left + 6, top + 19, std::max(0, width - 12), std::max(0, height - 19)};
  return l;
}

TVisibleRows VisibleRows(std::int64_t scrollY, int viewportHeight, std::size_t count) {
  // count is capped so that rows * kRowHeight cannot overflow int64.
  const auto rows = static_cast<std::int64_t>(
      std::min<std::size_t>(count, std::numeric_limits<std::int64_t>::max() / kRowHeight));
  if (rows == 0 || viewportHeight <= 0) return {};
  scrollY = std::max<std::int64_t>(scrollY, 0);
  const std::int64_t first = std::min(scrollY / kRowHeight, rows);
  // Example: scrollY 50 and viewportHeight 100 give first 1 and last 149 / 36 + 1 = 5. That is
  // rows 1 to 4, whose pixels 36 to 179 cover the view's pixels 50 to 149.
  const std::int64_t last = (scrollY + viewportHeight - 1) / kRowHeight + 1;
  return {first, std::min(last, rows)};
}

std::int64_t RowAt(std::int64_t scrollY, int y, std::size_t count) {
  const std::int64_t pos = scrollY + y;
  if (pos < 0) return -1;
  const std::int64_t row = pos / kRowHeight;
  if (static_cast<std::uint64_t>(row) >= count) return -1;
  return row;
}

std::int64_t ContentBottom(std::int64_t scrollY, std::size_t count) {
  const auto rows = static_cast<std::int64_t>(
      std::min<std::size_t>(count, std::numeric_limits<std::int64_t>::max() / kRowHeight));
  return std::max<std::int64_t>(0, rows * kRowHeight - scrollY);
}

int DraggedPanelWidth(int startWidth, int dx, int minWidth, int maxWidth) {
  const std::int64_t w = static_cast<std::int64_t>(startWidth) - dx;
  const std::int64_t hi = std::max(minWidth, maxWidth);
  return static_cast<int>(std::clamp<std::int64_t>(w, minWidth, hi));
}
