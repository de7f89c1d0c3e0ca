// The device side of the sound layer: one interface that plays PCM in the
// program's one output format and WAV effect files. The Qt output
// (qt_sound_output.h) plays through Qt Multimedia; the null output below plays
// nothing but keeps time by a clock it is given, so that the records above it
// behave exactly as with a device (tests run the layer on it).
//
// A voice is one "sample" of the layer: a list of PCM pieces played one after
// the other without a gap, from a start offset. Its end is reported once,
// on the main thread, through the end handler; nothing here runs on another
// thread. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// The output format: 22050 Hz, mono, signed 16-bit little-endian PCM.
inline constexpr int kOutputRate = 22050;
inline constexpr int kOutputBytesPerSecond = 2 * kOutputRate;

using PcmBuffer = std::vector<std::uint8_t>;
using PcmPiece = std::shared_ptr<const PcmBuffer>;

// Milliseconds of PCM bytes in the output format.
std::int64_t PcmMilliseconds(std::int64_t bytes);

enum class VoiceState { kFree, kPlaying, kPaused, kDone };

// Effects may play together up to this count; a further one is refused.
inline constexpr int kMaxEffects = 6;

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;

  // A voice handle (> 0), or 0 when none can be had.
  virtual int OpenVoice() = 0;
  // Plays the pieces from startMs on; false when the voice does not exist or
  // the pieces hold nothing after startMs.
  virtual bool StartVoice(int voice, std::vector<PcmPiece> pieces, std::int64_t startMs) = 0;
  virtual void PauseVoice(int voice) = 0;
  virtual void ResumeVoice(int voice) = 0;
  // Ends the voice now: it reports kDone and no end event follows.
  virtual void EndVoice(int voice) = 0;
  virtual VoiceState State(int voice) = 0;
  // Milliseconds into the pieces (the start offset included).
  virtual std::int64_t PositionMs(int voice) = 0;
  virtual void CloseVoice(int voice) = 0;
  // Voices playing or paused.
  virtual int ActiveVoices() = 0;

  // A WAV file played once or loops times (0: until stopped) at volume 0..1;
  // an id (> 0) or 0 when the file does not play.
  virtual int PlayEffect(const std::string& path, float volume, int loops) = 0;
  virtual void StopEffect(int effect) = 0;
  virtual bool EffectPlaying(int effect) = 0;

  // The device handed back while the program is in the background: playing
  // voices hold where they are until it is reacquired. Reacquire answers
  // whether the device is back.
  virtual void Release() = 0;
  virtual bool Reacquire() = 0;
  virtual bool Released() const = 0;

  // Lets the output report the ends that are due (the null output's clock).
  virtual void Poll() {}

  // Called once per voice that played to its end (not for EndVoice).
  void SetEndHandler(std::function<void(int voice)> handler) { endHandler_ = std::move(handler); }

 protected:
  void ReportEnd(int voice) {
    if (endHandler_) endHandler_(voice);
  }

 private:
  std::function<void(int voice)> endHandler_;
};

// Plays nothing; positions follow the clock (milliseconds). A released device
// stops the clock of the voices that were playing. Effects need a file that
// reads as a WAV image; they last its length times the loop count.
class NullSoundOutput : public SoundOutput {
 public:
  explicit NullSoundOutput(std::function<std::int64_t()> clock);

  int OpenVoice() override;
  bool StartVoice(int voice, std::vector<PcmPiece> pieces, std::int64_t startMs) override;
  void PauseVoice(int voice) override;
  void ResumeVoice(int voice) override;
  void EndVoice(int voice) override;
  VoiceState State(int voice) override;
  std::int64_t PositionMs(int voice) override;
  void CloseVoice(int voice) override;
  int ActiveVoices() override;
  int PlayEffect(const std::string& path, float volume, int loops) override;
  void StopEffect(int effect) override;
  bool EffectPlaying(int effect) override;
  void Release() override;
  bool Reacquire() override;
  bool Released() const override { return released_; }
  void Poll() override;

  // What was asked of it, for tests: every effect path in order with its
  // volume, and whether reacquiring succeeds.
  const std::vector<std::string>& EffectsPlayed() const { return effectsPlayed_; }
  const std::vector<float>& EffectVolumes() const { return effectVolumes_; }
  void SetDeviceBack(bool back) { deviceBack_ = back; }

 private:
  struct Voice {
    VoiceState state = VoiceState::kFree;
    std::int64_t lengthMs = 0;
    std::int64_t baseMs = 0;     // position when the clock last started for it
    std::int64_t resumedAt = 0;  // clock then
    bool heldByRelease = false;
  };
  struct Effect {
    std::int64_t endsAt = 0;  // -1: until stopped
  };
  std::int64_t Position(const Voice& voice) const;

  std::function<std::int64_t()> clock_;
  std::map<int, Voice> voices_;
  std::map<int, Effect> effects_;
  std::vector<std::string> effectsPlayed_;
  std::vector<float> effectVolumes_;
  int nextVoice_ = 1;
  int nextEffect_ = 1;
  bool released_ = false;
  bool deviceBack_ = true;
};

}  // namespace qv
