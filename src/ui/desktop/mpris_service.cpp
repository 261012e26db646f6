/*
 * Publishes the main window's player as a media-player service on a bus. The constructor attaches
 * both adaptors, registers the object and asks for the service name. Values() builds a snapshot
 * from the player and the playlist. PlayerChanged compares it with fAnnounced and sends only the
 * properties that changed. Remote commands either post the window the same hot-key message that a
 * media key sends, or act on the player directly.
 */
#include "ui/desktop/mpris_service.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QFile>
#include <QStringList>
#include <QVariantMap>
#include <filesystem>

#include "app/command_line/file_uri.h"
#include "app/desktop/media_keys.h"
#include "engine/ds_player.h"
#include "platform/text/network_address.h"
#include "playlist/playlist_model.h"
#include "ui/desktop/mpris_player_adaptor.h"
#include "ui/desktop/mpris_root_adaptor.h"
#include "ui/forms/playlist_frame.h"
#include "ui/main_window/main_window.h"

namespace {

constexpr unsigned kDoNotQueue = 4;  // RequestName: fail rather than wait in line

// Maps the names that ChangedMprisProperties reports to their current values; any other name gives
// an empty QVariant.
QVariant PropertyValue(const TMprisValues& v, const std::string& name) {
  if (name == "PlaybackStatus") return QString::fromStdString(v.playbackStatus);
  if (name == "Volume") return v.volume;
  if (name == "Metadata") return TMprisService::MetadataMap(v.metadata);
  if (name == "CanGoNext") return v.canGoNext;
  if (name == "CanGoPrevious") return v.canGoPrevious;
  if (name == "CanPlay") return v.canPlay;
  if (name == "CanPause") return v.canPause;
  if (name == "CanSeek") return v.canSeek;
  return {};
}

}  // namespace

TMprisService::TMprisService(TfrmMain& window, QDBusConnection bus)
    : fWindow(window), fBus(std::move(bus)) {
  // Both adaptors are children of this object and are created before registerObject, so their
  // interfaces are exported with it.
  new TMprisRootAdaptor(this);
  new TMprisPlayerAdaptor(this);
  // Set even without a bus, so the first PlayerChanged compares against the state at construction.
  fAnnounced = Values();
  // Without a connection or a registration, fRegistered stays false: no signal is sent and the
  // destructor does nothing.
  if (!fBus.isConnected()) return;
  fRegistered = fBus.registerObject(QLatin1String(kObjectPath), this);
  if (!fRegistered) return;
  QDBusMessage request = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
  request << QLatin1String(kServiceName) << kDoNotQueue;
  // The call's reply is not awaited.
  fBus.asyncCall(request);
}

TMprisService::~TMprisService() {
  // Only a registered service unregisters its object and gives back its name.
  if (!fRegistered) return;
  fBus.unregisterObject(QLatin1String(kObjectPath));
  QDBusMessage release = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
  release << QLatin1String(kServiceName);
  fBus.send(release);
}

QVariantMap TMprisService::MetadataMap(const TMprisMetadata& m) {
  QVariantMap map;
  map.insert(QStringLiteral("mpris:trackid"),
             QVariant::fromValue(QDBusObjectPath(QString::fromStdString(m.trackId))));
  // The no-track value carries only its track id.
  if (m.trackId == kMprisNoTrack) return map;
  // The length is sent as a 64-bit integer, in microseconds.
  map.insert(QStringLiteral("mpris:length"), QVariant::fromValue(qlonglong{m.lengthUs}));
  map.insert(QStringLiteral("xesam:url"), QString::fromStdString(m.url));
  // File names are bytes: shown as the file system's encoding reads them.
  map.insert(QStringLiteral("xesam:title"), QFile::decodeName(QByteArray::fromStdString(m.title)));
  return map;
}

TMprisValues TMprisService::Values() const {
  TMprisPlayerInput in;
  if (TDSPlayer* player = fWindow.player()) {
    in.opened = player->State().Has(psOpened);
    in.played = player->State().Has(psPlayed);
    in.paused = player->State().Has(psPaused);
    in.framedTime = player->FramedTime;
    // The position is asked only of an opened player; otherwise it is 0.
    in.positionMs = in.opened ? player->GetPosition() : 0;
    in.lengthMs = player->Lengths;
    in.volume = player->Volume();
    in.file = player->PlayedFile();
  }
  // PlayerChanged raises this count on each Opened change, so reopening the same file still gives
  // a different input.
  in.openSerial = fOpenSerial;
  // Without a playlist, the count keeps its default.
  if (TfrPlaylist* playlist = fWindow.playlist()) in.playlistCount = playlist->Model().Count();
  return MprisValuesFrom(in);
}

void TMprisService::PlayerChanged(TPlayerChange change) {
  // The count is raised before the snapshot, so the announcement already shows the new track.
  if (change == TPlayerChange::Opened) ++fOpenSerial;
  AnnounceChanges();
  // Seeked goes out after the property changes, carrying the position in microseconds.
  if (change == TPlayerChange::Seeked) emit Seeked(Values().positionUs);
}

