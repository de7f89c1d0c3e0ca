// WAV files grown clip by clip: the header stays true after every append,
// trims cut whole samples and never more than there is, MP3 clips lose their
// 50 ms head and 35 ms tail, and ffprobe reads every file the way we wrote it.
#include "gui/sound/wav_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QStandardPaths>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/native_path.h"
#include "qt_test_app.h"
#include "sound_test_support.h"

namespace qv {
namespace {

std::string FileBytes(const std::string& path) {
  std::string bytes;
  ReadWholeFile(path, bytes);
  return bytes;
}

std::uint32_t Field(const std::string& bytes, std::size_t at) {
  return ReadLe32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at);
}

// The header says exactly what the file holds.
void ExpectTrueHeader(const std::string& path, std::size_t pcmBytes) {
  const std::string bytes = FileBytes(path);
  ASSERT_GE(bytes.size(), kWavHeaderSize);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(Field(bytes, 4), bytes.size() - 8) << path;
  EXPECT_EQ(Field(bytes, 40), pcmBytes) << path;
  EXPECT_EQ(bytes.size(), kWavHeaderSize + pcmBytes) << path;
}

bool HaveTool(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 256> buffer;
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
      out += buffer.data();
    ::pclose(pipe);
  }
  return out;
}

// An MP3 of a tone made by ffmpeg, 22050 Hz mono unless asked otherwise.
std::vector<std::uint8_t> MakeMp3(const std::string& path, double seconds, int rate = 22050,
                                  int channels = 1) {
  const std::string command = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=330:duration=" +
                              std::to_string(seconds) + " -ar " + std::to_string(rate) + " -ac " +
                              std::to_string(channels) + " -b:a 32k '" + path + "'";
  if (std::system(command.c_str()) != 0) return {};
  const std::string bytes = FileBytes(path);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

using WavFilesTest = SoundTest;

TEST_F(WavFilesTest, ClipsOfTwoFormatsRunTogetherAreNotDecoded) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  std::vector<std::uint8_t> joined = MakeMp3(Path("mono.mp3"), 0.5);
  const std::vector<std::uint8_t> stereo = MakeMp3(Path("stereo.mp3"), 0.5, 44100, 2);
  ASSERT_FALSE(joined.empty());
  ASSERT_FALSE(stereo.empty());
  std::vector<std::uint8_t> image;
  EXPECT_TRUE(DecodeMp3(joined.data(), joined.size(), image));
  // Qt's decoder would go on converting the stereo frames as mono ones.
  joined.insert(joined.end(), stereo.begin(), stereo.end());
  EXPECT_FALSE(DecodeMp3(joined.data(), joined.size(), image));
  EXPECT_TRUE(image.empty());
}

TEST_F(WavFilesTest, RawThenMp3AppendsKeepTheHeaderTrue) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string file = Path("cache/stream_1.wav");
  const std::vector<std::uint8_t> raw = TonePcm(300);
  ASSERT_EQ(AppendPcmToWavFile(raw.data(), raw.size(), file),
            static_cast<std::int64_t>(kWavHeaderSize + raw.size()));
  ExpectTrueHeader(file, raw.size());

  const std::vector<std::uint8_t> mp3 = MakeMp3(Path("clip.mp3"), 0.5);
  ASSERT_FALSE(mp3.empty());
  std::vector<std::uint8_t> image;
  ASSERT_TRUE(DecodeMp3(mp3.data(), mp3.size(), image));
  ASSERT_GT(image.size(), kWavHeaderSize + 3748);
  EXPECT_EQ(ReadLe32(image.data() + 24), 22050u);
  int rate = 0;
  // 2205 and 1543 bytes cut, as 2206 and 1544: whole samples.
  EXPECT_EQ(AppendMp3ToWavFile(mp3.data(), mp3.size(), file, &rate),
            static_cast<std::int64_t>(image.size()) - 3748);
  EXPECT_EQ(rate, 22050);
  const std::size_t mp3Pcm = image.size() - kWavHeaderSize - 2206 - 1544;
  ExpectTrueHeader(file, raw.size() + mp3Pcm);
  // The MP3's PCM follows the raw clip, its first 2206 bytes left out.
  const std::string bytes = FileBytes(file);
  EXPECT_EQ(bytes.substr(kWavHeaderSize + raw.size(), 64),
            AsText(image).substr(kWavHeaderSize + 2206, 64));

  // Outside sound mode 1 there is no decoder.
  SoundShutdown();
  EXPECT_EQ(AppendMp3ToWavFile(mp3.data(), mp3.size(), file, &rate), -1);
}

