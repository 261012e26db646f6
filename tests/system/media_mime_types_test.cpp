// The MIME types the desktop entry claims, from the media tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "system/media_mime_types.h"
#include "system/media_types.h"

// Per the cases, one extension can give several types, as ogg does. An extension that is in the
// tables may still give none.
TEST(MediaMimeTypes, OfExtensions) {
  struct Case {
    const char* ext;
    std::vector<std::string> types;
  };
  const Case cases[] = {
      {"mkv", {"video/x-matroska"}},
      {"mp4", {"video/mp4"}},
      {"ts", {"video/mp2t"}},
      {"ogg", {"audio/ogg", "video/ogg", "audio/x-vorbis+ogg"}},
      {"mp3", {"audio/mpeg"}},
      {"m3u", {"audio/x-mpegurl"}},
      {"xmv", {}},  // the MIME database has no type for it
      {"txt", {}},  // not in the tables
  };
  for (const Case& c : cases) EXPECT_EQ(MimeTypesOfExtension(c.ext), c.types) << c.ext;
}

TEST(MediaMimeTypes, EveryExtensionOfTheTablesIsListed) {
  // Those without a registered type, by decision.
  const std::set<std::string> untyped{"avchd", "avs", "bink", "cavsvideo", "hdv", "str",
                                      "vcr",   "xmv", "alaw", "xa",        "xwma"};
  const std::vector<std::string> all = MediaMimeTypes();
  for (const auto table : {VideoMediaTypes(), AudioMediaTypes()}) {
    for (const MediaType& t : table) {
      const std::vector<std::string> types = MimeTypesOfExtension(t.Ext);
      EXPECT_EQ(types.empty(), untyped.contains(std::string(t.Ext))) << t.Ext;
      for (const std::string& type : types) {
        // Each type of an extension must be in the combined list and contain a slash.
        EXPECT_NE(std::find(all.begin(), all.end(), type), all.end()) << type;
        EXPECT_NE(type.find('/'), std::string::npos) << type;
      }
    }
  }
  // No type appears twice in the combined list.
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());
}

TEST(MediaMimeTypes, DesktopEntryValue) {
  const std::string value = DesktopEntryMimeTypes();
  // The value is the types, each followed by a semicolon. So it ends in one, and no empty entry
  // sits between two semicolons.
  EXPECT_TRUE(value.starts_with("video/3gpp;video/x-ms-asf;application/vnd.ms-asf;")) << value;
  EXPECT_TRUE(value.ends_with(";audio/x-mpegurl;")) << value;
  EXPECT_EQ(value.find(";;"), std::string::npos);
}
