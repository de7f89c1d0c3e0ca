#include "shell/sound/voice_requests.h"

#include <unistd.h>

#include <algorithm>
#include <limits>
#include <map>

#include "app/app_state.h"
#include "app/frame_tasks.h"
#include "gui/sound/sound_services.h"
#include "platform/gui_thread.h"

namespace qv {
namespace {

// The live requests, owned here, each with the serial number it was made
// with: a stop recorded for a request that is gone (or whose memory a new
// one took) is never carried out on the wrong one.
struct LiveRequest {
  std::unique_ptr<VoiceRequest> request;
  std::uint64_t serial = 0;
};

std::map<const VoiceRequest*, LiveRequest>& Live() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::map<const VoiceRequest*, LiveRequest> live;
  return live;
}

// The GUI thread's alone (checked in the check build).
std::uint64_t& VoiceRequestSerial() {
  QV_ASSERT_GUI_THREAD();
  static std::uint64_t serial = 0;
  return serial;
}

struct PendingStop {
  bool pending = false;
  bool full = false;
  VoiceRequest* request = nullptr;
  std::uint64_t serial = 0;
};

PendingStop& Pending() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static PendingStop pending;
  return pending;
}

std::uint64_t SerialOf(const VoiceRequest* request) {
  auto found = Live().find(request);
  return found == Live().end() ? 0 : found->second.serial;
}

VoiceRequest* NewRequest(int state) {
  auto owned = std::make_unique<VoiceRequest>();
  VoiceRequest* request = owned.get();
  request->state = state;
  Live()[request] = LiveRequest{std::move(owned), ++VoiceRequestSerial()};
  return request;
}

// The start of a new request; a request that does not start is freed and
// the caller gets null.
VoiceRequest* Start(VoiceRequest* request, int slot, const std::string& script, bool lock,
                    const std::string& folder) {
  if (StartVoiceRequest(request, slot, script, lock, folder) != 0) return request;
  FreeVoiceRequest(request);
  return nullptr;
}

VoiceRequest* TaskRequest(int list, std::uint32_t kind, std::uint32_t period) {
  FrameTask key;
  key.kind = kind;
  key.ownerTag = period;
  FrameTask* task = FindFrameTask(&key, list, 0, 0, 3);
  return task == nullptr ? nullptr : static_cast<VoiceRequest*>(task->data);
}

VoiceRequest* BuildingRequest() {
  return TaskRequest(kVoiceStreamList, kVoiceStreamKind, kVoiceStreamPeriod);
}

VoiceRequest* PlayingRequest() {
  return TaskRequest(kLessonPlayerList, kLessonPlayerKind, kLessonPlayerPeriod);
}

}  // namespace

std::int32_t VoiceRequest::LastCommandMs() const {
  std::int32_t last = 0;
  if (stream)
    for (const VoiceCommand& command : stream->commands)
      last = std::max(last, command.timeMs);
  return last;
}

std::size_t VoiceRequest::CommandCount() const {
  return stream ? stream->commands.size() : 0;
}

std::uint32_t VoiceRequest::CommandDueMs(std::size_t index) const {
  return static_cast<std::uint32_t>(stream->commands.at(index).timeMs);
}

const std::string& VoiceRequest::CommandText(std::size_t index) const {
  return stream->commands.at(index).text;
}

int VoiceRequest::DataSlot() const {
  return stream ? stream->slot : 0;
}

bool VoiceRequest::LocksBoardInput() const {
  return stream && stream->lockBoardInput;
}

VoiceClock VoiceRequest::SoundClock(std::uint32_t& positionMs) {
  if (!stream || !stream->sound) return VoiceClock::kSilent;
  switch (SoundStatus(stream->sound)) {
    case kSoundPlaying:
    case kSoundPlayingReleased:
    case kSoundStopped:
      positionMs = static_cast<std::uint32_t>(std::max(0, SoundPosition(stream->sound)));
      return VoiceClock::kPlaying;
    case kSoundFinished:
      return VoiceClock::kDone;
    default:
      return VoiceClock::kSilent;
  }
}

void VoiceRequest::Pause() {
  PauseVoice(this);
}

void VoiceRequest::Resume() {
  ResumeVoice(this);
}

bool VoiceRequest::StillLive() const {
  return IsLiveVoiceRequest(this);
}

void VoiceRequest::NotifyOwnerText(const std::string& text) {
  if (callback) callback(4, const_cast<char*>(text.c_str()));
}

int VoiceRequest::StartSound() {
  if (!stream || !stream->hasAudio || IsAudioOff() != 0 || SoundMode() != kSoundModeDriver)
    return 0;
  if (stream->slot == kMovesSlot) {
    if (!stream->sound || stream->sound->clips.empty()) return 0;
    if (qv::StartSound(stream->sound) == 0) return -1;
    // Clips that all failed to decode leave a silent voice timed by its commands.
    return SoundRunning() ? 1 : 0;
  }
  if (stream->streamPath.empty() || ::access(stream->streamPath.c_str(), R_OK) != 0) return 0;
  stream->sound = OpenSoundStream(stream->streamPath);
  return SoundRunning() ? 1 : 0;
}

