#pragma once
// Records the media-player service's signals as a client on the bus sees
// them.

#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <vector>

class TSignalRecorder : public QObject {
  Q_OBJECT
 public:
  std::vector<QVariantMap> changes;  // PropertiesChanged of the player interface
  std::vector<qlonglong> seeks;      // Seeked

  // The last announced value of a property; invalid when never announced.
  QVariant LastChange(const QString& name) const {
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
      if (it->contains(name)) return it->value(name);
    return {};
  }

 public slots:
  void PropertiesChanged(const QString& interface, const QVariantMap& changed,
                         const QStringList& /*invalidated*/) {
    if (interface == QLatin1String("org.mpris.MediaPlayer2.Player")) changes.push_back(changed);
  }
  void Seeked(qlonglong position) { seeks.push_back(position); }
};
