// The main window's creation, layout, settings and end.
#include "ui/main_window/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QVBoxLayout>
#include <chrono>
#include <filesystem>
#include <vector>

#include <QAction>
#include <QMenu>
#include "app/command_line/process_command_line.h"
#include "app/settings/settings_store.h"
#include "app/settings/window_placement.h"
#include "app/texts/ui_texts.h"
#include "app/window/bar_value.h"
#include "app/window/resume_rule.h"
#include "engine/engine_config.h"
#include "ui/desktop/null_desktop_session.h"
#include "ui/display/component_monitors.h"
#include "ui/forms/dsp_form.h"
#include "ui/forms/error_form.h"
#include "ui/forms/fscreen.h"
#include "ui/forms/playlist_frame.h"
#include "ui/forms/video_form.h"
#include "ui/skin/skin.h"
#include "ui/skin/skin_button.h"
#include "ui/widgets/track_bar.h"
#include "ui/widgets/video_panel.h"

namespace {

constexpr int kInitialClientWidth = 885;
constexpr int kInitialClientHeight = 546;
constexpr int kPlaylistWidth = 260;
constexpr int kStripHeight = 16;

// Takes the folder of the running executable from the /proc/self/exe link, or "." when the link
// can't be read, so the path then depends on the working directory. For example, an executable at
// /opt/lumora/lumora gives "/opt/lumora/" plus the filters folder name plus "/". The result ends
// with a slash, as the deps require.
std::string DefaultFiltersPath() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::string dir = ec ? std::string(".") : exe.parent_path().string();
  return dir + "/" + kFiltersFolderName + "/";
}

// Milliseconds of the steady clock, cut to 32 bits, so the value wraps after about 49.7 days. It
// is unaffected by changes of the wall clock.
std::uint32_t SteadyTickCount() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The label starts at "0:00:00" and keeps a minimum width of 46, so short times don't narrow it
// and shift the progress bar.
QLabel* TimeLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(QStringLiteral("0:00:00"), parent);
  label->setObjectName(QLatin1String(name));
  label->setStyleSheet(QStringLiteral("QLabel { color: #8a909c; font-size: 11px; }"));
  label->setMinimumWidth(46);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// Moves each widget into a new margin-free row and sizes the row to its content. The rows live in
// Bottom, which has no layout, so CentreBottom places them by hand using these natural sizes.
QWidget* Row(QWidget* parent, const std::vector<QWidget*>& widgets, int spacing) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* w : widgets) {
    w->setParent(row);
    layout->addWidget(w, 0, Qt::AlignVCenter);
  }
  row->adjustSize();
  return row;
}

}  // namespace

// fDeps is declared before fDesktop, so the session is moved out of the already-moved deps. Empty
// deps are filled with defaults before anything uses them.
TfrmMain::TfrmMain(TMainWindowDeps deps)
    : fDeps(std::move(deps)), fDesktop(std::move(fDeps.desktopSession)) {
  if (!fDesktop) fDesktop = std::make_unique<TNullDesktopSession>();
  if (fDeps.filtersPath.empty()) fDeps.filtersPath = DefaultFiltersPath();
  if (!fDeps.tickCount) fDeps.tickCount = SteadyTickCount;
  setObjectName(QStringLiteral("TfrmMain"));
  // The message target is created before BuildLayout and FormCreate, because the player is built
  // with it as the receiver of its notifications.
  fHandle = CreateMessageWindow(
      [this](HWND h, UINT m, WPARAM w, LPARAM l) { return WindowProc(h, m, w, l); });
  BuildLayout();
  FScreen = new TFScreen;
  auto changed = [this] { fOutput->DisplayChanged(); };
  auto arrivedOrRemoved = [this] { fOutput->RefreshTvButton(); };
  // Both callbacks reach fOutput, which exists only from the next statement on. They must not be
  // called while the monitor system is being created.
  MultiMon = fDeps.monitors ? fDeps.monitors(changed, arrivedOrRemoved)
                            : MakeComponentMonitors(changed, arrivedOrRemoved);
  fOutput = std::make_unique<TOutputSwitch>(*MultiMon, static_cast<IOutputView&>(*this));
  // FormCreate needs TV from BuildLayout and fOutput from above. CreateForms needs the player that
  // FormCreate builds, so this order can't change.
  FormCreate();
  CreateForms();
}

