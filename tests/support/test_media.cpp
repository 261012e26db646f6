/*
 * Makes media fixtures on demand with the ffmpeg tool and keeps them in a folder under the test
 * binary directory. Fixture looks up a named recipe; Make takes the caller's arguments. Both go
 * through MakeOnce, which returns an existing file or builds it under an exclusive lock on the
 * folder's lock file. The file is written under a temporary name and renamed into place. RunFfmpeg
 * fills in the OUT and SRT placeholders and runs the tool through the shell, throwing on any
 * failure.
 */
#include "test_media.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

namespace tmedia {

namespace {

struct TRecipe {
  std::string file;
  std::string args;  // ffmpeg arguments; OUT is the output, SRT the subtitle file
  std::string text;  // a plain file with this content instead, when args is empty
};

// The video input is mapped once and the audio input 39 times, giving 40 streams in all.
std::string Streams40() {
  std::string args =
      "-f lavfi -i testsrc=size=64x48:rate=10:duration=1 "
      "-f lavfi -i sine=frequency=440:duration=1:sample_rate=8000 -map 0";
  for (int i = 0; i < 39; ++i) args += " -map 1";
  return args + " -c:v libx264 -preset ultrafast -c:a flac OUT";
}

// The argument goes right before OUT, so it must end in a blank. "" keeps ffmpeg's own
// dispositions; "-disposition:a:1 0 " clears the second audio track's.
std::string TwoLanguages(const std::string& secondDisposition) {
  return "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 "
         "-f lavfi -i sine=frequency=440:duration=2:sample_rate=48000 "
         "-f lavfi -i sine=frequency=880:duration=2:sample_rate=48000 -i SRT "
         "-map 0 -map 1 -map 2 -map 3 -c:v libx264 -preset ultrafast -g 12 -keyint_min 12 "
         "-sc_threshold 0 -pix_fmt yuv420p -c:a aac -b:a 64k -ac 2 -c:s srt "
         "-metadata:s:a:0 language=eng -metadata:s:a:1 language=rus "
         "-metadata:s:s:0 language=eng -disposition:a:0 default " +
         secondDisposition + "OUT";
}

std::string Sine(const std::string& codec) {
  return "-f lavfi -i sine=frequency=440:duration=1 -c:a " + codec + " OUT";
}

// The same duration in seconds goes into both the picture and the tone.
std::string AvSingle(const std::string& duration) {
  return "-f lavfi -i testsrc=size=160x120:rate=25:duration=" + duration +
         " -f lavfi -i sine=frequency=440:duration=" + duration +
         ":sample_rate=44100 -c:v libx264 -preset ultrafast -g 12 -pix_fmt yuv420p -c:a aac "
         "-b:a 64k OUT";
}

// 12 s with B-frames and a key frame every 2 s.
std::string Gop2s() {
  // At 25 frames per second, -g 50 puts a key frame every 2 s. -sc_threshold 0 prevents extra key
  // frames at scene changes.
  return "-f lavfi -i testsrc=size=160x120:rate=25:duration=12 "
         "-f lavfi -i sine=frequency=440:duration=12:sample_rate=48000 -c:v libx264 "
         "-preset veryfast -bf 3 -g 50 -keyint_min 50 -sc_threshold 0 -pix_fmt yuv420p "
         "-c:a aac -b:a 64k OUT";
}

const std::map<std::string, TRecipe>& Recipes() {
  // Built once, on the first call.
  static const std::map<std::string, TRecipe> recipes{
      {"av", {"av_2lang.mkv", TwoLanguages("-disposition:a:1 0 "), ""}},
      {"mkv", {"h264_aac_2lang.mkv", TwoLanguages(""), ""}},
      {"av_single", {"av_single.mp4", AvSingle("2"), ""}},
      {"av_short", {"av_short.mp4", AvSingle("0.4"), ""}},
      {"audio_only",
       {"audio_only.mp3", "-f lavfi -i sine=frequency=440:duration=2 -c:a libmp3lame OUT", ""}},
      {"audio_short",
       {"audio_short.mp3", "-f lavfi -i sine=frequency=440:duration=0.4 -c:a libmp3lame OUT", ""}},
      {"webm",
       {"vp9_opus.webm",
        "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
        "-f lavfi -i sine=frequency=440:duration=2:sample_rate=48000 "
        "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 200k -g 25 -c:a libopus OUT",
        ""}},
      {"mp3", {"sine.mp3", Sine("libmp3lame"), ""}},
      {"flac", {"sine.flac", Sine("flac"), ""}},
      {"wav8", {"sine8.wav", Sine("pcm_u8"), ""}},
      {"wav16", {"sine16.wav", Sine("pcm_s16le"), ""}},
      {"wav24", {"sine24.wav", Sine("pcm_s24le"), ""}},
      {"wavf32", {"sinef32.wav", Sine("pcm_f32le"), ""}},
      {"video_only",
       {"video_only.mp4",
        "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -c:v libx264 -preset ultrafast "
        "-pix_fmt yuv420p OUT",
        ""}},
      {"pal_wide",
       {"pal_wide.mkv",
        "-f lavfi -i testsrc=size=720x576:rate=25:duration=1 -vf setsar=64/45 -c:v libx264 "
        "-preset ultrafast -pix_fmt yuv420p OUT",
        ""}},
      {"pattern",
       {"pattern.mkv",
        "-f lavfi -i color=c=white:s=64x64:r=10:d=1 -f lavfi -i color=c=black:s=64x32:r=10:d=1 "
        "-filter_complex [0][1]overlay=0:32,format=yuv420p -c:v ffv1 OUT",
        ""}},
      {"gop_mp4", {"gop2s.mp4", Gop2s(), ""}},
      {"gop_mkv", {"gop2s.mkv", Gop2s(), ""}},
      {"streams40", {"streams40.mkv", Streams40(), ""}},
      {"sine16",
       {"sine1k.wav",
        "-f lavfi -i sine=frequency=1000:duration=2:sample_rate=48000 -ac 2 -c:a pcm_s16le OUT",
        ""}},
      {"broken_video",
       {"broken_png.mov",
        "-f lavfi -i testsrc=size=64x48:rate=25:duration=3 -c:v png -bsf:v noise=amount=4 OUT",
        ""}},
      {"garbage", {"garbage.mkv", "", "This is not a media file, only its name says so.\n"}},
  };
  return recipes;
}

// Holds the fixture folder's lock file for as long as it lives.
class TFolderLock {
 public:
  // O_CREAT makes the lock file on first use. LOCK_EX blocks until no other process holds it.
  explicit TFolderLock(const std::string& dir)
      : fFd(::open((dir + "/.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644)) {
    if (fFd < 0) throw std::runtime_error("cannot open the fixture lock in " + dir);
    ::flock(fFd, LOCK_EX);
  }
  ~TFolderLock() {
    ::flock(fFd, LOCK_UN);
    ::close(fFd);
  }
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;

 private:
  const int fFd;
};

void Replace(std::string& text, const std::string& key, const std::string& value) {
  // The search resumes past the inserted value, so a value that contains the key cannot cause an
  // endless loop.
  for (auto p = text.find(key); p != std::string::npos; p = text.find(key, p + value.size()))
    text.replace(p, key.size(), value);
}

void RunFfmpeg(std::string args, const std::string& out) {
  // Looked up each time: a test may change PATH.
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0)
    throw std::runtime_error(
        "the ffmpeg tool is missing, and the media fixtures are made with it: install it "
        "(tools/setup.sh)");
  // The subtitle file is rewritten only for recipes that name SRT. It is written while MakeOnce
  // holds the folder lock.
  const std::string srt = FixtureDir() + "/subs.srt";
  if (args.find("SRT") != std::string::npos) {
    std::ofstream(srt) << "1\n00:00:00,200 --> 00:00:00,900\nHello\n\n"
                          "2\n00:00:01,000 --> 00:00:01,800\nWorld\n\n";
    Replace(args, "SRT", "'" + srt + "'");
  }
  Replace(args, "OUT", "'" + out + "'");
  // -nostdin keeps ffmpeg off the test's input, and -y overwrites a leftover partial file.
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + args;
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error("the ffmpeg tool could not make a fixture: " + command);
}

std::string MakeOnce(const std::string& fileName, const TRecipe& recipe) {
  const std::string dir = FixtureDir();
  const std::string path = dir + "/" + fileName;
  // Checked first without the lock, so existing fixtures cost no waiting.
  if (std::filesystem::exists(path)) return path;
  TFolderLock lock(dir);
  // Checked again under the lock, because another process may have finished the file while this
  // one waited.
  if (std::filesystem::exists(path)) return path;
  // Made under a temporary name (same extension: it chooses the container)
  // and moved into place whole, so no process sees half a file.
  const std::string part = dir + "/part_" + std::to_string(::getpid()) + "_" + fileName;
  if (recipe.args.empty())
    std::ofstream(part, std::ios::binary) << recipe.text;
  else
    RunFfmpeg(recipe.args, part);
  // A rename within one folder replaces the target in a single step.
  std::filesystem::rename(part, path);
  return path;
}

}  // namespace

std::string FixtureDir() {
  // Initialized once; create_directories succeeds when the folder already exists.
  static const std::string dir = [] {
    const std::string d = std::string(LUMORA_TEST_BIN_DIR) + "/media_fixtures";
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

std::string Fixture(const std::string& name) {
  const auto it = Recipes().find(name);
  // An unknown name throws instead of making anything.
  if (it == Recipes().end()) throw std::runtime_error("unknown media fixture " + name);
  return MakeOnce(it->second.file, it->second);
}

std::string Make(const std::string& fileName, const std::string& args) {
  // Empty arguments would turn the recipe into a text recipe and write an empty file, so they are
  // refused here.
  if (args.empty()) throw std::runtime_error("no ffmpeg arguments for " + fileName);
  // The file name is the cache key: a later call with the same name but other arguments gets the
  // existing file.
  return MakeOnce(fileName, TRecipe{fileName, args, ""});
}

}  // namespace tmedia
