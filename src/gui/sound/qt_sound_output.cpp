#include "gui/sound/qt_sound_output.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <map>

namespace qv {
namespace {

QAudioFormat OutputFormat() {
  QAudioFormat format;
  format.setSampleRate(kOutputRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  return format;
}

// The pieces of one voice read one after the other, as one device.
class PcmSource : public QIODevice {
 public:
  PcmSource(std::vector<PcmPiece> pieces, std::int64_t skipBytes) : pieces_(std::move(pieces)) {
    for (const PcmPiece& piece : pieces_)
      if (piece) total_ += static_cast<std::int64_t>(piece->size());
    Skip(std::min(skipBytes, total_));
  }

  bool isSequential() const override { return true; }
  bool atEnd() const override { return read_ >= total_; }
  qint64 bytesAvailable() const override { return total_ - read_ + QIODevice::bytesAvailable(); }
  std::int64_t Total() const { return total_; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    qint64 copied = 0;
    while (copied < maxSize && piece_ < pieces_.size()) {
      const PcmBuffer* buffer = pieces_[piece_].get();
      const std::size_t left = buffer != nullptr ? buffer->size() - offset_ : 0;
      if (left == 0) {
        ++piece_;
        offset_ = 0;
        continue;
      }
      const auto count =
          static_cast<std::size_t>(std::min<qint64>(maxSize - copied, static_cast<qint64>(left)));
      std::memcpy(data + copied, buffer->data() + offset_, count);
      offset_ += count;
      copied += static_cast<qint64>(count);
    }
    read_ += copied;
    return copied;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  void Skip(std::int64_t bytes) {
    read_ = bytes;
    while (piece_ < pieces_.size()) {
      const std::int64_t size =
          pieces_[piece_] ? static_cast<std::int64_t>(pieces_[piece_]->size()) : 0;
      if (bytes < size) {
        offset_ = static_cast<std::size_t>(bytes);
        return;
      }
      bytes -= size;
      ++piece_;
    }
  }

  std::vector<PcmPiece> pieces_;
  std::size_t piece_ = 0;
  std::size_t offset_ = 0;
  std::int64_t read_ = 0;
  std::int64_t total_ = 0;
};

// How long a voice whose sink has taken all its PCM may wait for the device
// to play what it still holds, beyond the sink's own buffer.
constexpr std::int64_t kPlayOutMarginMs = 500;
// How often a voice that plays out looks at the device's position.
constexpr int kPlayOutPollMs = 10;

class QtSoundOutput : public SoundOutput {
 public:
  QtSoundOutput() : device_(QMediaDevices::defaultAudioOutput()) {
    playOut_.setInterval(kPlayOutPollMs);
    QObject::connect(&playOut_, &QTimer::timeout, &playOut_, [this] { CheckPlayOut(); });
  }
  ~QtSoundOutput() override {
    for (auto& [id, voice] : voices_)
      Stop(voice);
    for (auto& [id, effect] : effects_)
      delete effect.data();
  }

  int OpenVoice() override {
    const int id = nextVoice_++;
    voices_[id];
    return id;
  }

  bool StartVoice(int voice, std::vector<PcmPiece> pieces, std::int64_t startMs) override {
    auto found = voices_.find(voice);
    if (found == voices_.end() || startMs < 0) return false;
    Voice& v = found->second;
    Stop(v);
    const std::int64_t skip = startMs * kOutputBytesPerSecond / 1000 / 2 * 2;
    v.source = std::make_unique<PcmSource>(std::move(pieces), skip);
    if (v.source->atEnd()) {
      v.source.reset();
      return false;
    }
    v.lengthMs = PcmMilliseconds(v.source->Total());
    v.startMs = startMs;
    v.source->open(QIODevice::ReadOnly);
    v.sink = std::make_unique<QAudioSink>(device_, OutputFormat());
    QAudioSink* sink = v.sink.get();
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [this, voice](QAudio::State state) {
      if (state == QAudio::IdleState) SourceDone(voice);
    });
    v.state = VoiceState::kPlaying;
    sink->start(v.source.get());
    if (released_) {
      sink->suspend();
      v.heldByRelease = true;
    }
    return true;
  }

  void PauseVoice(int voice) override {
    Voice* v = Find(voice);
    if (v == nullptr || v->state != VoiceState::kPlaying) return;
    if (v->sink && !v->heldByRelease) v->sink->suspend();
    v->heldByRelease = false;
    v->state = VoiceState::kPaused;
  }

  void ResumeVoice(int voice) override {
    Voice* v = Find(voice);
    if (v == nullptr || v->state != VoiceState::kPaused) return;
    v->state = VoiceState::kPlaying;
    v->playOutClock.restart();
    if (released_)
      v->heldByRelease = true;
    else if (v->sink)
      v->sink->resume();
  }

  void EndVoice(int voice) override {
    Voice* v = Find(voice);
    if (v == nullptr || v->state == VoiceState::kFree) return;
    v->endedAtMs = Position(*v);
    Stop(*v);
    v->state = VoiceState::kDone;
  }

  VoiceState State(int voice) override {
    Voice* v = Find(voice);
    return v == nullptr ? VoiceState::kFree : v->state;
  }

  std::int64_t PositionMs(int voice) override {
    Voice* v = Find(voice);
    if (v == nullptr) return 0;
    return v->state == VoiceState::kDone ? v->endedAtMs : Position(*v);
  }

  void CloseVoice(int voice) override {
    auto found = voices_.find(voice);
    if (found == voices_.end()) return;
    Stop(found->second);
    voices_.erase(found);
  }

  int ActiveVoices() override {
    int count = 0;
    for (const auto& [id, voice] : voices_)
      if (voice.state == VoiceState::kPlaying || voice.state == VoiceState::kPaused) ++count;
    return count;
  }

  int PlayEffect(const std::string& path, float volume, int loops) override {
    if (released_ || device_.isNull()) return 0;
    const QString file = QString::fromStdString(path);
    if (!QFileInfo(file).isFile()) return 0;
    int playing = 0;
    for (const auto& [id, effect] : effects_)
      if (effect) ++playing;
    if (playing >= kMaxEffects) return 0;
    const int id = nextEffect_++;
    auto* effect = new QSoundEffect(device_);
    effects_[id] = effect;
    effect->setSource(QUrl::fromLocalFile(file));
    effect->setVolume(std::clamp(volume, 0.0f, 1.0f));
    effect->setLoopCount(loops <= 0 ? QSoundEffect::Infinite : loops);
    // The effect goes once it has stopped playing or could not load.
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [this, id, effect] {
      if (!effect->isPlaying()) DropEffect(id);
    });
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [this, id, effect] {
      if (effect->status() == QSoundEffect::Error) DropEffect(id);
    });
    effect->play();
    return id;
  }

