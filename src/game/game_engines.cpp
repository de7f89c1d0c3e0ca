/*
 * Ties a game's player slots to its move tree: the slots' players are started, each slot is set up
 * with the start board and the copied main line, and then the side to move takes its turn.
 * Starting and resuming share that path, but only starting also handles the clocks, the status
 * text and the current game. The stopping calls hold engine answers paused while they stop the
 * slots and purge the game's answers, then put back the pause state they found.
 */
#include "game/game_engines.h"

#include <vector>

#include "app/app_state.h"
#include "game/engine/engine_player.h"
#include "game/engine/mentor_tasks.h"
#include "game/engine_answer.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/game_status_text.h"
#include "game/move_flow.h"
#include "game/players/mini_game_player.h"
#include "game/players/player.h"

namespace qv {
namespace {

// The game's move texts are cached in its notation style; a new style
// empties the caches and they are written again on use.
void FollowNotationStyle(GameRecord* game) {
  // Without a tree the stored style stays as it was, so a later call, once there is a tree, still
  // sees the difference.
  if (game->notationStyle == NotationStyle() || game->tree == nullptr) return;
  game->notationStyle = NotationStyle();
  std::lock_guard<std::recursive_mutex> guard(game->tree->lock);
  for (MoveTreeBlock* block = game->tree->blocks; block != nullptr; block = block->next)
    for (int i = 0; i < block->used; ++i)
      block->nodes[i].record.text[0] = '\0';
}

}  // namespace

void SetUpEnginesFromMainLine(GameRecord* game) {
  int ply = 0;
  const std::vector<MoveRecord> moves = CopyMainLine(game, &ply);
  const MoveRecord* data = moves.empty() ? nullptr : moves.data();
  for (EngineSlot* slot : {&game->white, &game->black}) {
    ForceEngine(slot);
    SetUpEngineGame(slot, game->startBoard, data, ply, game->startSide);
  }
  // The mentor's lines follow the game back.
  if (game->mentorTasks == kTaskMentorLines) RestartMentorLines(game);
}

int StartGameEngines(GameRecord* game) {
  if (game == nullptr) return 0;
  FollowNotationStyle(game);
  const bool simulHost = Services().IsSimulHost && Services().IsSimulHost();
  // Outside a simul, or at ply 0, the move timer starts. A simul host at ply 12 gets the clock
  // resumed only when also session host with White to move; with Black to move neither call is
  // made.
  if (!simulHost || CurrentPly(game) == 0)
    StartMoveTimer(*game);
  else if (Services().IsSessionHost && Services().IsSessionHost() && game->sideToMove == kWhite)
    ResumeClock(*game);
  // Before the first move the timer just started is paused again.
  if (CurrentPly(game) == 0) PauseClock(*game);

  int ply = 0;
  const std::vector<MoveRecord> moves = CopyMainLine(game, &ply);
  SeatMiniGamePlayers(*game);
  bool failed = false;
  for (EngineSlot* slot : {&game->white, &game->black}) {
    // A failed start does not end the loop: the other side is still set up and the turn still
    // given, and only the return value 0 tells of it.
    if (PlayerOfSlot(*game, *slot).Start(*game, *slot) != 0) failed = true;
    SetUpEngineGame(slot, game->startBoard, moves.empty() ? nullptr : moves.data(), ply,
                    game->startSide);
  }
  if (game->mentorTasks == 0) ShowGameStatus(2, "");
  SetCurrentGame(game);
  // Both slots have the position by now, so an engine to move can answer at once; kEnginesWait
  // holds the turn back.
  if (!HasGameFlag(game, kEnginesWait)) PlayerToMove(*game).TakeTurn(*game);
  if (Services().CloseModelessMessageBox) Services().CloseModelessMessageBox();
  return failed ? 0 : 1;
}

void ActivateGame(GameRecord* game) {
  if (game == nullptr) return;
  FollowNotationStyle(game);
  StartMoveTimer(*game);
  if (CurrentPly(game) == 0) PauseClock(*game);
  SetCurrentGame(game);
  if (Services().CloseModelessMessageBox) Services().CloseModelessMessageBox();
}

void ResumeGameEngines(GameRecord* game) {
  if (game == nullptr) return;
  int ply = 0;
  const std::vector<MoveRecord> moves = CopyMainLine(game, &ply);
  for (EngineSlot* slot : {&game->white, &game->black}) {
    // A failed start goes unreported here, and clocks and current game stay as they are.
    PlayerOfSlot(*game, *slot).Start(*game, *slot);
    SetUpEngineGame(slot, game->startBoard, moves.empty() ? nullptr : moves.data(), ply,
                    game->startSide);
  }
  if (!HasGameFlag(game, kEnginesWait)) PlayerToMove(*game).TakeTurn(*game);
}

int StopGameEngines(GameRecord* game) {
  if (game == nullptr) return 0;
  CancelBlunderCheck(game);
  // The former state is kept, so a caller that had already paused the answers finds them still
  // paused afterwards.
  const bool wasPaused = SetEngineAnswerPause(true);
  if (!InNetworkRoom()) {
    PauseClock(*game);
  } else if (Services().IsSimulHost && Services().IsSimulHost() && Services().IsSessionHost &&
             Services().IsSessionHost() && game->sideToMove == kWhite) {
    PauseClock(*game);
  }
  // One engine playing both sides is stopped once.
  if (game->black.connection != nullptr && game->black.connection == game->white.connection)
    game->black.connection = nullptr;
  StopEnginePlayer(&game->white);
  StopEnginePlayer(&game->black);
  StopEnginePlayer(&game->mentor);
  if (game == CurrentGame()) {
    ShowGameStatus(2, "");
    ClearEngineWaitingHint();
  }
  game->mentorTasks = 0;
  game->mentorTaskCount = 0;
  game->mentorWord1 = 0;
  game->mentorWord2 = 0;
  game->mentorLines = 0;
  game->blunderCheck = nullptr;
  // Purged after the engines stopped and before the pause ends, so no leftover answer is taken up
  // in between.
  PurgeEngineAnswers(&game->guid);
  SetEngineAnswerPause(wasPaused);
  return 0;
}

void StopPlayerEngines(GameRecord* game) {
  if (game == nullptr) return;
  const bool wasPaused = SetEngineAnswerPause(true);
  if (game->black.connection != nullptr && game->black.connection == game->white.connection)
    game->black.connection = nullptr;
  StopEnginePlayer(&game->white);
  StopEnginePlayer(&game->black);
  PurgeEngineAnswers(&game->guid);
  SetEngineAnswerPause(wasPaused);
}

}  // namespace qv
