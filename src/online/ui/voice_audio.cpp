#include "online/ui/voice_audio.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>

#include "online/front/voice_transport.h"

namespace qv {
namespace {

QAudioFormat VoiceFormat() {
  QAudioFormat format;
  format.setSampleRate(kVoiceRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  return format;
}

// The sink takes what its stream has room for, which may be less than a
// playback buffer: the rest waits here, and the next buffer is asked for
// only once less than one waits. The chat queues silence like voice, so
// every voice sample waits behind what the device holds: its buffer is kept
// at two playback buffers (a sound server may round it), which is most of
// the way from the sender's lead to the 300 ms the voice may take.
class QtVoicePlayback final : public IVoicePlayback {
 public:
  explicit QtVoicePlayback(const QAudioDevice& device)
      : sink_(std::make_unique<QAudioSink>(device, VoiceFormat())) {
    sink_->setBufferSize(kVoiceDeviceBuffers * kVoicePlayBufferBytes);
    io_ = sink_->start();
  }
  ~QtVoicePlayback() override { sink_->stop(); }
  bool WantsBuffer() override {
    Flush();
    return io_ != nullptr && pending_.size() < kVoicePlayBufferBytes;
  }
  void Queue(const std::uint8_t* pcm, int length) override {
    pending_.append(reinterpret_cast<const char*>(pcm), length);
    Flush();
  }

 private:
  void Flush() {
    if (io_ == nullptr || pending_.isEmpty()) return;
    const qint64 room = std::min<qint64>(sink_->bytesFree(), pending_.size());
    if (room <= 0) return;
    const qint64 written = io_->write(pending_.constData(), room);
    if (written > 0) pending_.remove(0, written);
  }

  std::unique_ptr<QAudioSink> sink_;
  QIODevice* io_ = nullptr;
  QByteArray pending_;
};

}  // namespace

QtVoiceAudio::QtVoiceAudio() = default;

QtVoiceAudio::~QtVoiceAudio() {
  CloseInput();
}

bool QtVoiceAudio::OpenOutput() {
  output_ = QMediaDevices::defaultAudioOutput();
  outputOpen_ = !output_.isNull();
  return outputOpen_;
}

void QtVoiceAudio::CloseOutput() {
  outputOpen_ = false;
}

bool QtVoiceAudio::OpenInput(CaptureSink sink) {
  CloseInput();
  const QAudioDevice device = QMediaDevices::defaultAudioInput();
  if (device.isNull()) return false;
  source_ = std::make_unique<QAudioSource>(device, VoiceFormat());
  sink_ = std::move(sink);
  input_ = source_->start();
  if (input_ == nullptr) {
    source_.reset();
    return false;
  }
  QObject::connect(input_, &QIODevice::readyRead, source_.get(), [this] {
    const QByteArray bytes = input_->readAll();
    if (sink_ && !bytes.isEmpty())
      sink_(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<int>(bytes.size()));
  });
  return true;
}

void QtVoiceAudio::CloseInput() {
  if (source_) source_->stop();
  source_.reset();
  input_ = nullptr;
  sink_ = nullptr;
}

std::unique_ptr<IVoicePlayback> QtVoiceAudio::OpenPlayback() {
  if (!outputOpen_) return nullptr;
  return std::make_unique<QtVoicePlayback>(output_);
}

void InstallVoiceChat() {
  // Made at first use, gone at exit after the voice chat that uses them.
  static QtVoiceAudio audio;
  static MuxVoiceTransport transport;
  GetVoiceChat().SetDevices(&audio, &transport);
}

}  // namespace qv
