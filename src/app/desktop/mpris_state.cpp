/*
 * Turns a snapshot of the player into the values that the desktop media-player properties publish,
 * and turns bus requests back into player actions. MprisValuesFrom builds a TMprisValues, and
 * ChangedMprisProperties compares two of them to name the properties to announce. The seek
 * functions check a request against the current values' canSeek, track id and length before giving
 * a target in milliseconds.
 */
#include "app/desktop/mpris_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/command_line/file_uri.h"

namespace {

// Largest millisecond count whose value in microseconds still fits in int64.
constexpr std::int64_t kMaxMs = std::numeric_limits<std::int64_t>::max() / 1000;

// Saturates instead of overflowing; the callers clamp negatives to 0 first.
std::int64_t UsFromMs(std::int64_t ms) { return ms > kMaxMs ? kMaxMs * 1000 : ms * 1000; }

std::string TitleOf(const std::string& file) {
  const std::size_t slash = file.find_last_of('/');
  // "/music/a.mp3" gives "a.mp3"; a name without a slash is its own title.
  std::string title = slash == std::string::npos ? file : file.substr(slash + 1);
  // A network address ending with "/" is its own title.
  return title.empty() ? file : title;
}

}  // namespace

TMprisValues MprisValuesFrom(const TMprisPlayerInput& in) {
  TMprisValues v;
  if (in.opened && in.played) {
    v.playbackStatus = in.paused ? "Paused" : "Playing";
  } else {
    v.playbackStatus = "Stopped";
  }
  v.volume = std::clamp(in.volume, 0, 100) / 100.0;
  // Frame-based positions are not times, so position and length are reported as 0 and seeking is
  // off.
  const bool timed = in.opened && !in.framedTime;
  v.positionUs = timed ? UsFromMs(std::max<std::int64_t>(in.positionMs, 0)) : 0;
  if (in.opened && !in.file.empty()) {
    // Example: openSerial 3 gives ".../track/3", so reopening the same file yields a new id.
    v.metadata.trackId = "/org/lumora/Lumora/track/" + std::to_string(in.openSerial);
    v.metadata.lengthUs = timed ? UsFromMs(std::max<std::int64_t>(in.lengthMs, 0)) : 0;
    v.metadata.url = FileUriFromPath(in.file);
    v.metadata.title = TitleOf(in.file);
  } else {
    v.metadata.trackId = std::string(kMprisNoTrack);
  }
  v.canGoNext = in.playlistCount > 0;
  v.canGoPrevious = in.playlistCount > 0;
  v.canPlay = in.opened || in.playlistCount > 0;
  v.canPause = in.opened;
  v.canSeek = timed && in.lengthMs > 0;
  return v;
}

std::vector<std::string> ChangedMprisProperties(const TMprisValues& before,
                                                const TMprisValues& after) {
  std::vector<std::string> names;
  if (before.playbackStatus != after.playbackStatus) names.emplace_back("PlaybackStatus");
  if (before.volume != after.volume) names.emplace_back("Volume");
  if (before.metadata != after.metadata) names.emplace_back("Metadata");
  if (before.canGoNext != after.canGoNext) names.emplace_back("CanGoNext");
  if (before.canGoPrevious != after.canGoPrevious) names.emplace_back("CanGoPrevious");
  if (before.canPlay != after.canPlay) names.emplace_back("CanPlay");
  if (before.canPause != after.canPause) names.emplace_back("CanPause");
  if (before.canSeek != after.canSeek) names.emplace_back("CanSeek");
  return names;
}

int PlayerVolumeFromMpris(double volume) {
  if (std::isnan(volume)) return -1;
  const double clamped = std::clamp(volume, 0.0, 1.0);
  // Rounds to the nearest percent and never goes below 1: 0.554 gives 55, 0.0 gives 1 and 2.0
  // gives 100.
  return std::max(1, static_cast<int>(std::lround(clamped * 100.0)));
}

TMprisSeek MprisSeekBy(const TMprisValues& now, std::int64_t offsetUs) {
  if (!now.canSeek) return {};
  const std::int64_t lengthUs = now.metadata.lengthUs;
  // Saturating: an offset near the type's limits must not overflow.
  std::int64_t target = 0;
  if (__builtin_add_overflow(now.positionUs, offsetUs, &target))
    target = offsetUs < 0 ? std::numeric_limits<std::int64_t>::min()
                          : std::numeric_limits<std::int64_t>::max();
  // Example: at 10 s (10,000,000 us), an offset of -15,000,000 gives -5,000,000, so the seek goes
  // to 0. A target exactly at the length still seeks.
  if (target < 0) return {TMprisSeek::SeekTo, 0};
  if (target > lengthUs) return {TMprisSeek::Next, 0};
  // Microseconds to milliseconds, truncated.
  return {TMprisSeek::SeekTo, target / 1000};
}

TMprisSeek MprisSetPosition(const TMprisValues& now, std::string_view trackId,
                            std::int64_t positionUs) {
  if (!now.canSeek || trackId != now.metadata.trackId) return {};
  if (positionUs < 0 || positionUs > now.metadata.lengthUs) return {};
  // Both ends of the track are accepted; the value is truncated to milliseconds.
  return {TMprisSeek::SeekTo, positionUs / 1000};
}
