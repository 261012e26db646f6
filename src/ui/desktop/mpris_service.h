#pragma once
// The player on the session bus as a media player the desktop's media
// controls drive: the object /org/mpris/MediaPlayer2 under the name
// org.mpris.MediaPlayer2.lumora, with the root and player interfaces. Every
// request becomes what the window does for the same key or button; changes
// are announced with PropertiesChanged, jumps with Seeked.
//
// Main thread only. A bus that is not connected leaves the service silent;
// the name is requested without waiting for the bus's answer.

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <cstdint>

#include "app/desktop/mpris_state.h"
#include "ui/desktop/desktop_session.h"

class QDBusObjectPath;

// The bus's calls reach the adaptors; the call being answered is this
// object's context (an adaptor's calls are its parent's).
class TMprisService : public QObject, protected QDBusContext {
  Q_OBJECT
 public:
  static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.lumora";
  static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

  TMprisService(TfrmMain& window, QDBusConnection bus);
  ~TMprisService() override;
  TMprisService(const TMprisService&) = delete;
  TMprisService& operator=(const TMprisService&) = delete;

  void PlayerChanged(TPlayerChange change);
  // The values as they are now.
  TMprisValues Values() const;
  // The Metadata property's value.
  static QVariantMap MetadataMap(const TMprisMetadata& metadata);

  // The requests of the bus.
  void Raise();
  void Quit();
  void PlayPause();
  void Play();
  void Pause();
  void Stop();
  void Next();
  void Previous();
  void Seek(qlonglong offsetUs);
  void SetPosition(const QString& trackId, qlonglong positionUs);
  // False (nothing done) for a URI that names no playable file or address;
  // a call from the bus is then answered with an InvalidArgs error.
  bool OpenUri(const QString& uri);
  void SetVolume(double volume);

 signals:
  void Seeked(qlonglong positionUs);

 private:
  void PostKey(int hotKeyId);
  bool OpenName(const QString& uri);
  void AnnounceChanges();

  TfrmMain& fWindow;
  QDBusConnection fBus;
  TMprisValues fAnnounced;
  std::uint64_t fOpenSerial = 0;
  bool fRegistered = false;
};
