#pragma once
// Media fixtures of every test suite, made with the ffmpeg tool in one
// folder of the build tree: once per build, and test processes running at
// the same time wait for each other. A fixture that cannot be made throws
// std::runtime_error with the reason (a missing tool included), so the test
// that needs it fails; it never skips.

#include <string>

namespace tmedia {

// The folder the fixtures are made in.
std::string FixtureDir();

// The path of fixture `name`, made when missing:
//   "av"          2 s H.264 320x240 (a key frame every 0.5 s) + AAC 440 Hz
//                 English (default) + AAC 880 Hz Russian + SRT subtitles
//   "mkv"         as "av", the Russian track without a disposition
//   "av_single"   2 s H.264 160x120 + AAC, one stream each (MP4)
//   "av_short"    0.4 s H.264 160x120 + AAC (MP4), for tests that play to the end
//   "audio_only"  2 s MP3, 440 Hz
//   "audio_short" 0.4 s MP3, 440 Hz
//   "webm"        2 s VP9 + Opus
//   "mp3", "flac", "wav8", "wav16", "wav24", "wavf32"   1 s 440 Hz sine
//   "video_only"  1 s H.264 160x120 MP4 without audio
//   "pal_wide"    720x576 H.264 with a 16:9 picture (1 s)
//   "pattern"     64x64 FFV1 (lossless): the top half white, the bottom black
//   "gop_mp4", "gop_mkv"  12 s H.264 160x120 at 25 fps with B-frames and a
//                 key frame every 2 s, + AAC; in the MKV the audio's encoder
//                 delay puts the video's first frame (and every key frame)
//                 21 ms after the file's start
//   "streams40"   1 video + 39 audio streams (MKV)
//   "sine16"      2 s 1 kHz stereo 16-bit WAV at 48 kHz
//   "broken_video" 3 s of PNG pictures (MOV) whose every packet is damaged:
//                 the container reads, no picture decodes
//   "garbage"     a text file named like a video
std::string Fixture(const std::string& name);

// Makes `fileName` in FixtureDir() with the ffmpeg tool unless it is there
// already; `args` are the tool's arguments after its global options, with
// OUT standing for the output file. Returns the file's path.
std::string Make(const std::string& fileName, const std::string& args);

}  // namespace tmedia
