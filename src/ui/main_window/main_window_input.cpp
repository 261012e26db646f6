// The main window's answers to the user: keys, the wheel, the mouse over the
// video, the seek bar and the volume gauge, buttons, dropped files, and the
// 100 ms timer that keeps the controls in step with the player.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include "app/texts/ui_texts.h"
#include "app/window/key_table.h"
#include "app/window/pointer_rules.h"
#include "ui/forms/dsp_form.h"
#include "ui/forms/playlist_frame.h"
#include "ui/forms/video_form.h"
#include "ui/main_window/main_window.h"
#include "ui/skin/skin_button.h"
#include "ui/widgets/track_bar.h"
#include "ui/widgets/video_panel.h"

namespace {

// Longer names cannot name a file.
constexpr int kMaxDroppedName = 4096;

// Plus and minus count only when they come from the keypad (KeypadModifier); the main keyboard's
// plus and minus, and every key not listed, give Other.
TMainKey KeyOf(int key, Qt::KeyboardModifiers modifiers) {
  const bool keypad = modifiers & Qt::KeypadModifier;
  switch (key) {
    case Qt::Key_Space:
      return TMainKey::Space;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return TMainKey::Enter;
    case Qt::Key_Escape:
      return TMainKey::Escape;
    case Qt::Key_Right:
      return TMainKey::Right;
    case Qt::Key_Left:
      return TMainKey::Left;
    case Qt::Key_Up:
      return TMainKey::Up;
    case Qt::Key_Down:
      return TMainKey::Down;
    case Qt::Key_Plus:
      return keypad ? TMainKey::NumPlus : TMainKey::Other;
    case Qt::Key_Minus:
      return keypad ? TMainKey::NumMinus : TMainKey::Other;
    case Qt::Key_P:
      return TMainKey::P;
    default:
      return TMainKey::Other;
  }
}

// Returns left, top, right, bottom in the window's coordinates, with right and bottom as origin
// plus size: a 100 x 50 widget at (10, 20) gives {10, 20, 110, 70}.
TRectI RectOf(const QWidget* w, const QWidget* window) {
  const QPoint tl = w->mapTo(window, QPoint(0, 0));
  return {tl.x(), tl.y(), tl.x() + w->width(), tl.y() + w->height()};
}

}  // namespace

// The key is handled first and then still handed to QMainWindow, so the default key handling runs
// after the player's.
void TfrmMain::keyPressEvent(QKeyEvent* event) {
  HandleKey(event->key(), event->modifiers());
  QMainWindow::keyPressEvent(event);
}

// Takes a snapshot of the player in a TKeyContext, lets MainWindowKey choose a command from the
// key and that snapshot, and carries the command out here; Seek and SetVolume take their target
// from action.value. Keys that map to Other are dropped before the player is queried, and nothing
// happens without a player.
void TfrmMain::HandleKey(int qtKey, Qt::KeyboardModifiers modifiers) {
  if (!Player) return;
  const TMainKey key = KeyOf(qtKey, modifiers);
  if (key == TMainKey::Other) return;
  TKeyContext ctx;
  ctx.hasPlayedFile = !fPlayedFile.empty();
  ctx.played = Player->State().Has(psPlayed);
  ctx.paused = Player->State().Has(psPaused);
  ctx.fullScreen = Output() == doFullScreen;
  ctx.volume = Player->Volume();
  // Only the keys that look at the position ask the player for it.
  if (key == TMainKey::Right || key == TMainKey::Left || key == TMainKey::Down)
    ctx.position = Player->GetPosition();
  const TMainAction action = MainWindowKey(key, ctx);
  switch (action.command) {
    case TMainCommand::None:
      break;
    case TMainCommand::PlayPause:
      Player->PlayPause();
      break;
    case TMainCommand::ToggleFullScreen:
    case TMainCommand::LeaveFullScreen:
      ToFullScreen();
      break;
    case TMainCommand::Quit:
      Quit();
      break;
    case TMainCommand::Seek:
      Player->SetPosition(action.value);
      break;
    case TMainCommand::Next:
      Playlist->Model().Next();
      break;
    case TMainCommand::Prev:
      Playlist->Model().Prev();
      break;
    case TMainCommand::SetVolume:
      Player->SetVolume(action.value);
      break;
    case TMainCommand::TogglePlaylist:
      TogglePlaylist();
      break;
  }
}

