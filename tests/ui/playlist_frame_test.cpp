// The playlist panel: its drawn rows (checked on rendered images), clicks,
// durations that arrive from the information thread, its buttons and texts,
// and hostile names and lengths.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "app/texts/ui_texts.h"
#include "mouse.h"
#include "playlist/playlist_row.h"
#include "ui/forms/playlist_frame.h"
#include "ui/widgets/playlist_view.h"

namespace uitest {
namespace {

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QTest::qWait(5);
  }
  return true;
}

// Durations by file: the text for every path containing a key; each read
// waits while the gate is closed (at most 20 s).
struct TGate {
  std::mutex mu;
  std::condition_variable cv;
  bool open = true;
  std::atomic<int> reads{0};
  std::vector<std::pair<std::string, std::string>> texts;

  void Set(bool o) {
    {
      std::lock_guard lock(mu);
      open = o;
    }
    cv.notify_all();
  }
};

class TGatedReader : public TDurationReader {
 public:
  explicit TGatedReader(std::shared_ptr<TGate> gate) : gate_(std::move(gate)) {}
  std::optional<std::string> ReadDuration(const std::string& path) override {
    ++gate_->reads;
    std::unique_lock lock(gate_->mu);
    gate_->cv.wait_for(lock, std::chrono::seconds(20), [&] { return gate_->open; });
    for (const auto& [key, text] : gate_->texts)
      if (path.find(key) != std::string::npos) return text;
    return std::string("1000");
  }

 private:
  std::shared_ptr<TGate> gate_;
};

class PlaylistFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gate = std::make_shared<TGate>();
    TPlaylistModel::Options options;
    options.readers = [g = gate] { return std::make_unique<TGatedReader>(g); };
    frame = std::make_unique<TfrPlaylist>(
        [this](const std::string& path) { opened.push_back(path); }, nullptr, std::move(options));
    frame->resize(260, 400);
    frame->show();
  }
  void TearDown() override {
    gate->Set(true);
    frame.reset();
    QApplication::processEvents();
  }

  TPlaylistView* View() { return frame->View(); }
  TPlaylistModel& Model() { return frame->Model(); }

  QImage RenderRow(std::int64_t index, const TPlayListItem& item, int width = 243) {
    QImage img(width, kRowHeight, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    View()->DrawNode(p, QRect(0, 0, width, kRowHeight), index, item);
    return img;
  }

  std::shared_ptr<TGate> gate;
  std::vector<std::string> opened;
  std::unique_ptr<TfrPlaylist> frame;
};

// The pixels of a rendered row that are not its band: the band is the same
// across a row (past the current row's 3-pixel edge marker), so its colour at
// the right end of each pixel row is the background there.
QImage TextMask(const QImage& row) {
  QImage mask(row.size(), QImage::Format_Grayscale8);
  mask.fill(0);
  for (int y = 0; y < row.height(); ++y)
    for (int x = 3; x < row.width(); ++x)
      if (row.pixel(x, y) != row.pixel(row.width() - 1, y))
        mask.setPixel(x, y, qRgb(255, 255, 255));
  return mask;
}

struct TExpectedText {
  QString text;
  int pointSize;
  QRect rect;
  int flags;
};

// Where the given texts put ink, drawn on their own.
QImage ExpectedMask(const QFont& base, QSize size, const std::vector<TExpectedText>& texts) {
  QImage ink(size, QImage::Format_ARGB32_Premultiplied);
  ink.fill(Qt::transparent);
  QPainter p(&ink);
  p.setPen(Qt::white);
  for (const TExpectedText& t : texts) {
    QFont f = base;
    f.setPointSize(t.pointSize);
    p.setFont(f);
    p.drawText(t.rect, t.flags, t.text);
  }
  p.end();
  QImage mask(size, QImage::Format_Grayscale8);
  mask.fill(0);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 3; x < size.width(); ++x)
      if (qAlpha(ink.pixel(x, y)) > 0) mask.setPixel(x, y, qRgb(255, 255, 255));
  return mask;
}

