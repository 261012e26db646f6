#pragma once
// The desktop's screen saver service as the tests see it: counts the
// inhibitions it holds, by cookie; or, silent, leaves its callers waiting.

#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <set>
#include <vector>

class TFakeScreenSaver : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
 public:
  std::size_t Active() const { return fCookies.size(); }
  int Calls() const { return fCalls; }
  // A silent service takes the calls and never answers them.
  bool silent = false;

 public slots:
  uint Inhibit(const QString& application, const QString& reason);
  void UnInhibit(uint cookie);

 private:
  std::set<uint> fCookies;
  uint fNext = 1;
  int fCalls = 0;
  std::vector<QDBusMessage> fUnanswered;
};
