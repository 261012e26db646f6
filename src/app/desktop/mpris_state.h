#pragma once
// What the desktop's media controls see of the player, and what their
// requests mean for it: the values of the media-player properties made from
// the player's state, which of them changed, and the targets of seeks.
// Times on the bus are microseconds; the player's are milliseconds.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The player and playlist as the window sees them.
struct TMprisPlayerInput {
  bool opened = false;  // a file is open
  bool played = false;  // playback was started and has not stopped or ended
  bool paused = false;
  bool framedTime = false;  // positions are frames, not milliseconds
  std::int64_t positionMs = 0;
  std::int64_t lengthMs = 0;
  int volume = 100;  // 1 ... 100
  std::string file;  // the open file's path or network address
  // Counts the files opened so far; a track's id is made from it, so that an
  // id names one opening of one file.
  std::uint64_t openSerial = 0;
  std::size_t playlistCount = 0;
};

struct TMprisMetadata {
  std::string trackId;  // an object path
  std::int64_t lengthUs = 0;
  std::string url;
  std::string title;
  bool operator==(const TMprisMetadata&) const = default;
};

struct TMprisValues {
  std::string playbackStatus;  // "Playing", "Paused" or "Stopped"
  double volume = 1.0;         // 0 ... 1
  std::int64_t positionUs = 0;
  TMprisMetadata metadata;
  bool canGoNext = false;
  bool canGoPrevious = false;
  bool canPlay = false;
  bool canPause = false;
  bool canSeek = false;
  bool operator==(const TMprisValues&) const = default;
};

// The track id of no track.
inline constexpr std::string_view kMprisNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

TMprisValues MprisValuesFrom(const TMprisPlayerInput& in);

// The names of the properties whose values differ, in a fixed order.
// Position is never among them: it changes all the time and is read when
// needed; jumps are told by the Seeked signal.
std::vector<std::string> ChangedMprisProperties(const TMprisValues& before,
                                                const TMprisValues& after);

// The player's volume for a volume set on the bus: 0 ... 1 scaled to 1 ...
// 100 (the player's range), values beyond clamped; -1 for a value that is
// not a number (the request is ignored).
int PlayerVolumeFromMpris(double volume);

// What a seek request asks of the player.
struct TMprisSeek {
  enum Kind { Ignore, SeekTo, Next };
  Kind kind = Ignore;
  std::int64_t positionMs = 0;
  bool operator==(const TMprisSeek&) const = default;
};

// Seek by `offsetUs` from the current position: ignored when seeking is not
// possible; before the start goes to 0; past the end acts as Next.
TMprisSeek MprisSeekBy(const TMprisValues& now, std::int64_t offsetUs);

// Go to `positionUs` of track `trackId`: ignored when the id is not the
// current track's (a stale request), when seeking is not possible, or when
// the position is outside the track.
TMprisSeek MprisSetPosition(const TMprisValues& now, std::string_view trackId,
                            std::int64_t positionUs);
