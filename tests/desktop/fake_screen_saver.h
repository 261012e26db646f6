#pragma once
// The desktop's screen saver service as the tests see it: counts the
// inhibitions it holds, by cookie.

#include <QObject>
#include <set>

class TFakeScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
 public:
  std::size_t Active() const { return fCookies.size(); }
  int Calls() const { return fCalls; }

 public slots:
  uint Inhibit(const QString& application, const QString& reason);
  void UnInhibit(uint cookie);

 private:
  std::set<uint> fCookies;
  uint fNext = 1;
  int fCalls = 0;
};
