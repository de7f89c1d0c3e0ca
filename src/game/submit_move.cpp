#include "game/submit_move.h"

#include "app/app_state.h"
#include "app/window_table.h"
#include "game/engine/engine_player.h"
#include "game/engine/mentor_tasks.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/move_flow.h"
#include "game/players/game_end_processing.h"
#include "game/variant_game.h"

namespace qv {
namespace {

bool IsRemote(const EngineSlot& slot) {
  return slot.kind == kInternetPlayer || slot.kind == kRemotePlayer;
}

// Hands a local move to the network when a remote player is to move now.
bool HandOffToNetwork(GameRecord* game, const EngineSlot& mover, const MoveRecord& move) {
  const EngineSlot* now = SideToMoveSlot(game);
  if (now == nullptr || now->kind != kInternetPlayer) return false;
  if (mover.kind != kHumanPlayer && mover.kind != kEnginePlayer) return false;
  if (Services().SendLocalMove) Services().SendLocalMove(move);
  return true;
}

}  // namespace

int SubmitMove(GameRecord* game, const MoveRecord* move, bool speak, bool byUser) {
  if (game == nullptr || move == nullptr) return -1;
  GameServices& services = Services();
  if (game->sandbox != 0 && services.SandboxHandleMove)
    return services.SandboxHandleMove(*move, game);
  if (services.MiniGameRunning && services.MiniGameRunning() && services.MiniGameHandleMove)
    return services.MiniGameHandleMove(game, *move);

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
  if (moverSlot.kind == kHumanPlayer) CancelBlunderCheck(game);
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
    const EngineSlot& now = *SideToMoveSlot(game);
    if (clocks && PlayOptions().timestampAnnotation && !IsRemote(now) && !IsRemote(moverSlot) &&
        GameMoveComment(game, played, kCommentPlayer) == nullptr) {
      const std::string comment =
          MoveTimeComment(ClockUsedTime(*game, mover == kWhite ? 1 : 0), &moverSlot);
      SetGameMoveComment(game, played, comment.c_str(), kCommentPlayer, false);
    }
    game->result = ComputeGameResult(game);
    if (game->result >= kDrawStalemate && game->result <= kDrawAgreement && services.PlayEventSound)
      services.PlayEventSound(kDrawEventSound);
    if (clocks && game->result == 0 && IsTimeExpired(*game, mover)) {
      if (FlagFallLoses(*game, mover == kWhite)) {
        // A flag falls for nothing when the opponent has nothing left to mate with.
        game->result = !SideHasMatingMaterial(game->board, OtherSide(mover))
                           ? kDrawInsufficientMaterial
                       : mover == kWhite ? kWhiteLostOnTime
                                         : kBlackLostOnTime;
      } else {
        AnnounceTimeElapsed(*game, mover);
      }
    }
    UpdateGameStatusText(game, kEventMovePlayed);
  }

  // The turn variants (types 6 to 10) show the start side of the last created
  // game during the broadcast.
  const bool turnVariant = variant >= kClassicMarseillais && variant <= kProgressiveEnglish;
  const std::uint8_t startSide = game->startSide;
  if (turnVariant) game->startSide = static_cast<std::uint8_t>(LastCreatedStartSide());
  BroadcastGameChange(game, byUser ? kEventUserMovePlayed : kEventMovePlayed);
  if (turnVariant) game->startSide = startSide;

  const bool solvingMate = HasGameFlag(game, kSolvingMate);
  EngineSlot* toMove = SideToMoveSlot(game);
  if (toMove->kind == kEnginePlayer) {
    const bool white = toMove == &game->white;
    TellEngineMove(toMove, played, ClockTimeLeft(*game, white ? 1 : 0),
                   ClockTimeLeft(*game, white ? 0 : 1));
    if (!solvingMate) EngineGo(game);
  }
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
      sent = HandOffToNetwork(game, moverSlot, *played);
      FinishGame(game, game->result);
    } else if ((HasGameFlag(game, kPlainGame) && BlunderAlertOn() != 0) || IsEvaluatedGame(game)) {
      CheckForBlunder(game);
    }
  }
  if (HasGameFlag(game, kPlainGame) && HasGameFlag(game, kSimulGame) &&
      moverSlot.kind == kHumanPlayer && services.NextSimulBoard)
    services.NextSimulBoard(game);
  // Evaluated again: the end of an online game may have made both players remote.
  if (!sent) HandOffToNetwork(game, moverSlot, *played);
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

}  // namespace qv
