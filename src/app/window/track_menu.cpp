/*
 * Sorts the stream table into video, audio and subtitle menus by mtype 0, 1 and 2; other types are
 * skipped.
 */
#include "app/window/track_menu.h"

#include <algorithm>

TTrackMenus BuildTrackMenus(std::span<const TStreamInfo> streams, int count) {
  TTrackMenus menus;
  // This item starts checked, whatever the subtitle streams' active flags say.
  menus.subtitles.push_back({"", kNoSubtitlesTag, true});
  const int n = std::clamp(count, 0, static_cast<int>(streams.size()));
  for (int i = 0; i < n; ++i) {
    const TStreamInfo& s = streams[static_cast<std::size_t>(i)];
    // The tag is the index in the whole table, so one video stream makes the first audio item's
    // tag 1.
    const TTrackItem item{s.name, i, s.active};
    switch (s.mtype) {
      case 0:
        menus.video.push_back(item);
        break;
      case 1:
        menus.audio.push_back(item);
        break;
      case 2:
        if (s.name.find("No subtitles") == std::string::npos) menus.subtitles.push_back(item);
        break;
      default:
        break;
    }
  }
  return menus;
}
