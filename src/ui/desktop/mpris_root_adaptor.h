/*
 * An adaptor that is a child of the service. Each Q_PROPERTY is exported as a read-only bus
 * property, and each public slot as a bus method.
 */
#pragma once
// org.mpris.MediaPlayer2 of the media-player service: who the player is, and
// raising and quitting it.

#include <QDBusAbstractAdaptor>
#include <QStringList>

class TMprisService;

class TMprisRootAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ CanQuit)
  Q_PROPERTY(bool CanRaise READ CanRaise)
  Q_PROPERTY(bool HasTrackList READ HasTrackList)
  Q_PROPERTY(QString Identity READ Identity)
  Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
 public:
  explicit TMprisRootAdaptor(TMprisService* service);

  // The answers here are fixed: the player can be quit and raised, and it has no track list.
  bool CanQuit() const { return true; }
  bool CanRaise() const { return true; }
  bool HasTrackList() const { return false; }
  QString Identity() const { return QStringLiteral("Lumora"); }
  QString DesktopEntry() const { return QStringLiteral("lumora"); }
  QStringList SupportedUriSchemes() const;
  QStringList SupportedMimeTypes() const;

 public slots:
  void Raise();
  void Quit();

 private:
  // Not owned: the service is the adaptor's parent and outlives it.
  TMprisService* fService;
};
