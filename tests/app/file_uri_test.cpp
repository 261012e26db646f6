// File URIs as the desktop hands them over, and back.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/command_line/command_line_request.h"
#include "app/command_line/file_uri.h"

TEST(FileUri, PathsOfFileUris) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"file:///home/u/a.mkv", "/home/u/a.mkv"},
      {"file:///home/u/a%20b%23c.mkv", "/home/u/a b#c.mkv"},
      {"FILE:///x.mp3", "/x.mp3"},
      {"file://localhost/x.mp3", "/x.mp3"},
      {"file://LocalHost/x.mp3", "/x.mp3"},
      {"file:/x.mp3", "/x.mp3"},
      {"file:///%D0%B2%D0%B8%D0%B4%D0%B5%D0%BE.mp4",
       "/\xD0\xB2\xD0\xB8\xD0\xB4\xD0\xB5\xD0\xBE.mp4"},
      {"file:///a.mkv?query#frag", "/a.mkv"},
      // Not a local file, or not a well-formed one.
      {"file://otherhost/x.mp3", std::nullopt},
      {"file://localhostx/x.mp3", std::nullopt},
      {"file://", std::nullopt},
      {"file:relative.mkv", std::nullopt},
      {"file:///a%2", std::nullopt},
      {"file:///a%zz", std::nullopt},
      {"file:///a%00b", std::nullopt},
      {"http://host/a.mkv", std::nullopt},
      {"/home/u/a.mkv", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PathFromFileUri(c.uri), c.path) << c.uri;
}

TEST(FileUri, ArgumentsBecomeNames) {
  EXPECT_EQ(NameFromArgument("file:///v/a%20b.mkv"), "/v/a b.mkv");
  EXPECT_EQ(NameFromArgument("/v/a b.mkv"), "/v/a b.mkv");
  EXPECT_EQ(NameFromArgument("http://host/s.mp3"), "http://host/s.mp3");
  // A file URI that is no local path is handed on as it is (and ignored by
  // the playlist as no media name).
  EXPECT_EQ(NameFromArgument("file://far/a.mkv"), "file://far/a.mkv");
}

TEST(FileUri, CommandLineNamesArriveAsPaths) {
  const TCommandLineRequest r =
      InterpretCommandLine(u"lumora file:///v/a%20b.mkv \"/v/c d.mp3\" http://h/s -FULLSCREEN");
  EXPECT_EQ(r.names, (std::vector<std::string>{"/v/a b.mkv", "/v/c d.mp3", "http://h/s"}));
  EXPECT_EQ(r.actions.size(), 1u);
}

TEST(FileUri, UrisOfPathsRoundTrip) {
  EXPECT_EQ(FileUriFromPath("/v/a b#?%.mkv"), "file:///v/a%20b%23%3F%25.mkv");
  EXPECT_EQ(FileUriFromPath("http://host/a.mkv"), "http://host/a.mkv");
  for (const char* path : {"/v/a b#?%.mkv", "/\xD0\xB2/x~y_z-1.mp4", "/a/b/"})
    EXPECT_EQ(PathFromFileUri(FileUriFromPath(path)), std::string(path)) << path;
}
