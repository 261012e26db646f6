#pragma once
// The track menus of the open file: video, audio and subtitle streams of the
// player's stream table as radio items, the subtitle menu headed by the
// program's own "no subtitles" item.

#include <span>
#include <string>
#include <vector>

#include "engine/player_types.h"

inline constexpr int kVideoTrackMenuTag = 41;
inline constexpr int kAudioTrackMenuTag = 42;
inline constexpr int kSubtitleTrackMenuTag = 43;
// The tag of the "no subtitles" item: choosing it switches no stream.
inline constexpr int kNoSubtitlesTag = 999;

struct TTrackItem {
  std::string caption;  // the stream's name; empty for the "no subtitles" item
  int tag = 0;          // the stream's index in the table
  bool checked = false;
  friend bool operator==(const TTrackItem&, const TTrackItem&) = default;
};

struct TTrackMenus {
  std::vector<TTrackItem> video;
  std::vector<TTrackItem> audio;
  std::vector<TTrackItem> subtitles;  // starts with the "no subtitles" item
};

// From the first `count` streams of the table (count is clamped to the
// table). Subtitle streams whose name contains "No subtitles" are left out:
// the program's own item stands for them.
TTrackMenus BuildTrackMenus(std::span<const TStreamInfo> streams, int count);
