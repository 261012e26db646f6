// The main window's popup menu and its commands: opening files and network
// addresses, saving the playlist, the language, stay on top, the picture
// proportions, the track menus, the file information and about windows, the
// update check and the site's help and support pages.
#include <QActionGroup>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>

#include "app/settings/settings_store.h"
#include "app/texts/ui_texts.h"
#include "app/window/open_filter.h"
#include "app/window/track_menu.h"
#include "playlist/file_information.h"
#include "playlist/media_info_library.h"
#include "ui/forms/about_form.h"
#include "ui/forms/file_info_form.h"
#include "ui/forms/playlist_frame.h"
#include "ui/main_window/main_window.h"
#include "ui/update/site_pages.h"
#include "ui/widgets/track_bar.h"
#include "ui/widgets/video_panel.h"

namespace {

// Language items carry this base plus their number (771, 772), and SetLanguage finds them back by
// that tag.
constexpr int kLanguageTagBase = 770;
// Proportion tags minus this base give the display mode: 71 gives 1 and 73 gives 3.
constexpr int kFillTagBase = 70;

QString Text(const std::string& key) { return QString::fromStdString(UiText(key)); }

// The Qt form of the dialog filter: "Name (*.a *.b)" entries.
QString QtFilter(const std::string& filter) {
  QStringList entries;
  for (const TDialogFilter& f : SplitDialogFilter(filter)) {
    QStringList patterns;
    for (const std::string& p : f.patterns) patterns << QString::fromStdString(p);
    entries << QStringLiteral("%1 (%2)").arg(QString::fromStdString(f.name), patterns.join(' '));
  }
  // Entries are joined with ";;", the separator Qt file dialogs expect: a filter named Video with
  // *.avi and *.mkv becomes "Video (*.avi *.mkv)".
  return entries.join(QStringLiteral(";;"));
}

}  // namespace

// The object name is what menuItem searches for and the tag is what FindMenuItemByTag compares.
// With a null handler the caller connects the action itself. The action belongs to the menu and
// goes with it.
QAction* TfrmMain::AddItem(QMenu* menu, const char* name, int tag, void (TfrmMain::*handler)()) {
  auto* item = new QAction(menu);
  item->setObjectName(QLatin1String(name));
  item->setProperty("tag", tag);
  if (handler) connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  menu->addAction(item);
  return item;
}

// Builds PopMenu and every item; menuItem and FindMenuItemByTag read PopMenu, so this must run
// before either is called.
void TfrmMain::BuildPopMenu() {
  PopMenu = new QMenu(this);
  PopMenu->setObjectName(QStringLiteral("PopMenu"));
  AddItem(PopMenu, "N18", 0, &TfrmMain::OpenFilesCommand);
  AddItem(PopMenu, "N20", 0, &TfrmMain::OpenAddressCommand);
  PopMenu->addSeparator();

  // The tag is set on the submenu's own action so FindMenuItemByTag reaches submenus as well; the
  // track menus are found this way.
  auto submenu = [this](const char* name, int tag) {
    auto* menu = new QMenu(PopMenu);
    menu->menuAction()->setObjectName(QLatin1String(name));
    menu->menuAction()->setProperty("tag", tag);
    PopMenu->addMenu(menu);
    return menu;
  };
  QMenu* z1 = submenu("Z1", 0);
  // A QActionGroup is exclusive by default, so checking one language unchecks the other.
  auto* languages = new QActionGroup(z1);
  for (auto [name, language] : {std::pair{"mnLang1", 1}, std::pair{"N22", 2}}) {
    QAction* item = AddItem(z1, name, kLanguageTagBase + language, nullptr);
    item->setCheckable(true);
    item->setActionGroup(languages);
    connect(item, &QAction::triggered, this,
            [this, language = language] { SetLanguage(language); });
  }
  menuItem("mnLang1")->setChecked(true);

  QMenu* n3 = submenu("N3", 0);
  QAction* associations = AddItem(n3, "N7", 0, nullptr);
  // The association window comes with the file associations.
  associations->setEnabled(false);
  QAction* onTop = AddItem(n3, "mnOnTOP", 0, &TfrmMain::StayOnTopClick);
  onTop->setCheckable(true);

  QMenu* n8 = submenu("N8", 999);
  auto* proportions = new QActionGroup(n8);
  for (auto [name, tag] : {std::pair{"N10", 71}, std::pair{"N1691", 73}}) {
    QAction* item = AddItem(n8, name, tag, nullptr);
    item->setCheckable(true);
    item->setActionGroup(proportions);
    connect(item, &QAction::triggered, this, [this, tag = tag] { ProportionsClick(tag); });
  }
  menuItem("N10")->setChecked(true);
  n8->addSeparator();
  AddItem(n8, "mnSet100prc", 0, &TfrmMain::Set100Click);
  AddItem(PopMenu, "N14", 0, &TfrmMain::TogglePlaylist);
  PopMenu->addSeparator();

  // Stays disabled until a file has opened, when WMPlayerOpened enables it.
  AddItem(PopMenu, "mnFileInfo", 0, &TfrmMain::FileInfoClick)->setEnabled(false);
  // These three start empty; BuildTrackMenus fills them.
  submenu("N21", kVideoTrackMenuTag);
  submenu("N1", kAudioTrackMenuTag);
  submenu("N2", kSubtitleTrackMenuTag);
  PopMenu->addSeparator();

  QMenu* n9 = submenu("N9", 0);
  AddItem(n9, "N17", 0, &TfrmMain::CheckUpdates);
  AddItem(n9, "N6", 0, &TfrmMain::HelpClick);
  AddItem(n9, "mnSupport", 0, &TfrmMain::SupportClick);
  AddItem(n9, "N5", 0, &TfrmMain::AboutClick);
  AddItem(PopMenu, "N4", 0, &TfrmMain::Quit);

  // FindMenuItemByTag returns this when no tag matches, so callers can check or query the result
  // without a null test; its menu() is null, which BuildTrackMenus skips.
  fOrphanItem = new QAction(this);
  fOrphanItem->setCheckable(true);
  // The video and the seek bar both open PopMenu at the click, mapped to screen coordinates.
  for (QWidget* w : {static_cast<QWidget*>(TV), static_cast<QWidget*>(progress)}) {
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint& p) { PopMenu->popup(w->mapToGlobal(p)); });
  }
}