TEST_F(WavFilesTest, TrimsCutWholeSamplesAndNeverMoreThanThereIs) {
  const std::vector<std::uint8_t> pcm = TonePcm(10);  // 440 bytes
  ASSERT_EQ(pcm.size(), 440u);
  struct Case {
    int head, tail;
    std::size_t kept;
    std::size_t firstByte;
  } cases[] = {
      {0, 0, 440, 0},   {3, 5, 430, 4},   // odd trims cut 4 and 6 bytes
      {2206, 0, 0, 0},  {0, 1544, 0, 0},  // a trim longer than the clip
      {300, 300, 0, 0}, {-8, 2, 438, 0},  // both together longer; a negative trim is none
      {438, 0, 2, 438},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string file = Path("cache/trim" + std::to_string(n++) + ".wav");
    const std::int64_t size = AppendToWavFile(pcm.data(), pcm.size(), file, c.head, c.tail, true);
    EXPECT_EQ(size, static_cast<std::int64_t>(kWavHeaderSize + c.kept)) << c.head << "/" << c.tail;
    ExpectTrueHeader(file, c.kept);
    if (c.kept > 0) {
      EXPECT_EQ(FileBytes(file).substr(kWavHeaderSize, 2), AsText(pcm).substr(c.firstByte, 2));
    }
  }
}

TEST_F(WavFilesTest, AWavImageGivesOnlyTheBytesAfterItsHeader) {
  const std::vector<std::uint8_t> pcm = TonePcm(20);
  const std::vector<std::uint8_t> image = WavOf(pcm);
  const std::string file = Path("cache/image.wav");
  AppendPcmToWavFile(image.data(), image.size(), file);
  AppendPcmToWavFile(image.data(), image.size(), file);
  ExpectTrueHeader(file, 2 * pcm.size());
  EXPECT_EQ(FileBytes(file).substr(kWavHeaderSize), AsText(pcm) + AsText(pcm));
}

TEST_F(WavFilesTest, RefusalsLeaveTheFileAsItWas) {
  const std::vector<std::uint8_t> pcm = TonePcm(5);
  Write("cache/text.wav", "not a wave file at all, but some text of more than 44 bytes");
  const std::string before = FileBytes(Path("cache/text.wav"));
  EXPECT_EQ(AppendPcmToWavFile(pcm.data(), pcm.size(), Path("cache/text.wav")), 0);
  EXPECT_EQ(FileBytes(Path("cache/text.wav")), before);
  Write("cache/short.wav", "RIFF");
  EXPECT_EQ(AppendPcmToWavFile(pcm.data(), pcm.size(), Path("cache/short.wav")), 0);
  EXPECT_EQ(FileBytes(Path("cache/short.wav")), "RIFF");
  EXPECT_EQ(AppendPcmToWavFile(nullptr, 10, Path("cache/a.wav")), 0);
  EXPECT_EQ(AppendPcmToWavFile(pcm.data(), 0, Path("cache/a.wav")), 0);
  EXPECT_EQ(AppendPcmToWavFile(pcm.data(), pcm.size(), Path("no/such/folder/a.wav")), 0);
  // A damaged MP3 appends nothing.
  const std::string garbage = "ID3 but then nothing an MP3 decoder could use";
  int rate = 0;
  EXPECT_EQ(AppendMp3ToWavFile(reinterpret_cast<const std::uint8_t*>(garbage.data()),
                               garbage.size(), Path("cache/b.wav"), &rate),
            0);
}

