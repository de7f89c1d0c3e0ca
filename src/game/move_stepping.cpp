#include "game/move_stepping.h"

#include <cstdlib>

#include "app/app_state.h"
#include "game/engine/engine_player.h"
#include "game/engine/mentor_tasks.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/game_status_text.h"
#include "game/move_flow.h"
#include "game/players/player.h"
#include "game/take_back.h"

namespace qv {

int ForwardMove(GameRecord* game, int /*spare*/, bool speak) {
  if (game == nullptr) return -1;
  CancelBlunderCheck(game);
  const int mover = game->sideToMove;
  const Board88 before = game->board;
  const bool clocks = !RecordsMovesOnly(game);
  const std::int32_t spent = clocks ? TurnTimeSpent(*game) : 0;
  MoveRecord* move = StepForward(game);
  if (move == nullptr) return -1;
  if (clocks) {
    AddTurnTimeToReplayedMove(*game, spent);
    SwitchClock(*game);
    PauseClock(*game);
    if (game->result == 0 && NextTreeMove(game) == nullptr) ResumeClock(*game);
  }
  ClearGameStatus(0);
  if (speak && Services().AnnounceMove) {
    const bool annotationSpoken = TheAppSettings() != nullptr && TheAppSettings()->ivaVoice != 0 &&
                                  Services().AnnotationWindowShown &&
                                  Services().AnnotationWindowShown() &&
                                  GameMoveComment(game, move, kCommentAnnotation) != nullptr;
    if (!annotationSpoken) Services().AnnounceMove(*move, before, mover, true);
  }
  PublishGameEvent(game, kEventMoveForward);

  const std::int32_t whiteLeft = ClockTimeLeft(*game, 1);
  const std::int32_t blackLeft = ClockTimeLeft(*game, 0);
  ForceEngine(&game->white);
  TellEngineMove(&game->white, move, whiteLeft, blackLeft);
  ForceEngine(&game->black);
  TellEngineMove(&game->black, move, blackLeft, whiteLeft);
  if (game->mentorTasks == 1) TellEngineMove(&game->mentor, move, whiteLeft, blackLeft);

  PlayerToMove(*game).HearReplayedMove(*game, *move, NextTreeMove(game) == nullptr);

  if (HasGameFlag(game, kBrowsingGame)) return 0;
  UpdateGameStatusText(game, kEventMoveForward);
  if (game->result != 0 && NextTreeMove(game) == nullptr && LocalSideMayMove(game))
    if (const char* text = GameResultText(game->result)) ShowGameStatus(0, text);
  return 0;
}

int GoToMove(GameRecord* game, int ply, bool notify) {
  if (game == nullptr) return -1;
  CancelBlunderCheck(game);
  const int start = CurrentPly(game);
  if (start == ply) return 0;
  if (notify) PublishGameEvent(game, kEventJumpBegins);
  if (ply > 0) {
    while (CurrentPly(game) > ply && TakeBackMove(game) == 0) {
    }
    while (CurrentPly(game) < ply && ForwardMove(game, 0, false) == 0) {
    }
  } else {
    TreeGoToPly(game->tree, 0);
    game->board = game->startBoard;
    game->sideToMove = game->startSide;
    for (EngineSlot* slot : {&game->white, &game->black}) {
      ForceEngine(slot);
      SetUpEngineGame(slot, game->startBoard, nullptr, 0, game->startSide);
    }
    if (game->mentorTasks == kTaskMentorLines) RestartMentorLines(game);
    if (PlayerToMove(*game).TimedByGameClocks()) {
      StartMoveTimer(*game);
      PauseClock(*game);
    }
  }
  if (notify) PublishGameEvent(game, kEventJumpEnded);
  const int reached = CurrentPly(game);
  if (reached != ply) return -1;
  return std::abs(reached - start);
}

int SelectVariation(GameRecord* game, int n) {
  if (game == nullptr || n == 0) return 0;
  if (TakeBackMove(game) != 0) return 0;
  if (TreeGoNext(game->tree) != nullptr) {
    for (int i = 0; i < n; ++i)
      if (TreeRotateAlternatives(game->tree) == nullptr) break;
    TreeGoBack(game->tree, false);
  }
  ForwardMove(game, 0, false);
  const int ply = CurrentPly(game);
  while (StepForward(game) != nullptr) {
  }
  game->result = ComputeGameResult(game);
  while (CurrentPly(game) > ply && StepBack(game, false) != nullptr) {
  }
  return 0;
}

}  // namespace qv
