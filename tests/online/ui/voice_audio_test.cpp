// The voice chat heard through a real sound device: a 440 Hz sine spoken
// into copy A travels as Opus datagrams to copy B, whose Qt Multimedia
// output plays it into a private PulseAudio null sink; the recording of
// that sink holds the tone at its pitch, soon after A began to speak.
// Silence spoken into A reaches nobody.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cmath>
#include <cstring>
#include <deque>
#include <numbers>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "online/front/voice_chat.h"
#include "online/ui/voice_audio.h"
#include "support/private_pulse_audio.h"

namespace qv {
namespace {

// Two addresses' worth of datagrams in memory.
struct Wire {
  std::deque<std::vector<std::uint8_t>> toA, toB;
};

class WireEnd final : public IVoiceTransport {
 public:
  WireEnd(Wire& wire, bool isA) : wire_(wire), isA_(isA) {}
  bool Open() override { return open_ = true; }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  void SendTo(const std::uint8_t* data, int length, const VoiceAddress&) override {
    (isA_ ? wire_.toB : wire_.toA).emplace_back(data, data + length);
  }
  int ReceiveFrom(std::uint8_t* buffer, int size, VoiceAddress* from) override {
    auto& queue = isA_ ? wire_.toA : wire_.toB;
    if (queue.empty()) return -1;
    const std::vector<std::uint8_t> d = std::move(queue.front());
    queue.pop_front();
    std::memcpy(buffer, d.data(), std::min<std::size_t>(d.size(), static_cast<std::size_t>(size)));
    *from = ParseVoiceAddress(isA_ ? "10.0.0.2" : "10.0.0.1", kVoiceChannel);
    return static_cast<int>(d.size());
  }

 private:
  Wire& wire_;
  bool isA_;
  bool open_ = false;
};

// A's microphone: the test speaks into it.
struct Microphone final : IVoiceAudio {
  bool OpenOutput() override { return true; }
  void CloseOutput() override {}
  bool OpenInput(CaptureSink s) override {
    sink = std::move(s);
    return true;
  }
  void CloseInput() override { sink = nullptr; }
  bool InputOpen() const override { return static_cast<bool>(sink); }
  std::unique_ptr<IVoicePlayback> OpenPlayback() override { return nullptr; }
  CaptureSink sink;
};

double PeakHz(const std::vector<std::int16_t>& pcm, int rate, double from, double to) {
  double best = 0;
  double bestPower = -1;
  for (double hz = from; hz <= to; hz += 1) {
    double re = 0;
    double im = 0;
    for (std::size_t i = 0; i < pcm.size(); ++i) {
      const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / rate;
      re += pcm[i] * std::cos(phase);
      im += pcm[i] * std::sin(phase);
    }
    if (re * re + im * im > bestPower) {
      bestPower = re * re + im * im;
      best = hz;
    }
  }
  return best;
}

class VoiceOnADevice : public testing::Test {
 protected:
  void SetUp() override {
    pulse_ = &PrivatePulseAudio::ForThisProcess();
    ASSERT_TRUE(pulse_->Installed()) << pulse_->Failure();
    if (!pulse_->Running()) GTEST_SKIP() << "no private sound server here: " << pulse_->Failure();
    a_.SetDevices(&mic_, &wireA_);
    b_.SetDevices(&speaker_, &wireB_);
    ASSERT_TRUE(a_.Start(true));
    ASSERT_TRUE(b_.Start(false));
    a_.SetOwnId(1);
    b_.SetOwnId(2);
    ASSERT_TRUE(a_.AddPeer(2, "10.0.0.2", "", kVoiceChannel));
    ASSERT_TRUE(b_.AddPeer(1, "10.0.0.1", "", kVoiceChannel));
    a_.SetPeerSending(2, true);
    ASSERT_TRUE(b_.SetPeerPlayback(1, true));
    ASSERT_TRUE(a_.StartTalking());
    b_.StartTalking();
  }
  void TearDown() override {
    a_.Stop();
    b_.Stop();
  }

  // Speaks `amplitude` x a 440 Hz sine into A in real time for ms, pumping
  // both copies and Qt every 10 ms, then lets B play out for tailMs.
  void Speak(int ms, int amplitude, int tailMs) {
    QElapsedTimer clock;
    clock.start();
    int sample = 0;
    while (clock.elapsed() < ms + tailMs) {
      const int due = std::min<qint64>(clock.elapsed(), ms) * kVoiceRate / 1000;
      std::vector<std::uint8_t> bytes;
      for (; sample < due; ++sample) {
        const auto s = static_cast<std::int16_t>(
            amplitude * std::sin(2 * std::numbers::pi * 440.0 * sample / kVoiceRate));
        bytes.push_back(static_cast<std::uint8_t>(s));
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
      }
      if (!bytes.empty()) mic_.sink(bytes.data(), static_cast<int>(bytes.size()));
      a_.Update();
      b_.Update();
      QCoreApplication::processEvents();
      QThread::msleep(5);
    }
  }

  PrivatePulseAudio* pulse_ = nullptr;
  Wire wire_;
  WireEnd wireA_{wire_, true};
  WireEnd wireB_{wire_, false};
  Microphone mic_;
  QtVoiceAudio speaker_;
  CVoiceChat a_;
  CVoiceChat b_;
};

TEST_F(VoiceOnADevice, ASineSpokenAtAIsHeardAtBAtItsPitch) {
  ASSERT_TRUE(pulse_->StartRecording());
  QElapsedTimer sinceStart;
  sinceStart.start();
  Speak(1500, 10000, 600);
  const std::vector<std::int16_t> heard = pulse_->StopRecording();
  const SoundExtent extent = MeasureSound(heard, PrivatePulseAudio::kRate, 1500);
  ASSERT_FALSE(extent.Silent()) << "B played nothing; sent " << a_.SentVoiceDatagrams()
                                << ", refused " << b_.RefusedDatagrams() << ", recorded "
                                << heard.size() << " samples, peak " << extent.peak;
  // The onset comes within the lead, two device buffers and the server's own.
  EXPECT_LT(extent.firstMs, 600);
  const std::size_t from =
      static_cast<std::size_t>(extent.firstMs + 200) * PrivatePulseAudio::kRate / 1000;
  ASSERT_LT(from + PrivatePulseAudio::kRate / 2, heard.size());
  const std::vector<std::int16_t> piece(
      heard.begin() + static_cast<long>(from),
      heard.begin() + static_cast<long>(from) + PrivatePulseAudio::kRate / 2);
  EXPECT_NEAR(PeakHz(piece, PrivatePulseAudio::kRate, 300, 600), 440, 5);
}

TEST_F(VoiceOnADevice, SilenceReachesNobody) {
  Speak(800, 0, 100);
  EXPECT_EQ(a_.SentVoiceDatagrams(), 0);
}

}  // namespace
}  // namespace qv