void TMprisService::AnnounceChanges() {
  const TMprisValues now = Values();
  const std::vector<std::string> changed = ChangedMprisProperties(fAnnounced, now);
  // fAnnounced moves on even when nothing was sent, so a change is announced only once.
  fAnnounced = now;
  if (changed.empty() || !fRegistered) return;
  QVariantMap properties;
  for (const std::string& name : changed)
    properties.insert(QString::fromStdString(name), PropertyValue(now, name));
  QDBusMessage signal = QDBusMessage::createSignal(
      QLatin1String(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("PropertiesChanged"));
  // The interface name, the changed values, and an empty list of invalidated properties.
  signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << properties << QStringList();
  fBus.send(signal);
}

void TMprisService::PostKey(int hotKeyId) {
  // Posted rather than called, so the window handles the key later through its message handling,
  // as it handles a real media key.
  PostMessage(fWindow.Handle(), kHotKeyMessage, static_cast<WPARAM>(hotKeyId), 0);
}

void TMprisService::Raise() {
  // A minimized window is restored first, so that raising it makes it visible.
  if (fWindow.isMinimized()) fWindow.showNormal();
  fWindow.show();
  fWindow.raise();
  fWindow.activateWindow();
}

void TMprisService::Quit() {
  // Closed as by its close button, once this call has returned.
  QMetaObject::invokeMethod(
      &fWindow, [w = &fWindow] { w->close(); }, Qt::QueuedConnection);
}

void TMprisService::PlayPause() { PostKey(HotKeyId(TMediaKey::PlayPause)); }
void TMprisService::Next() { PostKey(HotKeyId(TMediaKey::Next)); }
void TMprisService::Previous() { PostKey(HotKeyId(TMediaKey::Previous)); }

void TMprisService::Play() {
  TDSPlayer* player = fWindow.player();
  if (!player) return;
  const TPlayerState state = player->State();
  // A player that is paused resumes, and one that is playing is left alone. A stopped or ended
  // player starts the playlist's next entry when the playlist has any.
  if (state.Has(psPlayed)) {
    if (state.Has(psPaused)) player->PlayPause();
  } else if (fWindow.playlist()->Model().Count() > 0) {
    // As the play button of a stopped or ended player.
    fWindow.playlist()->Model().Next();
  }
}

void TMprisService::Pause() {
  TDSPlayer* player = fWindow.player();
  // Only a player that is playing and not paused is toggled, so Pause never resumes playback.
  if (player && player->State().Has(psPlayed) && !player->State().Has(psPaused))
    player->PlayPause();
}

void TMprisService::Stop() {
  // Only an opened player is stopped.
  if (TDSPlayer* player = fWindow.player(); player && player->State().Has(psOpened)) player->Stop();
}

void TMprisService::Seek(qlonglong offsetUs) {
  // A Next result acts as the Next command. A SeekTo result sets the position in milliseconds,
  // capped at INT32_MAX because SetPosition takes an int. Any other result does nothing.
  const TMprisSeek seek = MprisSeekBy(Values(), offsetUs);
  if (seek.kind == TMprisSeek::Next) Next();
  if (seek.kind == TMprisSeek::SeekTo)
    fWindow.player()->SetPosition(
        static_cast<int>(std::min<std::int64_t>(seek.positionMs, INT32_MAX)));
}

void TMprisService::SetPosition(const QString& trackId, qlonglong positionUs) {
  // Only a SeekTo result acts; the track id check is done inside MprisSetPosition.
  const TMprisSeek seek = MprisSetPosition(Values(), trackId.toStdString(), positionUs);
  if (seek.kind == TMprisSeek::SeekTo)
    fWindow.player()->SetPosition(
        static_cast<int>(std::min<std::int64_t>(seek.positionMs, INT32_MAX)));
}

bool TMprisService::OpenUri(const QString& uri) {
  if (OpenName(uri)) return true;
  // A bus caller gets an InvalidArgs error reply, while a local caller only gets false.
  if (calledFromDBus())
    sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Not a playable file or address"));
  return false;
}

bool TMprisService::OpenName(const QString& uri) {
  const std::string text = uri.toStdString();
  std::string name;
  if (std::optional<std::string> path = PathFromFileUri(text)) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*path, ec)) return false;
    name = *path;
  } else {
    const qsizetype colon = uri.indexOf(QLatin1Char(':'));
    if (colon <= 0 || !IsNetworkScheme(uri.left(colon).toStdString()) ||
        text.find('\0') != std::string::npos)
      return false;
    name = text;
  }
  fWindow.playlist()->ParseList({name}, true);
  return true;
}

void TMprisService::SetVolume(double volume) {
  const int value = PlayerVolumeFromMpris(volume);
  // A converted value of 0 or below leaves the volume unchanged, as does a missing player.
  if (value > 0 && fWindow.player()) fWindow.player()->SetVolume(value);
}
