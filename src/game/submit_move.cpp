#include "game/submit_move.h"

#include <optional>

#include "app/app_state.h"
#include "app/room_ids.h"
#include "app/window_table.h"
#include "game/engine/engine_player.h"
#include "game/engine/mentor_tasks.h"
#include "game/game_cursor.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/move_flow.h"
#include "game/players/game_end_processing.h"
#include "game/players/player.h"
#include "game/variant_game.h"

namespace qv {
namespace {

// Hands a move made at this computer to the player to move now when that
// player is at another computer.
bool HandOffToNetwork(GameRecord* game, int mover, const MoveRecord& move) {
  if (!PlayerOfSide(*game, mover).PlaysHere()) return false;
  return PlayerToMove(*game).ReceiveLocalMove(move);
}

}  // namespace

namespace {

// views: the room shows this game, so the status line and every panel are
// told of the move; a game played out of sight changes neither.
int PlayMoveIntoGame(GameRecord* game, const MoveRecord* move, bool speak, bool byUser,
                     bool views) {
  if (game == nullptr || move == nullptr) return -1;
  GameServices& services = Services();
  // The analysis sandbox and a running mini-game take the move themselves.
  if (const std::optional<int> code = PlayerToMove(*game).TakeOverMove(*game, *move)) return *code;

  // The rules of the variant in play may refuse the move (0; -1 once a
  // three-checks game is won) or let it go on.
  const int variant = CurrentVariantType();
  if (variant != kStandardChess) {
    GameVariantView view(game);
    const int code = VariantBeforeMove(view, *move);
    if (code == kVariantMoveRejected) return -1;
    if (code != kVariantMoveGoesOn) return 0;
  }

  const int mover = game->sideToMove;
  EngineSlot& moverSlot = mover == kWhite ? game->white : game->black;
  if (PlayerOfSlot(*game, moverSlot).MovesByBoard()) CancelBlunderCheck(game);
  if (game == CurrentGame() && services.StopVoice) services.StopVoice();
  if (speak && services.AnnounceMove) {
    const bool allowSounds = !services.BoardViewIdle || services.BoardViewIdle();
    services.AnnounceMove(*move, game->board, mover, allowSounds);
  }

  MoveRecord* played = AddMove(game, move);
  if (played == nullptr) return -1;
  game->unsavedMoves = true;

  if (!RecordsMovesOnly(game)) {
    // Moves tried on a memo copy leave the clocks alone: they are the game's,
    // and the copy's own were never set.
    const bool clocks = game->isMemoCopy == 0;
    if (clocks) {
      SwitchClock(*game);
      PauseClock(*game);
    }
    if (clocks && PlayOptions().timestampAnnotation && !PlayerToMove(*game).MovesFromAfar() &&
        !PlayerOfSlot(*game, moverSlot).MovesFromAfar() &&
        GameMoveComment(game, played, kCommentPlayer) == nullptr) {
      const std::string comment =
          MoveTimeComment(ClockUsedTime(*game, mover == kWhite ? 1 : 0), &moverSlot);
      SetGameMoveComment(game, played, comment.c_str(), kCommentPlayer, false);
    }
    game->result = ComputeGameResult(game);
    // Only the shown game is heard: a game out of sight ends silently.
    if (views && game->result >= kDrawStalemate && game->result <= kDrawAgreement &&
        services.PlayEventSound)
      services.PlayEventSound(kDrawEventSound);
    if (clocks && game->result == 0 && IsTimeExpired(*game, mover)) {
      if (FlagFallLoses(*game, mover == kWhite)) {
        // A flag falls for nothing when the opponent has nothing left to mate with.
        game->result = !SideHasMatingMaterial(game->board, OtherSide(mover))
                           ? kDrawInsufficientMaterial
                       : mover == kWhite ? kWhiteLostOnTime
                                         : kBlackLostOnTime;
      } else if (views) {
        // A game out of sight puts no notice over the game the room shows.
        AnnounceTimeElapsed(*game, mover);
      }
    }
    if (views) UpdateGameStatusText(game, kEventMovePlayed);
  }

  // The turn variants (types 6 to 10) show the start side of the last created
  // game during the broadcast.
  const bool turnVariant = variant >= kClassicMarseillais && variant <= kProgressiveEnglish;
  const std::uint8_t startSide = game->startSide;
  if (turnVariant) game->startSide = static_cast<std::uint8_t>(LastCreatedStartSide());
  if (views) PublishGameEvent(game, byUser ? kEventUserMovePlayed : kEventMovePlayed);
  if (turnVariant) game->startSide = startSide;

  const bool solvingMate = HasGameFlag(game, kSolvingMate);
  EngineSlot* toMove = SideToMoveSlot(game);
  PlayerOfSlot(*game, *toMove).HearOpponentMove(*game, *toMove, *played, !solvingMate);
  if (solvingMate) {
    TellEngineMove(OtherSideSlot(game), played, 0, 0);
    TellEngineMove(&game->mentor, played, 0, 0);
  }
  if (game->mentor.connection != nullptr && (game->mentorTasks & 1) != 0)
    TellEngineMove(&game->mentor, played, 0, 0);
  if (!solvingMate) ResumeClock(*game);

  bool sent = false;
  if (!RecordsMovesOnly(game)) {
    if (game->result != 0) {
      sent = HandOffToNetwork(game, mover, *played);
      if (views)
        FinishGame(game, game->result);
      else
        FinishGameUnseen(game, game->result);
    } else if ((HasGameFlag(game, kPlainGame) && BlunderAlertOn() != 0) || IsEvaluatedGame(game)) {
      CheckForBlunder(game);
    }
  }
  if (HasGameFlag(game, kPlainGame) && HasGameFlag(game, kSimulGame) &&
      PlayerOfSlot(*game, moverSlot).MovesByBoard() && services.NextSimulBoard)
    services.NextSimulBoard(game);
  // Evaluated again: the end of an online game may have made both players remote.
  if (!sent) HandOffToNetwork(game, mover, *played);
  if (HasGameFlag(game, kCorrespondenceGame) && services.UpdateCorrespondenceSubmit)
    services.UpdateCorrespondenceSubmit(game);

  // The variant's step after the move: the turn may stay with the mover,
  // pieces go to pockets and back to the board, checks are counted.
  if (variant != kStandardChess) {
    GameVariantView view(game);
    VariantAfterMove(view, *played);
  }
  return 0;
}

}  // namespace

int SubmitMove(GameRecord* game, const MoveRecord* move, bool speak, bool byUser) {
  return PlayMoveIntoGame(game, move, speak, byUser, true);
}

int SubmitMoveUnseen(GameRecord* game, const MoveRecord* move) {
  return PlayMoveIntoGame(game, move, false, false, false);
}

}  // namespace qv
