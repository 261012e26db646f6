// The main window's side of its three outputs: the window, fullscreen with
// the controls floating over the picture, and TV output on another screen.
#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "app/texts/ui_texts.h"
#include "ui/forms/fscreen.h"
#include "ui/forms/playlist_frame.h"
#include "ui/main_window/main_window.h"
#include "ui/skin/skin_button.h"
#include "ui/widgets/video_panel.h"

void TfrmMain::ToFullScreen() {
  if (!Player) return;
  fOutput->ToFullScreen();
  lastmousemove = fDeps.tickCount() + kControlsHideMs;
}

void TfrmMain::tv_buttonClick() {
  if (Player) fOutput->TvButtonClick();
}

void TfrmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Maximising the window is taken as the wish to play fullscreen.
  if (event->type() == QEvent::WindowStateChange && Output() == doNormal && isMaximized()) {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (Output() != doNormal || !isMaximized()) return;
          showNormal();
          ToFullScreen();
        },
        Qt::QueuedConnection);
  }
}

// Stay on top without recreating the window: the picture is drawn into a
// native child whose X11 window must live on.
void TfrmMain::SetStayOnTop(bool onTop) {
  if (QWindow* w = windowHandle()) {
    w->setFlag(Qt::WindowStaysOnTopHint, onTop);
    overrideWindowFlags(onTop ? windowFlags() | Qt::WindowStaysOnTopHint
                              : windowFlags() & ~Qt::WindowStaysOnTopHint);
  } else {
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  }
}

TScreenRect TfrmMain::Bounds() {
  const QRect g = geometry();
  return {g.left(), g.top(), g.width(), g.height()};
}

void TfrmMain::SetBounds(const TScreenRect& r) { setGeometry(r.left, r.top, r.width, r.height); }

bool TfrmMain::PlaylistVisible() { return Playlist->isVisible(); }

void TfrmMain::SetPlaylistVisible(bool visible) { Playlist->setVisible(visible); }

void TfrmMain::EnterFullScreenFrame() {
  // The window manager's own fullscreen state where one runs; the screen's
  // size also where none answers.
  if (QScreen* s = screen()) setGeometry(s->geometry());
  showFullScreen();
}

void TfrmMain::LeaveFullScreenFrame() {
  showNormal();
  SetStayOnTop(false);
}

void TfrmMain::PlaceFloatingPanel() {
  const QWidget* client = centralWidget();
  const TScreenRect r = FloatingPanelBounds(client->width(), client->height(), kPanelHeight);
  panel->setGeometry(r.left, r.top, r.width, r.height);
  panel->raise();
}

void TfrmMain::FloatPanel() {
  centralWidget()->layout()->removeWidget(panel);
  PlaceFloatingPanel();
  panel->show();
}

void TfrmMain::DockPanel() {
  static_cast<QVBoxLayout*>(centralWidget()->layout())->addWidget(panel);
  panel->show();
}

void TfrmMain::SetPlayerFullScreen(bool fullScreen) { Player->SetFullScreen(fullScreen); }

void TfrmMain::ShowTvSurface(const TScreenRect& r) {
  const QRect bounds(r.left, r.top, r.width, r.height);
  FScreen->setGeometry(bounds);
  ProcessMessages();
  FScreen->show();
  FScreen->setGeometry(bounds);
  ProcessMessages();
}

void TfrmMain::HideTvSurface() { FScreen->hide(); }

void TfrmMain::RenderToTvSurface() {
  Player->SetRenderWindow(static_cast<HWND>(FScreen->NativeHandle()), RECT{});
}

void TfrmMain::RenderToVideoPanel() { Player->SetRenderWindow(static_cast<HWND>(fWND), RECT{}); }

// Only the control bar stays: the picture is elsewhere.
void TfrmMain::SetControlBarOnly(bool only) {
  if (only) {
    TV->hide();
    Playlist->hide();
    setMinimumHeight(kPanelHeight);
    setMaximumHeight(kPanelHeight);
  } else {
    setMinimumHeight(240);
    setMaximumHeight(QWIDGETSIZE_MAX);
    TV->show();
  }
}

void TfrmMain::ShowFullScreenButton(bool fullScreen) {
  FullScr_button->SetImage(fullScreen ? QStringLiteral("minimize") : QStringLiteral("fullScrn"));
}

void TfrmMain::ShowTvButton(bool onTv) {
  fTvButtonOn = onTv;
  tv_button->SetImage(onTv ? QStringLiteral("toTvOn") : QStringLiteral("toTv"));
  tv_button->setToolTip(QString::fromStdString(UiText(onTv ? "IDS_44" : "IDS_42")));
}

void TfrmMain::EnableTvButton(bool enabled) { tv_button->setEnabled(enabled); }

void TfrmMain::ResetVideoCursor() {
  TV->unsetCursor();
  fCursorHidden = false;
}

void TfrmMain::ProcessMessages() {
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmMain::Wait(std::chrono::milliseconds ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}
