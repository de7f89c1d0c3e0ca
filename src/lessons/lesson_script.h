// The lesson-script player: when the voice service has built a voice script,
// the player plays its sound and runs its commands (lessons/script) on the
// room's board at their due times, as a task of frame task list 1. One
// command per main-loop pass, so that the board and the voice move on between
// commands; run-through ("Y:0") and skip mode run every due command in one
// pass. When the script ends its marks go and, outside tutorial games, the
// game's position comes back. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chess/board.h"
#include "lessons/script/lesson_script_parser.h"
#include "platform/hook_slots.h"

namespace qv {

class BoardView;
struct GameRecord;
struct LessonScriptPlayer;

// The player's task: frame task list 1, kind 12, key 10.
inline constexpr int kLessonPlayerList = 1;
inline constexpr std::uint32_t kLessonPlayerKind = 12;
inline constexpr std::uint32_t kLessonPlayerPeriod = 10;

// The bits of a voice's state word the player reads and writes; the word
// equal to kScriptSkipping is skip mode.
inline constexpr int kScriptPlaying = 1;
inline constexpr int kScriptPaused = 2;
inline constexpr int kScriptWaiting = 4;
inline constexpr int kScriptSkipping = 8;

// The data slot of the mentor's spoken advice, whose highlights are all of
// kind 16, and of the spoken moves.
inline constexpr int kMentorVoiceSlot = 6;
inline constexpr int kSpokenMovesSlot = 7;
inline constexpr std::uint32_t kMentorHighlight = 16;

// What the voice's sound says of the player's clock.
enum class VoiceClock { kSilent, kPlaying, kDone };

// A built voice, as the player sees it: the voice service's requests are
// ScriptVoices. The player learns nothing of how the voice was built.
class ScriptVoice {
 public:
  // Frees the player still attached to it.
  virtual ~ScriptVoice();

  virtual int StateWord() const = 0;
  virtual void SetStateWord(int state) = 0;
  // The command nodes in script order: due time in ms from the start of the
  // voice, and the group's text without its braces.
  virtual std::size_t CommandCount() const = 0;
  virtual std::uint32_t CommandDueMs(std::size_t index) const = 0;
  virtual const std::string& CommandText(std::size_t index) const = 0;
  virtual int DataSlot() const = 0;
  // The request locks the board's input while it plays.
  virtual bool LocksBoardInput() const = 0;
  // Starts the voice's sound: 1 it plays, 0 the voice is silent (none, sound
  // off), -1 it should have played and did not.
  virtual int StartSound() = 0;
  // The sound's clock: kPlaying with its position in ms, kDone once it has
  // finished, kSilent without sound.
  virtual VoiceClock SoundClock(std::uint32_t& positionMs) = 0;
  // True while the sound plays (a paused sound counts).
  virtual bool SoundRunning() = 0;
  // How long the voice's clips speak, in ms: a voice whose sound does not
  // play (no sound device) still lasts that long on the tick clock.
  virtual std::uint32_t SpokenLengthMs() const { return 0; }
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  // The voice is still the service's (a pause box may outlive it).
  virtual bool StillLive() const = 0;
  // The owner's callback: 0 started, 1 ended or stopped, 2 and 3 for the
  // commands "0" and "1"; 4 carries the text of a "SUB:" command.
  virtual void NotifyOwner(int event) = 0;
  virtual void NotifyOwnerText(const std::string& text) = 0;
  // Closes the sound, deletes the voice's file and frees the voice; the
  // object is gone afterwards.
  virtual void Finish() = 0;

