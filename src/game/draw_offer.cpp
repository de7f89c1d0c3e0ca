/*
 * Settles a draw offer made by the human whose turn it is, according to what sits on the other
 * side. A second human is asked to confirm, an Xboard engine is sent the offer, and other
 * opponents with a personality are judged here from their last stored score. An accepted draw ends
 * the game through FinishGame; internet and remote opponents get no handling here.
 */
#include "game/draw_offer.h"

#include <cstdio>
#include <string>

#include "game/engine/engine_player.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/personality.h"

namespace qv {
namespace {

constexpr int kMinPliesForDraw = 30;

bool TournamentRoomWithoutGame(const GameRecord* game) {
  const int room = PlayOptions().currentRoom;
  return (room == 9 || room == 10) && (game->flags & kTournamentGame) == 0;
}

}  // namespace

int OfferDraw(GameRecord* game) {
  if (game == nullptr) return -1;
  if (game->result != 0 || IsGameOver(game)) return 0;
  GameServices& services = Services();
  if (!IsHumanToMove(game) || TournamentRoomWithoutGame(game)) {
    if (services.ShowStatusText &&
        (!services.CanLocalPlayerMove || services.CanLocalPlayerMove(game)))
      services.ShowStatusText(0, kNotYourTurnText);
    return 0;
  }
  // A human is to move from here on, so the other side's slot is the one that receives the offer.
  EngineSlot* opponent = OtherSideSlot(game);
  switch (opponent->kind) {
    case kInternetPlayer:
    case kRemotePlayer:
      return 0;
    case kHumanPlayer:
      if (IsStandardStart(game) && CurrentPly(game) == 0) {
        if (services.ShowMessageBox) services.ShowMessageBox(kDrawBeforeStartText, kMbOk);
        return 0;
      }
      // Without a message box service nobody can confirm, so the game goes on.
      if (services.ShowMessageBox &&
          services.ShowMessageBox(kDeclareDrawText, kMbYesNo | kMbIconQuestion) == kIdYes)
        FinishGame(game, kDrawAgreement);
      return 0;
    default:
      break;
  }
  if (opponent->personality == nullptr) return 0;
  if (opponent->personality->kind == kKindXboardEngine) return OfferDrawToEngine(opponent);
  const std::string name = opponent->hiddenName != 0 ? kYourOpponentText : opponent->name;
  // Stored engine scores are from White's view, so Black's is negated to get the opponent's own
  // view.
  const int ownScore =
      opponent->role == kRoleWhite ? opponent->lastLine.score : -opponent->lastLine.score;
  // The opponent accepts only when it stands worse than its contempt allows: with contempt 30, a
  // Black engine with stored score 40 has -40 and accepts, while 20 gives -20 and it plays on. A
  // game from a non-standard start skips the minimum length.
  if ((MoveCount(game) >= kMinPliesForDraw || !IsStandardStart(game)) &&
      ownScore <= -opponent->personality->word(kContemptForDraw)) {
    FinishGame(game, kDrawAgreement);
    return 0;
  }
  char text[128];
  std::snprintf(text, sizeof text, kNoDrawText, name.c_str());
  if (services.ShowMessageBox) services.ShowMessageBox(text, kMbOk);
  return 0;
}

}  // namespace qv