// Intersection over union of two masks' ink.
double Overlap(const QImage& a, const QImage& b) {
  int both = 0, either = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const bool ia = qGray(a.pixel(x, y)) > 0, ib = qGray(b.pixel(x, y)) > 0;
      both += ia && ib;
      either += ia || ib;
    }
  return either == 0 ? 1.0 : static_cast<double>(both) / either;
}

// Within a few levels per channel (hinted glyphs seldom cover a pixel whole).
bool Near(const QColor& a, const QColor& b) {
  const bool near = std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
                    std::abs(a.blue() - b.blue()) <= 8;
  if (!near) ADD_FAILURE() << a.name().toStdString() << " is not " << b.name().toStdString();
  return near;
}

constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
constexpr int kRight = Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine;

std::vector<TExpectedText> RowTexts(const QString& title, const QString& ext, const QString& time,
                                    int width = 243) {
  std::vector<TExpectedText> t = {{title, 8, QRect(6, 2, width - 26, 17), kLeft}};
  if (!time.isEmpty()) {
    t.push_back({ext, 10, QRect(6, 19, width - 12, 17), kLeft});
    t.push_back({time, 10, QRect(6, 19, width - 12, 17), kRight});
  }
  return t;
}

// The colour of the most strongly inked pixel (the farthest from the band)
// within a rectangle of a rendered row.
QColor StrongestInk(const QImage& row, const QRect& r) {
  QRgb best = 0;
  int bestDistance = -1;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb bg = row.pixel(row.width() - 1, y), px = row.pixel(x, y);
      const int d = std::abs(qRed(px) - qRed(bg)) + std::abs(qGreen(px) - qGreen(bg)) +
                    std::abs(qBlue(px) - qBlue(bg));
      if (d > bestDistance) bestDistance = d, best = px;
    }
  return QColor(best);
}

TEST_F(PlaylistFrameTest, RowOfTrackMp3ShowsItsNumberNameExtensionAndDuration) {
  gate->texts = {{"Track", "5025678"}};
  Model().Add("/music/Track.Mp3");
  ASSERT_TRUE(WaitFor([&] { return Model().Item(0).mediainfo; }));
  const TPlayListItem item = Model().Item(0);
  EXPECT_EQ(item.name, "Track");
  EXPECT_EQ(item.ext, "Mp3");

  const QImage row = RenderRow(0, item);
  const QImage ink = TextMask(row);
  const QFont font = View()->font();
  EXPECT_GT(Overlap(ink, ExpectedMask(font, row.size(), RowTexts("1.  Track", "Mp3", "1:23:45"))),
            0.95);
  // The check tells texts apart.
  EXPECT_LT(Overlap(ink, ExpectedMask(font, row.size(), RowTexts("1. Track", "Mp3", "1:23:45"))),
            0.9);
  EXPECT_LT(Overlap(ink, ExpectedMask(font, row.size(), RowTexts("1.  Track", "MP3", "1:23:45"))),
            0.95);
  EXPECT_LT(Overlap(ink, ExpectedMask(font, row.size(), RowTexts("1.  Track", "Mp3", "1:23:46"))),
            0.99);

  // Row 0 is current: the duration in light blue; the extension in grey;
  // line 1 in white.
  EXPECT_TRUE(Near(StrongestInk(row, QRect(243 - 60, 19, 54, 17)), QColor(79, 207, 254)));
  EXPECT_TRUE(Near(StrongestInk(row, QRect(6, 19, 30, 17)), QColor(79, 79, 79)));
  EXPECT_TRUE(Near(StrongestInk(row, QRect(6, 2, 60, 17)), QColor(Qt::white)));
  // Another row's duration is white.
  const QImage other = RenderRow(1, item);
  EXPECT_TRUE(Near(StrongestInk(other, QRect(243 - 60, 19, 54, 17)), QColor(Qt::white)));
  EXPECT_GT(Overlap(TextMask(other),
                    ExpectedMask(font, row.size(), RowTexts("2.  Track", "Mp3", "1:23:45"))),
            0.95);
}

