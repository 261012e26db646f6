#pragma once
// TfrmMain: the main window and the controller between the user, the player
// (TDSPlayer) and the playlist (TfrPlaylist). It creates the player, reads
// the settings into it at creation and writes them back at destruction,
// turns buttons, keys, the wheel, the video area's mouse, dropped files and
// forwarded command lines into player and playlist operations, follows the
// player's notifications, and fits itself to the video.
//
// Main thread only. The player's notifications, the playlist's hand-offs and
// forwarded command lines arrive as messages on the window's message target
// (`Handle()`), pumped from Qt's event loop.

#include <QMainWindow>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/display/output_switch.h"
#include "app/window/display_out.h"
#include "engine/ds_player.h"
#include "platform/messages/message_layer.h"
#include "ui/application/translatable.h"
#include "ui/desktop/desktop_session.h"

class QAction;
class TFScreen;
class QLabel;
class QMenu;
class TfrFileInfo;
class TfrmAbout;
class TDSP_Form;
class TEForm;
class TForm_Video;
class TSkinButton;
class TTrackBar;
class TVideoPanel;
class TfrPlaylist;

// What the window is built on; empty members take the defaults.
struct TMainWindowDeps {
  // The player's own dependencies (audio device, video output ...).
  TDSPlayerDeps player;
  // The folder of the decoder modules, ending with a slash; default: the
  // "Filters" folder beside the executable.
  std::string filtersPath;
  // The command line applied at the end of creation; default: the process's.
  std::optional<std::u16string> commandLine;
  // Milliseconds since some fixed start (the fullscreen controls' timing);
  // default: a steady clock.
  std::function<std::uint32_t()> tickCount;
  // The desktop's faces (media keys, media controls, staying awake); owned
  // by the window from its creation to its destruction. Default: none.
  std::unique_ptr<IDesktopSession> desktopSession;
  // The monitors and display outputs; default: the X11 display's.
  std::function<std::unique_ptr<IMonitorSystem>(std::function<void()> changed,
                                                std::function<void()> arrivedOrRemoved)>
      monitors;
  // Starts the manual update check (the menu's "check update"); default:
  // none.
  std::function<void()> checkUpdates;
};

class TfrmMain : public QMainWindow, public TTranslatable, private IOutputView {
  Q_OBJECT
 public:
  static constexpr int kPanelHeight = 55;
  static constexpr int kTimerMs = 100;
  // The fullscreen controls and pointer hide this long after the last move.
  static constexpr std::uint32_t kControlsHideMs = 3000;

  explicit TfrmMain(TMainWindowDeps deps = {});
  ~TfrmMain() override;

  // The message target the player and the single-instance server send to.
  HWND Handle() const { return fHandle; }
  // False when the player could not be built: the program must end.
  bool Usable() const { return static_cast<bool>(Player); }

  bool OpenFile(const std::string& FileToOpen);
  void set100percent(int AFrameWidth, int AFrameHeight);
  bool ParseCommandLine(const std::u16string& commandLine);
  void ToFullScreen();

  int HQ() const { return fHQ; }
  void SetHQ(int value);
  int AMP() const { return fAMPs; }
  void SetAMP(int value);

  // For the tests and the desktop integration.
  TDSPlayer* player() const { return Player.get(); }
  TfrPlaylist* playlist() const { return Playlist; }
  TVideoPanel* tv() const { return TV; }
  TTrackBar* progressBar() const { return progress; }
  TTrackBar* volumeGauge() const { return volume_gauge; }
  TSkinButton* button(const QString& name) const;
  QWidget* controlPanel() const { return panel; }
  QString timePosText() const;
  QString timeAllText() const;
  TDisplayOut Output() const { return fOutput->Output(); }
  // The TV button: the picture to another screen and back.
  void tv_buttonClick();
  TFScreen* fScreen() const { return FScreen; }
  const std::string& PlayedFile() const { return fPlayedFile; }
  TEForm* errorForm() const { return EForm; }
  TDSP_Form* dspForm() const { return DSP_Form; }
  TForm_Video* videoForm() const { return Form_Video; }
  // Writes the playlist to path as M3U; a failure is shown to the user (in a
  // message box that does not block) and answered false.
  bool SavePlaylistTo(const QString& path);
  void TogglePlaylist();
  void HandleKey(int qtKey, Qt::KeyboardModifiers modifiers);
  void ApplyTexts() override;

  // The popup menu of the video area and the seek bar.
  QMenu* popMenu() const { return PopMenu; }
  // The first item of the menu with that tag, depth first; a detached item
  // (in no menu) when there is none.
  QAction* FindMenuItemByTag(int tag);
  QAction* menuItem(const char* name) const;
  void BuildTrackMenus();
  // Makes `language` active in every window and stores it.
  void SetLanguage(int language);
  // The open dialog's filter, built the first time in the language then.
  const std::string& OpenFilter();
  TfrFileInfo* fileInfoForm() const { return frFileInfo; }

