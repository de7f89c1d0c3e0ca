/*
 * Plays a voice's script on a board in time with its sound. StartLessonScript saves the position,
 * starts the sound and adds a frame task; StepLessonScript then runs the commands that are due
 * through Execute and answers 1 when the script is over, and FinishLessonScript restores the board
 * or, for a tutorial, leaves it as the script made it. The state of one run sits in a
 * LessonScriptPlayer that hangs on the voice from start to finish, with flags for what the script
 * touched so that the end knows what to undo. The services table, the clock and the run-through
 * flag are shared by all scripts.
 */
#include "lessons/lesson_script.h"

#include <chrono>

#include "app/frame_tasks.h"
#include "app/text_table.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "platform/gui_thread.h"

namespace qv {

// The state of one running script. The voice holds it: FinishLessonScript deletes it, or the
// voice's destructor if the voice goes first. The flags from put to sideSet record what the script
// did to the board.
struct LessonScriptPlayer {
  BoardView* view = nullptr;
  std::size_t executed = 0;  // also the cursor: the next node to run
  bool put = false;
  bool removed = false;
  bool moved = false;
  bool highlight = false;
  bool ghost = false;
  bool arrow = false;
  bool flip = false;
  bool boardSet = false;
  bool sideSet = false;
  // The game's position and side as they were before the first command; PutGameBack returns to
  // them.
  Board88 savedBoard;
  int savedSide = kWhite;
  std::int64_t startTick = 0;
  // Holds a time only while paused is true.
  std::int64_t pausedAt = 0;
  bool paused = false;
  bool stop = false;
  // Keeps the pieces and the side to move as the script left them; its highlights, ghosts and
  // arrows still go.
  bool keepBoard = false;
  // Set with the first ending event, so that the several paths to the end tell the owner once.
  bool ownerTold = false;
  bool inCommand = false;  // a command's box is up
};

// Stands below LessonScriptPlayer because delete needs the complete type. Without a running script
// the pointer is null and delete does nothing.
ScriptVoice::~ScriptVoice() {
  delete player;
}

namespace {

constexpr int kTextPausing = 427;

std::function<std::int64_t()>& Clock() {
  static std::function<std::int64_t()> clock;
  return clock;
}

// Milliseconds from an installed clock, else from the steady clock, which does not jump when the
// system time is changed. Only differences between two readings have a meaning.
std::int64_t Now() {
  if (Clock()) return Clock()();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The GUI thread's alone (checked in the check build).
bool& RunThroughFlag() {
  QV_ASSERT_GUI_THREAD();
  static bool runThrough = false;
  return runThrough;
}

// Null when no board service is installed or it has no board for the view; callers must test it.
ScriptBoard* BoardOf(BoardView* view) {
  const LessonScriptServices& services = TheLessonScriptServices();
  return services.board ? services.board(view) : nullptr;
}

bool TutorialGame(const GameRecord* game) {
  return game != nullptr && (game->flags & kScriptedGame) != 0;
}

// False when no tutorial handler is installed. Execute ignores the answer, so such a command is
// then simply passed over.
bool ToTutorial(const ScriptCommand& command) {
  const LessonScriptServices& services = TheLessonScriptServices();
  return services.tutorialCommand && services.tutorialCommand(command);
}

void TellOwnerEnded(ScriptVoice* voice) {
  // The flag is raised before the owner is called, so a call that comes back here from the owner
  // ends at once. Without a player there is no flag and the owner is told each time.
  if (voice->player != nullptr) {
    if (voice->player->ownerTold) return;
    voice->player->ownerTold = true;
  }
  voice->NotifyOwner(1);
}

FrameTask* PlayerTask(ScriptVoice* voice) {
  // Must search with the same list, kind, period tag and voice that StartLessonScript gave the
  // task.
  return FindFrameTaskOf(kLessonPlayerList, kLessonPlayerKind, kLessonPlayerPeriod, voice);
}

// The node at the cursor is due on the voice's clock.
bool Due(ScriptVoice* voice, LessonScriptPlayer* player) {
  // Past the last command everything is due, so a delay at the very end of a script does not hold
  // it.
  if (player->executed >= voice->CommandCount()) return true;
  const std::uint32_t due = voice->CommandDueMs(player->executed);
  std::uint32_t position = 0;
  switch (voice->SoundClock(position)) {
    case VoiceClock::kPlaying:
      // While sound plays, its position is the clock: a command due at 1500 ms does not run at
      // 1480.
      return due <= position;
    case VoiceClock::kDone:
      return true;
    case VoiceClock::kSilent:
      break;
  }
  const std::int64_t elapsed = Now() - player->startTick;
  // A negative elapsed time has to be ruled out first, as the cast to unsigned would turn it into
  // a huge number and make the command due.
  return elapsed >= 0 && static_cast<std::uint64_t>(due) <= static_cast<std::uint64_t>(elapsed);
}

// A voice whose clips do not sound (no sound device) ends when the tick
// clock has run their length, so that its marks stay while it "speaks".
bool SpokenToTheEnd(ScriptVoice* voice, LessonScriptPlayer* player) {
  std::uint32_t position = 0;
  // A voice with a working sound clock passes here; its end is judged by SoundRunning() in
  // StepLessonScript.
  if (voice->SoundClock(position) != VoiceClock::kSilent) return true;
  const std::int64_t elapsed = Now() - player->startTick;
  return elapsed >= static_cast<std::int64_t>(voice->SpokenLengthMs());
}

void ClearScriptHighlights(ScriptBoard& board, int slot) {
  // The mentor voice shares the board with other highlights, so it takes off only its own bit;
  // other voices clear all of them.
  if (slot != kMentorVoiceSlot) {
    board.ClearHighlights();
    return;
  }
  for (int row = 0; row < 8; ++row)
    for (int file = 0; file < 8; ++file) {
      // Squares are numbered with 16 to a row: row 2, file 3 is 35.
      const int square = row * 16 + file;
      const std::uint32_t mask = board.HighlightAt(square);
      if ((mask & kMentorHighlight) != 0) board.SetHighlight(square, mask & ~kMentorHighlight);
    }
}

// The side to move is not included; callers test sideSet next to this.
bool PiecesChanged(const LessonScriptPlayer& p) {
  return p.put || p.removed || p.moved || p.boardSet;
}

// Restores the game record and the drawn board together, so the two agree again.
void PutGameBack(LessonScriptPlayer& p, ScriptBoard& board, GameRecord& game) {
  game.board = p.savedBoard;
  game.sideToMove = static_cast<std::uint8_t>(p.savedSide);
  board.SetPosition(game.board, game.sideToMove);
}

// The marks the script made, and with `position` its pieces: the work of the
// end of a script and of "U".
void UndoMarks(ScriptVoice* voice, ScriptBoard& board, bool position, GameRecord* game) {
  LessonScriptPlayer& p = *voice->player;
  // Each flag is lowered once its marks are gone, so undoing at the end of the script does not
  // repeat what "U" already did.
  if (p.highlight) {
    ClearScriptHighlights(board, voice->DataSlot());
    p.highlight = false;
  }
  if (p.ghost) {
    board.RemoveAllGhosts();
    p.ghost = false;
  }
  if (p.arrow) {
    board.ClearArrows();
    p.arrow = false;
  }
  // The piece flags stay as they are here; the "U" command lowers them itself after this call.
  if (position && game != nullptr && (PiecesChanged(p) || p.sideSet)) PutGameBack(p, board, *game);
}

void Highlight(ScriptVoice* voice, ScriptBoard& board, const ScriptCommand& command) {
  // In the mentor's slot the command's own mask is ignored, so that ClearScriptHighlights can find
  // the marks again by their bit.
  const std::uint32_t mask =
      voice->DataSlot() == kMentorVoiceSlot ? kMentorHighlight : command.mask;
  for (int square : command.squares)
    board.SetHighlight(square, mask);
  voice->player->highlight = true;
}

void PauseBox(ScriptVoice* voice, const ScriptCommand& command) {
  LessonScriptPlayer& p = *voice->player;
  const LessonScriptServices& services = TheLessonScriptServices();
  if (services.pauseInViewer && services.pauseInViewer()) return;
  const std::string text = command.text.empty() ? LoadText(kTextPausing) : command.text;
  voice->Pause();
  // Frames may go on while the box is up; with this set, StepLessonScript returns at once instead
  // of running the next command behind the box.
  p.inCommand = true;
  if (services.showPauseBox) services.showPauseBox(text);
  p.inCommand = false;
  // The voice can end while the box is open. It must then not be resumed, and the stop makes the
  // step end the script.
  if (!voice->StillLive()) {
    p.stop = true;
    return;
  }
  voice->Resume();
}

// Runs one command. Board commands wait for an unlocked board; flow commands
// are passed over in skip mode.
void Execute(ScriptVoice* voice, ScriptBoard& board, const ScriptCommand& command, bool locked,
             bool skip) {
  LessonScriptPlayer& p = *voice->player;
  GameRecord* game = CurrentGame();
  // True only with a game present, so the lines below that test it may use game without a null
  // check. In a tutorial, piece commands change the game record as well as the drawn board.
  const bool tutorial = TutorialGame(game);
  const LessonScriptServices& services = TheLessonScriptServices();
  switch (command.op) {
    case ScriptOp::kRejected:
    case ScriptOp::kClip:
      return;
    case ScriptOp::kOwnerEvent:
      voice->NotifyOwner(command.value);
      return;
    case ScriptOp::kSubEvent:
      voice->NotifyOwnerText(command.text);
      return;
    // Handled before the lock test, so a new position is set even on a locked board. The old marks
    // go first, since they belonged to the position being replaced.
    case ScriptOp::kPosition:
      if (game == nullptr) return;
      game->board = command.position.board;
      game->sideToMove = static_cast<std::uint8_t>(command.position.side);
      board.ClearArrows();
      board.ClearHighlights();
      board.RemoveAllGhosts();
      board.SetPosition(game->board, game->sideToMove);
      p.boardSet = true;
      board.Refresh();
      return;
    case ScriptOp::kSideToMove:
      if (game == nullptr) return;
      game->sideToMove = static_cast<std::uint8_t>(command.value);
      p.sideSet = true;
      return;
    case ScriptOp::kOrientation:
      p.flip = true;
      if (tutorial) {
        ToTutorial(command);
        return;
      }
      // Flip() only toggles, so it is called just when the wanted side is not already at the
      // bottom.
      if (board.BlackOnBottom() != (command.value == kBlack)) board.Flip();
      return;
    case ScriptOp::kInfoText:
      if (services.showStatusText) services.showStatusText(0, command.text);
      return;
    case ScriptOp::kClearInfoText:
      if (services.clearStatusText) services.clearStatusText(0);
      return;
    case ScriptOp::kPicture:
    case ScriptOp::kLabels:
    case ScriptOp::kSavePage:
    case ScriptOp::kKnightExercise:
      ToTutorial(command);
      return;
    default:
      break;
  }
  // Flow commands.
  switch (command.op) {
    case ScriptOp::kDelay:
      // Only sets a bit: StepLessonScript then holds until the next command's time and clears it.
      if (!skip) voice->SetStateWord(voice->StateWord() | kScriptWaiting);
      return;
    case ScriptOp::kRunThrough:
      if (!skip) RunThroughFlag() = command.value != 0;
      return;
    case ScriptOp::kPauseBox:
      if (!skip) PauseBox(voice, command);
      return;
    case ScriptOp::kTypedQuestion:
    case ScriptOp::kSquareQuestion:
    case ScriptOp::kChoiceQuestion:
    case ScriptOp::kMoveQuestion:
    case ScriptOp::kJump:
    case ScriptOp::kRetryBox:
      if (!skip) ToTutorial(command);
      return;
    default:
      break;
  }
  // Board commands.
  if (locked) return;
  switch (command.op) {
    case ScriptOp::kArrow:
      // Taking off an arrow between the same squares first keeps a repeated command from stacking
      // two.
      board.RemoveArrow(command.from, command.to);
      board.AddArrowFromCode(command.arrow);
      p.arrow = true;
      break;
    case ScriptOp::kRemoveArrow:
      board.RemoveArrow(command.from, command.to);
      p.arrow = false;
      break;
    case ScriptOp::kRemoveAllArrows:
      board.ClearArrows();
      p.arrow = false;
      break;
    case ScriptOp::kClearHighlights:
      ClearScriptHighlights(board, voice->DataSlot());
      p.highlight = false;
      break;
    case ScriptOp::kHighlight:
      Highlight(voice, board, command);
      break;
    case ScriptOp::kReplaceHighlights:
      ClearScriptHighlights(board, voice->DataSlot());
      Highlight(voice, board, command);
      break;
    case ScriptOp::kGhost:
      board.SetGhost(command.piece, command.from);
      p.ghost = true;
      break;
    case ScriptOp::kRemoveGhost:
      board.RemoveGhost(command.from);
      break;
    case ScriptOp::kRemoveAllGhosts:
      board.RemoveAllGhosts();
      p.ghost = false;
      break;
    case ScriptOp::kPutPiece:
      // 255 stands for no piece on the board, while the game record writes an empty square as 0,
      // so the value is translated below.
      if (command.piece == 255)
        board.RemovePiece(command.from);
      else
        board.SetPiece(command.piece, command.from);
      p.put = true;
      if (tutorial)
        game->board.sq[command.from] =
            static_cast<std::uint8_t>(command.piece == 255 ? 0 : command.piece);
      break;
    case ScriptOp::kRemovePiece:
      board.RemovePiece(command.from);
      board.RemoveGhost(command.from);
      p.removed = true;
      if (tutorial) game->board.sq[command.from] = 0;
      if (!board.IsActive()) return;
      break;
    case ScriptOp::kMove: {
      // Run-through and skip mode run many commands in one pass, so moves are made without
      // animation there.
      const bool animate = !command.noAnimation && !RunThroughFlag() && !skip;
      const int ghost = board.GhostAt(command.from);
      if (ghost != 255) {
        // The ghost goes, and the real piece under it goes along after it.
        const int real = board.PieceAt(command.from);
        // The real piece is lifted before the ghost moves and set down after it; otherwise it
        // would stay behind on the start square.
        if (real != 255) board.RemovePiece(command.from);
        board.MovePiece(ghost, command.from, command.to, true, animate);
        if (real != 255) board.SetPiece(real, command.to);
      } else {
        board.MovePiece(board.PieceAt(command.from), command.from, command.to, false, animate);
      }
      p.moved = true;
      // The record follows only when it has a piece on the start square, so moving a lone ghost
      // leaves the game as it is.
      if (tutorial && game->board.sq[command.from] != 0) {
        game->board.sq[command.to] = game->board.sq[command.from];
        game->board.sq[command.from] = 0;
      }
      break;
    }
    case ScriptOp::kUndoMarks:
      UndoMarks(voice, board, true, game);
      // The position is back to the saved one, so the end of the script need not restore it unless
      // later commands change it again.
      p.put = p.removed = p.moved = p.boardSet = p.sideSet = false;
      break;
    default:
      return;
  }
  board.Refresh();
}

// The step's answer when nothing is due: 1 once a stop was asked for.
int Waiting(const LessonScriptPlayer& player) {
  return player.stop ? 1 : 0;
}

}  // namespace

LessonScriptServices& TheLessonScriptServices() {
  static LessonScriptServices services;
  return services;
}

// A slot added to the services table is visited only if it gets a line here.
void VisitSlots(const LessonScriptServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, board);
  QV_VISIT_SLOT(visit, table, showStatusText);
  QV_VISIT_SLOT(visit, table, clearStatusText);
  QV_VISIT_SLOT(visit, table, showPauseBox);
  QV_VISIT_SLOT(visit, table, pauseInViewer);
  QV_VISIT_SLOT(visit, table, tutorialCommand);
  QV_VISIT_SLOT(visit, table, tutorialKnightExercise);
}

// Answers 1 when the script is running and 0 when it could not start. In the second case the owner
// has already been told of the end and the voice is finished, so the caller has nothing to undo.
int StartLessonScript(ScriptVoice* voice, BoardView* view, GameRecord* game) {
  if (voice == nullptr) return 0;
  ScriptBoard* board = BoardOf(view);
  if (board == nullptr || game == nullptr) {
    TellOwnerEnded(voice);
    voice->Finish();
    return 0;
  }
  voice->SetStateWord(kScriptPlaying);
  if (voice->LocksBoardInput()) board->SetInputLock(true);
  auto* player = new LessonScriptPlayer;
  voice->player = player;
  // The view is kept rather than the board, and each step looks the board up again, so a board
  // that has gone is noticed.
  player->view = board->View() != nullptr ? board->View() : view;
  player->startTick = Now();
  // Taken before the sound starts and before any command can run, as this is what the end of the
  // script restores.
  player->savedBoard = game->board;
  player->savedSide = game->sideToMove;
  const int sound = voice->StartSound();
  // By now the input lock and the player exist, so this way out must undo both. The owner is told
  // while the player still exists, because the told flag lives in it.
  if (sound < 0 || !CreateFrameTaskList(kLessonPlayerList)) {
    TellOwnerEnded(voice);
    if (voice->LocksBoardInput()) board->SetInputLock(false);
    delete player;
    voice->player = nullptr;
    voice->Finish();
    return 0;
  }
  FrameTask task;
  task.kind = kLessonPlayerKind;
  task.ownerTag = kLessonPlayerPeriod;
  task.step = [](void* data) { return StepLessonScript(static_cast<ScriptVoice*>(data)); };
  task.finish = [](void* data) { FinishLessonScript(static_cast<ScriptVoice*>(data)); };
  // The task holds a bare pointer, so the voice must outlive it.
  task.data = voice;
  AddFrameTask(kLessonPlayerList, task);
  SetContinuousFrames(true);
  voice->NotifyOwner(0);
  // The state word was set to playing above, so a paused bit found here came in during the start
  // and the sound has to be paused to match.
  if ((voice->StateWord() & kScriptPaused) != 0) voice->Pause();
  return 1;
}

// Answers 0 to be called again on a later frame and 1 when the script is over. A board that has
// gone also ends it.
int StepLessonScript(ScriptVoice* voice) {
  if (voice == nullptr || voice->player == nullptr) return 1;
  LessonScriptPlayer& p = *voice->player;
  ScriptBoard* board = BoardOf(p.view);
  if (board == nullptr) return 1;
  if (p.inCommand) return 0;
  const std::int64_t now = Now();
  int state = voice->StateWord();
  // An exact comparison: skip mode is the whole state word, not one bit among others.
  const bool skip = state == kScriptSkipping;
  if (!skip && (state & kScriptPaused) != 0) {
    // A paused voice holds the script's time.
    if (!p.paused) {
      p.paused = true;
      p.pausedAt = now;
    }
    return Waiting(p);
  }
  if (p.paused) {
    p.paused = false;
    // Moves the start by the length of the pause. Started at 1000, paused at 5000 and resumed at
    // 8000, the start becomes 4000 and the elapsed time is still 4000.
    p.startTick += now - p.pausedAt;
  }
  if (p.stop) return 1;
  // Read once for the whole pass. A board command met under the lock is not drawn, and the cursor
  // moves past it all the same.
  const bool locked = board->ScriptLocked();
  if (!skip && (state & kScriptWaiting) != 0) {
    if (!Due(voice, &p)) return Waiting(p);
    voice->SetStateWord(state & ~kScriptWaiting);
  }
  // One command per pass, or every due one in run-through and skip mode,
  // in this loop: a long script never deepens the stack.
  while (p.executed < voice->CommandCount()) {
    // Read anew for each command, since the one before may have changed the state word.
    const bool skipping = voice->StateWord() == kScriptSkipping;
    if (!skipping && !Due(voice, &p)) return Waiting(p);
    const ScriptCommand command = ParseScriptCommand(voice->CommandText(p.executed));
    Execute(voice, *board, command, locked, skipping);
    // Tested before the cursor moves on: a pause box whose voice has ended sets this, and nothing
    // more may run.
    if (p.stop) return 1;
    ++p.executed;
    if (!(RunThroughFlag() || voice->StateWord() == kScriptSkipping)) return 0;
  }
  state = voice->StateWord();
  // All commands are done, but the marks stay until the voice has finished speaking. Skip mode
  // does not wait for that.
  if (state != kScriptSkipping && (voice->SoundRunning() || !SpokenToTheEnd(voice, &p)))
    return Waiting(p);
  return 1;
}

void RestoreAfterScript(ScriptVoice* voice) {
  if (voice == nullptr || voice->player == nullptr) return;
  LessonScriptPlayer& p = *voice->player;
  ScriptBoard* board = BoardOf(p.view);
  GameRecord* game = CurrentGame();
  // Must be worked out before UndoMarks, which lowers the ghost flag.
  const bool changed = PiecesChanged(p) || p.ghost || p.sideSet;
  // Only the marks go here; the position is left to the test below, which respects keepBoard.
  if (board != nullptr) UndoMarks(voice, *board, false, nullptr);
  if (game == nullptr) return;
  if (board != nullptr && !p.keepBoard && changed) PutGameBack(p, *board, *game);
  if (board != nullptr) {
    if (const MoveRecord* move = CurrentMove(game)) {
      const int mover = ColourOf(game->board.sq[move->to & 0x7F]);
      // The mover's colour comes from the piece on the target square. If that square is empty, the
      // side not to move is taken, as it made the last move.
      board->ShowLastMove(move, mover != 0 ? mover : OtherSide(game->sideToMove));
    }
    board->Refresh();
  }
  TellOwnerEnded(voice);
}

void FinishLessonScript(ScriptVoice* voice) {
  if (voice == nullptr) return;
  // Looked up first because the view is stored in the player, which is deleted below.
  ScriptBoard* board = BoardOf(voice->player != nullptr ? voice->player->view : nullptr);
  if (voice->player == nullptr) {
    if (voice->LocksBoardInput() && board != nullptr) board->SetInputLock(false);
    voice->Finish();
    return;
  }
  SetContinuousFrames(false);
  GameRecord* game = CurrentGame();
  if (game == nullptr) {
    TellOwnerEnded(voice);
  } else if (TutorialGame(game) && voice->DataSlot() != kSpokenMovesSlot) {
    // A tutorial keeps what its page's script set up.
    const LessonScriptServices& services = TheLessonScriptServices();
    // Here the owner is told of the end only if the knight exercise service exists and answers
    // true.
    if (services.tutorialKnightExercise && services.tutorialKnightExercise()) TellOwnerEnded(voice);
  } else {
    RestoreAfterScript(voice);
  }
  if (board != nullptr) {
    board->Refresh();
    if (voice->LocksBoardInput()) board->SetInputLock(false);
  }
  voice->SetStateWord(0);
  delete voice->player;
  voice->player = nullptr;
  // Comes last, when the player is deleted and the voice no longer points to it.
  voice->Finish();
}

void StopLessonScript(ScriptVoice* voice) {
  if (voice == nullptr || voice->player == nullptr) return;
  // Told before the task is removed; the told flag keeps a later finish from repeating it.
  TellOwnerEnded(voice);
  if (FrameTask* task = PlayerTask(voice)) RemoveFrameTaskEntry(kLessonPlayerList, task);
}

// Takes effect at the next step, even while the script is paused or waiting, because Waiting()
// then answers 1.
void SetLessonScriptStop(LessonScriptPlayer* player) {
  if (player != nullptr) player->stop = true;
}

void SetLessonScriptKeepBoard(LessonScriptPlayer* player) {
  if (player != nullptr) player->keepBoard = true;
}

bool LessonScriptRunThrough() {
  return RunThroughFlag();
}

// Sets the same flag as the script's own run-through command. It is not part of a player, so it
// outlives the script that set it.
void SetLessonScriptRunThrough(bool on) {
  RunThroughFlag() = on;
}

// An empty function brings back the steady clock. Change it between scripts, since a running one
// measures from a start time read on the old clock.
void SetLessonScriptClock(std::function<std::int64_t()> clock) {
  Clock() = std::move(clock);
}

}  // namespace qv