TfrmMain::~TfrmMain() {
  // An output this program attached for TV output goes with it.
  fOutput->WindowDestroyed();
  // The session lets go of the desktop (keys, inhibitions, the bus) before
  // the player it reports on goes.
  if (fDesktopAttached) fDesktop->Detach();
  fDesktopAttached = false;
  fDesktop.reset();
  Timer.stop();
  // The settings windows use the player: they go before it.
  delete DSP_Form;
  DSP_Form = nullptr;
  delete Form_Video;
  Form_Video = nullptr;
  // WriteSettings reads the player, so the settings are written only when one was built. A window
  // whose player failed stores nothing.
  if (Player) {
    Player->CloseFile();
    WriteSettings();
  }
  // The playlist's threads end before the player and the message target go.
  delete Playlist;
  Playlist = nullptr;
  Player.reset();
  delete FScreen;
  // The message target goes last, after every object that could still post to it.
  DestroyMessageWindow(fHandle);
}

TSkinButton* TfrmMain::AddButton(QWidget* parent, const char* name, const char* image) {
  auto* b = new TSkinButton(QLatin1String(name), QLatin1String(image), parent);
  return b;
}

// Builds the client as a column: the video panel and the playlist side by side take all spare
// height, and below them sits the fixed-height control panel with the time strip and the button
// rows.
void TfrmMain::BuildLayout() {
  setMinimumSize(440, 240);
  setFocusPolicy(Qt::StrongFocus);
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  setCentralWidget(client);
  auto* column = new QVBoxLayout(client);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* upper = new QHBoxLayout;
  upper->setSpacing(0);
  column->addLayout(upper, 1);

  TV = new TVideoPanel(client);
  upper->addWidget(TV, 1);
  // A path chosen in the playlist comes back through this callback and is opened with OpenFile.
  Playlist = new TfrPlaylist([this](const std::string& path) { OpenFile(path); }, client);
  // Its splitter changes the width from there.
  Playlist->setFixedWidth(kPlaylistWidth);
  Playlist->hide();
  upper->addWidget(Playlist);

  panel = new QWidget(client);
  panel->setObjectName(QStringLiteral("panel"));
  panel->setFixedHeight(kPanelHeight);
  panel->setAutoFillBackground(true);
  QPalette pp = panel->palette();
  pp.setColor(QPalette::Window, skin::kPanel);
  panel->setPalette(pp);
  column->addWidget(panel);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(6, 2, 6, 0);
  panelLayout->setSpacing(0);

  auto* strip = new QHBoxLayout;
  strip->setSpacing(6);
  TimePos = TimeLabel("TimePos", panel);
  TimeAll = TimeLabel("TimeAll", panel);
  progress = new TTrackBar(QStringLiteral("progress"), panel);
  progress->setFixedHeight(kStripHeight);
  strip->addWidget(TimePos);
  strip->addWidget(progress, 1);
  strip->addWidget(TimeAll);
  panelLayout->addLayout(strip);

  // Bottom has no layout of its own. Its three rows are placed by CentreBottom, which the event
  // filter calls on every resize of Bottom.
  Bottom = new QWidget(panel);
  Bottom->setObjectName(QStringLiteral("Bottom"));
  panelLayout->addWidget(Bottom, 1);

  shuffle_button = AddButton(Bottom, "shuffle_button", "shuffle");
  backward_button = AddButton(Bottom, "backward_button", "prev");
  play_button = new TSkinButton(QStringLiteral("play_button"), QStringLiteral("play"), Bottom, 26);
  forward_button = AddButton(Bottom, "forward_button", "next");
  repeat_button = AddButton(Bottom, "repeat_button", "repeat");
  equalizer_button = AddButton(Bottom, "equalizer_button", "equalizer");
  video_settings_button = AddButton(Bottom, "video_settings_button", "videoSettings");
  for (TSkinButton* b : {shuffle_button, backward_button, forward_button, repeat_button,
                         equalizer_button, video_settings_button})
    b->setIconSize(QSize(18, 18));
  Bottom_center = Row(Bottom,
                      {shuffle_button, backward_button, play_button, forward_button, repeat_button,
                       equalizer_button, video_settings_button},
                      2);
  Bottom_center->setObjectName(QStringLiteral("Bottom_center"));

  load_button = AddButton(Bottom, "load_button", "load");
  playlist_button = AddButton(Bottom, "playlist_button", "playlist");
  tv_button = AddButton(Bottom, "tv_button", "toTv");
  FullScr_button = AddButton(Bottom, "FullScr_button", "fullScrn");
  hq_button = AddButton(Bottom, "hq_button", "hq");
  AMP_button = AddButton(Bottom, "AMP_button", "highVol");
  volume_button = AddButton(Bottom, "volume_button", "volume");
  for (TSkinButton* b : {load_button, playlist_button, tv_button, FullScr_button, hq_button,
                         AMP_button, volume_button})
    b->setIconSize(QSize(18, 18));
  volume_gauge = new TTrackBar(QStringLiteral("volume_gauge"), Bottom);
  volume_gauge->setFixedSize(86, kStripHeight);
  auto* left = Row(Bottom, {load_button, playlist_button, tv_button, FullScr_button}, 0);
  left->setObjectName(QStringLiteral("Bottom_left"));
  auto* right = Row(Bottom, {hq_button, AMP_button, volume_button, volume_gauge}, 0);
  right->setObjectName(QStringLiteral("Bottom_right"));
  // Resizes of Bottom recentre the buttons. Resizes of the client re-place the floating panel in
  // fullscreen.
  Bottom->installEventFilter(this);
  client->installEventFilter(this);
  // Native, so that it can float over the picture's native window.
  panel->setAttribute(Qt::WA_NativeWindow);

  connect(play_button, &QToolButton::clicked, this, [this] { play_buttonClick(); });
  connect(backward_button, &QToolButton::clicked, this, [this] { Playlist->Model().Prev(); });
  connect(forward_button, &QToolButton::clicked, this, [this] { Playlist->Model().Next(); });
  connect(shuffle_button, &QToolButton::clicked, this, [this] { shuffle_buttonClick(); });
  connect(repeat_button, &QToolButton::clicked, this, [this] { repeat_buttonClick(); });
  connect(load_button, &QToolButton::clicked, this, [this] { OpenFilesCommand(); });
  connect(playlist_button, &QToolButton::clicked, this, [this] { TogglePlaylist(); });
  connect(FullScr_button, &QToolButton::clicked, this, [this] { ToFullScreen(); });
  connect(tv_button, &QToolButton::clicked, this, [this] { tv_buttonClick(); });
  connect(volume_button, &QToolButton::clicked, this, [this] { volume_buttonClick(); });
  // Only 0 turns into 1; any other value, for example a stored 2, turns into 0.
  connect(AMP_button, &QToolButton::clicked, this, [this] { SetAMP(fAMPs == 0 ? 1 : 0); });
  connect(hq_button, &QToolButton::clicked, this, [this] { SetHQ(fHQ == 0 ? 1 : 0); });
  connect(equalizer_button, &QToolButton::clicked, this, [this] { equalizer_buttonClick(); });
  connect(video_settings_button, &QToolButton::clicked, this,
          [this] { video_settings_buttonClick(); });
  connect(Playlist, &TfrPlaylist::OpenClicked, this, [this] { OpenFilesCommand(); });
  connect(Playlist, &TfrPlaylist::AddClicked, this, [this] { AddFilesCommand(); });
  connect(Playlist, &TfrPlaylist::SaveClicked, this, [this] { SavePlaylistCommand(); });
  connect(progress, &TTrackBar::Pressed, this, &TfrmMain::progressPressed);
  // The progress bar follows every move, held or not. The volume gauge below changes only while
  // the button is held.
  connect(progress, &TTrackBar::Moved, this, [this](int x, int w, bool) { progressMoved(x, w); });
  connect(progress, &TTrackBar::Released, this, &TfrmMain::progressReleased);
  connect(volume_gauge, &TTrackBar::Pressed, this, &TfrmMain::volume_gaugeSet);
  connect(volume_gauge, &TTrackBar::Moved, this, [this](int x, int w, bool held) {
    if (held) volume_gaugeSet(x, w);
  });
  connect(TV, &TVideoPanel::MouseUp, this, &TfrmMain::TVMouseUp);
  connect(TV, &TVideoPanel::Click, this, &TfrmMain::TVClick);
  connect(TV, &TVideoPanel::DoubleClick, this, &TfrmMain::TVDblClick);
  connect(TV, &TVideoPanel::MouseMove, this, &TfrmMain::TVMouseMove);

  BuildPopMenu();
  // The timer is only set up here; FormCreate starts it once the player exists.
  Timer.setInterval(kTimerMs);
  connect(&Timer, &QTimer::timeout, this, &TfrmMain::TimerTimer);
  resize(kInitialClientWidth, kInitialClientHeight);
  // Needs PopMenu from BuildPopMenu and every button above, since it looks them up by object name.
  ApplyTexts();
}