  void StopEffect(int effect) override {
    auto found = effects_.find(effect);
    if (found == effects_.end()) return;
    // Out of the table before stop(): a playing effect signals its stop at
    // once, and the handler that drops it would erase this entry under us.
    const QPointer<QSoundEffect> stopped = found->second;
    effects_.erase(found);
    if (stopped) {
      stopped->stop();
      stopped->deleteLater();
    }
  }

  bool EffectPlaying(int effect) override {
    auto found = effects_.find(effect);
    if (found == effects_.end() || !found->second) return false;
    // A queued effect still loading counts as playing.
    return found->second->isPlaying() || found->second->status() == QSoundEffect::Loading;
  }

  void Release() override {
    if (released_) return;
    released_ = true;
    for (auto& [id, voice] : voices_) {
      if (voice.state != VoiceState::kPlaying || !voice.sink) continue;
      voice.sink->suspend();
      voice.heldByRelease = true;
    }
    std::vector<int> ids;
    for (const auto& [id, effect] : effects_)
      ids.push_back(id);
    for (int id : ids)
      StopEffect(id);
  }

  bool Reacquire() override {
    if (!released_) return true;
    device_ = QMediaDevices::defaultAudioOutput();
    if (device_.isNull()) return false;
    released_ = false;
    for (auto& [id, voice] : voices_) {
      if (!voice.heldByRelease) continue;
      voice.heldByRelease = false;
      voice.playOutClock.restart();
      if (voice.sink) voice.sink->resume();
    }
    return true;
  }

