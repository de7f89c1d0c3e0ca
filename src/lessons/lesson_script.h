// The lesson-script player as the voice service meets it: when a voice
// script's stream is built, the player plays its sound and runs its commands
// at their times, as a task of frame task list 1.
//
// Until the lessons are built this player runs no command: it plays the sound
// and ends with it, or, for a script without sound, at the time of its last
// command. It holds its time while the voice is paused, and a skipped voice
// ends at once. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace qv {

class BoardView;
struct GameRecord;
struct LessonScriptPlayer;

// The player's task: frame task list 1, kind 12, period 10.
inline constexpr int kLessonPlayerList = 1;
inline constexpr std::uint32_t kLessonPlayerKind = 12;
inline constexpr std::uint32_t kLessonPlayerPeriod = 10;

// The bits of a voice's state word the player reads and writes.
inline constexpr int kScriptPlaying = 1;
inline constexpr int kScriptPaused = 2;
inline constexpr int kScriptSkipping = 8;

// A built voice, as the player sees it: the voice service's requests are
// ScriptVoices. The player learns nothing of how the voice was built.
class ScriptVoice {
 public:
  // Frees the player still attached to it.
  virtual ~ScriptVoice();

  // The state word (bits above); the player sets it to kScriptPlaying when it starts.
  virtual int StateWord() const = 0;
  virtual void SetStateWord(int state) = 0;
  // The time of the last command, in ms from the start of the voice; 0 without commands.
  virtual std::int32_t LastCommandMs() const = 0;
  // Starts the voice's sound: 1 it plays, 0 the voice is silent (none, sound
  // off), -1 it should have played and did not.
  virtual int StartSound() = 0;
  // True while the sound plays or is paused.
  virtual bool SoundRunning() = 0;
  // The owner's callback: 0 the voice starts, 1 it ended or was stopped.
  virtual void NotifyOwner(int event) = 0;
  // Closes the sound, deletes the voice's file and frees the voice; the
  // object is gone afterwards.
  virtual void Finish() = 0;

  // The player that plays the voice; null before it starts.
  LessonScriptPlayer* player = nullptr;
};

// Starts the player for a built voice: 1, or 0 when its sound would not
// start (the owner is then told 1 and the voice is finished). The board view
// and the game are the ones the script plays on.
int StartLessonScript(ScriptVoice* voice, BoardView* view, GameRecord* game);
// Tells the owner 1 and ends the player now (the voice is finished).
void StopLessonScript(ScriptVoice* voice);
// The player's stop flag: it ends at its next step.
void SetLessonScriptStop(LessonScriptPlayer* player);

// The player's clock in milliseconds (a steady clock unless a test sets one).
void SetLessonScriptClock(std::function<std::int64_t()> clock);

}  // namespace qv
