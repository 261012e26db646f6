// The menus' pure parts: the open dialog's filter and the track menus.
#include <gtest/gtest.h>

#include <array>

#include "app/texts/ui_texts.h"
#include "app/window/open_filter.h"
#include "app/window/track_menu.h"
#include "system/media_types.h"

// The filter is a flat list of name|patterns pairs and ends with '|'. The all-media group comes
// first.
TEST(OpenFilter, HasAllMediaAllVideoEachVideoAllAudioEachAudio) {
  const std::string f = BuildOpenFilter(kLanguageRussian);
  EXPECT_EQ(f.rfind("Медиафайлы|*.3gp;*.asf;", 0), 0u) << f.substr(0, 60);
  EXPECT_EQ(f.back(), '|');
  // All video then all audio patterns in the first group, ending with ";".
  const std::size_t firstBar = f.find('|', f.find('|') + 1);
  const std::string all = f.substr(0, firstBar);
  EXPECT_EQ(all.back(), ';');
  std::size_t patterns = 0;
  // Counting "*." occurrences counts the patterns. There must be exactly one per video type and
  // one per audio type.
  for (std::size_t p = all.find("*."); p != std::string::npos; p = all.find("*.", p + 1))
    ++patterns;
  EXPECT_EQ(patterns, VideoMediaTypes().size() + AudioMediaTypes().size());
  EXPECT_NE(f.find("|Видеофайлы|*.3gp;"), std::string::npos);
  // After the video group, each video type follows as its own entry with a single pattern.
  EXPECT_NE(f.find(";|3GP контейнер|*.3gp|ASF видеопоток|*.asf|"), std::string::npos);
  EXPECT_NE(f.find("|Аудиофайлы|*."), std::string::npos);
  const std::string en = BuildOpenFilter(kLanguageEnglish);
  EXPECT_EQ(en.rfind("Mediafiles|*.3gp;", 0), 0u);
  EXPECT_NE(en.find("|Video|*.3gp;"), std::string::npos);
  EXPECT_NE(en.find("|Audio|*."), std::string::npos);
}

TEST(OpenFilter, SplitsIntoTheDialogsEntries) {
  const auto entries = SplitDialogFilter(BuildOpenFilter(kLanguageEnglish));
  // The entries are: all media, the video group, each video type, the audio group, and each audio
  // type, which makes 3 + video count + audio count.
  ASSERT_EQ(entries.size(), 3 + VideoMediaTypes().size() + AudioMediaTypes().size());
  EXPECT_EQ(entries[0].name, "Mediafiles");
  EXPECT_EQ(entries[0].patterns.size(), VideoMediaTypes().size() + AudioMediaTypes().size());
  EXPECT_EQ(entries[1].name, "Video");
  EXPECT_EQ(entries[2], (TDialogFilter{"3GP контейнер", {"*.3gp"}}));
  EXPECT_EQ(entries[2 + VideoMediaTypes().size()].name, "Audio");
  // Splitting "A|*.a;;*.b;|B||" gives name/pattern fields A, "*.a;;*.b;", B, "". Empty patterns
  // from ";;" and a trailing ';' are dropped, and B, which has no pattern, gives no entry.
  EXPECT_EQ(SplitDialogFilter("A|*.a;;*.b;|B||"),
            (std::vector<TDialogFilter>{{"A", {"*.a", "*.b"}}}));
  EXPECT_TRUE(SplitDialogFilter("").empty());
}

// The second field of each stream is its kind: 0 video, 1 audio, 2 subtitles. Each item carries
// the stream's index in the table, so Russian is 2 and French is 5. The subtitles menu starts with
// an empty-text item tagged kNoSubtitlesTag, and the "No subtitles" row at index 6 gives no item
// of its own.
TEST(TrackMenus, ListEachGroupAndHeadTheSubtitlesWithTheProgramsItem) {
  std::array<TStreamInfo, kMaxStreams> table{};
  const TStreamInfo streams[] = {
      {"H264, 640x360", 0, true},      {"English (AAC, 2.0)", 1, false},
      {"Russian (AAC, 2.0)", 1, true}, {"German (AAC, 5.1)", 1, false},
      {"English (SubRip)", 2, true},   {"French (SubRip)", 2, false},
      {"No subtitles", 2, false},
  };
  std::copy(std::begin(streams), std::end(streams), table.begin());
  const TTrackMenus m = BuildTrackMenus(table, 7);
  EXPECT_EQ(m.video, (std::vector<TTrackItem>{{"H264, 640x360", 0, true}}));
  EXPECT_EQ(m.audio, (std::vector<TTrackItem>{{"English (AAC, 2.0)", 1, false},
                                              {"Russian (AAC, 2.0)", 2, true},
                                              {"German (AAC, 5.1)", 3, false}}));
  EXPECT_EQ(m.subtitles, (std::vector<TTrackItem>{{"", kNoSubtitlesTag, true},
                                                  {"English (SubRip)", 4, true},
                                                  {"French (SubRip)", 5, false}}));
  // A count beyond the table or below 0 is clamped.
  EXPECT_EQ(BuildTrackMenus(table, 1000).audio.size(), 3u);
  const TTrackMenus none = BuildTrackMenus(table, -1);
  EXPECT_TRUE(none.video.empty());
  EXPECT_EQ(none.subtitles.size(), 1u);
}