void TfrmMain::ApplyTexts() {
  // Once a file has been played, its title is left as it is.
  if (fPlayedFile.empty()) setWindowTitle(QString::fromStdString(UiText("TfrmMain.Caption")));
  // Each button's tooltip key is built from its object name, for example load_button reads
  // "TfrmMain.load_button.Hint". The TV button is left out because ShowTvButton gives it the text
  // for its current state.
  for (TSkinButton* b : findChildren<TSkinButton*>())
    if (b != tv_button)
      b->setToolTip(
          QString::fromStdString(UiText("TfrmMain." + b->objectName().toStdString() + ".Hint")));
  volume_gauge->setToolTip(QString::fromStdString(UiText("TfrmMain.volume_gauge.Hint")));
  ShowTvButton(fTvButtonOn);
  // Named items take "TfrmMain.<name>.Caption". Unnamed items with tag 999 that open no submenu
  // all share the text IDS_10.
  for (QAction* item : PopMenu->findChildren<QAction*>()) {
    if (!item->objectName().isEmpty())
      item->setText(QString::fromStdString(
          UiText("TfrmMain." + item->objectName().toStdString() + ".Caption")));
    else if (item->property("tag").toInt() == 999 && !item->menu())
      item->setText(QString::fromStdString(UiText("IDS_10")));
  }
}

