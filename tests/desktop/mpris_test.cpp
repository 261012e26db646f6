// The player as the desktop's media controls drive it: the properties while
// a clip plays, pauses and ends, seeking, the playlist, the volume both ways,
// a command-line client, and calls that make no sense.
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QProcess>
#include <QUrl>

#include "app/command_line/file_uri.h"
#include "desktop_fixture.h"
#include "test_media.h"
#include "ui/desktop/mpris_service.h"
#include "ui/forms/playlist_frame.h"

namespace desktoptest {
namespace {

// 4 s, 320x180, a key frame every 0.5 s.
std::string LongClip() {
  // At 25 fps, -g 12 puts key frames 0.48 s apart; the seek tolerances below depend on this.
  return tmedia::Make("ui_long.mkv",
                      "-f lavfi -i testsrc2=size=320x180:rate=25 -f lavfi -i sine=f=440 -t 4 "
                      "-c:v libx264 -g 12 -pix_fmt yuv420p -c:a aac OUT");
}

// Read off the bus, a{sv} arrives as a QDBusArgument and has to be demarshalled; a signal's value
// may already be a plain map.
QVariantMap Metadata(const QVariant& v) {
  if (v.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(v.value<QDBusArgument>());
  return v.toMap();
}

QString TrackId(const QVariantMap& metadata) {
  // A missing or wrongly typed key gives an empty path.
  return metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
}

using MprisTest = DesktopTest;

TEST_F(MprisTest, IdentifiesThePlayer) {
  Create();
  // The name is polled, since it may be claimed after the window exists.
  ASSERT_TRUE(WaitFor([&] { return ServiceOwned(); }));
  EXPECT_EQ(Get(kRoot, QStringLiteral("Identity")).toString(), "Lumora");
  EXPECT_EQ(Get(kRoot, QStringLiteral("DesktopEntry")).toString(), "lumora");
  EXPECT_TRUE(Get(kRoot, QStringLiteral("SupportedMimeTypes"))
                  .toStringList()
                  .contains(QStringLiteral("video/x-matroska")));
  EXPECT_EQ(Get(kPlayer, QStringLiteral("PlaybackStatus")).toString(), "Stopped");
  EXPECT_EQ(TrackId(Metadata(Get(kPlayer, QStringLiteral("Metadata")))),
            "/org/mpris/MediaPlayer2/TrackList/NoTrack");
  // Closing the window gives the name back.
  window->close();
  EXPECT_TRUE(WaitFor([&] { return !ServiceOwned(); }));
}

TEST_F(MprisTest, PropertiesWhileAClipPlaysPausesAndEnds) {
  const std::string clip = LongClip();
  Create(uitest::CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  // Polled, because the status can lag the player.
  ASSERT_TRUE(WaitFor([&] { return Get(kPlayer, QStringLiteral("PlaybackStatus")) == "Playing"; }));
  EXPECT_TRUE(WaitFor([&] {
    return recorder.LastChange(QStringLiteral("PlaybackStatus")) == QStringLiteral("Playing");
  }));

  const QVariantMap metadata = Metadata(Get(kPlayer, QStringLiteral("Metadata")));
  EXPECT_TRUE(TrackId(metadata).startsWith(QStringLiteral("/org/lumora/Lumora/track/")));
  // mpris:length is in microseconds; the player's length is in milliseconds, hence × 1000.
  EXPECT_EQ(metadata.value(QStringLiteral("mpris:length")).toLongLong(),
            qlonglong{Player().Lengths} * 1000);
  EXPECT_EQ(metadata.value(QStringLiteral("xesam:url")).toString().toStdString(),
            FileUriFromPath(clip));
  EXPECT_EQ(metadata.value(QStringLiteral("xesam:title")).toString(), "ui_long.mkv");
  EXPECT_TRUE(Get(kPlayer, QStringLiteral("CanSeek")).toBool());

  // The position is the player's, in microseconds.
  const qlonglong before = qlonglong{Player().GetPosition()} * 1000;
  // Position is read between two readings of the player, since playback moves on while the call is
  // made.
  const qlonglong position = Get(kPlayer, QStringLiteral("Position")).toLongLong();
  const qlonglong after = qlonglong{Player().GetPosition()} * 1000;
  EXPECT_GE(position, before);
  EXPECT_LE(position, after);

  EXPECT_EQ(Call(kPlayer, QStringLiteral("Pause")).type(), QDBusMessage::ReplyMessage);
  ASSERT_TRUE(WaitFor([&] { return Player().State().Has(psPaused); }));
  EXPECT_TRUE(WaitFor([&] {
    return recorder.LastChange(QStringLiteral("PlaybackStatus")) == QStringLiteral("Paused");
  }));
  EXPECT_EQ(Get(kPlayer, QStringLiteral("PlaybackStatus")).toString(), "Paused");

  // Seeking to a point of this track: the player goes there (to the key
  // frame before it; they are 0.48 s apart), Seeked tells where.
  recorder.seeks.clear();
  // SetPosition only acts with the current track id. The seek lands on the key frame before 3.5 s,
  // which is within 500 ms.
  Call(kPlayer, QStringLiteral("SetPosition"),
       {QVariant::fromValue(QDBusObjectPath(TrackId(metadata))), qlonglong{3'500'000}});
  ASSERT_TRUE(WaitFor([&] { return !recorder.seeks.empty(); }));
  EXPECT_NEAR(Player().GetPosition(), 3500, 500);
  // Seeked gives the new position in microseconds: the player's milliseconds × 1000.
  EXPECT_EQ(recorder.seeks.back(), qlonglong{Player().GetPosition()} * 1000);

  // Played on, the clip ends: stopped, and the screen is no longer held.
  Call(kPlayer, QStringLiteral("Play"));
  // The 4 s clip plays to its end, and the status becomes Stopped.
  EXPECT_TRUE(WaitFor([&] { return Get(kPlayer, QStringLiteral("PlaybackStatus")) == "Stopped"; }));
  EXPECT_TRUE(WaitFor([&] {
    return recorder.LastChange(QStringLiteral("PlaybackStatus")) == QStringLiteral("Stopped");
  }));
}

TEST_F(MprisTest, SeeksThatMakeNoSenseAreIgnored) {
  const std::string clip = LongClip();
  Create(uitest::CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  Call(kPlayer, QStringLiteral("Pause"));
  ASSERT_TRUE(WaitFor([&] { return Player().State().Has(psPaused); }));
  // A first seek that takes effect, waited for and then cleared, so that only seeks after it are
  // counted below.
  Call(kPlayer, QStringLiteral("SetPosition"),
       {QVariant::fromValue(
            QDBusObjectPath(TrackId(Metadata(Get(kPlayer, QStringLiteral("Metadata")))))),
        qlonglong{2'000'000}});
  ASSERT_TRUE(WaitFor([&] { return !recorder.seeks.empty(); }));
  recorder.seeks.clear();
  const int position = Player().GetPosition();

  // A stale track id, a position outside the track: nothing moves.
  const QVariant stale =
      QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/lumora/Lumora/track/999")));
  // The stale id still gets a normal reply, but the position does not move.
  EXPECT_EQ(Call(kPlayer, QStringLiteral("SetPosition"), {stale, qlonglong{500'000}}).type(),
            QDBusMessage::ReplyMessage);
  const QVariant current = QVariant::fromValue(
      QDBusObjectPath(TrackId(Metadata(Get(kPlayer, QStringLiteral("Metadata"))))));
  Call(kPlayer, QStringLiteral("SetPosition"), {current, qlonglong{-1}});
  // 3600 s lies far beyond the 4 s track.
  Call(kPlayer, QStringLiteral("SetPosition"), {current, qlonglong{3'600'000'000'000}});
  // A call of the wrong shape is refused by the bus layer.
  EXPECT_EQ(Call(kPlayer, QStringLiteral("SetPosition"), {QStringLiteral("x"), QStringLiteral("y")})
                .type(),
            QDBusMessage::ErrorMessage);
  // The position is unchanged after every one of the four calls, and no Seeked signal was sent.
  EXPECT_EQ(Player().GetPosition(), position);
  EXPECT_TRUE(recorder.seeks.empty());

  // A negative seek past the start goes to the start (the first frame may
  // lie a few milliseconds after it).
  Call(kPlayer, QStringLiteral("Seek"), {qlonglong{-3'600'000'000'000}});
  // 100'000 µs is 100 ms, which allows for a first frame that lies a little after 0.
  ASSERT_TRUE(WaitFor([&] { return !recorder.seeks.empty(); }));
  EXPECT_LT(recorder.seeks.back(), 100'000);
  EXPECT_LT(Player().GetPosition(), 100);
}

TEST_F(MprisTest, NextAndPreviousFollowThePlaylist) {
  const std::string first = tmedia::Fixture("av_single");
  const std::string second = tmedia::Fixture("webm");
  Create(uitest::CommandLine({first, second}));
  ASSERT_TRUE(WaitForPlaying(first));
  ASSERT_TRUE(WaitFor([&] { return window->playlist()->Model().Count() == 2; }));
  EXPECT_TRUE(Get(kPlayer, QStringLiteral("CanGoNext")).toBool());
  Call(kPlayer, QStringLiteral("Next"));
  ASSERT_TRUE(WaitForPlaying(second));
  // Either the last Metadata signal's title or the url from a fresh Get may show the change first;
  // either one is accepted.
  EXPECT_TRUE(WaitFor([&] {
    return Metadata(recorder.LastChange(QStringLiteral("Metadata")))
                   .value(QStringLiteral("xesam:title")) == QStringLiteral("webm.webm") ||
           Metadata(Get(kPlayer, QStringLiteral("Metadata"))).value(QStringLiteral("xesam:url")) ==
               QString::fromStdString(FileUriFromPath(second));
  }));
  Call(kPlayer, QStringLiteral("Previous"));
  EXPECT_TRUE(WaitForPlaying(first));
}

TEST_F(MprisTest, VolumeBothWays) {
  const std::string clip = LongClip();
  Create(uitest::CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  // MPRIS volume runs from 0.0 to 1.0, and the player's from 0 to 100: 0.3 maps to 30.
  EXPECT_EQ(Set(kPlayer, QStringLiteral("Volume"), 0.3).type(), QDBusMessage::ReplyMessage);
  EXPECT_TRUE(WaitFor([&] { return Player().Volume() == 30; }));
  EXPECT_TRUE(
      WaitFor([&] { return recorder.LastChange(QStringLiteral("Volume")) == QVariant(0.3); }));
  // A change made in the player is signalled back: 70 becomes 0.7.
  Player().SetVolume(70);
  EXPECT_TRUE(
      WaitFor([&] { return recorder.LastChange(QStringLiteral("Volume")) == QVariant(0.7); }));
  EXPECT_DOUBLE_EQ(Get(kPlayer, QStringLiteral("Volume")).toDouble(), 0.7);
  // Beyond the range: clamped; not a number: ignored.
  Set(kPlayer, QStringLiteral("Volume"), 4.0);
  // 4.0 is clamped to 100. The NaN leaves the volume at 1.0.
  EXPECT_TRUE(WaitFor([&] { return Player().Volume() == 100; }));
  Set(kPlayer, QStringLiteral("Volume"), std::numeric_limits<double>::quiet_NaN());
  EXPECT_DOUBLE_EQ(Get(kPlayer, QStringLiteral("Volume")).toDouble(), 1.0);
}

TEST_F(MprisTest, OpenUriPlaysFilesAndRefusesTheRest) {
  Create();
  ASSERT_TRUE(WaitFor([&] { return ServiceOwned(); }));
  // Each of these gets InvalidArgs: a missing file, a scheme other than file, a file URI with a
  // host, an encoded NUL, an empty string and a 100000-character string. None of them is added to
  // the playlist.
  const std::string missing = tmedia::FixtureDir() + "/no such file.mkv";
  for (const std::string& uri :
       {FileUriFromPath(missing), std::string("javascript:alert(1)"),
        std::string("file://otherhost/etc/passwd"), std::string("file:///a%00b"), std::string(),
        std::string(100000, 'x')}) {
    const QDBusMessage reply =
        Call(kPlayer, QStringLiteral("OpenUri"), {QString::fromStdString(uri)});
    // Only the first 40 characters are printed, so the 100000-character case doesn't flood the
    // output.
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << uri.substr(0, 40);
    EXPECT_EQ(reply.errorName(), QDBusError::errorString(QDBusError::InvalidArgs));
  }
  EXPECT_EQ(window->playlist()->Model().Count(), 0u);
  const std::string clip = tmedia::Fixture("av_single");
  EXPECT_EQ(
      Call(kPlayer, QStringLiteral("OpenUri"), {QString::fromStdString(FileUriFromPath(clip))})
          .type(),
      QDBusMessage::ReplyMessage);
  EXPECT_TRUE(WaitForPlaying(clip));
}

TEST_F(MprisTest, ACommandLineClientDrivesThePlayer) {
  const std::string clip = LongClip();
  Create(uitest::CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  ASSERT_TRUE(WaitFor([&] { return ServiceOwned(); }));
  // An outside process calls the player by its bus name. Waiting through WaitFor keeps the event
  // loop running, so the service can answer.
  QProcess send;
  send.start(QStringLiteral("dbus-send"),
             {QStringLiteral("--session"), QStringLiteral("--type=method_call"),
              QStringLiteral("--dest=org.mpris.MediaPlayer2.lumora"),
              QStringLiteral("/org/mpris/MediaPlayer2"),
              QStringLiteral("org.mpris.MediaPlayer2.Player.PlayPause")});
  ASSERT_TRUE(WaitFor([&] { return send.state() == QProcess::NotRunning; }));
  EXPECT_EQ(send.exitCode(), 0) << send.readAllStandardError().toStdString();
  EXPECT_TRUE(WaitFor([&] { return Player().State().Has(psPaused); }));
}

TEST_F(MprisTest, QuitClosesTheWindowAsItsCloseCommand) {
  const std::string clip = LongClip();
  Create(uitest::CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  bool terminated = false;
  // Quit must emit the same Terminate as the window's close command, and then release the name.
  QObject::connect(window.get(), &TfrmMain::Terminate, [&] { terminated = true; });
  EXPECT_EQ(Call(kRoot, QStringLiteral("Quit")).type(), QDBusMessage::ReplyMessage);
  EXPECT_TRUE(WaitFor([&] { return terminated; }));
  EXPECT_TRUE(WaitFor([&] { return !ServiceOwned(); }));
}

TEST_F(MprisTest, WithoutABusThePlayerPlaysAlone) {
  // The connection named here was never opened, so the session is built with no working bus. The
  // factory holds `none` by reference, and it lives until the test ends.
  const QDBusConnection none(QStringLiteral("no such bus"));
  desktopSession = [&] {
    return std::make_unique<TLinuxDesktopSession>(TDesktopBuses{none, none, none});
  };
  const std::string clip = tmedia::Fixture("av_short");
  Create(uitest::CommandLine({clip}));
  ASSERT_TRUE(WaitForPlaying(clip));
  // The player still plays through without a bus; the test waits for psPlayed to clear.
  EXPECT_TRUE(WaitFor([&] { return !Player().State().Has(psPlayed); }));
  // The client, on the real bus, finds that no one owns the service name.
  EXPECT_FALSE(ServiceOwned());
  window->close();
}

}  // namespace
}  // namespace desktoptest
