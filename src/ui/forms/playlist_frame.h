#pragma once
// TfrPlaylist: the playlist panel docked at the right of the main window. It
// owns the playlist (TPlaylistModel) and shows it: the splitter `split` on
// its left edge, and in `Bottom1` the bar `top` with the open, add and save
// buttons above the drawn rows `VT`. A click on a row plays it.
//
// Main thread only. The information thread's word that durations arrived is
// passed to the main thread, where the rows in view are painted again.

#include <QWidget>
#include <atomic>
#include <memory>

#include "playlist/playlist_model.h"
#include "ui/application/translatable.h"

class QToolButton;
class TPanelSplitter;
class TPlaylistView;

class TfrPlaylist : public QWidget, public TTranslatable {
  Q_OBJECT
 public:
  static constexpr int kMinWidth = 260;
  static constexpr int kTopHeight = 25;

  // openFile: the main window's OpenFile. options: the playlist's other
  // options (tests and benchmarks give their own duration readers); its
  // OpenFile, on_change and on_duration are the frame's.
  explicit TfrPlaylist(TPlaylistModel::TOpenFileEvent openFile, QWidget* parent = nullptr,
                       TPlaylistModel::Options options = {});
  ~TfrPlaylist() override;

  TPlaylistModel& Model() { return *fModel; }
  // Replaces (immediate) or extends the list with names: files, folders, M3U.
  void ParseList(const std::vector<std::string>& names, bool immediate);
  void ApplyTexts() override;
  TPlaylistView* View() const { return VT; }

 signals:
  // The buttons of `top`: what they open or save is the main window's.
  void OpenClicked();
  void AddClicked();
  void SaveClicked();

 private:
  QToolButton* AddTopButton(const char* name, int width);
  void VTNodeClick(std::int64_t index);
  void DurationsFilled();

  TPanelSplitter* split = nullptr;
  QWidget* Bottom1 = nullptr;
  QWidget* top = nullptr;
  QToolButton* btn_open = nullptr;
  QToolButton* btn_add = nullptr;
  QToolButton* btn_save = nullptr;
  TPlaylistView* VT = nullptr;
  // Set by the information thread when a duration arrives; the main thread
  // clears it when it repaints, so a burst of durations costs one repaint.
  std::atomic<bool> fDurationsPending{false};
  std::unique_ptr<TPlaylistModel> fModel;
};