// findChild searches recursively, so items of submenus, owned by submenus owned by PopMenu, are
// found too; an unknown name gives null.
QAction* TfrmMain::menuItem(const char* name) const {
  return PopMenu->findChild<QAction*>(QLatin1String(name));
}

// Depth first: a submenu's own action is compared before its contents. Many items carry tag 0, so
// a search for 0 returns the first of them.
QAction* TfrmMain::FindMenuItemByTag(int tag) {
  std::function<QAction*(QMenu*)> search = [&](QMenu* menu) -> QAction* {
    for (QAction* item : menu->actions()) {
      if (item->isSeparator()) continue;
      if (item->property("tag").toInt() == tag) return item;
      if (item->menu())
        if (QAction* found = search(item->menu())) return found;
    }
    return nullptr;
  };
  if (QAction* found = search(PopMenu)) return found;
  return fOrphanItem;
}

void TfrmMain::BuildTrackMenus() {
  // Without a player the lists are empty, which disables all three submenus.
  const TTrackMenus menus =
      Player ? ::BuildTrackMenus(Player->Streams, Player->StreamsCount) : TTrackMenus{};
  const std::pair<int, const std::vector<TTrackItem>*> lists[] = {
      {kVideoTrackMenuTag, &menus.video},
      {kAudioTrackMenuTag, &menus.audio},
      {kSubtitleTrackMenuTag, &menus.subtitles}};
  for (const auto& [tag, items] : lists) {
    QMenu* menu = FindMenuItemByTag(tag)->menu();
    if (!menu) continue;
    // Old items and their groups go before the new ones, so each call leaves one exclusive group
    // per menu.
    menu->clear();
    for (QActionGroup* old : menu->findChildren<QActionGroup*>()) delete old;
    auto* group = new QActionGroup(menu);
    for (const TTrackItem& t : *items) {
      auto* item = new QAction(menu);
      // The no-subtitles entry takes translated text instead of a stream caption.
      item->setText(t.tag == kNoSubtitlesTag ? Text("IDS_10") : QString::fromStdString(t.caption));
      item->setProperty("tag", t.tag);
      item->setCheckable(true);
      item->setChecked(t.checked);
      item->setActionGroup(group);
      connect(item, &QAction::triggered, this, [this, item] { TrackClick(item); });
      menu->addAction(item);
    }
    menu->menuAction()->setEnabled(!items->empty());
  }
}

void TfrmMain::TrackClick(QAction* item) {
  const int tag = item->property("tag").toInt();
  // The no-subtitles entry is never passed to SelectStream; only its check mark changes.
  if (tag != kNoSubtitlesTag && Player) Player->SelectStream(tag);
  item->setChecked(true);
}

void TfrmMain::SetLanguage(int language) {
  FindMenuItemByTag(kLanguageTagBase + language)->setChecked(true);
  SwitchLanguage(language);
  // What is saved is ActiveLanguage() after the switch, not the number passed in.
  WriteSetting("Language", ActiveLanguage(), false);
}

const std::string& TfrmMain::OpenFilter() {
  // Built once, in the language active at first use, and returned unchanged afterwards.
  if (fOpenFilter.empty()) fOpenFilter = BuildOpenFilter(ActiveLanguage());
  return fOpenFilter;
}

