#include "ui/forms/playlist_frame.h"

#include <QFont>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

#include "app/texts/ui_texts.h"
#include "ui/skin/skin.h"

void TPlaylistRows::Changed(std::size_t rows, std::int64_t current) {
  const int count = static_cast<int>(std::min<std::size_t>(rows, INT32_MAX));
  if (count > fRows) {
    beginInsertRows({}, fRows, count - 1);
    fRows = count;
    endInsertRows();
  } else if (count < fRows) {
    beginResetModel();
    fRows = count;
    endResetModel();
  }
  if (current != fCurrent) {
    const std::int64_t old = fCurrent;
    fCurrent = current;
    for (std::int64_t row : {old, current})
      if (row >= 0 && row < fRows)
        emit dataChanged(index(static_cast<int>(row)), index(static_cast<int>(row)));
  }
}

int TPlaylistRows::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : fRows;
}

QVariant TPlaylistRows::data(const QModelIndex& index, int role) const {
  if (!fModel || !index.isValid() || index.row() >= fRows) return {};
  const bool current = index.row() == fCurrent;
  switch (role) {
    case Qt::DisplayRole: {
      const TPlayListItem item = fModel->Item(static_cast<std::size_t>(index.row()));
      QString text =
          QStringLiteral("%1.  %2").arg(index.row() + 1).arg(QString::fromStdString(item.name));
      if (!item.ext.empty()) text += QStringLiteral("  ·  ") + QString::fromStdString(item.ext);
      return text;
    }
    case Qt::ToolTipRole:
      return QString::fromStdString(fModel->Item(static_cast<std::size_t>(index.row())).FilePath);
    case Qt::ForegroundRole:
      return current ? skin::kAccent : skin::kText;
    case Qt::FontRole: {
      QFont font;
      font.setBold(current);
      return font;
    }
    default:
      return {};
  }
}

TfrPlaylist::TfrPlaylist(TPlaylistModel::TOpenFileEvent openFile, QWidget* parent)
    : QWidget(parent),
      fRows(new TPlaylistRows(this)),
      fHeader(new QLabel(this)),
      fEmpty(new QLabel(this)),
      fView(new QListView(this)) {
  setObjectName(QStringLiteral("Playlist"));
  setMinimumWidth(260);
  setAutoFillBackground(true);
  fHeader->setStyleSheet(QStringLiteral("QLabel { color: #8a909c; padding: 6px 8px; }"));
  fEmpty->setAlignment(Qt::AlignCenter);
  fEmpty->setWordWrap(true);
  fEmpty->setStyleSheet(QStringLiteral("QLabel { color: #8a909c; padding: 20px; }"));
  fView->setObjectName(QStringLiteral("VT"));
  fView->setModel(fRows);
  fView->setUniformItemSizes(true);
  fView->setFocusPolicy(Qt::NoFocus);
  fView->setSelectionMode(QAbstractItemView::NoSelection);
  fView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(fHeader);
  layout->addWidget(fEmpty, 1);
  layout->addWidget(fView, 1);
  fView->hide();

  TPlaylistModel::Options options;
  options.OpenFile = std::move(openFile);
  options.on_change = [this](std::size_t rows, std::int64_t current) {
    fRows->Changed(rows, current);
    fEmpty->setVisible(rows == 0);
    fView->setVisible(rows != 0);
  };
  fModel = std::make_unique<TPlaylistModel>(std::move(options));
  fRows->SetModel(fModel.get());
  connect(fView, &QListView::clicked, this,
          [this](const QModelIndex& index) { fModel->Play(index.row()); });
  ApplyTexts();
}

// The model goes first: it joins its threads while the rows still exist.
TfrPlaylist::~TfrPlaylist() { fModel.reset(); }

void TfrPlaylist::ParseList(const std::vector<std::string>& names, bool immediate) {
  fModel->ParseList(names, immediate);
}

void TfrPlaylist::ApplyTexts() {
  fHeader->setText(QString::fromStdString(UiText("Playlist.Caption")).toUpper());
  fEmpty->setText(QString::fromStdString(UiText("Playlist.Empty")));
}
