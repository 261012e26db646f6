// The main window's side of the player: its notifications, opening a file,
// fitting the window to the video, and the fullscreen switch.
#include <QAction>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <filesystem>

#include "app/desktop/media_keys.h"
#include "app/settings/settings_store.h"
#include "app/window/pointer_rules.h"
#include "app/window/resume_rule.h"
#include "app/window/window_fit.h"
#include "platform/text/network_address.h"
#include "ui/forms/error_form.h"
#include "ui/forms/playlist_frame.h"
#include "ui/main_window/main_window.h"
#include "ui/skin/skin_button.h"
#include "ui/widgets/track_bar.h"
#include "ui/widgets/video_panel.h"

namespace {

// Messages of the desktop (their Windows numbers) that reach the window.
constexpr UINT kWM_HOTKEY = kHotKeyMessage;
constexpr UINT kWM_POWERBROADCAST = 0x0218;
constexpr UINT kWM_SYSCOMMAND = 0x0112;
constexpr WPARAM kSC_RESTORE = 0xF120;
constexpr LRESULT kBROADCAST_QUERY_DENY = 0x424D5144;
constexpr std::uintptr_t kCommandLineTag = 67542;

// The last part of a path or address, for the caption.
std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

LRESULT TfrmMain::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PLAYERSTATE:
      WMPlayerState(wParam & 0xFF);
      return 0;
    case WM_PLAYEROPENED:
      WMPlayerOpened();
      return 0;
    case WM_PLAYERVOLUME:
      WMPlayerVolume(wParam);
      return 0;
    case WM_PLAYERERROR:
      // Playback broke off (a stream that stalled or dropped): what arrived
      // has played, and the user learns why it ended early.
      if (Player) ShowError(QString::fromStdString(Player->LastError));
      return 0;
    case WM_COPYDATA:
      WMCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
      return 1;
    case kWM_SYSCOMMAND:
      if (wParam == kSC_RESTORE) {
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
      }
      return 0;
    case kWM_HOTKEY:
      if (!Player) return 0;
      switch (wParam) {
        case HotKeyId(TMediaKey::Mute):
          volume_buttonClick();
          break;
        case HotKeyId(TMediaKey::VolumeUp):
          Player->SetVolume(Player->Volume() + 5);
          break;
        case HotKeyId(TMediaKey::VolumeDown):
          Player->SetVolume(Player->Volume() - 5);
          break;
        case HotKeyId(TMediaKey::Next):
          Playlist->Model().Next();
          break;
        case HotKeyId(TMediaKey::Previous):
          Playlist->Model().Prev();
          break;
        case HotKeyId(TMediaKey::PlayPause):
          Player->PlayPause();
          break;
        default:
          break;
      }
      return 0;
    case kWM_POWERBROADCAST:
      // The system may not suspend while the player runs. (On Linux nothing
      // sends this: the desktop session's logind lock holds suspend off
      // while a video plays.)
      return wParam == 0 ? kBROADCAST_QUERY_DENY : 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void TfrmMain::WMCopyData(const COPYDATASTRUCT* copy) {
  if (!copy || copy->dwData != kCommandLineTag || !copy->lpData) return;
  // The text up to its terminating zero, never beyond the bytes sent.
  const auto* text = static_cast<const char16_t*>(copy->lpData);
  const std::size_t units = copy->cbData / 2;
  std::size_t n = 0;
  while (n < units && text[n] != 0) ++n;
  ParseCommandLine(std::u16string(text, n));
}

void TfrmMain::DesktopChanged(TPlayerChange change) {
  if (fDesktopAttached) fDesktop->PlayerChanged(change);
}

void TfrmMain::WMPlayerState(WPARAM code) {
  if (!Player) return;
  DesktopChanged(code == kStatePositionSet ? TPlayerChange::Seeked : TPlayerChange::State);
  switch (code) {
    case kStateEndOfStream:
      if (Playlist->Model().haveToPlay()) {
        Playlist->Model().Next();
      } else {
        Player->Stop();
        Playlist->Model().ClearHaveToPlay();
      }
      return;
    case kStateStopped:
      play_button->SetImage(QStringLiteral("play"));
      return;
    case kStatePlaying:
      if (Player->NOVIDEO) TV->update();
      play_button->SetImage(QStringLiteral("pause"));
      return;
    case kStatePaused:
      play_button->SetImage(QStringLiteral("play"));
      return;
    case kStatePositionSet:
      if (Player->Lengths > 0)
        progress->SetPosition(static_cast<int>(std::int64_t{progress->Max()} *
                                               Player->GetPosition() / Player->Lengths));
      return;
    default:
      return;
  }
}

void TfrmMain::WMPlayerOpened() {
  if (!Player) return;
  const std::string& file = Player->PlayedFile();
  if (Player->Lengths > 0) {
    const std::int64_t point = TakeResumePoint(file);
    if (ShouldResumeAt(point, Player->Lengths)) {
      try {
        Player->SetPosition(static_cast<int>(point));
      } catch (...) {
        // Playback starts at the beginning.
      }
    }
  }
  Player->Play();
  if (!Player->NOVIDEO) set100percent(Player->RealVideoSize.cx, Player->RealVideoSize.cy);
  menuItem("mnFileInfo")->setEnabled(true);
  BuildTrackMenus();
  SetHQ(fHQ);
  progress->SetMax(Player->Lengths);
  progress->SetPosition(Player->GetPosition());
  TimeAll->setText(QString::fromStdString(FormatTimeHMS(Player->LenDT)));
  TV->SetCaption(QString());
  // File names are bytes: shown as the file system's encoding reads them.
  setWindowTitle(QFile::decodeName(QByteArray::fromStdString(FileNameOf(file))));
  DesktopChanged(TPlayerChange::Opened);
}

void TfrmMain::WMPlayerVolume(WPARAM volume) {
  volume_gauge->SetPosition(GaugePosition(static_cast<int>(volume), volume_gauge->Max()));
  DesktopChanged(TPlayerChange::Volume);
}

bool TfrmMain::OpenFile(const std::string& FileToOpen) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(FileToOpen, ec) && !IsNetworkAddress(FileToOpen))
    return false;
  if (!Player) return false;
  fPlayedFile = FileToOpen;
  bool ok = false;
  try {
    ok = Player->OpenFile(FileToOpen);
  } catch (...) {
    ok = false;
  }
  if (!ok) ShowError(QString::fromStdString(Player->ErrorMessage));
  return ok;
}

void TfrmMain::ShowError(const QString& reason) {
  if (!EForm) EForm = new TEForm(this);
  if (EForm->isVisible()) return;
  EForm->setToolTip(reason);
  EForm->exec();
}

void TfrmMain::set100percent(int /*AFrameWidth*/, int AFrameHeight) {
  if (Output() != doNormal || Playlist->isVisible() || isMaximized() || !Player) return;
  TFitInput in;
  in.frameHeight = AFrameHeight;
  in.aspectRatio = Player->GetAspectRatio();
  in.forced16x9 = Player->Fill() == dm16x9forced;
  const QSize screen = QGuiApplication::primaryScreen()->size();
  in.screenWidth = screen.width();
  in.screenHeight = screen.height();
  in.panelHeight = panel->height();
  const TFitResult r = FitWindowToVideo(in);
  if (r.videoWidth <= 0 || r.videoHeight <= 0) return;
  // Qt sizes the client area; the frame stays as the window manager draws it.
  resize(std::max(r.windowWidth, minimumWidth()), std::max(r.windowHeight, minimumHeight()));
}