TEST_F(PlaylistFrameTest, ARowWithoutADurationShowsOnlyItsFirstLine) {
  gate->Set(false);
  Model().Add("/music/Track.Mp3");
  const QImage row = RenderRow(0, Model().Item(0));
  EXPECT_GT(Overlap(TextMask(row),
                    ExpectedMask(View()->font(), row.size(), RowTexts("1.  Track", "", ""))),
            0.95);
}

TEST_F(PlaylistFrameTest, DurationsAppearWithoutAClick) {
  gate->Set(false);
  Model().Add("/music/One.mp3");
  Model().Add("/music/Two.mp3");
  ASSERT_TRUE(WaitFor([&] { return gate->reads > 0; }));
  // A paint of the rows that happens once the durations are known.
  struct Watch : QObject {
    TPlaylistModel* model;
    bool paintedWithDurations = false;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint && model->Item(0).mediainfo && model->Item(1).mediainfo)
        paintedWithDurations = true;
      return false;
    }
  } watch;
  watch.model = &Model();
  View()->viewport()->installEventFilter(&watch);
  QApplication::processEvents();
  gate->Set(true);
  EXPECT_TRUE(WaitFor([&] { return watch.paintedWithDurations; }));
  View()->viewport()->removeEventFilter(&watch);
}

TEST_F(PlaylistFrameTest, AnItemRemovedWhileItsDurationIsReadKeepsTheNewListIntact) {
  gate->texts = {{"One", "7000"}, {"Two", "2000"}};
  gate->Set(false);
  Model().Add("/music/One.mp3");
  ASSERT_TRUE(WaitFor([&] { return gate->reads > 0; }));
  Model().ParseList({}, true);  // empties the list while One is being read
  Model().Add("/music/Two.mp3");
  gate->Set(true);
  ASSERT_TRUE(WaitFor([&] { return Model().Item(0).mediainfo; }));
  EXPECT_EQ(Model().Count(), 1u);
  EXPECT_EQ(Model().Item(0).name, "Two");
  EXPECT_NEAR(Model().Item(0).duration * 86400000.0, 2000, 1e-3);
  EXPECT_EQ(View()->Rows(), 1u);
  View()->viewport()->repaint();
}

