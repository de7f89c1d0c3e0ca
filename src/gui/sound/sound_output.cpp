/*
 * Models sound playback against a clock function without producing audio. A voice's position is a
 * stored base plus the time since it last resumed, and pausing, ending or releasing the device
 * freezes that base. Voices do not end by themselves: Poll compares positions with lengths, marks
 * the voices done and reports them to the end handler.
 */
#include "gui/sound/sound_output.h"

#include <algorithm>

#include "gui/sound/wav_image.h"
#include "platform/native_path.h"

namespace qv {

// Multiplies before dividing, to keep the milliseconds: half a second of bytes gives 500, where
// dividing first would give 0. Fractions are dropped.
std::int64_t PcmMilliseconds(std::int64_t bytes) {
  return bytes * 1000 / kOutputBytesPerSecond;
}

NullSoundOutput::NullSoundOutput(std::function<std::int64_t()> clock) : clock_(std::move(clock)) {}

// With a base of 1000, resumed at 5000 and the clock at 5300, the position is 1300. It is capped
// at the voice's length.
std::int64_t NullSoundOutput::Position(const Voice& voice) const {
  std::int64_t position = voice.baseMs;
  if (voice.state == VoiceState::kPlaying && !voice.heldByRelease)
    position += clock_() - voice.resumedAt;
  return std::min(position, voice.lengthMs);
}

int NullSoundOutput::OpenVoice() {
  const int id = nextVoice_++;
  voices_[id] = Voice{};
  return id;
}

bool NullSoundOutput::StartVoice(int voice, std::vector<PcmPiece> pieces, std::int64_t startMs) {
  auto found = voices_.find(voice);
  if (found == voices_.end()) return false;
  std::int64_t bytes = 0;
  for (const PcmPiece& piece : pieces)
    if (piece) bytes += static_cast<std::int64_t>(piece->size());
  const std::int64_t length = PcmMilliseconds(bytes);
  // Also refuses a voice without PCM, since its length is 0, and leaves the voice as it was.
  if (startMs < 0 || startMs >= length) return false;
  Voice& v = found->second;
  v.state = VoiceState::kPlaying;
  v.lengthMs = length;
  v.baseMs = startMs;
  v.resumedAt = clock_();
  // A voice started while the device is released counts as playing but stands still until
  // Reacquire.
  v.heldByRelease = released_;
  return true;
}

void NullSoundOutput::PauseVoice(int voice) {
  auto found = voices_.find(voice);
  if (found == voices_.end() || found->second.state != VoiceState::kPlaying) return;
  Voice& v = found->second;
  // Must come before the state change, because Position adds the elapsed time just for a playing
  // voice.
  v.baseMs = Position(v);
  v.state = VoiceState::kPaused;
}

void NullSoundOutput::ResumeVoice(int voice) {
  auto found = voices_.find(voice);
  if (found == voices_.end() || found->second.state != VoiceState::kPaused) return;
  Voice& v = found->second;
  v.state = VoiceState::kPlaying;
  v.resumedAt = clock_();
  v.heldByRelease = released_;
}

// Marks the voice done where it stands and does not call the end handler; Poll reports just the
// voices that reach their length.
void NullSoundOutput::EndVoice(int voice) {
  auto found = voices_.find(voice);
  if (found == voices_.end() || found->second.state == VoiceState::kFree) return;
  found->second.baseMs = Position(found->second);
  found->second.state = VoiceState::kDone;
}

VoiceState NullSoundOutput::State(int voice) {
  Poll();
  auto found = voices_.find(voice);
  return found == voices_.end() ? VoiceState::kFree : found->second.state;
}

std::int64_t NullSoundOutput::PositionMs(int voice) {
  auto found = voices_.find(voice);
  if (found == voices_.end()) return 0;
  if (found->second.state == VoiceState::kDone) return found->second.baseMs;
  return Position(found->second);
}

void NullSoundOutput::CloseVoice(int voice) {
  voices_.erase(voice);
}

int NullSoundOutput::ActiveVoices() {
  Poll();
  int count = 0;
  for (const auto& [id, voice] : voices_)
    if (voice.state == VoiceState::kPlaying || voice.state == VoiceState::kPaused) ++count;
  return count;
}

int NullSoundOutput::PlayEffect(const std::string& path, float volume, int loops) {
  Poll();
  // Requests are recorded even when the effect is then refused.
  effectsPlayed_.push_back(path);
  effectVolumes_.push_back(volume);
  int playing = 0;
  for (const auto& [id, effect] : effects_)
    if (effect.endsAt < 0 || effect.endsAt > clock_()) ++playing;
  if (playing >= kMaxEffects || released_) return 0;
  std::string bytes;
  PcmBuffer pcm;
  if (!ReadWholeFile(path, bytes) ||
      !ReadWavImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), pcm))
    return 0;
  const std::int64_t length = PcmMilliseconds(static_cast<std::int64_t>(pcm.size()));
  const int id = nextEffect_++;
  // An end of -1 means it plays until stopped. A 500 ms effect played 3 times from clock 1000 ends
  // at 2500.
  effects_[id] = Effect{loops <= 0 ? -1 : clock_() + length * loops};
  return id;
}

void NullSoundOutput::StopEffect(int effect) {
  effects_.erase(effect);
}

bool NullSoundOutput::EffectPlaying(int effect) {
  auto found = effects_.find(effect);
  if (found == effects_.end()) return false;
  return found->second.endsAt < 0 || found->second.endsAt > clock_();
}

void NullSoundOutput::Release() {
  if (released_) return;
  for (auto& [id, voice] : voices_) {
    if (voice.state != VoiceState::kPlaying) continue;
    voice.baseMs = Position(voice);
    voice.heldByRelease = true;
  }
  released_ = true;
}

bool NullSoundOutput::Reacquire() {
  if (!released_) return true;
  if (!deviceBack_) return false;
  released_ = false;
  for (auto& [id, voice] : voices_) {
    if (!voice.heldByRelease) continue;
    voice.heldByRelease = false;
    // Restarts the count from now, so the time spent released does not move the position.
    voice.resumedAt = clock_();
  }
  return true;
}

void NullSoundOutput::Poll() {
  std::vector<int> ended;
  for (auto& [id, voice] : voices_) {
    if (voice.state != VoiceState::kPlaying || Position(voice) < voice.lengthMs) continue;
    voice.baseMs = voice.lengthMs;
    // Set before the report, so a handler that polls again does not cause a second report for the
    // same end.
    voice.state = VoiceState::kDone;
    ended.push_back(id);
  }
  // Reported after the walk: the handler may close voices.
  for (int id : ended)
    ReportEnd(id);
}

}  // namespace qv