// The pointer is mapped into window coordinates and counts as "over" when it lies on the video or
// on the control panel; MainWindowWheel gets the direction, that flag and the current volume. A
// purely horizontal scroll (zero vertical delta) returns without accepting the event.
void TfrmMain::wheelEvent(QWheelEvent* event) {
  if (!Player) return;
  const QPoint p = mapFromGlobal(event->globalPosition().toPoint());
  const bool over = ContainsInclusive(RectOf(TV, this), p.x(), p.y()) ||
                    ContainsInclusive(RectOf(panel, this), p.x(), p.y());
  const int delta = event->angleDelta().y();
  if (delta == 0) return;
  const TMainAction action = MainWindowWheel(delta > 0, over, Player->Volume());
  // Only a SetVolume answer changes anything, but the event is accepted either way.
  if (action.command == TMainCommand::SetVolume) Player->SetVolume(action.value);
  event->accept();
}

// Only drags that carry URLs are accepted, so only those can be dropped.
void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Drops go to the playlist with the same flag OpenFilesCommand uses, not AddFilesCommand's false.
// Empty names and names over kMaxDroppedName bytes after encoding are skipped without notice; the
// drop is accepted even when every name was skipped.
void TfrmMain::dropEvent(QDropEvent* event) {
  std::vector<std::string> names;
  for (const QUrl& url : event->mimeData()->urls()) {
    // Local names as the file system spells them (bytes), addresses as text.
    const QByteArray name =
        url.isLocalFile() ? QFile::encodeName(url.toLocalFile()) : url.toString().toUtf8();
    if (!name.isEmpty() && name.size() <= kMaxDroppedName) names.push_back(name.toStdString());
  }
  event->acceptProposedAction();
  if (!names.empty()) Playlist->ParseList(names, true);
}

// A double click anywhere in the window counts as a double click on the video.
void TfrmMain::mouseDoubleClickEvent(QMouseEvent*) { TVDblClick(); }

// Tag 7 marks a click that TVClick may consume; ClickPending decides from the button, other
// buttons or modifiers, and where the release fell in the height.
void TfrmMain::TVMouseUp(Qt::MouseButton button, bool othersOrModifiers, int y, int height) {
  TV->Tag = ClickPending(button == Qt::LeftButton, othersOrModifiers, y, height) ? 7 : 0;
}

void TfrmMain::TVClick() {
  // The mark is cleared before acting, so a second click without a new release does nothing.
  if (TV->Tag != 7) return;
  TV->Tag = 0;
  if (Player) Player->PlayPause();
}

// Toggles fullscreen, then consumes any pending click, which toggles playback as a single click
// would.
void TfrmMain::TVDblClick() {
  ToFullScreen();
  TVClick();
}

// PointerCell coarsens the position, so moves within one cell are ignored. Each change of cell
// pushes the hide deadline kControlsHideMs ahead, and in fullscreen brings the panel and cursor
// back.
void TfrmMain::TVMouseMove(int x, int y) {
  const TPointerCell cell = PointerCell(x, y);
  if (cell.x == lastX && cell.y == lastY) return;
  lastX = cell.x;
  lastY = cell.y;
  if (Player && Player->GetFullScreen()) {
    panel->show();
    TV->unsetCursor();
    fCursorHidden = false;
  }
  lastmousemove = fDeps.tickCount() + kControlsHideMs;
}

void TfrmMain::TimerTimer() {
  if (!Player) return;
  // The tick difference is read as a signed 32-bit value, so passing the deadline shows as
  // positive even when the count wraps. The controls hide only once per stay, and never while the
  // seek bar is dragged.
  if (Output() == doFullScreen &&
      static_cast<std::int32_t>(fDeps.tickCount() - lastmousemove) > 0 && !fCursorHidden &&
      !fDragScroll) {
    TV->setCursor(Qt::BlankCursor);
    fCursorHidden = true;
    panel->hide();
  }
  if (Player->State().Has(psPlayed)) {
    // During a drag the bar follows the hand, not the player.
    if (!fDragScroll) progress->SetPosition(Player->GetPosition());
    TimePos->setText(QString::fromStdString(FormatTimeHMS(Player->GetPosTime())));
    TimeAll->setText(QString::fromStdString(FormatTimeHMS(Player->LenDT)));
  }
}

