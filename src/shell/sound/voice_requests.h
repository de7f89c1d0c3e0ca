// Voice requests: one playback of a voice script (spoken advice, lessons,
// illegal-move explanations, spoken moves). At most one voice builds or plays
// at a time; starting one asks the previous one to stop at its next step.
// Stops asked for while the main loop runs its frame task pass are carried
// out after the pass (CarryOutVoiceStop), so no task or request is freed
// under the pass; a full stop asked for in a pass is never lost to a later,
// milder request.
//
// Requests stay owned by the voice service: a caller keeps the pointer only
// to hand it back while the voice is active; a request that is gone is
// ignored by every call. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lessons/lesson_script.h"
#include "shell/sound/voice_streams.h"

namespace qv {

// State bits of a request (VoiceState).
inline constexpr int kVoiceCreated = 16;
inline constexpr int kVoicePlaying = 1;
inline constexpr int kVoicePaused = 2;
inline constexpr int kVoiceWaiting = 4;
inline constexpr int kVoiceSkipping = 8;

// Owner callback events: 0 started, 1 ended or stopped; 2, 3 and 4 come from
// the player's commands.
using VoiceCallback = std::function<void(int event, void* data)>;

struct VoiceRequest final : ScriptVoice {
  std::unique_ptr<VoiceStream> stream;
  int state = 0;
  VoiceCallback callback;
  void* data = nullptr;

  int StateWord() const override { return state; }
  void SetStateWord(int word) override { state = word; }
  std::size_t CommandCount() const override;
  std::uint32_t CommandDueMs(std::size_t index) const override;
  const std::string& CommandText(std::size_t index) const override;
  int DataSlot() const override;
  bool LocksBoardInput() const override;
  int StartSound() override;
  VoiceClock SoundClock(std::uint32_t& positionMs) override;
  bool SoundRunning() override;
  std::uint32_t SpokenLengthMs() const override;
  void Pause() override;
  void Resume() override;
  bool StillLive() const override;
  void NotifyOwner(int event) override;
  void NotifyOwnerText(const std::string& text) override;
  void Finish() override;
  // The due time of the last command; 0 without commands.
  std::int32_t LastCommandMs() const;
};

VoiceRequest* PlayVoice(int slot, const std::string& script, const std::string& folder = {});
VoiceRequest* PlayVoiceUngated(int slot, const std::string& script, const std::string& folder = {});
VoiceRequest* PlayVoiceWithCallback(int slot, const std::string& script, VoiceCallback callback,
                                    void* data, const std::string& folder = {});

int RequestVoiceStop(VoiceRequest* request);
int StopVoice();
int PauseVoice(VoiceRequest* request);
int ResumeVoice(VoiceRequest* request);
int SkipVoice(VoiceRequest* request);
int VoiceState(const VoiceRequest* request);
VoiceRequest* ActiveVoice();

// The main loop's call after its frame task pass.
void CarryOutVoiceStop();

// The request exists (made by the calls above and not freed yet).
bool IsLiveVoiceRequest(const VoiceRequest* request);
// Frees a request with its stream, its sound and its file (the player and
// the stream call it once they are done with it).
void FreeVoiceRequest(VoiceRequest* request);

}  // namespace qv