TEST_F(PlaylistFrameTest, AClickPlaysTheRowAndMovesTheCurrentBand) {
  for (const char* n : {"/a/Zero.mp3", "/a/One.mp3", "/a/Two.mp3"}) Model().Add(n);
  QWidget* vp = View()->viewport();
  Click(vp, QPoint(40, 2 * kRowHeight + 10));
  ASSERT_EQ(opened, std::vector<std::string>{"/a/Two.mp3"});
  EXPECT_EQ(Model().Playeditem(), 2);
  EXPECT_EQ(View()->Current(), 2);
  EXPECT_TRUE(Model().Item(2).played);
  // Below the last row nothing is played.
  Click(vp, QPoint(40, 3 * kRowHeight + 10));
  EXPECT_EQ(opened.size(), 1u);
  // A press on one row and a release on another is no click.
  SendMouse(vp, QEvent::MouseButtonPress, QPoint(40, 5), Qt::LeftButton, Qt::LeftButton);
  SendMouse(vp, QEvent::MouseButtonRelease, QPoint(40, 40), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(opened.size(), 1u);

  // The current band moved to row 2; the even and odd bands alternate; the
  // background tile fills the rest.
  const QImage shot = vp->grab().toImage();
  const int right = vp->width() - 1;
  const QRgb current = shot.pixel(right, 2 * kRowHeight + 10);
  EXPECT_NE(shot.pixel(right, 10), current);
  EXPECT_NE(shot.pixel(right, kRowHeight + 10), shot.pixel(right, 10));
  const QImage tile(QStringLiteral(":/playlist/playlist_background.bmp"));
  ASSERT_FALSE(tile.isNull());
  EXPECT_EQ(shot.pixel(50, 3 * kRowHeight + 30), tile.pixel(50, 30));
}

TEST_F(PlaylistFrameTest, HostileNamesAndAHundredThousandRows) {
  gate->Set(false);
  const std::string longName = "/m/" + std::string(4000, 'x') + ".mp3";
  const std::string notUtf8 = "/m/\xff\xfe\xc3(bad\x80.mp3";
  Model().Add(longName);
  Model().Add(notUtf8);
  for (int i = 2; i < 100000; ++i) Model().Add("/m/f" + std::to_string(i) + ".mp3");
  ASSERT_EQ(View()->Rows(), 100000u);

  // Both hostile rows are drawn inside their line.
  for (std::int64_t i : {0, 1}) {
    const QImage ink = TextMask(RenderRow(i, Model().Item(static_cast<std::size_t>(i))));
    int inked = 0;
    for (int y = 0; y < ink.height(); ++y)
      for (int x = 0; x < ink.width(); ++x)
        if (qGray(ink.pixel(x, y)) > 0) {
          ++inked;
          EXPECT_LT(x, 243 - 20) << "row " << i;
        }
    EXPECT_GT(inked, 50) << "row " << i;
  }

  // Scrolled to the end, the last row is drawn and a click plays it.
  QScrollBar* bar = View()->verticalScrollBar();
  QWidget* vp = View()->viewport();
  // Rows that arrived out of view reach the scroll bar within a frame.
  ASSERT_TRUE(WaitFor([&] { return bar->maximum() == 100000 * kRowHeight - vp->height(); }));
  bar->setValue(bar->maximum());
  vp->repaint();
  const int lastTop = static_cast<int>(99999LL * kRowHeight - bar->value());
  ASSERT_GE(lastTop, 0);
  Click(vp, QPoint(40, lastTop + 10));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.back(), "/m/f99999.mp3");
  EXPECT_EQ(View()->RowAt(lastTop + kRowHeight + 1), -1);
}

TEST_F(PlaylistFrameTest, ButtonsAskTheMainWindowAndSpeakBothLanguages) {
  QSignalSpy open(frame.get(), &TfrPlaylist::OpenClicked);
  QSignalSpy add(frame.get(), &TfrPlaylist::AddClicked);
  QSignalSpy save(frame.get(), &TfrPlaylist::SaveClicked);
  auto* btnOpen = frame->findChild<QToolButton*>("btn_open");
  auto* btnAdd = frame->findChild<QToolButton*>("btn_add");
  auto* btnSave = frame->findChild<QToolButton*>("btn_save");
  ASSERT_TRUE(btnOpen && btnAdd && btnSave);
  btnOpen->click();
  btnAdd->click();
  btnAdd->click();
  btnSave->click();
  EXPECT_EQ(open.count(), 1);
  EXPECT_EQ(add.count(), 2);
  EXPECT_EQ(save.count(), 1);
  EXPECT_EQ(btnOpen->size(), QSize(92, 20));
  EXPECT_EQ(btnAdd->size(), QSize(66, 20));
  EXPECT_EQ(btnSave->size(), QSize(74, 20));
  EXPECT_EQ(btnOpen->toolTip(), QString::fromUtf8("открыть файлы"));
  SetActiveLanguage(kLanguageEnglish);
  frame->ApplyTexts();
  EXPECT_EQ(btnAdd->toolTip(), "Add to playlist");
  EXPECT_EQ(btnSave->toolTip(), "Save playlist");
  SetActiveLanguage(kLanguageBuiltIn);
  frame->ApplyTexts();
  EXPECT_EQ(btnSave->toolTip(), QString::fromUtf8("Сохранить плейлист"));
  EXPECT_EQ(frame->findChild<QWidget*>("top")->height(), 25);
  EXPECT_EQ(frame->findChild<QWidget*>("split")->width(), 10);
  EXPECT_EQ(View()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

}  // namespace
}  // namespace uitest
