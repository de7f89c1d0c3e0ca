// The WAV reader: what each encoding and layout decodes to, checked against
// ffmpeg's own decoder for IMA ADPCM, and what it refuses.
#include "gui/sound/wav_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gui_temp_folder.h"
#include "platform/native_path.h"
#include "sound_test_support.h"

namespace qv {
namespace {

// A WAV image with a format chunk of the given fields and the data bytes.
std::vector<std::uint8_t> Wav(int tag, int channels, int rate, int bits, int blockAlign,
                              const std::vector<std::uint8_t>& data, bool extraChunk = false) {
  // Without the extra chunk the layout is fixed: "fmt " at byte 12, its size at 16, "data" at 36,
  // the samples from 44. The tests that damage an image by offset rely on this.
  std::vector<std::uint8_t> out;
  auto put = [&](const void* p, std::size_t n) {
    out.insert(out.end(), static_cast<const std::uint8_t*>(p),
               static_cast<const std::uint8_t*>(p) + n);
  };
  auto put32 = [&](std::uint32_t v) {
    std::uint8_t b[4];
    WriteLe32(b, v);
    put(b, 4);
  };
  // Low byte first, as WAV stores its numbers: 22050 would go out as 0x22 0x56.
  auto put16 = [&](int v) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v & 0xFF),
                               static_cast<std::uint8_t>((v >> 8) & 0xFF)};
    put(b, 2);
  };
  put("RIFF", 4);
  // A placeholder for the RIFF size, which is known only once all chunks are in.
  put32(0);
  put("WAVE", 4);
  if (extraChunk) {
    put("LIST", 4);
    // The size field says 3 although four bytes follow. A reader has to round up to an even
    // offset, or it looks for "fmt " one byte too early.
    put32(3);
    put("abc\0", 4);  // odd length, padded
  }
  put("fmt ", 4);
  put32(16);
  put16(tag);
  put16(channels);
  put32(static_cast<std::uint32_t>(rate));
  // Bytes per second: 22050 Hz with two-byte blocks gives 44100.
  put32(static_cast<std::uint32_t>(rate * blockAlign));
  put16(blockAlign);
  put16(bits);
  put("data", 4);
  put32(static_cast<std::uint32_t>(data.size()));
  put(data.data(), data.size());
  // The RIFF size leaves out the tag and the size field themselves, hence 8 less than the whole
  // image.
  WriteLe32(out.data() + 4, static_cast<std::uint32_t>(out.size() - 8));
  return out;
}

// Joins byte pairs, low byte first, into signed samples, so FF FF becomes -1. An odd last byte is
// dropped by the division.
std::vector<std::int16_t> Samples(const PcmBuffer& pcm) {
  std::vector<std::int16_t> out(pcm.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<std::int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
  return out;
}

TEST(WavImageTest, EncodingsAndLayoutsDecodeToTheOutputFormat) {
  const std::vector<std::uint8_t> pcm = TonePcm(100);  // 2205 samples
  // Each sample twice: the same sound in stereo.
  std::vector<std::uint8_t> stereo;
  for (std::size_t i = 0; i < pcm.size(); i += 2)
    stereo.insert(stereo.end(), {pcm[i], pcm[i + 1], pcm[i], pcm[i + 1]});
  std::vector<std::uint8_t> eightBit;
  // Eight-bit WAV samples are unsigned with silence at 128, so the signed high byte is shifted:
  // 0x00 becomes 128, and 0xFF, which stands for -1, wraps round to 127.
  for (std::size_t i = 0; i < pcm.size(); i += 2)
    eightBit.push_back(static_cast<std::uint8_t>(pcm[i + 1] + 128));
  // The sample counts are for output at 22050 Hz: 2205 samples at 11025 Hz double to 4410, at
  // 44100 Hz they halve to 1102, and 4409 bytes hold only 2204 whole samples. Where samePcm is
  // false only the length is checked in the loop.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> image;
    std::size_t samples;
    bool samePcm;
  } cases[] = {
      {"pcm 16", Wav(1, 1, 22050, 16, 2, pcm), 2205, true},
      {"padded chunk first", Wav(1, 1, 22050, 16, 2, pcm, true), 2205, true},
      {"stereo", Wav(1, 2, 22050, 16, 4, stereo), 2205, true},
      {"8 bit", Wav(1, 1, 22050, 8, 1, eightBit), 2205, false},
      {"11025 Hz", Wav(1, 1, 11025, 16, 2, pcm), 4410, false},
      {"44100 Hz", Wav(1, 1, 44100, 16, 2, pcm), 1102, false},
      {"odd byte", Wav(1, 1, 22050, 16, 2, std::vector<std::uint8_t>(pcm.begin(), pcm.end() - 1)),
       2204, false},
  };
  for (const Case& c : cases) {
    PcmBuffer out;
    std::string error;
    ASSERT_TRUE(ReadWavImage(c.image.data(), c.image.size(), out, &error))
        << c.name << ": " << error;
    EXPECT_EQ(out.size(), 2 * c.samples) << c.name;
    if (c.samePcm) {
      EXPECT_EQ(out, pcm) << c.name;
    }
  }
  // Eight-bit keeps the high byte of each sample.
  PcmBuffer out;
  // Index 3 is the "8 bit" row, so a row added before it in the table has to move this index too.
  ASSERT_TRUE(ReadWavImage(cases[3].image.data(), cases[3].image.size(), out));
  // Byte 101 is the high byte of sample 50.
  EXPECT_EQ(out[101], pcm[101]);
}

