#pragma once
// TfrPlaylist: the playlist panel docked at the right of the main window. It
// owns the playlist (TPlaylistModel) and shows its items as a list in which
// the current item is marked; a click plays a row.
//
// Main thread only; the playlist's change signal arrives there too.

#include <QAbstractListModel>
#include <QWidget>
#include <memory>

#include "playlist/playlist_model.h"
#include "ui/application/translatable.h"

class QLabel;
class QListView;

// The playlist's items as rows of a list view, read by index when drawn.
class TPlaylistRows : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit TPlaylistRows(QObject* parent = nullptr) : QAbstractListModel(parent) {}
  void SetModel(const TPlaylistModel* model) { fModel = model; }
  // The playlist now has `rows` rows and `current` is its current row.
  void Changed(std::size_t rows, std::int64_t current);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  const TPlaylistModel* fModel = nullptr;
  int fRows = 0;
  std::int64_t fCurrent = -1;
};

class TfrPlaylist : public QWidget, public TTranslatable {
  Q_OBJECT
 public:
  explicit TfrPlaylist(TPlaylistModel::TOpenFileEvent openFile, QWidget* parent = nullptr);
  ~TfrPlaylist() override;

  TPlaylistModel& Model() { return *fModel; }
  // Replaces (immediate) or extends the list with names: files, folders, M3U.
  void ParseList(const std::vector<std::string>& names, bool immediate);
  void ApplyTexts() override;
  QListView* View() const { return fView; }

 private:
  TPlaylistRows* fRows;
  QLabel* fHeader;
  QLabel* fEmpty;
  QListView* fView;
  std::unique_ptr<TPlaylistModel> fModel;
};