  // The player that plays the voice; null before it starts.
  LessonScriptPlayer* player = nullptr;
};

// The room's board as the script's commands change it. Squares are 0x88,
// pieces colour | kind with 255 for none.
class ScriptBoard {
 public:
  virtual ~ScriptBoard() = default;
  // The board view it stands for (null: none of the program's).
  virtual BoardView* View() const = 0;
  // The board commands are ignored while the board is locked for scripts.
  virtual bool ScriptLocked() const = 0;
  virtual bool BlackOnBottom() const = 0;
  // Turns the board round (the flip broadcast) and redraws it.
  virtual void Flip() = 0;
  virtual int PieceAt(int square) const = 0;
  virtual void SetPiece(int piece, int square) = 0;
  virtual void RemovePiece(int square) = 0;
  // Moves what stands on from to to, animated or not (the game is not told).
  virtual void MovePiece(int piece, int from, int to, bool ghost, bool animate) = 0;
  virtual int GhostAt(int square) const = 0;
  virtual void SetGhost(int piece, int square) = 0;
  virtual void RemoveGhost(int square) = 0;
  virtual void RemoveAllGhosts() = 0;
  virtual std::uint32_t HighlightAt(int square) const = 0;
  virtual void SetHighlight(int square, std::uint32_t mask) = 0;
  virtual void ClearHighlights() = 0;
  virtual void AddArrowFromCode(const std::string& code) = 0;
  // The first arrow from one square to the other, whatever its colour.
  virtual void RemoveArrow(int from, int to) = 0;
  virtual void ClearArrows() = 0;
  virtual void SetPosition(const Board88& position, int side) = 0;
  // The game's last move as the board's last-move option shows it.
  virtual void ShowLastMove(const MoveRecord* move, int colour) = 0;
  virtual bool IsActive() const = 0;
  virtual void Refresh() = 0;
  // The board input lock (the coach's): only hovering and the right button.
  virtual void SetInputLock(bool on) = 0;
};

// What the player asks of the layers above it. An empty entry does nothing,
// or gives the answer noted beside it.
struct LessonScriptServices {
  // The board of a view; with null, the current room's (empty: none).
  std::function<ScriptBoard*(BoardView* view)> board;
  // Line 0 of the main window's information area.
  std::function<void(int line, const std::string& text)> showStatusText;
  std::function<void(int line)> clearStatusText;
  // The program's modal box with the text and an OK button.
  std::function<void(const std::string& text)> showPauseBox;
  // The Move List viewer takes a PAUSE: it pauses its commentary itself and
  // resumes it from its Play button (empty: false, the pause box shows).
  std::function<bool()> pauseInViewer;
  // The room's tutorial window takes a tutorial command (J, L, T, the
  // questions, SAVE, RETRY, KNIGHT, and F in a tutorial game): false when
  // there is no tutorial window (empty: false).
  std::function<bool(const ScriptCommand& command)> tutorialCommand;
  // The tutorial window of the room is in its knight exercise (empty: false).
  std::function<bool()> tutorialKnightExercise;
};
LessonScriptServices& TheLessonScriptServices();
void VisitSlots(const LessonScriptServices& table, const SlotVisit& visit);

// Starts the player for a built voice: 1, or 0 when there is no voice, no
// board (view null: the current room's) or no game, or its sound would not
// start (the owner is then told 1 and the voice is finished: a voice handed
// over is the player's either way).
int StartLessonScript(ScriptVoice* voice, BoardView* view, GameRecord* game);
// One pass of the player: 0 to be called again, 1 finished.
int StepLessonScript(ScriptVoice* voice);
// The end of the player however it came: restores, closes the sound and
// frees the voice.
void FinishLessonScript(ScriptVoice* voice);
// Takes the script's marks off the board and, where due, puts the game's
// position back; the owner hears 1 unless there is no game.
void RestoreAfterScript(ScriptVoice* voice);
// Tells the owner 1 and ends the player now (the voice is finished).
void StopLessonScript(ScriptVoice* voice);
// The player's stop flag: it ends at its next step.
void SetLessonScriptStop(LessonScriptPlayer* player);
// The keep-board flag: the end leaves the board and the game's position as
// the script left them (the opening demonstration).
void SetLessonScriptKeepBoard(LessonScriptPlayer* player);

// The program-wide run-through and no-animation settings ("Y:").
bool LessonScriptRunThrough();
void SetLessonScriptRunThrough(bool on);

// The player's tick clock in milliseconds for scripts without sound (a
// steady clock unless a test sets one).
void SetLessonScriptClock(std::function<std::int64_t()> clock);

}  // namespace qv
