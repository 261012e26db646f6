/*
 * Builds the fixture's bus world. SetUp opens two named private connections to the session bus:
 * one acts as the media-control client, the other serves the fake ScreenSaver and login1 objects.
 * It routes the MPRIS PropertiesChanged and Seeked signals to the recorder and installs a factory
 * for the desktop session on the default bus. Call sends an asynchronous method call and runs the
 * event loop until the reply arrives or times out; Get and Set wrap the Properties interface on
 * top of it. TearDown first runs the base teardown, then unregisters the fakes and closes both
 * connections.
 */
#include "desktop_fixture.h"

#include <QDBusPendingCall>
#include <QDBusVariant>

#include "ui/desktop/mpris_service.h"

namespace desktoptest {

namespace {
const QString kClientName = QStringLiteral("desktop-test-client");
const QString kFakesName = QStringLiteral("desktop-test-fakes");
}  // namespace

void DesktopTest::SetUp() {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no private session bus";
  // Named connections are separate from the default one, so the client reaches the service over
  // the bus under a unique name of its own.
  client = std::make_unique<QDBusConnection>(
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, kClientName));
  fakes = std::make_unique<QDBusConnection>(
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, kFakesName));
  ASSERT_TRUE(client->isConnected() && fakes->isConnected());
  const auto exportSlots = QDBusConnection::ExportAllSlots;
  ASSERT_TRUE(fakes->registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                                    exportSlots));
  ASSERT_TRUE(fakes->registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
  ASSERT_TRUE(
      fakes->registerObject(QStringLiteral("/org/freedesktop/login1"), &logind, exportSlots));
  ASSERT_TRUE(fakes->registerService(QStringLiteral("org.freedesktop.login1")));
  // An empty service string means signals from any sender on that path are delivered.
  client->connect(QString(), QLatin1String(TMprisService::kObjectPath),
                  QStringLiteral("org.freedesktop.DBus.Properties"),
                  QStringLiteral("PropertiesChanged"), &recorder,
                  SLOT(PropertiesChanged(QString, QVariantMap, QStringList)));
  client->connect(QString(), QLatin1String(TMprisService::kObjectPath), kPlayer,
                  QStringLiteral("Seeked"), &recorder, SLOT(Seeked(qlonglong)));
  // The session is owned by the unique_ptr this returns; session keeps only a raw pointer to it.
  desktopSession = [this] {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    auto s = std::make_unique<TLinuxDesktopSession>(TDesktopBuses{bus, bus, bus});
    session = s.get();
    return s;
  };
}

void DesktopTest::TearDown() {
  // The base teardown runs first, while the fakes are still registered; session is then cleared,
  // since it pointed into an object that teardown may have destroyed.
  MainWindowTest::TearDown();
  session = nullptr;
  fakes->unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
  fakes->unregisterObject(QStringLiteral("/org/freedesktop/login1"));
  client.reset();
  fakes.reset();
  QDBusConnection::disconnectFromBus(kClientName);
  QDBusConnection::disconnectFromBus(kFakesName);
}

QDBusMessage DesktopTest::Call(const QString& interface, const QString& method,
                               const QVariantList& args) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(QLatin1String(TMprisService::kServiceName),
                                     QLatin1String(TMprisService::kObjectPath), interface, method);
  call.setArguments(args);
  // 10000 ms bounds the call. WaitFor runs the event loop, so the service in this same process can
  // answer.
  QDBusPendingCall pending = client->asyncCall(call, 10000);
  WaitFor([&] { return pending.isFinished(); });
  return pending.reply();
}

QVariant DesktopTest::Get(const QString& interface, const QString& name) {
  const QDBusMessage reply = Call(QStringLiteral("org.freedesktop.DBus.Properties"),
                                  QStringLiteral("Get"), {interface, name});
  // An error reply, or a reply with no arguments, gives an empty QVariant.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return reply.arguments().front().value<QDBusVariant>().variant();
}

QDBusMessage DesktopTest::Set(const QString& interface, const QString& name,
                              const QVariant& value) {
  return Call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
              {interface, name, QVariant::fromValue(QDBusVariant(value))});
}

bool DesktopTest::ServiceOwned() {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  call << QLatin1String(TMprisService::kServiceName);
  QDBusPendingCall pending = client->asyncCall(call, 10000);
  WaitFor([&] { return pending.isFinished(); });
  const QDBusMessage reply = pending.reply();
  // value(0) gives false when the reply has no arguments.
  return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

}  // namespace desktoptest
