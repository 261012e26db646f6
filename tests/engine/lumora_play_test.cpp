// The headless player as a program: its JSON lines and exit codes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "loopback_http.h"
#include "media_fixtures.h"

namespace etest {
namespace {

struct TRun {
  int exitCode = -1;
  std::vector<std::string> lines;
};

// Null audio output and an empty DISPLAY let the player run without a device or screen, and stderr
// is discarded so only the JSON lines on stdout are collected. Callers wrap paths in single quotes
// for the shell.
TRun RunPlayer(const std::string& args) {
  const std::string command = "LUMORA_AUDIO_OUT=null DISPLAY= '" + std::string(LUMORA_BIN_DIR) +
                              "/lumora-play' " + args + " 2>/dev/null";
  TRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  std::string line;
  std::array<char, 4096> buf;
  // A line longer than the buffer arrives in several pieces, which are joined until the newline. A
  // final piece without a newline is not added to lines.
  while (std::fgets(buf.data(), buf.size(), pipe)) {
    line += buf.data();
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      run.lines.push_back(line);
      line.clear();
    }
  }
  const int status = ::pclose(pipe);
  // The exit code is -1 when popen fails or when the process did not exit normally, for example
  // when it was killed by a signal.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool Has(const std::string& line, const std::string& part) {
  return line.find(part) != std::string::npos;
}

TEST(LumoraPlay, PlaysAFileToItsEndAndSummarises) {
  // Because --volume is given, the volume line comes first. It is followed by the opened line, two
  // state-2 lines and state 0 at the end. The summary is checked by fragments, and the
  // zero-counter fragments must be absent, which shows pictures and audio were produced.
  const TRun run = RunPlayer("--volume 50 '" + Fixture("av_short") + "'");
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_GE(run.lines.size(), 5u);
  EXPECT_EQ(run.lines[0], R"({"event":"volume","value":50})");
  EXPECT_EQ(run.lines[1], R"({"event":"opened","width":160,"height":120})");
  EXPECT_EQ(run.lines[2], R"({"event":"state","code":2})");
  EXPECT_EQ(run.lines[3], R"({"event":"state","code":2})");
  EXPECT_EQ(run.lines[4], R"({"event":"state","code":0})");
  const std::string& summary = run.lines.back();
  EXPECT_TRUE(Has(summary, R"({"event":"summary","file":")")) << summary;
  EXPECT_TRUE(Has(summary, R"("streams":[{"name":"H264, 160x120","group":0,"active":true},)"))
      << summary;
  EXPECT_TRUE(Has(summary, R"("video_size":[160,120],"novideo":false,"noaudio":false,)"))
      << summary;
  EXPECT_FALSE(Has(summary, R"("frames_drawn":0,)")) << summary;
  EXPECT_FALSE(Has(summary, R"("audio_frames":0,)")) << summary;
  EXPECT_FALSE(Has(summary, R"("first_picture_ms":null)")) << summary;
}

TEST(LumoraPlay, SeeksAndStopsAfterTheGivenTime) {
  // After seeking, the third line is state 4. Stopping after 300 ms ends the run before the file
  // does, so no line carries code 0.
  const TRun run = RunPlayer("--seek 1000 --for 300 '" + Fixture("av_single") + "'");
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_GE(run.lines.size(), 4u);
  EXPECT_EQ(run.lines[2], R"({"event":"state","code":4})");
  EXPECT_TRUE(Has(run.lines.back(), R"("event":"summary")"));
  for (const std::string& l : run.lines) EXPECT_FALSE(Has(l, R"("code":0)")) << l;
}

TEST(LumoraPlay, AnAudioFileHasNoVideo) {
  // Without --volume the opened line is the first line.
  const TRun run = RunPlayer("'" + Fixture("audio_short") + "'");
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.lines[0], R"({"event":"opened","width":1920,"height":1080})");
  EXPECT_TRUE(Has(run.lines.back(), R"("novideo":true,"noaudio":false,"frames_drawn":0,)"));
}

TEST(LumoraPlay, AFileItCannotPlayIsAnError) {
  const TRun run = RunPlayer("'" + Fixture("garbage") + "'");
  // An unplayable file gives exit code 1 and a single error line, with no summary.
  EXPECT_EQ(run.exitCode, 1);
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_EQ(run.lines[0], R"({"event":"error","message":"Неизвестный формат файла"})");
}

TEST(LumoraPlay, AStreamThatDropsMidFileIsAnErrorAfterWhatArrived) {
  // The server stops at 60% of the file and drops the connection. The player reports exit code 4
  // with the error somewhere among the lines, and still ends with a summary showing that pictures
  // from the first part were drawn.
  TLoopbackHttp server(Fixture("av"), /*ignoreRange=*/false, 0.6, /*stall=*/false);
  const TRun run = RunPlayer("'" + server.Url("clip.mkv") + "'");
  EXPECT_EQ(run.exitCode, 4);
  ASSERT_GE(run.lines.size(), 3u);
  const auto error = std::find_if(run.lines.begin(), run.lines.end(), [](const std::string& l) {
    return Has(l, R"("event":"error")");
  });
  ASSERT_NE(error, run.lines.end());
  EXPECT_TRUE(Has(*error, "ended before the end of the file")) << *error;
  EXPECT_TRUE(Has(run.lines.back(), R"("event":"summary")"));
  EXPECT_FALSE(Has(run.lines.back(), R"("frames_drawn":0,)")) << run.lines.back();
}

TEST(LumoraPlay, AFileNamedInLatin1PlaysAndIsNamedByItsBytes) {
  const std::string source = Fixture("av_single");
  const std::string path = source.substr(0, source.rfind('/')) + "/caf\xE9 \xE0 la carte.mp4";
  // The copy is written next to the fixture. overwrite_existing lets a repeated run reuse the same
  // name.
  std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
  const TRun run = RunPlayer("'" + path + "'");
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_FALSE(run.lines.empty());
  // The bytes that are not UTF-8 appear as \udcXX escapes; the line is UTF-8.
  EXPECT_TRUE(Has(run.lines.back(), R"(/caf\udce9 \udce0 la carte.mp4")")) << run.lines.back();
  EXPECT_TRUE(Has(run.lines.back(), R"("novideo":false)"));
}

TEST(LumoraPlay, UsageErrorsAreReported) {
  struct Case {
    const char* args;
    const char* message;
  };
  // Every usage error gives exit code 2 and exactly one error line. -2147483648 fits in an int and
  // is rejected by the range check, while 2147483648 does not fit and is reported as not a number.
  for (const Case c : {Case{"", "no file given"}, Case{"--volume x f", "--volume: not a number: x"},
                       Case{"--eq 12=3 f", "--eq: expected BAND=VALUE with a band 0 ... 9: 12=3"},
                       Case{"--bogus f", "unknown option --bogus"},
                       Case{"--volume 101 f", "--volume: the volume must be 1 ... 100"},
                       Case{"--volume 0 f", "--volume: the volume must be 1 ... 100"},
                       Case{"--volume -2147483648 f", "--volume: the volume must be 1 ... 100"},
                       Case{"--volume 2147483648 f", "--volume: not a number: 2147483648"},
                       Case{"--eq 3=201 f", "--eq: the value must be 0 ... 200: 3=201"},
                       Case{"--eq 3=-1 f", "--eq: the value must be 0 ... 200: 3=-1"},
                       Case{"--track -1 f", "--track: the stream number must not be negative"},
                       Case{"--fill 4 f", "--fill: the mode must be 0 ... 3"}}) {
    const TRun run = RunPlayer(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.args;
    ASSERT_EQ(run.lines.size(), 1u) << c.args;
    EXPECT_EQ(run.lines[0], std::string(R"({"event":"error","message":")") + c.message + "\"}");
  }
}

TEST(LumoraPlay, MissingModulesAreAnError) {
  // A --filters folder that does not exist gives exit code 3 and one error line.
  const TRun run = RunPlayer("--filters /nonexistent '" + Fixture("av_single") + "'");
  EXPECT_EQ(run.exitCode, 3);
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_TRUE(Has(run.lines[0], "не может найти файлы")) << run.lines[0];
}

// A folder of copies of the fixtures, removed at the end.
class TListFolder {
 public:
  TListFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumora-list-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place. If it fails, fPath stays empty.
    if (::mkdtemp(pattern.data()) != nullptr) fPath = pattern;
  }
  ~TListFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing in the destructor.
    std::filesystem::remove_all(fPath, ec);
  }
  // Copies fixture `name` to `file` in the folder; its path.
  std::string Copy(const std::string& name, const std::string& file) const {
    const std::string path = fPath + "/" + file;
    std::filesystem::copy_file(Fixture(name), path);
    return path;
  }
  std::string Write(const std::string& file, const std::string& text) const {
    const std::string path = fPath + "/" + file;
    std::ofstream(path) << text;
    return path;
  }
  const std::string& Path() const { return fPath; }

 private:
  std::string fPath;
};

struct TItem {
  long index;
  std::string path;
  bool ended;  // its end of stream came before the next item
};

std::string Output(const TRun& run) {
  std::string text;
  for (const std::string& l : run.lines) text += l + "\n";
  return text;
}

// The "item" lines of a run, each with whether the item played to its end.
std::vector<TItem> Items(const TRun& run) {
  std::vector<TItem> items;
  const std::string head = R"({"event":"item","index":)";
  for (const std::string& l : run.lines) {
    // For {"event":"item","index":1,"path":"/d/a.mp3"} the index is the text between the prefix
    // and the first comma, which is 1. The path runs from after "path":" up to the closing "} that
    // the size minus 2 leaves out, which is /d/a.mp3.
    if (l.rfind(head, 0) == 0) {
      const std::size_t comma = l.find(',', head.size());
      const std::size_t pathAt = l.find(R"("path":")", comma) + 8;
      items.push_back({std::stol(l.substr(head.size(), comma - head.size())),
                       l.substr(pathAt, l.size() - pathAt - 2), false});
    } else if (l == R"({"event":"state","code":0})" && !items.empty()) {
      items.back().ended = true;
    }
  }
  return items;
}

TEST(LumoraPlay, PlaysEveryFileOfAFolderInTurn) {
  TListFolder folder;
  const std::string video = folder.Copy("av_single", "clip.mp4");
  const std::string audio = folder.Copy("audio_only", "tone.mp3");
  folder.Write("notes.txt", "not media");
  // --untimed is passed to every list run. The text file is skipped, so exactly two items play.
  const TRun run = RunPlayer("--untimed '" + folder.Path() + "'");
  ASSERT_EQ(run.exitCode, 0) << Output(run);
  const std::vector<TItem> items = Items(run);
  ASSERT_EQ(items.size(), 2u);
  // The folder's own order decides which comes first.
  EXPECT_EQ(items[0].index, 0);
  EXPECT_EQ(items[1].index, 1);
  EXPECT_EQ((std::set<std::string>{items[0].path, items[1].path}),
            (std::set<std::string>{video, audio}));
  for (const TItem& item : items) EXPECT_TRUE(item.ended) << item.path;
  int summaries = 0;
  for (const std::string& l : run.lines) summaries += Has(l, R"("event":"summary")") ? 1 : 0;
  // Each played item produces its own summary line.
  EXPECT_EQ(summaries, 2);
}

TEST(LumoraPlay, PlaysAnM3uListInItsOrder) {
  TListFolder folder;
  const std::string video = folder.Copy("av_single", "clip.mp4");
  const std::string audio = folder.Copy("audio_only", "tone.mp3");
  const std::string list =
      folder.Write("list.m3u", "#EXTM3U\n" + audio + "\n" + video + "\n" + audio + "\n");
  const TRun run = RunPlayer("--untimed '" + list + "'");
  ASSERT_EQ(run.exitCode, 0) << Output(run);
  const std::vector<TItem> items = Items(run);
  ASSERT_EQ(items.size(), 3u);
  const std::string expected[] = {audio, video, audio};
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].index, static_cast<long>(i));
    EXPECT_EQ(items[i].path, expected[i]);
    EXPECT_TRUE(items[i].ended) << i;
  }
}

