// The sound layer on the null output, whose positions follow the test's
// clock: clip queues, the current sound, pause and release, sounds that end
// while someone holds them, effects, and mode 0.
#include "gui/sound/sound_layer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/native_path.h"
#include "qt_test_app.h"
#include "sound_test_support.h"

namespace qv {
namespace {

using SoundLayerTest = SoundTest;

TEST_F(SoundLayerTest, AClipQueuePlaysItsClipsAsOneSound) {
  SoundHandle queue = NewClipQueue();
  ASSERT_TRUE(queue);
  EXPECT_EQ(StartSound(queue), 0);  // nothing queued yet
  EXPECT_EQ(QueueClip(queue, TonePcm(1000), kSoundRawPcm), 1);
  EXPECT_EQ(QueueClip(queue, WavOf(TonePcm(500)), kSoundWavImage), 2);
  EXPECT_EQ(QueueClip(queue, TonePcm(10), kSoundStream), -1);  // refused, unchanged
  EXPECT_EQ(queue->clips.size(), 2u);
  EXPECT_EQ(queue->length, 2 * 22050 + 44 + 22050);

  ASSERT_EQ(StartSound(queue), 1);
  struct Step {
    int at;  // ms after the start
    int status;
    int position;
    int played;
  } steps[] = {
      {0, kSoundPlaying, 0, 0},        {999, kSoundPlaying, 999, 0},
      {1000, kSoundPlaying, 1000, 1},  // between the clips it plays on
      {1001, kSoundPlaying, 1001, 1},  {1499, kSoundPlaying, 1499, 1},
      {1500, kSoundFinished, 1500, 2}, {4000, kSoundFinished, 1500, 2},
  };
  const std::int64_t start = now;
  for (const Step& step : steps) {
    now = start + step.at;
    EXPECT_EQ(SoundStatus(queue), step.status) << step.at;
    EXPECT_EQ(SoundPosition(queue), step.position) << step.at;
    EXPECT_EQ(queue->played, step.played) << step.at;
  }
  EXPECT_EQ(queue->finishedMs, 1500);
  // A queue stays until it is closed; then it has no sound.
  EXPECT_EQ(CloseSound(queue), 1);
  EXPECT_EQ(SoundStatus(queue), kSoundStatusNone);
  EXPECT_EQ(CloseSound(queue), 1);  // twice is harmless
}

TEST_F(SoundLayerTest, StartingASoundStopsTheOneStartedBefore) {
  Write("a.wav", AsText(WavOf(TonePcm(800))));
  Write("b.raw", AsText(TonePcm(800)));
  SoundHandle a = PlaySoundFile(Path("a.wav"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->kind, kSoundWavImage);
  now += 100;
  EXPECT_EQ(SoundStatus(a), kSoundPlaying);
  SoundHandle b = PlaySoundFile(Path("b.raw"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->kind, kSoundRawPcm);
  EXPECT_EQ(SoundStatus(a), kSoundFinished);
  EXPECT_EQ(SoundPosition(a), 100);
  EXPECT_EQ(SoundStatus(b), kSoundPlaying);
  // A queue start stops the current sound too, but never becomes current.
  SoundHandle queue = NewClipQueue();
  QueueClip(queue, TonePcm(300), kSoundRawPcm);
  ASSERT_EQ(StartSound(queue), 1);
  EXPECT_EQ(SoundStatus(b), kSoundFinished);
  SoundHandle c = PlaySoundFile(Path("b.raw"));
  EXPECT_EQ(SoundStatus(queue), kSoundPlaying);
  EXPECT_EQ(SoundStatus(c), kSoundPlaying);
  CloseSound(queue);
}

TEST_F(SoundLayerTest, AFinishedSoundInMemoryLetsGoOfItsVoiceNotOfItsHolder) {
  Write("a.wav", AsText(WavOf(TonePcm(200))));
  SoundHandle held = PlaySoundFile(Path("a.wav"));
  ASSERT_TRUE(held);
  const int voice = held->voice;
  ASSERT_NE(voice, 0);
  now += 250;
  EXPECT_EQ(SoundStatus(held), kSoundFinished);
  EXPECT_EQ(held->voice, 0);  // the output's voice is gone
  EXPECT_EQ(null->State(voice), VoiceState::kFree);
  EXPECT_EQ(SoundPosition(held), 200);
  EXPECT_EQ(CloseSound(held), 1);
  // A sound nobody holds still plays out; a second one waits for it.
  const std::vector<std::uint8_t> image = WavOf(TonePcm(300));
  EXPECT_TRUE(PlaySoundMemory(image.data(), image.size(), kSoundWavImage));
  EXPECT_FALSE(PlaySoundMemory(image.data(), image.size(), kSoundWavImage));
  EXPECT_EQ(null->ActiveVoices(), 1);
  now += 300;
  EXPECT_EQ(null->ActiveVoices(), 0);
  EXPECT_TRUE(PlaySoundMemory(image.data(), image.size(), kSoundWavImage3));
  EXPECT_FALSE(PlaySoundMemory(image.data(), image.size(), kSoundClipQueue));
}

TEST_F(SoundLayerTest, PauseAndReleaseHoldThePlace) {
  SoundHandle queue = NewClipQueue();
  QueueClip(queue, TonePcm(1000), kSoundRawPcm);
  ASSERT_EQ(StartSound(queue), 1);
  now += 300;
  EXPECT_EQ(PauseSound(queue), 1);
  EXPECT_EQ(SoundStatus(queue), kSoundStopped);
  now += 5000;
  EXPECT_EQ(SoundPosition(queue), 300);
  EXPECT_EQ(ResumeSound(queue), 1);
  now += 100;
  EXPECT_EQ(SoundPosition(queue), 400);
  // The device in the background: the sound holds and says so.
  EXPECT_EQ(ReleaseSoundDriver(), 1);
  now += 1000;
  EXPECT_EQ(SoundStatus(queue), kSoundPlayingReleased);
  EXPECT_EQ(SoundPosition(queue), 400);
  // While the device does not come back, nothing starts.
  null->SetDeviceBack(false);
  EXPECT_EQ(ReacquireSoundDriver(), 0);
  SoundHandle other = NewClipQueue();
  QueueClip(other, TonePcm(100), kSoundRawPcm);
  EXPECT_EQ(StartSound(other), 0);
  null->SetDeviceBack(true);
  EXPECT_EQ(ReacquireSoundDriver(), 1);
  now += 100;
  EXPECT_EQ(SoundStatus(queue), kSoundPlaying);
  EXPECT_EQ(SoundPosition(queue), 500);
  CloseSound(queue);
  CloseSound(other);
}

TEST_F(SoundLayerTest, StreamsPlayFilesNamedWavAndKeepThePathAsGiven) {
  MakeFolder("Voice Files");
  Write("Voice Files/Stream_A.WAV", AsText(WavOf(TonePcm(400))));
  SoundHandle stream = OpenSoundStream(Path("Voice Files/Stream_A.WAV"));
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->name, Path("Voice Files/Stream_A.WAV"));
  EXPECT_EQ(SoundStatus(stream), kSoundPlaying);
  // Stopping a stream pauses it; resuming goes on.
  now += 100;
  StopSound(stream);
  EXPECT_EQ(SoundStatus(stream), kSoundStopped);
  ResumeSound(stream);
  now += 300;
  EXPECT_EQ(SoundStatus(stream), kSoundFinished);
  CloseSound(stream);
  // A missing file still gives a record, which never plays; a name without
  // ".wav" gives none.
  SoundHandle missing = OpenSoundStream(Path("Voice Files/none.wav"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(SoundStatus(missing), kSoundStatusNone);
  EXPECT_FALSE(OpenSoundStream(Path("Voice Files/none.mp3")));
}

TEST_F(SoundLayerTest, EffectsPlayWavFilesAndAtMostSixAtOnce) {
  MakeFolder("my.sounds");
  Write("my.sounds/bell.wav", AsText(WavOf(TonePcm(100))));
  const std::string bell = Path("my.sounds/bell.wav");
  std::vector<int> ids;
  for (int i = 0; i < 6; ++i)
    ids.push_back(PlaySoundEffect(bell, 1.0f, 1));
  for (int id : ids)
    EXPECT_NE(id, 0);
  EXPECT_EQ(PlaySoundEffect(bell, 1.0f, 1), 0);  // a seventh waits its turn
  EXPECT_TRUE(IsSamplePlaying(ids[0]));
  now += 100;
  EXPECT_FALSE(IsSamplePlaying(ids[0]));
  // Looping until stopped.
  const int loop = PlaySoundEffect(bell, 0.5f, 0);
  now += 100000;
  EXPECT_TRUE(IsSamplePlaying(loop));
  StopSoundEffect(loop);
  EXPECT_FALSE(IsSamplePlaying(loop));
  EXPECT_EQ(PlaySoundEffect(Path("my.sounds/missing.wav"), 1.0f, 1), 0);
  EXPECT_EQ(PlaySoundEffect(Path("a.txt"), 1.0f, 1), 0);
}

// An MP3 effect (a set's background music) plays as the WAV it decodes to,
// decoded once while the file stays the same and again once it changes.
TEST_F(SoundLayerTest, AnMp3EffectPlaysDecodedAndLoopsUntilStopped) {
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
  const auto makeMp3 = [this](double seconds) {
    const std::string command =
        "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=330:duration=" +
        std::to_string(seconds) + " -ar 22050 -ac 1 -b:a 32k -f mp3 '" + Path("Backg.MP3") + "'";
    return std::system(command.c_str()) == 0;
  };
  const auto pcmBytes = [](const std::string& wav) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(wav, bytes)) << wav;
    return bytes.size() >= kWavHeaderSize ? bytes.size() - kWavHeaderSize : 0;
  };
  ASSERT_TRUE(makeMp3(1.0));
  const int music = PlaySoundEffect(Path("Backg.MP3"), 0.4f, 0);
  ASSERT_NE(music, 0);
  ASSERT_EQ(null->EffectsPlayed().size(), 1u);
  const std::string wav = null->EffectsPlayed().back();
  EXPECT_TRUE(wav.ends_with(".wav")) << wav;
  EXPECT_FLOAT_EQ(null->EffectVolumes().back(), 0.4f);
  // About a second of the output's PCM (the decoder may pad a frame).
  EXPECT_NEAR(static_cast<double>(pcmBytes(wav)), kOutputBytesPerSecond,
              kOutputBytesPerSecond * 0.1);
  now += 100000;
  EXPECT_TRUE(IsSamplePlaying(music));
  StopSoundEffect(music);
  EXPECT_FALSE(IsSamplePlaying(music));
  // Played again, the same decoded file serves.
  const int again = PlaySoundEffect(Path("Backg.MP3"), 1.0f, 1);
  EXPECT_NE(again, 0);
  EXPECT_EQ(null->EffectsPlayed().back(), wav);
  StopSoundEffect(again);
  // A longer file in its place is decoded anew.
  ASSERT_TRUE(makeMp3(2.0));
  std::filesystem::last_write_time(
      Path("Backg.MP3"),
      std::filesystem::last_write_time(Path("Backg.MP3")) + std::chrono::seconds(2));
  ASSERT_NE(PlaySoundEffect(Path("Backg.MP3"), 1.0f, 1), 0);
  EXPECT_GT(pcmBytes(null->EffectsPlayed().back()), 3 * kOutputBytesPerSecond / 2);
  // Bytes no decoder reads, and an empty file, play nothing and reach no output.
  const std::size_t asked = null->EffectsPlayed().size();
  Write("bad.mp3", "ID3 but then nothing an MP3 decoder could use");
  Write("empty.mp3", "");
  EXPECT_EQ(PlaySoundEffect(Path("bad.mp3"), 1.0f, 0), 0);
  EXPECT_EQ(PlaySoundEffect(Path("empty.mp3"), 1.0f, 0), 0);
  EXPECT_EQ(PlaySoundEffect(Path("missing.mp3"), 1.0f, 0), 0);
  EXPECT_EQ(null->EffectsPlayed().size(), asked);
}

TEST_F(SoundLayerTest, ModeZeroPlaysNothingAndTheDriverCallsSucceed) {
  SoundShutdown();
  EXPECT_EQ(SoundMode(), kSoundModeOff);
  Write("a.wav", AsText(WavOf(TonePcm(100))));
  EXPECT_EQ(PlaySoundEffect(Path("a.wav"), 1.0f, 1), 0);
  EXPECT_FALSE(PlaySoundFile(Path("a.wav")));
  EXPECT_FALSE(NewClipQueue());
  EXPECT_FALSE(OpenSoundStream(Path("a.wav")));
  EXPECT_TRUE(MakeWavImage(TonePcm(10).data(), 10).empty());
  EXPECT_EQ(ReleaseSoundDriver(), 1);
  EXPECT_EQ(ReacquireSoundDriver(), 1);
  auto record = std::make_shared<SoundRecord>();
  EXPECT_EQ(PauseSound(record), 1);
  EXPECT_EQ(ResumeSound(record), 1);
  EXPECT_EQ(StartSound(record), 0);
  EXPECT_EQ(SoundStatus(record), 0);
  // Mode 2 has start-up and shutdown only.
  EXPECT_EQ(SoundStartup(kSoundModeQuick), kSoundModeQuick);
  EXPECT_EQ(PauseSound(record), 0);
  EXPECT_EQ(CloseSound(record), 0);
  EXPECT_EQ(SoundShutdown(), kSoundModeQuick);
}

TEST_F(SoundLayerTest, WavImagesOfPcmCarryTheOutputFormat) {
  const std::vector<std::uint8_t> pcm = TonePcm(10);
  const std::vector<std::uint8_t> image = MakeWavImage(pcm.data(), pcm.size());
  ASSERT_EQ(image.size(), pcm.size() + 44);
  const std::uint8_t header[36] = {'R',  'I',  'F', 'F', 0xDC, 0x01, 0, 0, 'W', 'A', 'V', 'E',
                                   'f',  'm',  't', ' ', 16,   0,    0, 0, 1,   0,   1,   0,
                                   0x22, 0x56, 0,   0,   0x44, 0xAC, 0, 0, 2,   0,   16,  0};
  EXPECT_TRUE(std::equal(header, header + 36, image.begin()));
  EXPECT_EQ(AsText(image).substr(36, 4), "data");
  EXPECT_EQ(ReadLe32(image.data() + 40), pcm.size());
}

}  // namespace
}  // namespace qv