 signals:
  // The application is to end (the window's close command, Escape, a
  // player that cannot be built).
  void Terminate();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Creation and destruction.
  void BuildLayout();
  void BuildPopMenu();
  QAction* AddItem(QMenu* menu, const char* name, int tag, void (TfrmMain::*handler)());
  TSkinButton* AddButton(QWidget* parent, const char* name, const char* image);
  void FormCreate();
  void ReadSettings();
  void WriteSettings();
  void CentreBottom();
  void CreateForms();

  // Messages.
  LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void WMPlayerState(WPARAM code);
  void WMPlayerOpened();
  void WMPlayerVolume(WPARAM volume);
  void WMCopyData(const COPYDATASTRUCT* data);

  // Controls.
  void TimerTimer();
  void play_buttonClick();
  void OpenFilesCommand();
  void equalizer_buttonClick();
  void video_settings_buttonClick();
  void volume_buttonClick();
  void shuffle_buttonClick();
  void repeat_buttonClick();
  void progressPressed(int x, int width);
  void progressMoved(int x, int width);
  void progressReleased(int x, int width);
  void volume_gaugeSet(int x, int width);
  void TVMouseUp(Qt::MouseButton button, bool othersOrModifiers, int y, int height);
  void TVClick();
  void TVDblClick();
  void TVMouseMove(int x, int y);
  void Quit();
  void SetStayOnTop(bool onTop);
  void PlaceFloatingPanel();

  // The window's side of the output moves.
  TScreenRect Bounds() override;
  void SetBounds(const TScreenRect& r) override;
  bool PlaylistVisible() override;
  void SetPlaylistVisible(bool visible) override;
  void EnterFullScreenFrame() override;
  void LeaveFullScreenFrame() override;
  void FloatPanel() override;
  void DockPanel() override;
  void SetPlayerFullScreen(bool fullScreen) override;
  void ShowTvSurface(const TScreenRect& r) override;
  void HideTvSurface() override;
  void RenderToTvSurface() override;
  void RenderToVideoPanel() override;
  void SetControlBarOnly(bool only) override;
  void ShowFullScreenButton(bool fullScreen) override;
  void ShowTvButton(bool onTv) override;
  void EnableTvButton(bool enabled) override;
  void ResetVideoCursor() override;
  void ProcessMessages() override;
  void Wait(std::chrono::milliseconds ms) override;

  // Menu commands.
  void OpenAddressCommand();
  void AddFilesCommand();
  void SavePlaylistCommand();
  void StayOnTopClick();
  void ProportionsClick(int tag);
  void Set100Click();
  void FileInfoClick();
  void AboutClick();
  void HelpClick();
  void SupportClick();
  void CheckUpdates();
  void TrackClick(QAction* item);
  QStringList OpenDialogFiles();
  // The error window, modal, closing itself; `reason` is its tooltip.
  void ShowError(const QString& reason);

  // The session is told what the player does.
  void DesktopChanged(TPlayerChange change);

  TMainWindowDeps fDeps;
  std::unique_ptr<IDesktopSession> fDesktop;
  bool fDesktopAttached = false;
  HWND fHandle = 0;
  std::unique_ptr<TDSPlayer> Player;

  // Controls.
  TVideoPanel* TV = nullptr;
  TfrPlaylist* Playlist = nullptr;
  QWidget* panel = nullptr;
  QWidget* Bottom = nullptr;
  QWidget* Bottom_center = nullptr;
  QLabel* TimePos = nullptr;
  QLabel* TimeAll = nullptr;
  TTrackBar* progress = nullptr;
  TTrackBar* volume_gauge = nullptr;
  TSkinButton* play_button = nullptr;
  TSkinButton* backward_button = nullptr;
  TSkinButton* forward_button = nullptr;
  TSkinButton* shuffle_button = nullptr;
  TSkinButton* repeat_button = nullptr;
  TSkinButton* equalizer_button = nullptr;
  TSkinButton* video_settings_button = nullptr;
  TSkinButton* load_button = nullptr;
  TSkinButton* playlist_button = nullptr;
  TSkinButton* volume_button = nullptr;
  TSkinButton* AMP_button = nullptr;
  TSkinButton* hq_button = nullptr;
  TSkinButton* tv_button = nullptr;
  TSkinButton* FullScr_button = nullptr;
  TEForm* EForm = nullptr;
  TfrFileInfo* frFileInfo = nullptr;
  TfrmAbout* frmAbout = nullptr;
  QMenu* PopMenu = nullptr;
  QAction* fOrphanItem = nullptr;
  std::string fOpenFilter;
  TDSP_Form* DSP_Form = nullptr;
  TForm_Video* Form_Video = nullptr;
  QTimer Timer;

  // State.
  int fHQ = 0;
  int fAMPs = 0;
  int lastX = 0;
  int lastY = 0;
  std::uint32_t lastmousemove = 0;
  quintptr fWND = 0;
  bool fDragScroll = false;
  bool fCursorHidden = false;
  std::unique_ptr<IMonitorSystem> MultiMon;
  std::unique_ptr<TOutputSwitch> fOutput;
  TFScreen* FScreen = nullptr;
  bool fTvButtonOn = false;
  std::string fPlayedFile;
  bool fClosing = false;
};