TEST(WavImageTest, DamagedAndForeignImagesAreRefused) {
  const std::vector<std::uint8_t> pcm = TonePcm(10);
  std::vector<std::uint8_t> noData = Wav(1, 1, 22050, 16, 2, pcm);
  // Renaming the tag at byte 36 leaves a well-formed chunk that a reader can skip, but then no
  // sound data is found.
  std::memcpy(noData.data() + 36, "junk", 4);
  std::vector<std::uint8_t> bigChunk = Wav(1, 1, 22050, 16, 2, pcm);
  WriteLe32(bigChunk.data() + 16, 0xFFFFFFF0u);  // the format chunk claims the world
  // Each row breaks one thing in an otherwise plausible image. In the last, IMA ADPCM needs a
  // four-byte header per channel, so a stereo block of 4 bytes cannot hold even its headers.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> image;
  } cases[] = {
      {"empty", {}},
      {"not RIFF", std::vector<std::uint8_t>(64, 'x')},
      {"RIFF only", {'R', 'I', 'F', 'F'}},
      {"no data chunk", noData},
      {"format chunk past the end", bigChunk},
      {"mu-law", Wav(7, 1, 8000, 8, 1, pcm)},
      {"24 bit", Wav(1, 1, 22050, 24, 3, pcm)},
      {"six channels", Wav(1, 6, 22050, 16, 12, pcm)},
      {"rate 0", Wav(1, 1, 0, 16, 2, pcm)},
      {"ADPCM block too small", Wav(0x11, 2, 22050, 4, 4, pcm)},
  };
  for (const Case& c : cases) {
    // Starts with leftover bytes, so that the check below proves a refusal empties the buffer and
    // does not merely leave it alone.
    PcmBuffer out = {1, 2, 3};
    EXPECT_FALSE(ReadWavImage(c.image.data(), c.image.size(), out)) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
  // A data chunk cut short is read as far as it goes.
  std::vector<std::uint8_t> cut = Wav(1, 1, 22050, 16, 2, pcm);
  // Only the bytes go. The data chunk's size field still claims the full length, 100 more than is
  // there.
  cut.erase(cut.end() - 100, cut.end());
  PcmBuffer out;
  ASSERT_TRUE(ReadWavImage(cut.data(), cut.size(), out));
  EXPECT_EQ(out.size(), pcm.size() - 100);
}

// IMA ADPCM as ffmpeg encodes it decodes to exactly what ffmpeg's decoder
// makes of it, mono and stereo.
TEST(WavImageTest, ImaAdpcmMatchesFfmpegsDecoder) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  // A writable array, because mkdtemp puts the name it chose in place of the X's.
  char pattern[] = "/tmp/qv-adpcm-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  for (int channels : {1, 2}) {
    const std::string adpcm = dir + "/a" + std::to_string(channels) + ".wav";
    const std::string decoded = dir + "/d" + std::to_string(channels) + ".raw";
    // Encodes a tone to ADPCM, then has ffmpeg decode its own file to bare samples. The && makes a
    // failure of either step show in the one status checked below.
    const std::string make =
        "ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=500:duration=0.3' "
        "-ar 22050 -ac " +
        std::to_string(channels) + " -c:a adpcm_ima_wav '" + adpcm +
        "' && ffmpeg -loglevel error -y -i '" + adpcm + "' -f s16le -ac " +
        std::to_string(channels) + " '" + decoded + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::string image, reference;
    ASSERT_TRUE(ReadWholeFile(adpcm, image));
    ASSERT_TRUE(ReadWholeFile(decoded, reference));
    PcmBuffer out;
    ASSERT_TRUE(
        ReadWavImage(reinterpret_cast<const std::uint8_t*>(image.data()), image.size(), out))
        << channels;
    std::vector<std::int16_t> expected(reference.size() / 2);
    std::memcpy(expected.data(), reference.data(), expected.size() * 2);
    if (channels == 2) {
      // Our reader mixes down: the mean of the two channels.
      std::vector<std::int16_t> mono(expected.size() / 2);
      // The sum is taken as int and cannot overflow, and the division rounds toward zero: -1 and
      // -2 give -1. The reader has to round the same way for an exact match.
      for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = static_cast<std::int16_t>((expected[2 * i] + expected[2 * i + 1]) / 2);
      expected = mono;
    }
    const std::vector<std::int16_t> got = Samples(out);
    // ffmpeg may drop the padding samples of the last block.
    ASSERT_GE(got.size(), expected.size()) << channels;
    // The surplus is bounded, so a reader that runs on well past the end still fails.
    ASSERT_LE(got.size() - expected.size(), 1024u) << channels;
    // Compares over the reference's length only, which the check that got is at least as long
    // makes possible.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin())) << channels;
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace qv