// Every kind of input, appended to a new file, reads back in ffprobe as the
// PCM we meant: 22050 Hz, one channel, 16 bits, that many samples.
TEST_F(WavFilesTest, FfprobeReadsEveryFileAsWritten) {
  if (!HaveTool("ffprobe")) GTEST_SKIP() << "ffprobe is not installed";
  const std::vector<std::uint8_t> pcm = TonePcm(250);
  const std::vector<std::uint8_t> image = WavOf(TonePcm(125, 600));
  struct Case {
    const char* name;
    std::vector<std::vector<std::uint8_t>> appends;
    int head, tail;
    std::size_t samples;
  } cases[] = {
      {"raw", {pcm}, 0, 0, pcm.size() / 2},
      {"image", {image}, 0, 0, (image.size() - kWavHeaderSize) / 2},
      {"raw then image", {pcm, image}, 0, 0, (pcm.size() + image.size() - kWavHeaderSize) / 2},
      {"trimmed", {pcm}, 2205, 1543, (pcm.size() - 3750) / 2},
      {"all trimmed", {pcm}, 100000, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string file = Path(std::string("cache/") + c.name + ".wav");
    for (const auto& bytes : c.appends)
      AppendToWavFile(bytes.data(), bytes.size(), file, c.head, c.tail, false);
    const std::string probe = RunCommand(
        "ffprobe -v error -show_entries stream=sample_rate,channels,codec_name,"
        "duration_ts -of default=noprint_wrappers=1 '" +
        file + "'");
    EXPECT_NE(probe.find("codec_name=pcm_s16le"), std::string::npos) << c.name << "\n" << probe;
    EXPECT_NE(probe.find("sample_rate=22050"), std::string::npos) << c.name;
    EXPECT_NE(probe.find("channels=1"), std::string::npos) << c.name;
    // An empty data chunk has no duration to tell.
    if (c.samples > 0) {
      EXPECT_NE(probe.find("duration_ts=" + std::to_string(c.samples) + "\n"), std::string::npos)
          << c.name << "\n"
          << probe;
    }
  }
}

TEST_F(WavFilesTest, StreamFilesAreDeletedByNameOnly) {
  EXPECT_EQ(DeleteStreamFiles(Path("cache")), 0);  // none there
  for (const char* name :
       {"stream_1f.wav", "STREAM_2.WAV", "keep.wav", "stream_3.txt", ".stream_4.wav"})
    Write(std::string("cache/") + name, "x");
  MakeFolder("cache/stream_5.wav");
  EXPECT_EQ(DeleteStreamFiles(Path("cache")), 2);
  struct stat st;
  for (const char* kept : {"keep.wav", "stream_3.txt", ".stream_4.wav", "stream_5.wav"})
    EXPECT_EQ(::stat(Path(std::string("cache/") + kept).c_str(), &st), 0) << kept;
  EXPECT_NE(::stat(Path("cache/stream_1f.wav").c_str(), &st), 0);
  EXPECT_EQ(DeleteStreamFiles(""), 0);
}

TEST_F(WavFilesTest, TheStreamFolderIsTheUsersCacheNotTheDataFolder) {
  QStandardPaths::setTestModeEnabled(true);
  SetVoiceStreamFolder("");
  const std::string folder = VoiceStreamFolder();
  QStandardPaths::setTestModeEnabled(false);
  EXPECT_FALSE(folder.empty());
  EXPECT_EQ(folder.find(DataFolder()), std::string::npos);
  struct stat st;
  EXPECT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
}  // namespace qv

// Qt's FFmpeg decoder (Qt 6.4) keeps a few bytes of libav's per decode, out
// of our reach: the leak check leaves libav's own allocations alone.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libavutil.so\nleak:libavformat.so\nleak:libavcodec.so\n";
}
