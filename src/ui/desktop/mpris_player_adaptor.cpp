/*
 * Serves the player interface of the media-player service. Every property read takes a fresh
 * Values() snapshot from the service, and every method is passed straight on to the service.
 */
#include "ui/desktop/mpris_player_adaptor.h"

#include "ui/desktop/mpris_service.h"

// The service is the adaptor's parent QObject, so it is deleted with the service. Relaying Seeked
// lets the service's signal go out on the bus through this adaptor.
TMprisPlayerAdaptor::TMprisPlayerAdaptor(TMprisService* service)
    : QDBusAbstractAdaptor(service), fService(service) {
  connect(service, &TMprisService::Seeked, this, &TMprisPlayerAdaptor::Seeked);
}

QString TMprisPlayerAdaptor::PlaybackStatus() const {
  // Each getter builds a whole Values() snapshot just to read one field.
  return QString::fromStdString(fService->Values().playbackStatus);
}

QVariantMap TMprisPlayerAdaptor::Metadata() const {
  return TMprisService::MetadataMap(fService->Values().metadata);
}

double TMprisPlayerAdaptor::Volume() const { return fService->Values().volume; }
void TMprisPlayerAdaptor::SetVolume(double volume) { fService->SetVolume(volume); }
// The position is in microseconds.
qlonglong TMprisPlayerAdaptor::Position() const { return fService->Values().positionUs; }
bool TMprisPlayerAdaptor::CanGoNext() const { return fService->Values().canGoNext; }
bool TMprisPlayerAdaptor::CanGoPrevious() const { return fService->Values().canGoPrevious; }
bool TMprisPlayerAdaptor::CanPlay() const { return fService->Values().canPlay; }
bool TMprisPlayerAdaptor::CanPause() const { return fService->Values().canPause; }
bool TMprisPlayerAdaptor::CanSeek() const { return fService->Values().canSeek; }

void TMprisPlayerAdaptor::Next() { fService->Next(); }
void TMprisPlayerAdaptor::Previous() { fService->Previous(); }
void TMprisPlayerAdaptor::Pause() { fService->Pause(); }
void TMprisPlayerAdaptor::PlayPause() { fService->PlayPause(); }
void TMprisPlayerAdaptor::Stop() { fService->Stop(); }
void TMprisPlayerAdaptor::Play() { fService->Play(); }
void TMprisPlayerAdaptor::Seek(qlonglong Offset) { fService->Seek(Offset); }

// The object path is passed on as plain text, and the service compares it with the current track.
void TMprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
  fService->SetPosition(TrackId.path(), Position);
}

void TMprisPlayerAdaptor::OpenUri(const QString& Uri) { fService->OpenUri(Uri); }