// The equalizer and picture windows, created once after the player and
// hidden until their buttons show them.
void TfrmMain::CreateForms() {
  // The settings windows hold a reference to the player, so none are made when it could not be
  // built.
  if (!Player) return;
  DSP_Form = new TDSP_Form(*Player, this);
  Form_Video = new TForm_Video(*Player, this);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Bottom && event->type() == QEvent::Resize) CentreBottom();
  // The floating controls keep their place when the screen changes size.
  if (watched == centralWidget() && event->type() == QEvent::Resize && Output() == doFullScreen)
    PlaceFloatingPanel();
  return QMainWindow::eventFilter(watched, event);
}

// The buttons' group stays centred; the other two keep to the edges.
void TfrmMain::CentreBottom() {
  const int h = Bottom->height();
  // For example, Bottom 800 wide and the group 300 wide gives x = 400 - 150 = 250. Each row is
  // centred vertically in the same way.
  Bottom_center->move(Bottom->width() / 2 - Bottom_center->width() / 2,
                      (h - Bottom_center->height()) / 2);
  // Found by the object names set in BuildLayout. Both rows must exist before the first resize of
  // Bottom.
  auto* left = Bottom->findChild<QWidget*>(QStringLiteral("Bottom_left"));
  auto* right = Bottom->findChild<QWidget*>(QStringLiteral("Bottom_right"));
  left->move(0, (h - left->height()) / 2);
  right->move(Bottom->width() - right->width(), (h - right->height()) / 2);
}

