/*
 * Answers the root interface: a fixed list of URI schemes, the MIME types of the media list, and
 * Raise and Quit passed on to the service.
 */
#include "ui/desktop/mpris_root_adaptor.h"

#include "system/media_mime_types.h"
#include "ui/desktop/mpris_service.h"

TMprisRootAdaptor::TMprisRootAdaptor(TMprisService* service)
    : QDBusAbstractAdaptor(service), fService(service) {}

QStringList TMprisRootAdaptor::SupportedUriSchemes() const {
  return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https"),
          QStringLiteral("rtsp"), QStringLiteral("rtmp"), QStringLiteral("mms"),
          QStringLiteral("ftp"),  QStringLiteral("udp"),  QStringLiteral("rtp"),
          QStringLiteral("srt")};
}

QStringList TMprisRootAdaptor::SupportedMimeTypes() const {
  QStringList types;
  // The list is built again from MediaMimeTypes on every read.
  for (const std::string& type : MediaMimeTypes()) types << QString::fromStdString(type);
  return types;
}

void TMprisRootAdaptor::Raise() { fService->Raise(); }
void TMprisRootAdaptor::Quit() { fService->Quit(); }
