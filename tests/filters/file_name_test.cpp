// Which names the splitter opens as files and which as network addresses,
// and file names that are not UTF-8.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "directshow/dshow.h"
#include "directshow/wide_string.h"
#include "filters/splitter/module/demuxer.h"
#include "filters/splitter/module/splitter.h"
#include "fixtures.h"

using namespace fxt;

namespace {

namespace fs = std::filesystem;

HRESULT LoadName(const std::string& name) {
  auto s = MakeCom<TLAVSplitter>();
  return s->Load(ds::ToUtf16(name).c_str(), nullptr);
}

// A copy of a fixture under a name of the caller's choice, made in a folder
// of the fixture directory (folders on the way are created).
std::string CopyAs(const std::string& fixture, const std::string& rel) {
  const std::string path = FixtureDir() + "/names/" + rel;
  fs::create_directories(fs::path(path).parent_path());
  WriteFile(path, ReadFile(Fixture(fixture)));
  return path;
}

}  // namespace

TEST(FileNames, OnlyKnownNetworkSchemesAreAddresses) {
  const struct {
    const char* name;
    bool network;
  } cases[] = {
      {"http://host/a.mkv", true}, {"HTTPS://host/a.mkv", true},   {"rtsp://cam/live", true},
      {"mms://host/x", true},      {"udp://239.0.0.1:5000", true}, {"file:///tmp/a.mkv", false},
      {"/tmp/a://b.mkv", false},   {"foo://bar", false},           {"://x", false},
      {"http:/one-slash", false},  {"c:\\films\\a.mkv", false},    {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TDemuxer::IsNetworkAddress(c.name), c.network) << c.name;
}

TEST(FileNames, ALocalFileIsAFileWhateverItsName) {
  // "://" inside a path, and a relative path that looks like an address.
  EXPECT_EQ(LoadName(CopyAs("mp3", "odd://name.mp3")), S_OK);
  const fs::path before = fs::current_path();
  fs::current_path(FixtureDir() + "/names");
  CopyAs("mp3", "http://host/song.mp3");
  EXPECT_EQ(LoadName("http://host/song.mp3"), S_OK);  // exists here: a file
  fs::current_path(before);
  // A file:// address names a path, percent-escapes included.
  const std::string spaced = CopyAs("mp3", "with space%.mp3");
  std::string uri = "file://";
  for (char c : spaced) uri += c == ' ' ? std::string("%20") : c == '%' ? "%25" : std::string(1, c);
  EXPECT_EQ(LoadName(uri), S_OK);
  EXPECT_EQ(LoadName("file:///no/such/file.mp3"), VFW_E_NOT_FOUND);
}

TEST(FileNames, APipeNamedLikeAnAddressIsRefusedAtOnce) {
  const std::string dir = FixtureDir() + "/names/fifo:";
  fs::create_directories(dir);
  const std::string fifo = dir + "//pipe.mkv";
  ::unlink(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto load = std::async(std::launch::async, [&] { return LoadName(fifo); });
  if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Unblock the open so the test can end, then fail.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    FAIL() << "opening a pipe hung";
  }
  EXPECT_EQ(load.get(), VFW_E_NOT_FOUND);
  ::unlink(fifo.c_str());
}

TEST(FileNames, NamesThatAreNotUtf8KeepTheirBytes) {
  for (const std::string& name : {std::string("caf\xE9 cr\xE8me.mp3"),          // Latin-1
                                  std::string("\xCF\xF0\xE8\xE2\xE5\xF2.mp3"),  // CP1251
                                  std::string("mixed \xD0\x96 \xFF\xFE.mp3")}) {
    SCOPED_TRACE(name);
    const std::string path = CopyAs("mp3", name);
    auto s = MakeCom<TLAVSplitter>();
    ASSERT_EQ(s->Load(ds::ToUtf16(path).c_str(), nullptr), S_OK);
    LPOLESTR current = nullptr;
    ASSERT_EQ(s->GetCurFile(&current, nullptr), S_OK);
    EXPECT_EQ(ds::ToUtf8(ds::WideView(current)), path);
    CoTaskMemFree(current);
  }
}