TEST(LumoraPlay, ShufflePlaysEveryItemOnce) {
  TListFolder folder;
  const std::set<std::string> files = {folder.Copy("audio_only", "a.mp3"),
                                       folder.Copy("audio_only", "b.mp3"),
                                       folder.Copy("av_single", "c.mp4")};
  const TRun run = RunPlayer("--untimed --shuffle '" + folder.Path() + "'");
  ASSERT_EQ(run.exitCode, 0) << Output(run);
  std::set<std::string> played;
  // insert returns false for a path already seen, so a repeat fails here. Comparing the sets then
  // checks that no file was left out.
  for (const TItem& item : Items(run)) EXPECT_TRUE(played.insert(item.path).second) << item.path;
  EXPECT_EQ(played, files);
}

TEST(LumoraPlay, LoopGoesRoundUntilTheRunsTimeIsUp) {
  TListFolder folder;
  const std::string list =
      folder.Write("list.m3u", Fixture("audio_only") + "\n" + Fixture("av_single") + "\n");
  const TRun run = RunPlayer("--untimed --loop --for 1500 '" + list + "'");
  ASSERT_EQ(run.exitCode, 0) << Output(run);
  const std::vector<TItem> items = Items(run);
  // Three or more items show the two-entry list going round, and the indexes alternate 0, 1, 0,
  // and so on.
  ASSERT_GE(items.size(), 3u);
  for (std::size_t i = 0; i < items.size(); ++i)
    EXPECT_EQ(items[i].index, static_cast<long>(i % 2));
}

TEST(LumoraPlay, AListWithNothingToPlayIsAnError) {
  TListFolder folder;
  folder.Write("notes.txt", "not media");
  const TRun run = RunPlayer("'" + folder.Path() + "'");
  EXPECT_EQ(run.exitCode, 1);
  ASSERT_EQ(run.lines.size(), 1u);
  // A folder with nothing playable gives exit code 1 and only the error line.
  EXPECT_EQ(run.lines[0], R"({"event":"error","message":"nothing to play"})");
}

}  // namespace
}  // namespace etest