  bool Released() const override { return released_; }

 private:
  struct Voice {
    std::unique_ptr<PcmSource> source;
    std::unique_ptr<QAudioSink> sink;
    VoiceState state = VoiceState::kFree;
    std::int64_t startMs = 0;
    std::int64_t lengthMs = 0;
    std::int64_t endedAtMs = 0;
    bool heldByRelease = false;
    // The sink has taken all the PCM; the device still plays what it holds.
    bool playingOut = false;
    std::int64_t playOutLeftMs = 0;  // the longest it may still take
    QElapsedTimer playOutClock;      // since playOutLeftMs was last counted down
  };

  Voice* Find(int voice) {
    auto found = voices_.find(voice);
    return found == voices_.end() ? nullptr : &found->second;
  }

  static std::int64_t Position(const Voice& v) {
    if (!v.sink) return v.startMs;
    return std::min<std::int64_t>(v.lengthMs, v.startMs + v.sink->processedUSecs() / 1000);
  }

  static void Stop(Voice& v) {
    if (v.sink) {
      v.sink->disconnect();
      v.sink->stop();
      // The sink may be inside its own signal: it goes when the event loop is back.
      v.sink.release()->deleteLater();
    }
    if (v.source) v.source.release()->deleteLater();
    v.heldByRelease = false;
    v.playingOut = false;
  }

  // The sink ran dry. At the end of its pieces it has handed them all to the
  // device, which still holds up to a buffer of them: stopping the sink now
  // would cut the end of the sound off. The voice plays on until the
  // device's position reaches the end (or the buffer's time has passed).
  void SourceDone(int voice) {
    Voice* v = Find(voice);
    if (v == nullptr || v->state != VoiceState::kPlaying || !v->source || !v->source->atEnd() ||
        v->playingOut)
      return;
    v->playingOut = true;
    const std::int64_t bufferMs = v->sink ? PcmMilliseconds(v->sink->bufferSize()) : 0;
    v->playOutLeftMs = std::max<std::int64_t>(0, bufferMs) + kPlayOutMarginMs;
    v->playOutClock.start();
    if (!playOut_.isActive()) playOut_.start();
    CheckPlayOut();
  }

  // The voices that play out: each is done once the device has played its
  // last byte. Time paused or held by a release does not count.
  void CheckPlayOut() {
    std::vector<int> done;
    bool waiting = false;
    for (auto& [id, v] : voices_) {
      if (!v.playingOut) continue;
      if (v.state == VoiceState::kPlaying && !v.heldByRelease) {
        v.playOutLeftMs -= v.playOutClock.restart();
        if (Position(v) >= v.lengthMs || v.playOutLeftMs <= 0) {
          done.push_back(id);
          continue;
        }
      } else {
        v.playOutClock.restart();
      }
      waiting = true;
    }
    if (!waiting) playOut_.stop();
    for (int id : done)
      Finished(id);
  }

  // The device has played the voice to its end.
  void Finished(int voice) {
    Voice* v = Find(voice);
    if (v == nullptr || v->state != VoiceState::kPlaying) return;
    v->endedAtMs = v->lengthMs;
    Stop(*v);
    v->state = VoiceState::kDone;
    ReportEnd(voice);
  }

  // Called from the effect's own signals: it goes when the event loop is back.
  void DropEffect(int id) {
    auto found = effects_.find(id);
    if (found == effects_.end()) return;
    if (found->second) found->second->deleteLater();
    effects_.erase(found);
  }

  QAudioDevice device_;
  std::map<int, Voice> voices_;
  std::map<int, QPointer<QSoundEffect>> effects_;
  int nextVoice_ = 1;
  int nextEffect_ = 1;
  bool released_ = false;
  QTimer playOut_;
};

}  // namespace

bool HasDefaultAudioOutput() {
  return !QMediaDevices::defaultAudioOutput().isNull();
}

std::unique_ptr<SoundOutput> MakeQtSoundOutput() {
  return std::make_unique<QtSoundOutput>();
}

void ChooseMediaBackend() {
  if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

}  // namespace qv
