/*
 * Tests the WAV reader and writer: round trips of every layout through serialising and parsing,
 * the extensible format, skipping of other chunks, truncated data and error messages with fixed
 * prefixes. MakeWav builds a format chunk from channels, rate, bits and the float flag, and the
 * tests then fill or edit data and format bytes. SerializeWav and ParseWav convert between
 * WavAudio and RIFF bytes. WriteWavFile and ReadWavFile add file access and fill the error string
 * on failure.
 */
#include "dsp/wav_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Each int keeps only its low 8 bits.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<std::uint8_t> out;
  for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

TEST(WavFile, RoundTripsEveryLayout) {
  struct Case {
    int channels, rate, bits;
    bool is_float;
  };
  for (const Case c :
       {Case{1, 8000, 8, false}, Case{2, 44100, 16, false}, Case{6, 48000, 24, false},
        Case{2, 96000, 32, false}, Case{2, 44100, 32, true}}) {
    WavAudio w = MakeWav(c.channels, c.rate, c.bits, c.is_float);
    // Three frames plus one byte give an odd data length, which needs a pad byte in the file and a
    // partial frame that Frames() must not count.
    for (int i = 0; i < 3 * w.FrameBytes() + 1; ++i)
      w.data.push_back(static_cast<std::uint8_t>(i * 7));
    WavAudio r;
    std::string error;
    ASSERT_TRUE(ParseWav(SerializeWav(w), r, error)) << error;
    EXPECT_EQ(r.channels, c.channels);
    EXPECT_EQ(r.sample_rate, c.rate);
    EXPECT_EQ(r.bits, c.bits);
    EXPECT_EQ(r.is_float, c.is_float);
    EXPECT_EQ(r.fmt, w.fmt);
    EXPECT_EQ(r.data, w.data);  // an odd length survives the pad byte
    EXPECT_EQ(r.Frames(), (3 * w.FrameBytes() + 1) / w.FrameBytes());
  }
}

TEST(WavFile, ReadsTheExtensibleFormatAndSkipsOtherChunks) {
  WavAudio w = MakeWav(2, 48000, 32, false);
  // Marking the format extensible and appending the extension means the float flag must come from
  // the sub-format rather than the tag.
  w.fmt[0] = 0xFE;  // extensible
  w.fmt[1] = 0xFF;
  const auto ext = Bytes({22, 0, 32, 0, 3, 0, 0,    0,  // size, valid bits, channel mask
                          3,  0, 0,  0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71});
  w.fmt.insert(w.fmt.end(), ext.begin(), ext.end());
  w.data = Bytes({1, 2, 3, 4, 5, 6, 7, 8});
  auto file = SerializeWav(w);
  // An odd-sized chunk before the data, with its pad byte.
  const auto list = Bytes({'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});
  // Offset 12 is just past the RIFF header and WAVE id, so the LIST chunk comes before fmt and
  // data; its 3-byte body and pad byte must be skipped.
  file.insert(file.begin() + 12, list.begin(), list.end());
  WavAudio r;
  std::string error;
  ASSERT_TRUE(ParseWav(file, r, error)) << error;
  EXPECT_TRUE(r.is_float);  // the sub-format says IEEE float
  EXPECT_EQ(r.data, w.data);
  EXPECT_EQ(r.fmt, w.fmt);
}

TEST(WavFile, TruncatedDataKeepsWhatIsThere) {
  WavAudio w = MakeWav(1, 44100, 16, false);
  w.data = Bytes({1, 0, 2, 0, 3, 0, 4, 0});
  auto file = SerializeWav(w);
  // Cutting 3 bytes leaves 5 of the 8 data bytes; all 5 are kept, but Frames() counts only 2 whole
  // 2-byte frames.
  file.resize(file.size() - 3);
  WavAudio r;
  std::string error;
  ASSERT_TRUE(ParseWav(file, r, error)) << error;
  EXPECT_EQ(r.data, Bytes({1, 0, 2, 0, 3}));
  EXPECT_EQ(r.Frames(), 2);
}

TEST(WavFile, BadFilesGetClearErrors) {
  // Makes a valid 16-bit stereo file with one field broken by edit; the offsets follow the WAV
  // format chunk: tag at 0, channels at 2, block alignment at 12, bits at 14.
  auto with_fmt = [](auto edit) {
    WavAudio w = MakeWav(2, 44100, 16, false);
    w.data = Bytes({0, 0, 0, 0});
    edit(w);
    return SerializeWav(w);
  };
  struct Case {
    std::vector<std::uint8_t> file;
    const char* error;
  };
  const Case cases[] = {
      {Bytes({'R', 'I', 'F', 'F'}), "not a RIFF WAVE file"},
      {Bytes({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}), "not a RIFF WAVE file"},
      {Bytes({'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}), "no format chunk"},
      {with_fmt([](WavAudio& w) { w.fmt[0] = 2; }), "unsupported sample format: format tag 2"},
      {with_fmt([](WavAudio& w) { w.fmt[14] = 20; }), "unsupported sample format: 20-bit"},
      {with_fmt([](WavAudio& w) {
         w.fmt[0] = 3;
         w.fmt[14] = 64;
       }),
       "unsupported sample format: 64-bit float"},
      {with_fmt([](WavAudio& w) { w.fmt[2] = w.fmt[3] = 0; }), "invalid format: 0 channels"},
      {with_fmt([](WavAudio& w) { w.fmt[12] = 3; }), "invalid format: block alignment"},
      {with_fmt([](WavAudio& w) { w.fmt.resize(10); }), "format chunk too short"},
      {with_fmt([](WavAudio& w) { w.fmt[0] = 0xFE, w.fmt[1] = 0xFF; }),
       "unsupported sample format: extensible"},
  };
  for (const Case& c : cases) {
    WavAudio r;
    std::string error;
    EXPECT_FALSE(ParseWav(c.file, r, error)) << c.error;
    // rfind at position 0 checks only that the message starts with the expected text.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  // A file without a data chunk.
  auto no_data = with_fmt([](WavAudio&) {});
  // Keeps the 12-byte RIFF header, the 8-byte chunk header and a 16-byte format body, cutting off
  // the data chunk.
  no_data.resize(12 + 8 + 16);
  WavAudio r;
  std::string error;
  EXPECT_FALSE(ParseWav(no_data, r, error));
  EXPECT_EQ(error, "no data chunk");
}

TEST(WavFile, FilesOnDisk) {
  // The directory name includes the run's random seed, and the directory is removed at the end.
  const auto dir =
      std::filesystem::temp_directory_path() /
      ("lumora_wav_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "a.wav").string();
  WavAudio w = MakeWav(2, 22050, 24, false);
  w.data = Bytes({1, 2, 3, 4, 5, 6});
  std::string error;
  ASSERT_TRUE(WriteWavFile(path, w, error)) << error;
  WavAudio r;
  ASSERT_TRUE(ReadWavFile(path, r, error)) << error;
  EXPECT_EQ(r.data, w.data);
  EXPECT_FALSE(ReadWavFile((dir / "missing.wav").string(), r, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
  // Writing into directories that do not exist must fail.
  EXPECT_FALSE(WriteWavFile((dir / "no" / "such" / "dir.wav").string(), w, error));
  std::filesystem::remove_all(dir);
}

}  // namespace