// Cancelling gives an empty list, which both callers treat as nothing to do.
QStringList TfrmMain::OpenDialogFiles() {
  return QFileDialog::getOpenFileNames(this, Text("TfrmMain.OpenDialog.Title"), QString(),
                                       QtFilter(OpenFilter()));
}

void TfrmMain::OpenFilesCommand() {
  const QStringList files = OpenDialogFiles();
  if (files.isEmpty()) return;
  std::vector<std::string> names;
  for (const QString& f : files) names.push_back(QFile::encodeName(f).toStdString());
  Playlist->ParseList(names, true);
}

void TfrmMain::AddFilesCommand() {
  const QStringList files = OpenDialogFiles();
  if (files.isEmpty()) return;
  std::vector<std::string> names;
  for (const QString& f : files) names.push_back(QFile::encodeName(f).toStdString());
  // False here, where OpenFilesCommand passes true, with the same names.
  Playlist->ParseList(names, false);
}

// Saving is offered only for a list that has something in it.
void TfrmMain::SavePlaylistCommand() {
  if (Playlist->Model().Count() == 0) return;
  QString path = QFileDialog::getSaveFileName(this, Text("TfrmMain.SaveDialog.Title"),
                                              QStringLiteral("playlist.m3u"),
                                              Text("TfrmMain.SaveDialog.Filter"));
  if (path.isEmpty()) return;
  // The extension is added only when none was typed: "list" becomes "list.m3u", while "list.pls"
  // is kept.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".m3u");
  SavePlaylistTo(path);
}

void TfrmMain::OpenAddressCommand() {
  bool ok = false;
  const QString address = QInputDialog::getText(this, Text("IDS_13"), Text("IDS_14"),
                                                QLineEdit::Normal, QString(), &ok);
  if (!ok || address.trimmed().isEmpty() || !Player) return;
  // The open waits for the server, at most the network time-out; the
  // cursor says so meanwhile.
  const QCursor windowCursor = cursor();
  const QCursor tvCursor = TV->cursor();
  setCursor(Qt::WaitCursor);
  TV->setCursor(Qt::WaitCursor);
  // Lets the wait cursor appear before the blocking open, while keeping user input out.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The address is recorded as the played file before the open, whether or not it succeeds.
  fPlayedFile = address.trimmed().toStdString();
  bool opened = false;
  // Any exception counts as failure, so the cursors below are always restored.
  try {
    opened = Player->OpenFile(fPlayedFile);
  } catch (...) {
    opened = false;
  }
  setCursor(windowCursor);
  TV->setCursor(tvCursor);
  if (!opened) ShowError(QString::fromStdString(Player->ErrorMessage));
}

void TfrmMain::StayOnTopClick() {
  // Qt has already flipped a checkable item's state when triggered fires, so this reads the new
  // choice, saved as 1 or 0.
  const bool onTop = menuItem("mnOnTOP")->isChecked();
  SetStayOnTop(onTop);
  WriteSetting("StayOnTop", onTop ? 1 : 0, false);
}

// Tag 71 sets mode 1 through kFillTagBase, then the window is refitted to the video in the new
// proportions.
void TfrmMain::ProportionsClick(int tag) {
  if (!Player) return;
  Player->SetFill(static_cast<TDisplayMode>(tag - kFillTagBase));
  FindMenuItemByTag(tag)->setChecked(true);
  set100percent(Player->RealVideoSize.cx, Player->RealVideoSize.cy);
}

void TfrmMain::Set100Click() {
  if (Player && Player->State().Has(psOpened))
    set100percent(Player->RealVideoSize.cx, Player->RealVideoSize.cy);
}

// Without the library nothing is shown. The window is made once and reused, and its text is
// replaced only when the read succeeds.
void TfrmMain::FileInfoClick() {
  if (!Player) return;
  try {
    const TFileInformation info =
        ReadFileInformation(MediaInfoDll(), DefaultMediaInfoPath(), Player->PlayedFile());
    if (info.status == TFileInformation::Status::kNoLibrary) return;
    if (!frFileInfo) frFileInfo = new TfrFileInfo(this);
    if (info.status == TFileInformation::Status::kOk)
      frFileInfo->SetText(QString::fromStdString(info.text));
    frFileInfo->exec();
  } catch (...) {
    // The information is optional.
  }
}

void TfrmMain::AboutClick() {
  // A fresh About window each time; on the first call the pointer is null and the delete does
  // nothing.
  delete frmAbout;
  frmAbout = new TfrmAbout(this);
  frmAbout->exec();
}

void TfrmMain::HelpClick() { OpenSitePage("help"); }

void TfrmMain::SupportClick() { OpenSitePage("support"); }

void TfrmMain::CheckUpdates() {
  // The update check is optional: with no function set, the item does nothing.
  if (fDeps.checkUpdates) fDeps.checkUpdates();
}