bool VoiceRequest::SoundRunning() {
  if (!stream || !stream->sound) return false;
  const int status = SoundStatus(stream->sound);
  return status == kSoundPlaying || status == kSoundPlayingReleased || status == kSoundStopped;
}

std::uint32_t VoiceRequest::SpokenLengthMs() const {
  if (!stream) return 0;
  const std::int64_t ms = stream->timeline.AudioMs();
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(ms, 0, std::numeric_limits<std::int32_t>::max()));
}

void VoiceRequest::NotifyOwner(int event) {
  if (callback) callback(event, data);
}

void VoiceRequest::Finish() {
  FreeVoiceRequest(this);
}

bool IsLiveVoiceRequest(const VoiceRequest* request) {
  return request != nullptr && Live().count(request) != 0;
}

void FreeVoiceRequest(VoiceRequest* request) {
  auto found = Live().find(request);
  if (found == Live().end()) return;
  const std::unique_ptr<VoiceRequest> owned = std::move(found->second.request);
  Live().erase(found);
  if (owned->stream) {
    CloseSound(owned->stream->sound);
    if (!owned->stream->streamPath.empty()) ::unlink(owned->stream->streamPath.c_str());
  }
}

VoiceRequest* PlayVoice(int slot, const std::string& script, const std::string& folder) {
  if (!VoiceScriptsOn()) return nullptr;
  RequestVoiceStop(nullptr);
  if (script.empty()) return nullptr;
  return Start(NewRequest(kVoiceCreated), slot, script, true, folder);
}

VoiceRequest* PlayVoiceUngated(int slot, const std::string& script, const std::string& folder) {
  RequestVoiceStop(nullptr);
  return Start(NewRequest(0), slot, script, false, folder);
}

VoiceRequest* PlayVoiceWithCallback(int slot, const std::string& script, VoiceCallback callback,
                                    void* data, const std::string& folder) {
  RequestVoiceStop(nullptr);
  VoiceRequest* request = Start(NewRequest(0), slot, script, true, folder);
  if (request != nullptr) {
    request->callback = std::move(callback);
    request->data = data;
  }
  return request;
}

int RequestVoiceStop(VoiceRequest* request) {
  PendingStop& pending = Pending();
  if (FrameTasksRunning()) {
    // A full stop recorded in this pass stays a full stop.
    if (!(pending.pending && pending.full))
      pending = PendingStop{true, false, request, SerialOf(request)};
    return 0;
  }
  pending = PendingStop{};
  if (request == nullptr) {
    if (VoiceRequest* building = BuildingRequest(); building != nullptr && building->stream) {
      building->stream->stop = true;
      return 1;
    }
    if (VoiceRequest* playing = PlayingRequest(); playing != nullptr && playing->player) {
      SetLessonScriptStop(playing->player);
      return 1;
    }
    return 0;
  }
  if (!IsLiveVoiceRequest(request)) return 0;
  if (request->player != nullptr) {
    SetLessonScriptStop(request->player);
    return 1;
  }
  if (request->stream) {
    request->stream->stop = true;
    return 1;
  }
  return 0;
}

int StopVoice() {
  if (FrameTasksRunning()) {
    Pending() = PendingStop{true, true, nullptr, 0};
    return 0;
  }
  Pending() = PendingStop{};
  if (const SoundServices& services = TheSoundServices(); services.stopMoveListTimers)
    services.stopMoveListTimers();
  if (VoiceRequest* building = BuildingRequest()) {
    StopVoiceStream(building);
    return 1;
  }
  if (VoiceRequest* playing = PlayingRequest()) {
    StopLessonScript(playing);
    return 1;
  }
  return 0;
}

void CarryOutVoiceStop() {
  const PendingStop pending = Pending();
  Pending() = PendingStop{};
  if (!pending.pending) return;
  if (pending.full) {
    StopVoice();
    return;
  }
  // A request that went during the pass is left alone.
  if (pending.request != nullptr && SerialOf(pending.request) != pending.serial) return;
  RequestVoiceStop(pending.request);
}

int PauseVoice(VoiceRequest* request) {
  if (!IsLiveVoiceRequest(request)) return 0;
  request->state |= kVoicePaused;
  if (request->player == nullptr || !request->stream) return 0;
  const SoundHandle& sound = request->stream->sound;
  if (sound && SoundStatus(sound) != kSoundStopped) PauseSound(sound);
  return 1;
}

int ResumeVoice(VoiceRequest* request) {
  if (!IsLiveVoiceRequest(request)) return 0;
  request->state &= ~kVoicePaused;
  if (request->player == nullptr || !request->stream) return 0;
  if (request->stream->sound) ResumeSound(request->stream->sound);
  return 1;
}

int SkipVoice(VoiceRequest* request) {
  if (!IsLiveVoiceRequest(request) || request->player == nullptr) return 0;
  request->state = kVoiceSkipping;
  return 1;
}

int VoiceState(const VoiceRequest* request) {
  return IsLiveVoiceRequest(request) ? request->state : 0;
}

VoiceRequest* ActiveVoice() {
  if (VoiceRequest* building = BuildingRequest()) return building;
  return PlayingRequest();
}

}  // namespace qv
