// How playlist rows are drawn and found: bands, texts, layout, scrolling.
#include "playlist/playlist_row.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/date_time.h"

// The current row takes its own band; the others alternate by index. A current of -1 marks no row,
// so row 2 gets the even band.
TEST(PlaylistRow, BandOfTheStrip) {
  struct Case {
    std::int64_t row, current;
    int top;
  };
  const std::vector<Case> cases = {
      {0, 0, kStripCurrentTop}, {0, 3, kStripEvenTop}, {1, 3, kStripOddTop},
      {3, 3, kStripCurrentTop}, {4, 3, kStripEvenTop}, {99999, 0, kStripOddTop},
      {2, -1, kStripEvenTop},
  };
  for (const Case& c : cases) EXPECT_EQ(RowBandTop(c.row, c.current), c.top) << c.row;
}

TEST(PlaylistRow, TitleIsNumberDotTwoBlanksName) {
  EXPECT_EQ(RowTitle(0, "Track"), "1.  Track");
  // The shown number is the index plus one.
  EXPECT_EQ(RowTitle(99999, "x"), "100000.  x");
  EXPECT_EQ(RowTitle(4, ""), "5.  ");
  // Bytes that are not UTF-8 pass through untouched.
  EXPECT_EQ(RowTitle(0, "\xff\xfe"), "1.  \xff\xfe");
}

TEST(PlaylistRow, LongNamesAreCutAtACharacterBoundary) {
  const std::string ascii(4000, 'a');
  // ASCII is cut to exactly kRowNameLimit bytes.
  EXPECT_EQ(RowTitle(0, ascii), "1.  " + std::string(kRowNameLimit, 'a'));
  // "я" is two bytes: cutting at an odd byte count would split one.
  std::string cyrillic;
  for (int i = 0; i < 2000; ++i) cyrillic += "я";
  // Each "я" now starts at an odd offset, so a cut at an even byte count would fall inside one.
  cyrillic = "a" + cyrillic;  // every "я" now starts at an odd offset
  const std::string t = RowTitle(0, cyrillic);
  const std::string name = t.substr(4);
  EXPECT_LE(name.size(), kRowNameLimit);
  // An odd length is the leading "a" plus whole two-byte characters.
  EXPECT_EQ(name.size() % 2, 1u);  // "a" and whole two-byte characters
  EXPECT_EQ(name.substr(name.size() - 2), "я");
}

TEST(PlaylistRow, DurationIsShownOnlyWhenKnown) {
  struct Case {
    double days;
    std::string text;
  };
  // Values are in days; zero, negative, NaN and infinite give no text. 5025678 ms is 1 h 23 min
  // 45.678 s, shown as "1:23:45"; 400 ms shows as "0:00:00".
  const std::vector<Case> cases = {
      {0, ""},
      {-1, ""},
      {std::numeric_limits<double>::quiet_NaN(), ""},
      {std::numeric_limits<double>::infinity(), ""},
      {MillisecondsToDateTime(5025678), "1:23:45"},
      {MillisecondsToDateTime(61000), "0:01:01"},
      {MillisecondsToDateTime(400), "0:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(RowDuration(c.days), c.text) << c.days;
}

TEST(PlaylistRow, LinesSitWhereTheRowPutsThem) {
  const TRowLayout l = LayoutRow(0, 72, 243, kRowHeight);
  // The title sits 2 pixels below the row top at 72 and 6 pixels in; the detail line starts at 74
  // + 17 = 91 and is 14 pixels wider.
  EXPECT_EQ(l.title, (TRowRect{6, 74, 217, 17}));
  EXPECT_EQ(l.detail, (TRowRect{6, 91, 231, 17}));
  const TRowLayout narrow = LayoutRow(0, 0, 10, kRowHeight);
  // A row 10 pixels wide clamps both widths to 0 rather than going negative.
  EXPECT_EQ(narrow.title.width, 0);
  EXPECT_EQ(narrow.detail.width, 0);
}

TEST(PlaylistRow, OnlyVisibleRowsArePainted) {
  struct Case {
    const char* what;
    std::int64_t scroll;
    int height;
    std::size_t count;
    TVisibleRows rows;
  };
  // Rows are 36 pixels high. 500 / 36 rounds up to 14 rows, and scrolling 18 pixels exposes a
  // 15th. The end of the list clamps to count, and a negative scroll counts as 0.
  const std::vector<Case> cases = {
      {"empty list", 0, 500, 0, {0, 0}},
      {"top of a long list", 0, 500, 100000, {0, 14}},
      {"exactly 14 rows high", 0, 504, 100000, {0, 14}},
      {"half a row scrolled", 18, 504, 100000, {0, 15}},
      {"end of the list", 99990 * 36, 504, 100000, {99990, 100000}},
      {"short list", 0, 500, 3, {0, 3}},
      {"no height", 0, 0, 10, {0, 0}},
      {"negative scroll", -50, 72, 10, {0, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleRows(c.scroll, c.height, c.count), c.rows) << c.what;
}

TEST(PlaylistRow, PointsFallOnRows) {
  EXPECT_EQ(RowAt(0, 0, 3), 0);
  EXPECT_EQ(RowAt(0, 35, 3), 0);
  EXPECT_EQ(RowAt(0, 36, 3), 1);
  // Three rows end at 3 × 36 = 108, so y = 108 is past the last row.
  EXPECT_EQ(RowAt(0, 108, 3), -1);  // the background below the last row
  EXPECT_EQ(RowAt(36 * 50000, 10, 100000), 50000);
  EXPECT_EQ(RowAt(0, -1, 3), -1);
  EXPECT_EQ(ContentBottom(0, 3), 108);
  // 3 × 36 − 100 = 8; scrolling past the content gives 0.
  EXPECT_EQ(ContentBottom(100, 3), 8);
  EXPECT_EQ(ContentBottom(500, 3), 0);
}

TEST(PlaylistRow, SplitterDragKeepsTheMinimum) {
  // A leftward drag of 40 widens the panel from 260 to 300. A rightward drag would give 220 and is
  // held at the minimum; 900 is capped at 600.
  EXPECT_EQ(DraggedPanelWidth(260, -40, 260, 600), 300);
  EXPECT_EQ(DraggedPanelWidth(260, 40, 260, 600), 260);
  EXPECT_EQ(DraggedPanelWidth(500, -400, 260, 600), 600);
  EXPECT_EQ(DraggedPanelWidth(260, -40, 260, 100), 260);  // no room: the minimum
}
