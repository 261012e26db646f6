#pragma once
// How a playlist row is drawn: its band of the row strip, its two lines of
// text and where they go, which rows a scrolled view shows and which row a
// point falls on. Rows are 36 pixels high; row i shows item i.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kRowHeight = 36;

// The row strip: three bands of kRowHeight pixels, at these tops.
inline constexpr int kStripCurrentTop = 0;
inline constexpr int kStripEvenTop = 38;
inline constexpr int kStripOddTop = 76;

// Names longer than this many bytes are cut (at a character boundary) before
// they are measured and elided: a row shows a few dozen characters anyway.
inline constexpr std::size_t kRowNameLimit = 1024;

// The top of the strip's band for row `row` when `current` is the current
// row: the current band, else the even or the odd one.
int RowBandTop(std::int64_t row, std::int64_t current);

// Line 1: the row's number (row + 1), a dot, two blanks and the name, the
// name cut to kRowNameLimit bytes.
std::string RowTitle(std::int64_t row, std::string_view name);

// The right-hand part of line 2: the duration (days) as "h:nn:ss"; empty
// when the duration is not known (0 or less, or not a number), in which case
// line 2 is not drawn at all.
std::string RowDuration(double days);

struct TRowRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const TRowRect&) const = default;
};

// The rectangles of the two lines in a cell at (left, top) of width x
// height: line 1 from 6 px right of and 2 px below the corner, width - 26
// wide; line 2 from 6 px right and 19 px below, width - 12 wide. Widths
// never go below 0.
struct TRowLayout {
  TRowRect title;
  TRowRect detail;
};
TRowLayout LayoutRow(int left, int top, int width, int height);

// The rows [first, end) that a view of `viewportHeight` pixels, scrolled
// down by `scrollY` pixels, shows of `count` rows.
struct TVisibleRows {
  std::int64_t first = 0;
  std::int64_t end = 0;
  bool operator==(const TVisibleRows&) const = default;
};
TVisibleRows VisibleRows(std::int64_t scrollY, int viewportHeight, std::size_t count);

// The row under y (view coordinates) in a view scrolled by scrollY, or -1
// below the last row and above the first.
std::int64_t RowAt(std::int64_t scrollY, int y, std::size_t count);

// Where the view's content ends (the first pixel below the last row) in view
// coordinates, at least 0; the tiled background fills from there down.
std::int64_t ContentBottom(std::int64_t scrollY, std::size_t count);

// The panel's width after its splitter was dragged by dx pixels (to the left
// is negative, which widens the panel docked at the right) from startWidth,
// kept within minWidth ... maxWidth (maxWidth below minWidth counts as
// minWidth).
int DraggedPanelWidth(int startWidth, int dx, int minWidth, int maxWidth);
