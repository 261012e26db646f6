/*
 * Keeps two independent holds, a screen-saver cookie and a sleep-lock descriptor, in a State
 * shared by pointer with the asynchronous answers. Set records the wish and bumps the generation,
 * then Acquire sends both requests or Release gives back what is held. Each answer keeps what it
 * got only if its generation is still current and the wish is still on; otherwise it gives it
 * back.
 */
#include "ui/desktop/stay_awake.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kReason = QStringLiteral("Playing a video");

// Sent without waiting for an answer, so a failed release goes unnoticed.
void UnInhibit(const QDBusConnection& bus, std::uint32_t cookie) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      kScreenSaverService, kScreenSaverPath, kScreenSaverService, QStringLiteral("UnInhibit"));
  call << cookie;
  bus.send(call);
}

// Watches an answer; the watcher goes with its answer, or with the
// application when none comes.
template <typename Handler>
void OnAnswer(const QDBusPendingCall& call, Handler handler) {
  auto* watcher = new QDBusPendingCallWatcher(call, QCoreApplication::instance());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [handler](QDBusPendingCallWatcher* w) {
                     handler(*w);
                     w->deleteLater();
                   });
}

}  // namespace

TStayAwake::TStayAwake(QDBusConnection screenSaverBus, QDBusConnection sleepBus)
    : fScreenBus(std::move(screenSaverBus)), fSleepBus(std::move(sleepBus)) {}

// Answers still on their way then find the wish off and give back what they bring.
TStayAwake::~TStayAwake() { Set(false); }

void TStayAwake::Set(bool awake) {
  // A repeated wish sends nothing, so calling Set(true) twice asks only once.
  if (awake == fState->wanted) return;
  fState->wanted = awake;
  // Every change counts. After Set(true), Set(false), Set(true) the generation is 3, so an answer
  // to the first request, captured at 1, is given back.
  ++fState->generation;
  if (awake) {
    Acquire();
  } else {
    Release();
  }
}

void TStayAwake::Acquire() {
  const std::uint64_t generation = fState->generation;
  if (fScreenBus.isConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kScreenSaverService, kScreenSaverPath, kScreenSaverService, QStringLiteral("Inhibit"));
    call << QStringLiteral("Lumora") << kReason;
    OnAnswer(fScreenBus.asyncCall(call),
             [state = fState, bus = fScreenBus, generation](const QDBusPendingCall& answer) {
               const QDBusPendingReply<uint> reply = answer;
               // A refused inhibition leaves nothing to give back.
               if (reply.isError()) return;
               // Only one cookie is kept; a second answer that arrives while one is held is given
               // back too.
               if (generation == state->generation && state->wanted && !state->cookie) {
                 state->cookie = reply.value();
               } else {
                 UnInhibit(bus, reply.value());
               }
             });
  }
  if (fSleepBus.isConnected()) {
    QDBusMessage call = QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager,
                                                       QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("Lumora") << kReason
         << QStringLiteral("block");
    OnAnswer(fSleepBus.asyncCall(call),
             [state = fState, generation](const QDBusPendingCall& answer) {
               const QDBusPendingReply<QDBusUnixFileDescriptor> reply = answer;
               // A lock that is not kept is closed with the answer.
               if (!reply.isError() && generation == state->generation && state->wanted)
                 state->sleepLock = reply.value();
             });
  }
}

void TStayAwake::Release() {
  // Answers still pending were counted under an older generation and give back their own.
  if (fState->cookie) UnInhibit(fScreenBus, *fState->cookie);
  fState->cookie.reset();
  // Replacing the descriptor closes the held one, and that ends the logind lock.
  fState->sleepLock = QDBusUnixFileDescriptor();
}
