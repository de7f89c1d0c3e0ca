// Sound on a real device: a shipped WAV through QSoundEffect and a spoken clip
// of the moves archive through a plain QAudioSink, both played into a private
// PulseAudio null sink and recorded from its monitor. The recording must hold
// the sound, as long as the file's own sound and about as loud: what reaches
// the device is what the file holds.
#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QEventLoop>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "gui/data/data_archive.h"
#include "qt_test_app.h"
#include "support/private_pulse_audio.h"

namespace qv {
namespace {

const std::string kProgram = QV_PROGRAM_DIR;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The played sound, as heard, lasts as long as the source: the device may add
// a few ms of latency smear at either end, never drop or stretch the sound.
void ExpectHeardAsPlayed(const SoundExtent& source, const SoundExtent& heard) {
  ASSERT_FALSE(heard.Silent()) << "nothing was heard";
  const int slack = 30 + source.SpanMs() / 20;
  EXPECT_NEAR(heard.SpanMs(), source.SpanMs(), slack);
  EXPECT_NEAR(heard.loudMs, source.loudMs, slack);
  EXPECT_GE(heard.peak, source.peak / 2);
}

// Runs the event loop until `done` holds or `timeoutMs` has passed. Unlike
// QTest::qWaitFor it never sleeps: Qt feeds the device from this thread on a
// short timer, and a thread that sleeps lets the device run dry.
template <typename Done>
bool Await(Done done, int timeoutMs) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  poll.start(5);
  if (!done()) loop.exec();
  return done();
}

class RealSoundDevice : public testing::Test {
 protected:
  // One server for the whole program: Qt connects to PulseAudio once per
  // process, at its first use of audio.
  static void SetUpTestSuite() {
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    pulse_ = &PrivatePulseAudio::ForThisProcess();
  }
  void SetUp() override {
    ASSERT_TRUE(pulse_->Installed()) << pulse_->Failure();
    if (!pulse_->Running()) GTEST_SKIP() << "no private sound server here: " << pulse_->Failure();
  }

  static PrivatePulseAudio* pulse_;
};

PrivatePulseAudio* RealSoundDevice::pulse_ = nullptr;

TEST_F(RealSoundDevice, AWavFileThroughQSoundEffectIsHeardWhole) {
  const std::string path = kProgram + "/Data/Wav/check.wav";
  const std::string file = ReadAll(path);
  ASSERT_GT(file.size(), 44u) << path;
  const SoundExtent source = MeasureSound(PcmSamples(file.substr(44)), PrivatePulseAudio::kRate);

  QSoundEffect effect;
  effect.setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
  ASSERT_TRUE(Await(
      [&] {
        return effect.status() == QSoundEffect::Ready || effect.status() == QSoundEffect::Error;
      },
      5000));
  ASSERT_EQ(effect.status(), QSoundEffect::Ready);

  ASSERT_TRUE(pulse_->StartRecording()) << pulse_->Failure();
  QSignalSpy playing(&effect, &QSoundEffect::playingChanged);
  effect.play();
  // Started, then ended by itself.
  ASSERT_TRUE(Await([&] { return playing.count() >= 2; }, 5000));
  EXPECT_FALSE(effect.isPlaying());
  ExpectHeardAsPlayed(source, MeasureSound(pulse_->StopRecording(), PrivatePulseAudio::kRate));
}

TEST_F(RealSoundDevice, ASpokenClipThroughQAudioSinkIsHeardWhole) {
  const std::string base = kProgram + "/Data/tdata/moves";
  const DataIndexHandle index = datLoadFileIndex(base + ".idx", base + ".dat");
  ASSERT_TRUE(index);
  std::vector<std::uint8_t> clip;
  DataItemInfo info;
  ASSERT_TRUE(datLoadItem(base + ".dat", "e4.raw", *index, clip, info));
  const QByteArray pcm(reinterpret_cast<const char*>(clip.data()),
                       static_cast<qsizetype>(clip.size()));
  const SoundExtent source = MeasureSound(PcmSamples(pcm.toStdString()), PrivatePulseAudio::kRate);

  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  ASSERT_FALSE(device.isNull());
  EXPECT_EQ(device.id().toStdString(), PrivatePulseAudio::SinkName());
  QAudioFormat format;
  format.setSampleRate(PrivatePulseAudio::kRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  ASSERT_TRUE(device.isFormatSupported(format));

  QBuffer buffer;
  buffer.setData(pcm);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  QAudioSink sink(device, format);
  ASSERT_TRUE(pulse_->StartRecording()) << pulse_->Failure();
  sink.start(&buffer);
  ASSERT_TRUE(Await([&] { return sink.state() == QAudio::ActiveState; }, 3000));
  // Idle: the sink has handed the whole buffer to the device, which still
  // plays what it holds; stopping the sink now would cut that off.
  ASSERT_TRUE(Await([&] { return sink.state() == QAudio::IdleState; }, 5000));
  const std::vector<std::int16_t> heard = pulse_->StopRecording();
  sink.stop();
  ExpectHeardAsPlayed(source, MeasureSound(heard, PrivatePulseAudio::kRate));
}

}  // namespace
}  // namespace qv