// The press starts the drag and shows the time tip at once through progressMoved.
void TfrmMain::progressPressed(int x, int width) {
  fDragScroll = true;
  progressMoved(x, width);
}

// Moving only shows the target time 28 pixels above the bar; no seek happens until release.
void TfrmMain::progressMoved(int x, int width) {
  if (!fDragScroll || !Player || !Player->State().Has(psPlayed)) return;
  const int target = SeekTarget(Player->Lengths, x, width);
  const QString time =
      QString::fromStdString(FormatTimeHMS(Player->PosToTime(static_cast<std::uint64_t>(target))));
  QToolTip::showText(progress->mapToGlobal(QPoint(x, -28)), time, progress);
}

void TfrmMain::progressReleased(int x, int width) {
  if (fDragScroll) {
    fDragScroll = false;
    QToolTip::hideText();
  }
  // The seek runs on release even without a press, so a plain click on the bar seeks, provided the
  // length is known.
  if (Player && Player->Lengths > 0) Player->SetPosition(SeekTarget(Player->Lengths, x, width));
}

void TfrmMain::volume_gaugeSet(int x, int width) {
  if (Player) Player->SetVolume(GaugeVolume(x, width));
}

void TfrmMain::volume_buttonClick() {
  if (!Player) return;
  // The image follows the mute state read back from the player, not the requested one.
  Player->SetMute(!Player->GetMute());
  volume_button->SetImage(Player->GetMute() ? QStringLiteral("volumeOff")
                                            : QStringLiteral("volume"));
}

void TfrmMain::shuffle_buttonClick() {
  auto& model = Playlist->Model();
  model.shuffle = !model.shuffle;
  shuffle_button->SetImage(model.shuffle ? QStringLiteral("shuffleOn") : QStringLiteral("shuffle"));
}

void TfrmMain::repeat_buttonClick() {
  auto& model = Playlist->Model();
  model.loop = !model.loop;
  repeat_button->SetImage(model.loop ? QStringLiteral("repeatOn") : QStringLiteral("repeat"));
}

// Three cases: nothing opened opens the file dialog, a played file toggles play and pause, and an
// opened but unplayed file moves to the playlist's next entry.
void TfrmMain::play_buttonClick() {
  if (!Player) return;
  if (!Player->State().Has(psOpened))
    OpenFilesCommand();
  else if (Player->State().Has(psPlayed))
    Player->PlayPause();
  else
    Playlist->Model().Next();
}

// The path goes to the model as file-system bytes. On error a warning opens without blocking and
// deletes itself when closed, and the call returns false at once, before the user answers.
bool TfrmMain::SavePlaylistTo(const QString& path) {
  const std::error_code ec = Playlist->Model().SavePlaylist(QFile::encodeName(path).toStdString());
  if (!ec) return true;
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Lumora"),
                              QString::fromStdString(UiText("IDS_100")), QMessageBox::Ok, this);
  box->setObjectName(QStringLiteral("SaveErrorBox"));
  box->setInformativeText(path + QStringLiteral("\n") + QString::fromLocal8Bit(ec.message()));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
  return false;
}

void TfrmMain::equalizer_buttonClick() {
  if (DSP_Form) DSP_Form->setVisible(!DSP_Form->isVisible());
}

void TfrmMain::video_settings_buttonClick() {
  if (Form_Video) Form_Video->setVisible(!Form_Video->isVisible());
}

void TfrmMain::TogglePlaylist() {
  const bool show = !Playlist->isVisible();
  Playlist->setVisible(show);
  playlist_button->SetImage(show ? QStringLiteral("playlistOn") : QStringLiteral("playlist"));
}