void TfrmMain::FormCreate() {
  // The media keys and the desktop's media controls answer from here on.
  fDesktop->Attach(*this);
  fDesktopAttached = true;
  // Language 0 keeps the built-in texts. Language n checks the menu item of tag 770 + n, so
  // language 2 checks tag 772.
  int language = 0;
  ReadSetting("Language", language, false);
  if (language != 0) {
    SwitchLanguage(language);
    FindMenuItemByTag(770 + language)->setChecked(true);
  }
  // The picture is drawn into the video panel's native window, so its handle is taken before the
  // player is built.
  fWND = TV->NativeHandle();
  Player = std::make_unique<TDSPlayer>(fHandle, static_cast<HWND>(fWND), fDeps.filtersPath, fHandle,
                                       std::move(fDeps.player));
  if (!Player->ErrorMessage.empty()) {
    const QString message = QString::fromStdString(Player->ErrorMessage);
    // Without a player, Usable() answers false and main ends with code 1. The message box has no
    // parent, since this window will not be shown.
    Player.reset();
    QMessageBox::critical(nullptr, QStringLiteral("Lumora"), message);
    return;
  }
  // Without Direct3D, the HQ and picture settings controls are hidden and menu item N8 is
  // disabled.
  if (Player->NO_Direct3D) {
    hq_button->hide();
    video_settings_button->hide();
    menuItem("N8")->setEnabled(false);
  }
  std::vector<MonitorRect> monitors;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect g = s->geometry();
    // The right and bottom edges are exclusive: a 1920x1080 screen at 0,0 becomes {0, 0, 1920,
    // 1080}.
    monitors.push_back({g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
  }
  const QRect pg = QGuiApplication::primaryScreen()->geometry();
  const MonitorRect primary{pg.left(), pg.top(), pg.left() + pg.width(), pg.top() + pg.height()};
  // The origin is computed from the size set by BuildLayout's resize.
  const WindowOrigin origin = InitialMainWindowOrigin(monitors, primary, width(), height());
  move(origin.Left, origin.Top);
  // Settings are read only after the TV button reflects the outputs present.
  fOutput->RefreshTvButton();
  ReadSettings();
  setAcceptDrops(true);
  BuildTrackMenus();
  Timer.start();
  // A command line given in the deps replaces the process's own.
  const std::u16string commandLine = fDeps.commandLine ? *fDeps.commandLine : ProcessCommandLine();
  // When ParseCommandLine answers true, creation ends before the no-Direct3D caption is set.
  if (ParseCommandLine(commandLine)) return;
  if (Player->NO_Direct3D) TV->SetCaption(QString::fromStdString(UiText("IDS_5")));
}

void TfrmMain::ReadSettings() {
  for (int i = 0; i < kEQBands; ++i) {
    int band = kEQBandFlat;
    // Bands missing from the store keep the flat value.
    ReadSetting("EQ" + std::to_string(i), band, true);
    // A damaged or foreign store may hold any number: bands stay on their scale.
    Player->SetEQBand(static_cast<std::uint16_t>(i), ClampEQBand(band));
  }
  int eqOn = 0;
  ReadSetting("EQON", eqOn, true);
  Player->SetEQEnable(eqOn == 1);
  // A store without a volume starts at 100.
  int volume = 100;
  ReadSetting("Volume", volume, true);
  Player->SetVolume(volume);
  int amp = 0;
  ReadSetting("AMP", amp, true);
  SetAMP(amp);
  // Without a stored mode, the player's current mode is kept.
  int fill = static_cast<int>(Player->Fill());
  ReadSetting("Fill", fill, false);
  int onTop = 0;
  ReadSetting("StayOnTop", onTop, false);
  // This runs before the range check below. An unknown mode finds no item with tag 70 + fill and
  // checks a detached item instead, which shows nothing.
  FindMenuItemByTag(70 + fill)->setChecked(true);
  if (onTop > 0) {
    menuItem("mnOnTOP")->setChecked(true);
    SetStayOnTop(true);
  }
  // A stored mode the player does not know leaves its own.
  if (fill >= dmFIll && fill <= dm16x9forced) Player->SetFill(static_cast<TDisplayMode>(fill));
  int hq = 0;
  ReadSetting("HQ", hq, false);
  // The player exists at this point, so the stored HQ reaches the picture as well as the button.
  SetHQ(hq);
}

void TfrmMain::WriteSettings() {
  WriteSetting("Fill", static_cast<int>(Player->Fill()), false);
  WriteSetting("HQ", fHQ, false);
  WriteSetting("AMP", fAMPs, true);
  // Outside the normal output, the position saved before the switch is stored, so the next start
  // does not open at the fullscreen or TV origin.
  const QPoint origin =
      Output() == doNormal ? pos() : QPoint(fOutput->OldSize().left, fOutput->OldSize().top);
  WriteSetting("LastX", origin.x(), false);
  WriteSetting("LastY", origin.y(), false);
  // A player without an audio renderer reports 0, which is no volume.
  if (Player->Volume() >= 1) WriteSetting("Volume", Player->Volume(), true);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // fClosing makes a second close, or a close after Quit, skip the resume point and the player's
  // end. The destructor still detaches a session left attached.
  if (!fClosing) {
    fClosing = true;
    // The media keys are released and nothing stays held on the desktop.
    if (fDesktopAttached) fDesktop->Detach();
    fDesktopAttached = false;
    if (Player) {
      try {
        // The position is read before Kill, which ends playback.
        if (ShouldStoreResumePoint(Player->State().Has(psPlayed), !Player->NOVIDEO,
                                   Player->Lengths))
          SaveResumePoint(Player->PlayedFile(), Player->GetPosition());
        Player->Kill();
      } catch (...) {
        // Closing goes on whatever failed.
      }
    }
  }
  event->accept();
  // main connects this signal with a queued connection, so the event loop ends only after this
  // handler returns.
  emit Terminate();
}

void TfrmMain::Quit() {
  fClosing = true;
  emit Terminate();
}

void TfrmMain::SetAMP(int value) {
  fAMPs = value;
  // Only the value 1 counts as on; every other value shows the plain image and disables the
  // amplifier.
  AMP_button->SetImage(value == 1 ? QStringLiteral("highVolOn") : QStringLiteral("highVol"));
  if (Player) Player->SetAMPEnable(value == 1);
}

void TfrmMain::SetHQ(int value) {
  fHQ = value;
  hq_button->SetImage(value == 1 ? QStringLiteral("hqOn") : QStringLiteral("hq"));
  if (!Player) return;
  try {
    // Any value other than 1 sets both sharpness and vibrance to 0.
    Player->SetSharpness(value == 1 ? 77 : 0);
    Player->SetVibrance(value == 1 ? 42 : 0);
  } catch (...) {
    // The picture booster is optional.
  }
}

// Looks a button up by its object name, for example "play_button". The result is null when no
// button has that name.
TSkinButton* TfrmMain::button(const QString& name) const { return findChild<TSkinButton*>(name); }

QString TfrmMain::timePosText() const { return TimePos->text(); }
QString TfrmMain::timeAllText() const { return TimeAll->text(); }
