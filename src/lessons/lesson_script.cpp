#include "lessons/lesson_script.h"

#include <chrono>

#include "app/frame_tasks.h"

namespace qv {

struct LessonScriptPlayer {
  bool stop = false;
  bool hasSound = false;
  bool ownerTold = false;
  std::int64_t startedAt = 0;
  std::int64_t pausedAt = 0;
  bool paused = false;
};

ScriptVoice::~ScriptVoice() {
  delete player;
}

namespace {

std::function<std::int64_t()>& Clock() {
  static std::function<std::int64_t()> clock;
  return clock;
}

std::int64_t Now() {
  if (Clock()) return Clock()();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

FrameTask PlayerKey() {
  FrameTask key;
  key.kind = kLessonPlayerKind;
  key.ownerTag = kLessonPlayerPeriod;
  return key;
}

void TellOwnerEnded(ScriptVoice* voice) {
  if (voice->player != nullptr) {
    if (voice->player->ownerTold) return;
    voice->player->ownerTold = true;
  }
  voice->NotifyOwner(1);
}

// One frame of the player: nonzero when the script is over.
int StepPlayer(void* data) {
  auto* voice = static_cast<ScriptVoice*>(data);
  LessonScriptPlayer* player = voice->player;
  if (player == nullptr || player->stop) return 1;
  const int state = voice->StateWord();
  if (state == kScriptSkipping) return 1;
  const std::int64_t now = Now();
  // A paused voice holds the script's time.
  if ((state & kScriptPaused) != 0) {
    if (!player->paused) {
      player->paused = true;
      player->pausedAt = now;
    }
    return 0;
  }
  if (player->paused) {
    player->paused = false;
    player->startedAt += now - player->pausedAt;
  }
  if (player->hasSound) return voice->SoundRunning() ? 0 : 1;
  return now - player->startedAt >= voice->LastCommandMs() ? 1 : 0;
}

// The end of the player task, however it came: the owner hears of it once,
// the frames are given back and the voice goes.
void FinishPlayer(void* data) {
  auto* voice = static_cast<ScriptVoice*>(data);
  TellOwnerEnded(voice);
  SetContinuousFrames(false);
  delete voice->player;
  voice->player = nullptr;
  voice->Finish();
}

}  // namespace

int StartLessonScript(ScriptVoice* voice, BoardView* /*view*/, GameRecord* /*game*/) {
  if (voice == nullptr) return 0;
  voice->SetStateWord(kScriptPlaying);
  auto* player = new LessonScriptPlayer;
  voice->player = player;
  player->startedAt = Now();
  const int sound = voice->StartSound();
  if (sound < 0 || !CreateFrameTaskList(kLessonPlayerList)) {
    TellOwnerEnded(voice);
    delete player;
    voice->player = nullptr;
    voice->Finish();
    return 0;
  }
  player->hasSound = sound > 0;
  FrameTask task = PlayerKey();
  task.step = StepPlayer;
  task.finish = FinishPlayer;
  task.data = voice;
  AddFrameTask(kLessonPlayerList, task);
  SetContinuousFrames(true);
  voice->NotifyOwner(0);
  return 1;
}

void StopLessonScript(ScriptVoice* voice) {
  if (voice == nullptr || voice->player == nullptr) return;
  TellOwnerEnded(voice);
  FrameTask* task =
      FindFrameTaskOf(kLessonPlayerList, kLessonPlayerKind, kLessonPlayerPeriod, voice);
  if (task != nullptr) RemoveFrameTaskEntry(kLessonPlayerList, task);
}

void SetLessonScriptStop(LessonScriptPlayer* player) {
  if (player != nullptr) player->stop = true;
}

void SetLessonScriptClock(std::function<std::int64_t()> clock) {
  Clock() = std::move(clock);
}

}  // namespace qv
