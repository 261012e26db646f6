/*
 * Tests media information read through a dynamically loaded library. TMediaInfoLibrary binds a
 * module file or falls back to a system library, and TMediaInfo opens a file and queries fields
 * through it. ReadFileInformation and FileInformationText build the information report.
 * TPlaylistInformator runs a thread that fills durations into TPlaylistItems from a reader factory
 * and reports each filled index through a callback. MediaFixtures makes real media with
 * tmedia::Make. ScriptedReader answers from a table and can hold a read, so tests can control when
 * the thread's result arrives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "playlist/duration.h"
#include "playlist/file_information.h"
#include "playlist/media_info_library.h"
#include "playlist/playlist_informator.h"
#include "test_media.h"
#include "test_support.h"

using playlist_test::TempDir;

namespace {

// Small media files made with the ffmpeg tool once for all tests here.
class MediaFixtures : public ::testing::Test {
 protected:
  // The TempDir and a 4096-byte file of one repeated byte, which no library recognises as media,
  // are shared by the whole suite and removed in TearDownTestSuite.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    garbage_ = dir_->File("noise.mp3", std::string(4096, '\x5A'));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Made once for all suites; a fixture that cannot be made fails the test.
  void SetUp() override {
    wav_ = tmedia::Make("tone_1500ms.wav", "-f lavfi -i sine=duration=1.5 OUT");
    mp4_ = tmedia::Make("Фильм клип.mp4",
                        "-f lavfi -i testsrc=duration=2:size=64x48:rate=10 "
                        "-c:v mpeg4 OUT");
  }

  static TempDir* dir_;
  static std::string wav_, mp4_, garbage_;
};
TempDir* MediaFixtures::dir_ = nullptr;
std::string MediaFixtures::wav_, MediaFixtures::mp4_, MediaFixtures::garbage_;

// Durations are kept in days; e.g. 1.5 s is 1500 / kMSecsPerDay days, which Ms turns back into
// 1500.
double Ms(double days) { return days * kMSecsPerDay; }

std::string ReadDurationWith(TMediaInfoLibrary& lib, const std::string& file) {
  TMediaInfo mi(lib);
  // A failed open returns a marker text, so the failure shows up in the assertion message.
  if (!mi.Open(file)) return "(not opened)";
  return mi.Get(kMediaInfoStreamGeneral, 0, "Duration");
}

// Records which items the information thread filled in.
class Filled {
 public:
  // The callback runs on the informator's thread, so it updates the shared state under the mutex
  // and wakes every waiter.
  TPlaylistInformator::TFilledEvent Event() {
    return [this](std::size_t i) {
      std::lock_guard lock(mu_);
      indices_.insert(i);
      ++count_;
      cv_.notify_all();
    };
  }
  // Bounded only as a safety net.
  bool WaitCount(int n) {
    std::unique_lock lock(mu_);
    // The predicate form survives spurious wakeups; false means 60 seconds passed without reaching
    // n.
    return cv_.wait_for(lock, std::chrono::seconds(60), [&] { return count_ >= n; });
  }
  int Count() {
    std::lock_guard lock(mu_);
    return count_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::set<std::size_t> indices_;
  int count_ = 0;
};

// A library name that cannot load, so the system fallback fails on purpose.
constexpr const char* kNoSystemLibrary = "liblumora-test-no-such-mediainfo.so.0";

}  // namespace

TEST_F(MediaFixtures, TheSystemLibraryReadsDurations) {
  TMediaInfoLibrary lib;
  ASSERT_TRUE(lib.Load(dir_->Path() + "Filters/MediaInfo.dll"));  // absent: the system's
  EXPECT_NEAR(DurationTextToDays(ReadDurationWith(lib, wav_)) * kMSecsPerDay, 1500, 50);
  // A path beyond ASCII goes through the wide-string boundary.
  EXPECT_NEAR(Ms(DurationTextToDays(ReadDurationWith(lib, mp4_))), 2000, 100);
  // So does a name that is not UTF-8 (Latin-1, CP1251 bytes).
  for (const char* name : {"caf\xE9.wav", "\xD4\xE8\xEB\xFC\xEC.wav"}) {
    const std::string copy = dir_->Path() + name;
    std::filesystem::copy_file(wav_, copy, std::filesystem::copy_options::overwrite_existing);
    EXPECT_NEAR(Ms(DurationTextToDays(ReadDurationWith(lib, copy))), 1500, 50) << copy;
  }
  TMediaInfo mi(lib);
  EXPECT_FALSE(mi.Open(dir_->Path() + "missing.wav"));
  // The folder check happens before the library is called.
  EXPECT_FALSE(mi.Open(dir_->Path()));  // a folder is not given to the library
}

TEST_F(MediaFixtures, AModuleInTheFiltersFolderComesFirst) {
  TempDir filters;
  const std::string dll = filters.Path() + "MediaInfo.dll";
  // Copies a real loadable library under the module name, so the module path alone can succeed.
  std::filesystem::copy_file("/usr/lib/x86_64-linux-gnu/libmediainfo.so.0", dll);
  TMediaInfoLibrary lib(kNoSystemLibrary);  // only the module file can load
  ASSERT_TRUE(lib.Load(dll));
  ASSERT_TRUE(lib.EntryPoints());
  EXPECT_NE(lib.EntryPoints()->Inform, nullptr);
  EXPECT_NE(lib.EntryPoints()->A_Open, nullptr);
  EXPECT_NEAR(Ms(DurationTextToDays(ReadDurationWith(lib, wav_))), 1500, 50);
  EXPECT_TRUE(lib.Load(dll));  // loaded once; binding again is harmless
}

TEST_F(MediaFixtures, ABrokenModuleFileFallsBackToTheSystemLibrary) {
  TempDir filters;
  const std::string dll = filters.File("MediaInfo.dll", "not a library");
  TMediaInfoLibrary lib;
  // Load still succeeds because the broken module is passed over for the system library.
  ASSERT_TRUE(lib.Load(dll));
  EXPECT_NEAR(Ms(DurationTextToDays(ReadDurationWith(lib, wav_))), 1500, 50);
}

TEST_F(MediaFixtures, AMissingLibraryDisablesEverythingQuietly) {
  TMediaInfoLibrary lib(kNoSystemLibrary);
  EXPECT_FALSE(lib.Load(dir_->Path() + "Filters/MediaInfo.dll"));
  EXPECT_FALSE(lib.EntryPoints());
  TMediaInfo mi(lib);
  EXPECT_FALSE(mi.Valid());
  EXPECT_FALSE(mi.Open(wav_));
  EXPECT_EQ(mi.Inform(), "");
  // Every path reports the missing library quietly: no valid handle, an empty report and the
  // kNoLibrary status.
  EXPECT_EQ(ReadFileInformation(lib, "", wav_).status, TFileInformation::Status::kNoLibrary);

  TPlaylistItems lv;
  lv.Append(MakePlayListItem(wav_));
  Filled filled;
  TPlaylistInformator ppl(lv, MediaInfoDurationReaders(lib, ""), filled.Event());
  // With no library the thread must still finish, leaving the item unmarked and the callback never
  // called.
  EXPECT_TRUE(ppl.WaitFinished(std::chrono::seconds(60)));
  EXPECT_FALSE(lv.At(0).mediainfo);
  EXPECT_EQ(filled.Count(), 0);
}

TEST_F(MediaFixtures, FileInformationText) {
  EXPECT_EQ(FileInformationText("/m/a.mp3", "General\nFormat : MPEG Audio\n"),
            "File:  /m/a.mp3\n\n\nGeneral\nFormat : MPEG Audio\n");
  TMediaInfoLibrary lib;
  const TFileInformation info = ReadFileInformation(lib, "", mp4_);
  ASSERT_EQ(info.status, TFileInformation::Status::kOk);
  const std::string head = "File:  " + mp4_ + "\n\n\n";
  ASSERT_GT(info.text.size(), head.size());
  EXPECT_EQ(info.text.substr(0, head.size()), head);
  EXPECT_NE(info.text.find("MPEG-4"), std::string::npos) << info.text;
  EXPECT_EQ(ReadFileInformation(lib, "", dir_->Path() + "gone.mp4").status,
            TFileInformation::Status::kOpenFailed);
}

TEST_F(MediaFixtures, TheInformationThreadFillsDurations) {
  TMediaInfoLibrary lib;
  TPlaylistItems lv;
  lv.Append(MakePlayListItem(wav_));
  lv.Append(MakePlayListItem(dir_->Path() + "missing.mp3"));
  lv.Append(MakePlayListItem(mp4_));
  Filled filled;
  TPlaylistInformator ppl(lv, MediaInfoDurationReaders(lib, ""), filled.Event());
  // Only two of the three items can be filled, since the missing file never succeeds.
  ASSERT_TRUE(filled.WaitCount(2));
  EXPECT_NEAR(Ms(lv.At(0).duration), 1500, 50);
  EXPECT_TRUE(lv.At(0).mediainfo);
  EXPECT_FALSE(lv.At(1).mediainfo);  // tried again on every pass
  EXPECT_NEAR(Ms(lv.At(2).duration), 2000, 100);
  // Items added later are read too; an unrecognised file is done with 0.
  lv.Append(MakePlayListItem(garbage_));
  ASSERT_TRUE(filled.WaitCount(3));
  EXPECT_TRUE(lv.At(3).mediainfo);
  // A file the library opens but cannot time counts as done, with a duration of 0.
  EXPECT_EQ(lv.At(3).duration, 0);
  // Leaving scope joins the thread although an item is still pending.
}

namespace {

// A reader that answers from a table, and can hold one path until released.
class ScriptedReader : public TDurationReader {
 public:
  // Shared through shared_ptr, because the factory creates readers on the informator's thread
  // while the test keeps its own handle.
  struct Script {
    std::mutex mu;
    std::condition_variable cv;
    std::string hold;  // the path to hold
    bool holding = false, released = false;
    std::vector<std::string> reads;
  };
  explicit ScriptedReader(std::shared_ptr<Script> s) : s_(std::move(s)) {}
  // Every path is logged and announced before any hold, so tests can wait on the read count.
  // "missing.mp3" yields no value, and any path starting with 'a' reports 5025678 ms, i.e. 1 h 23
  // min 45.678 s.
  std::optional<std::string> ReadDuration(const std::string& path) override {
    std::unique_lock lock(s_->mu);
    s_->reads.push_back(path);
    s_->cv.notify_all();
    if (path == s_->hold) {
      s_->holding = true;
      s_->cv.notify_all();
      s_->cv.wait(lock, [&] { return s_->released; });
    }
    if (path.ends_with("missing.mp3")) return std::nullopt;
    return path.starts_with("a") ? "5025678" : "1000";
  }

 private:
  std::shared_ptr<Script> s_;
};

}  // namespace

TEST(PlaylistInformator, EmptyingTheListDuringAReadDropsThatResult) {
  auto script = std::make_shared<ScriptedReader::Script>();
  script->hold = "a.mp3";
  TPlaylistItems lv;
  lv.Append(MakePlayListItem("a.mp3"));
  Filled filled;
  TPlaylistInformator ppl(
      lv, [script] { return std::make_unique<ScriptedReader>(script); }, filled.Event());
  {
    std::unique_lock lock(script->mu);
    // Waits until the thread is inside the read of "a.mp3" before changing the list.
    script->cv.wait(lock, [&] { return script->holding; });
  }
  // While "a.mp3" is inside the library the list is replaced.
  lv.Clear();
  lv.Append(MakePlayListItem("b.mp3"));
  {
    std::lock_guard lock(script->mu);
    script->released = true;
  }
  script->cv.notify_all();
  ASSERT_TRUE(filled.WaitCount(1));
  const TPlayListItem b = lv.At(0);
  EXPECT_EQ(b.FilePath, "b.mp3");
  // The result for "a.mp3" arrives after the list was replaced; it must be dropped, not written
  // into the new item at index 0.
  EXPECT_DOUBLE_EQ(Ms(b.duration), 1000);  // b's own, never a's 5025678
  EXPECT_EQ(filled.Count(), 1);
}

TEST(PlaylistInformator, ADurationIsReadOnceAndShownAsTime) {
  auto script = std::make_shared<ScriptedReader::Script>();
  TPlaylistItems lv;
  lv.Append(MakePlayListItem("a.mp3"));
  lv.Append(MakePlayListItem("x/missing.mp3"));
  Filled filled;
  {
    // The inner scope makes the destructor join the thread before the read log is counted.
    TPlaylistInformator ppl(
        lv, [script] { return std::make_unique<ScriptedReader>(script); }, filled.Event());
    ASSERT_TRUE(filled.WaitCount(1));
    // 5025678 ms is shown as 1:23:45, with the milliseconds dropped.
    EXPECT_EQ(FormatTimeHMS(lv.At(0).duration), "1:23:45");
    // Let the thread retry the missing file at least once more.
    std::unique_lock lock(script->mu);
    ASSERT_TRUE(script->cv.wait_for(lock, std::chrono::seconds(60), [&] {
      return std::count(script->reads.begin(), script->reads.end(), "x/missing.mp3") >= 2;
    }));
  }
  // Although the missing file is retried, the filled "a.mp3" is read only once.
  EXPECT_EQ(std::count(script->reads.begin(), script->reads.end(), "a.mp3"), 1);
}
