// The desktop's decisions: media keys, staying awake, and what the media
// controls see of the player and ask of it.
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "app/desktop/media_keys.h"
#include "app/desktop/mpris_state.h"
#include "app/desktop/stay_awake_rule.h"

// Each key symbol maps to a media key and then to a hot key id; play and pause share id 6, and
// symbols that are not among the keys, such as stop and space, give 0.
TEST(MediaKeys, EveryKeyHasItsHotKeyAndSymbol) {
  struct Case {
    std::uint32_t keysym;
    int hotKeyId;
  };
  const Case cases[] = {
      {0x1008FF12, 1},  // mute
      {0x1008FF13, 2},  // volume up
      {0x1008FF11, 3},  // volume down
      {0x1008FF17, 4},  // next
      {0x1008FF16, 5},  // previous
      {0x1008FF14, 6},  // play
      {0x1008FF31, 6},  // pause
      {0x1008FF15, 0},  // stop: not one of the keys
      {0x20, 0},        // space
  };
  for (const Case& c : cases) EXPECT_EQ(HotKeyId(MediaKeyForKeySym(c.keysym)), c.hotKeyId);
  std::set<std::uint32_t> symbols;
  std::set<int> ids;
  // The symbol table must list each symbol once, and its keys together must reach exactly the ids
  // 1 to 6.
  for (const TMediaKeySym& k : MediaKeySyms()) {
    EXPECT_TRUE(symbols.insert(k.keysym).second) << k.keysym;
    ids.insert(HotKeyId(k.key));
  }
  EXPECT_EQ(ids, (std::set<int>{1, 2, 3, 4, 5, 6}));
}

