#pragma once
// logind's inhibitor locks as the tests see them: each lock is the write end
// of a pipe handed to the caller; it is held while the caller keeps that end
// open anywhere.

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <string>
#include <vector>

class TFakeLogind : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
 public:
  ~TFakeLogind() override;
  // Locks whose other end is still open.
  std::size_t Held() const;
  const std::vector<std::string>& What() const { return fWhat; }

 public slots:
  QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                  const QString& mode);

 private:
  std::vector<int> fReadEnds;
  std::vector<std::string> fWhat;
};
