#include "ui/forms/playlist_frame.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/texts/ui_texts.h"
#include "ui/skin/skin.h"
#include "ui/widgets/panel_splitter.h"
#include "ui/widgets/playlist_view.h"

namespace {

// The bar above the rows, in the skin's panel shading.
class TTopBar : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, skin::kPanel.lighter(112));
    g.setColorAt(1, skin::kPanel);
    p.fillRect(rect(), g);
    p.fillRect(QRect(0, height() - 1, width(), 1), skin::kWindow);
  }
};

QString Text(const char* key) { return QString::fromStdString(UiText(key)); }

}  // namespace

TfrPlaylist::TfrPlaylist(TPlaylistModel::TOpenFileEvent openFile, QWidget* parent,
                         TPlaylistModel::Options options)
    : QWidget(parent) {
  setObjectName(QStringLiteral("Playlist"));
  setMinimumWidth(kMinWidth);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  split = new TPanelSplitter(this, kMinWidth, this);
  row->addWidget(split);

  Bottom1 = new QWidget(this);
  Bottom1->setObjectName(QStringLiteral("Bottom1"));
  row->addWidget(Bottom1, 1);
  auto* column = new QVBoxLayout(Bottom1);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  top = new TTopBar(Bottom1);
  top->setObjectName(QStringLiteral("top"));
  top->setFixedHeight(kTopHeight);
  auto* buttons = new QHBoxLayout(top);
  buttons->setContentsMargins(4, 2, 4, 3);
  buttons->setSpacing(3);
  btn_open = AddTopButton("btn_open", 92);
  btn_add = AddTopButton("btn_add", 66);
  btn_save = AddTopButton("btn_save", 74);
  for (QToolButton* b : {btn_open, btn_add, btn_save}) buttons->addWidget(b);
  buttons->addStretch(1);
  column->addWidget(top);

  VT = new TPlaylistView(Bottom1);
  column->addWidget(VT, 1);

  connect(btn_open, &QToolButton::clicked, this, &TfrPlaylist::OpenClicked);
  connect(btn_add, &QToolButton::clicked, this, &TfrPlaylist::AddClicked);
  connect(btn_save, &QToolButton::clicked, this, &TfrPlaylist::SaveClicked);
  connect(VT, &TPlaylistView::NodeClicked, this, &TfrPlaylist::VTNodeClick);

  options.OpenFile = std::move(openFile);
  options.on_change = [this](std::size_t rows, std::int64_t current) {
    VT->SetRows(rows, current);
  };
  // On the information thread: only a flag and, for the first of a burst, a
  // queued call to the main thread (dropped if the frame is gone by then;
  // the model, and with it the thread, ends before the frame's members).
  options.on_duration = [this](std::size_t) {
    if (!fDurationsPending.exchange(true))
      QMetaObject::invokeMethod(this, &TfrPlaylist::DurationsFilled, Qt::QueuedConnection);
  };
  fModel = std::make_unique<TPlaylistModel>(std::move(options));
  VT->SetSource([model = fModel.get()](std::size_t i) { return model->Item(i); });
  VT->SetRows(fModel->Count(), fModel->Playeditem());
  ApplyTexts();
}

// The model goes first: it joins its threads while the view still exists.
TfrPlaylist::~TfrPlaylist() { fModel.reset(); }

// The buttons carry their captions (their hints say more), as wide as the
// captions of both languages need.
QToolButton* TfrPlaylist::AddTopButton(const char* name, int width) {
  auto* b = new QToolButton(top);
  b->setObjectName(QLatin1String(name));
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setFixedSize(width, 20);
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral(
      "QToolButton { padding: 0px 2px; font-size: 11px; color: #d7dbe2; border-radius: 4px;"
      " background: #2b2f38; border: 1px solid #353a45; }"
      "QToolButton:hover { background: #3a3f4a; color: white; }"
      "QToolButton:pressed { background: #45a8ff; color: white; }"));
  return b;
}

void TfrPlaylist::ParseList(const std::vector<std::string>& names, bool immediate) {
  fModel->ParseList(names, immediate);
}

void TfrPlaylist::ApplyTexts() {
  btn_open->setText(Text("TfrPlaylist.btn_open.Caption"));
  btn_open->setToolTip(Text("TfrPlaylist.btn_open.Hint"));
  btn_add->setText(Text("TfrPlaylist.btn_add.Caption"));
  btn_add->setToolTip(Text("TfrPlaylist.btn_add.Hint"));
  btn_save->setText(Text("TfrPlaylist.btn_save.Caption"));
  btn_save->setToolTip(Text("TfrPlaylist.btn_save.Hint"));
  VT->SetEmptyText(Text("TfrPlaylist.VT.EmptyText"));
}

void TfrPlaylist::VTNodeClick(std::int64_t index) { fModel->Play(index); }

void TfrPlaylist::DurationsFilled() {
  fDurationsPending.store(false);
  VT->Refresh();
}