// Staying awake holds only when something is played, not paused and has video; each other case
// breaks one or more of these.
TEST(StayAwake, OnlyWhileAPicturePlays) {
  struct Case {
    bool played, paused, video, awake;
  };
  const Case cases[] = {
      {true, false, true, true},   {true, true, true, false},   {false, false, true, false},
      {true, false, false, false}, {false, true, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShouldStayAwake(c.played, c.paused, c.video), c.awake)
        << c.played << c.paused << c.video;
}

namespace {

// A playing input at 1.5 s of 4 s, volume 40, open serial 3 and two playlist entries; later tests
// change single fields of it.
TMprisPlayerInput Playing() {
  TMprisPlayerInput in;
  in.opened = true;
  in.played = true;
  in.positionMs = 1500;
  in.lengthMs = 4000;
  in.volume = 40;
  in.file = "/media/a b.mkv";
  in.openSerial = 3;
  in.playlistCount = 2;
  return in;
}

}  // namespace

// Volume 40 becomes 0.4, milliseconds become microseconds, the track id ends in the open serial 3,
// the URL percent-encodes the blank, and the title is the last path component.
TEST(MprisValues, FromThePlayersState) {
  const TMprisValues v = MprisValuesFrom(Playing());
  EXPECT_EQ(v.playbackStatus, "Playing");
  EXPECT_DOUBLE_EQ(v.volume, 0.4);
  EXPECT_EQ(v.positionUs, 1'500'000);
  EXPECT_EQ(v.metadata.trackId, "/org/lumora/Lumora/track/3");
  EXPECT_EQ(v.metadata.lengthUs, 4'000'000);
  EXPECT_EQ(v.metadata.url, "file:///media/a%20b.mkv");
  EXPECT_EQ(v.metadata.title, "a b.mkv");
  EXPECT_TRUE(v.canGoNext && v.canGoPrevious && v.canPlay && v.canPause && v.canSeek);

  struct Case {
    bool opened, played, paused;
    const char* status;
  };
  const Case statuses[] = {{true, true, false, "Playing"},
                           {true, true, true, "Paused"},
                           {true, false, false, "Stopped"},
                           {false, false, false, "Stopped"}};
  // Only an opened, played, unpaused player is Playing; pausing gives Paused, and not played or
  // not opened gives Stopped.
  for (const Case& c : statuses) {
    TMprisPlayerInput in = Playing();
    in.opened = c.opened;
    in.played = c.played;
    in.paused = c.paused;
    EXPECT_EQ(MprisValuesFrom(in).playbackStatus, c.status);
  }
}

TEST(MprisValues, NothingOpenOrUntimed) {
  TMprisPlayerInput in;
  const TMprisValues none = MprisValuesFrom(in);
  EXPECT_EQ(none.metadata.trackId, kMprisNoTrack);
  EXPECT_FALSE(none.canGoNext || none.canPlay || none.canPause || none.canSeek);

  in = Playing();
  // A name that is no local path goes unchanged into both URL and title.
  in.file = "http://host/live/";
  EXPECT_EQ(MprisValuesFrom(in).metadata.url, "http://host/live/");
  EXPECT_EQ(MprisValuesFrom(in).metadata.title, "http://host/live/");
  // A live stream has no length; frame positions are no times.
  in.lengthMs = 0;
  EXPECT_FALSE(MprisValuesFrom(in).canSeek);
  in = Playing();
  // Frame-counted time makes the player unseekable and reports position 0.
  in.framedTime = true;
  EXPECT_FALSE(MprisValuesFrom(in).canSeek);
  EXPECT_EQ(MprisValuesFrom(in).positionUs, 0);
}

// A position change alone reports no changed property; other changes come in the fixed order of
// the expected lists.
TEST(MprisValues, ChangedPropertiesLeavePositionOut) {
  const TMprisValues before = MprisValuesFrom(Playing());
  TMprisPlayerInput in = Playing();
  in.positionMs = 3000;
  EXPECT_TRUE(ChangedMprisProperties(before, MprisValuesFrom(in)).empty());
  in.paused = true;
  in.volume = 45;
  in.openSerial = 4;
  EXPECT_EQ(ChangedMprisProperties(before, MprisValuesFrom(in)),
            (std::vector<std::string>{"PlaybackStatus", "Volume", "Metadata"}));
  in = Playing();
  in.opened = false;
  in.playlistCount = 0;
  EXPECT_EQ(ChangedMprisProperties(before, MprisValuesFrom(in)),
            (std::vector<std::string>{"PlaybackStatus", "Metadata", "CanGoNext", "CanGoPrevious",
                                      "CanPlay", "CanPause", "CanSeek"}));
}

// The bus volume is scaled by 100, rounded and clamped into 1..100: 0.004 gives 0.4, raised to 1,
// and 0.996 gives 99.6, rounded to 100; NaN gives -1.
TEST(MprisValues, VolumeFromTheBus) {
  struct Case {
    double in;
    int out;
  };
  const Case cases[] = {{0.5, 50},
                        {1.0, 100},
                        {2.5, 100},
                        {0.0, 1},
                        {-3.0, 1},
                        {0.004, 1},
                        {0.996, 100},
                        {std::numeric_limits<double>::quiet_NaN(), -1},
                        {std::numeric_limits<double>::infinity(), 100}};
  for (const Case& c : cases) EXPECT_EQ(PlayerVolumeFromMpris(c.in), c.out) << c.in;
}

// From 1.5 s, +1 s seeks to 2500 ms and -9 s or the smallest int64 clamp to 0; up to the 4 s
// length the result is a seek, one microsecond beyond asks for Next, and a stream without length
// asks for nothing.
TEST(MprisSeek, ByOffset) {
  const TMprisValues now = MprisValuesFrom(Playing());  // at 1.5 s of 4 s
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t offsetUs;
    TMprisSeek seek;
  };
  const Case cases[] = {
      {1'000'000, {TMprisSeek::SeekTo, 2500}}, {-1'000'000, {TMprisSeek::SeekTo, 500}},
      {-9'000'000, {TMprisSeek::SeekTo, 0}},   {kMin, {TMprisSeek::SeekTo, 0}},
      {2'500'000, {TMprisSeek::SeekTo, 4000}}, {2'500'001, {TMprisSeek::Next, 0}},
      {kMax, {TMprisSeek::Next, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(MprisSeekBy(now, c.offsetUs), c.seek) << c.offsetUs;
  TMprisPlayerInput live = Playing();
  live.lengthMs = 0;
  EXPECT_EQ(MprisSeekBy(MprisValuesFrom(live), 1'000'000), TMprisSeek{});
}

// A position is taken only for the current track id and within 0..length; a stale id from open
// serial 2, the no-track id or an empty id yields no seek.
TEST(MprisSeek, ToAPositionOfTheCurrentTrackOnly) {
  const TMprisValues now = MprisValuesFrom(Playing());
  const std::string id = now.metadata.trackId;
  struct Case {
    std::string trackId;
    std::int64_t positionUs;
    TMprisSeek seek;
  };
  const Case cases[] = {
      {id, 3'000'000, {TMprisSeek::SeekTo, 3000}},
      {id, 0, {TMprisSeek::SeekTo, 0}},
      {id, 4'000'000, {TMprisSeek::SeekTo, 4000}},
      {id, 4'000'001, {}},
      {id, -1, {}},
      {"/org/lumora/Lumora/track/2", 1'000'000, {}},  // stale: an earlier opening
      {std::string(kMprisNoTrack), 1'000'000, {}},
      {"", 1'000'000, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MprisSetPosition(now, c.trackId, c.positionUs), c.seek)
        << c.trackId << " " << c.positionUs;
}
