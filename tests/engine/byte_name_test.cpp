// File names that are not UTF-8 (Latin-1 and CP1251 names from old archives
// and shared drives): listed by the playlist, saved in and read back from an
// M3U file, played by the player and given a resume point, each time with
// the bytes the file system has.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/settings/settings_store.h"
#include "media_fixtures.h"
#include "platform/registry/registry_sandbox.h"
#include "player_fixture.h"
#include "playlist/playlist_model.h"

namespace etest {
namespace {

namespace fs = std::filesystem;

class ByteNameTest : public PlayerTest {
 protected:
  ScopedRegistrySandbox sandbox_;
};

TEST_F(ByteNameTest, PlaysListsAndResumesFilesNamedInOtherEncodings) {
  const fs::path dir = sandbox_.Dir() + "/media";
  fs::create_directories(dir);
  const std::vector<std::string> names = {"Caf\xE9 cr\xE8me.mp4",                        // Latin-1
                                          "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0.mp4"};  // CP1251
  std::vector<std::string> paths;
  for (const std::string& n : names) {
    paths.push_back((dir / n).string());
    fs::copy_file(Fixture("av_single"), paths.back());
  }

  Create({.speed = 4});
  std::vector<std::string> opened;
  std::vector<bool> played;
  TPlaylistModel list(
      TPlaylistModel::Options{.OpenFile =
                                  [&](const std::string& p) {
                                    opened.push_back(p);
                                    played.push_back(player->OpenFile(p));
                                  },
                              .readers = [] { return std::unique_ptr<TDurationReader>(); },
                              .legacy_charset = "CP1251",
                              .write_charset = "UTF-8"});

  // Listed: the folder is walked, both files arrive, the first one plays.
  list.ParseList({dir.string()}, /*immediate=*/true);
  ASSERT_TRUE(WaitFor([&] { return list.RunningBatches() == 0 && list.FilePaths().size() == 2; }));
  std::vector<std::string> listed = list.FilePaths();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, paths);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(played[0]) << player->ErrorMessage;
  EXPECT_EQ(player->PlayedFile(), opened[0]);

  // Saved and read back through an M3U file.
  const std::string m3u = sandbox_.Dir() + "/list.m3u";
  ASSERT_FALSE(list.SavePlaylist(m3u));
  TPlaylistModel again(
      TPlaylistModel::Options{.readers = [] { return std::unique_ptr<TDurationReader>(); },
                              .legacy_charset = "CP1251",
                              .write_charset = "UTF-8"});
  ASSERT_FALSE(again.ParsePlaylist(m3u));
  EXPECT_EQ(again.FilePaths(), list.FilePaths());

  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    // Played to the end.
    ASSERT_TRUE(player->OpenFile(path)) << player->ErrorMessage;
    EXPECT_EQ(player->PlayedFile(), path);
    player->Play();
    ASSERT_TRUE(WaitForState(0));
    EXPECT_GE(player->GetPosition(), 1900);
    // A resume point under the name, used once.
    SaveResumePoint(path, 1500);
    EXPECT_EQ(TakeResumePoint(path), 1500);
    EXPECT_EQ(TakeResumePoint(path), 0);
  }
}

}  // namespace
}  // namespace etest
