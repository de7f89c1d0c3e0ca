/*
 * Enters a finished game in the records of its human players and answers what the rest of the
 * program asks about results and clocks. UpdatePlayerRecordAfterGame decides whether a game counts
 * and calls RecordResultVsPersonality for the human side, which turns the result code into that
 * player's outcome, updates the user record and may show the analysis through a hook. Hooks may be
 * unset and are tested before each use.
 */
#include "game/players/result_recording.h"

#include <string>

#include "app/app_state.h"
#include "app/users.h"
#include "game/chess_clock.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/players/game_end_processing.h"
#include "platform/native_path.h"
#include "platform/text_encoding.h"

namespace qv {
namespace {

bool IsHuman(const EngineSlot& slot) {
  return slot.kind == static_cast<int>(kHumanPlayer);
}

bool IsEngine(const EngineSlot& slot) {
  return slot.kind == static_cast<int>(kEnginePlayer);
}

}  // namespace

// A decisive code names the side that lost, so kWhiteResigned is a loss for White and a win for
// Black. A code not listed comes back unchanged, so callers must expect values besides the four
// outcomes.
int OutcomeForPlayer(int result, bool white) {
  switch (result) {
    case kWhiteCheckmated:
    case kWhiteResigned:
    case kWhiteLostOnTime:
      return white ? kOutcomeLoss : kOutcomeWin;
    case kBlackCheckmated:
    case kBlackResigned:
    case kBlackLostOnTime:
      return white ? kOutcomeWin : kOutcomeLoss;
    case kDrawStalemate:
    case kDrawRepetition:
    case kDraw20MoveRule:
    case kDraw50MoveRule:
    case kDraw100MoveRule:
    case kDrawInsufficientMaterial:
    case kDrawAgreement:
    case 14:
      return kOutcomeDraw;
    case kResultRunning:
      // Not the code itself: 0 would read as a loss.
      return kOutcomeUndecided;
    default:
      return result;
  }
}

int RecordResultVsPersonality(GameRecord* game, int side, int analyse) {
  if (game == nullptr) return 0;
  const bool white = side == kRecordWhitePlayer;
  const EngineSlot& player = white ? game->white : game->black;
  const EngineSlot& opponent = white ? game->black : game->white;

  UserRecord loaded;
  UserRecord* user = nullptr;
  if (player.name == CurrentUserName()) {
    user = CurrentUserRecord();
  } else {
    LoadUserRecord(player.name, loaded);
    // A loaded record is used only when the name stored in it is the player's; otherwise nothing
    // is recorded and the answer is 0.
    if (FixedText(loaded.name) == player.name) user = &loaded;
  }
  if (user == nullptr) return 0;

  const int outcome = OutcomeForPlayer(GameResultOf(game), white);
  // Counts casual wins in a row against the same opponent name: beating A, A and then B leaves the
  // count at 1, 2 and 1. Only a win touches these fields, so a loss or draw in between does not
  // restart the count.
  if (outcome == kOutcomeWin) {
    user->lastCasualWinRating = opponent.rating;
    // The stored name is the opponent's name cut to its field.
    if (!EqualsNoCase(FixedText(user->lastCasualWinName), FitFileText(opponent.name, 31))) {
      SetFixedText(user->lastCasualWinName, opponent.name);
      user->lastCasualWinCount = 1;
    } else {
      ++user->lastCasualWinCount;
    }
  }
  AppendResultHistory(*user, outcome == kOutcomeWin ? 1 : outcome == kOutcomeLoss ? -1 : 0);

  GameEndServices& hooks = GameEndHooks();
  if (hooks.AppendGameStatistics) hooks.AppendGameStatistics(game, user, outcome, 0);
  const TimeControl& control = game->white.timeControl;
  const int category = TimeControlCategory(control.type, control.base, control.movesOrIncrement);
  RecordOpponentResult(user, opponent.name.c_str(), outcome, category, 0);

  if (analyse && hooks.ShowPostGameAnalysis) {
    std::string suggested;
    hooks.ShowPostGameAnalysis(game, user, outcome, 0, suggested, 0, std::string());
  }
  return 1;
}

bool UpdatePlayerRecordAfterGame(GameRecord* game) {
  if (game == nullptr) return false;
  const int room = PlayOptions().currentRoom;
  if (room == 2 || room == 15) return false;
  if ((IsEngine(game->white) && IsEngine(game->black)) ||
      (IsHuman(game->white) && IsHuman(game->black)))
    return false;
  // Tested before any recording, so a game without an analysis list leaves the user records
  // untouched.
  if (game->pgaList == nullptr) return false;

  bool whiteRecorded = false;
  if (IsHuman(game->white))
    whiteRecorded = RecordResultVsPersonality(game, kRecordWhitePlayer, 1) != 0;
  bool recorded = whiteRecorded;
  if (IsHuman(game->black) &&
      !(IsHuman(game->white) && EqualsNoCase(game->white.name, game->black.name)))
    recorded = RecordResultVsPersonality(game, kRecordBlackPlayer, whiteRecorded ? 0 : 1) != 0;
  // The game is handled when the post-game analysis shows the result; without
  // it the caller shows its own result box.
  return recorded && !game->pgaList->empty() && GameEndHooks().ShowPostGameAnalysis != nullptr;
}

bool IsEvaluatedGame(GameRecord* game) {
  if (game == nullptr || game->pgaList == nullptr) return false;
  const int room = PlayOptions().currentRoom;
  if (room != 1 && room != 2 && room != 9 && room != 10 && room != 15) return false;
  return IsHuman(game->white) || IsHuman(game->black);
}

// Gives 1, -1 or 0 for a win, loss or draw of that side; 2 stands for no game, a running one or an
// unknown result code.
int GameOutcomeForSide(const GameRecord* game, int side) {
  if (game == nullptr) return 2;
  switch (OutcomeForPlayer(game->result, side == kRecordWhitePlayer)) {
    case kOutcomeWin:
      return 1;
    case kOutcomeLoss:
      return -1;
    case kOutcomeDraw:
      return 0;
    default:
      return 2;
  }
}

bool IsBlunderAlertRoom() {
  const int room = PlayOptions().currentRoom;
  return room == 1 || room == 15;
}

int StatusClockSeconds(GameRecord* game, int side) {
  if (game == nullptr) return 0;
  // A memo copy shows the clocks of the game it is linked to, so the switch must come before the
  // flags and slots are read.
  if (game->isMemoCopy != 0 && game->linkedGame != nullptr) game = game->linkedGame;
  if (game->flags & kClocksStopped) return 0;
  const bool white = side == kWhite;
  const EngineSlot& slot = white ? game->white : game->black;
  switch (slot.timeControl.type) {
    case kTimeMovesInMinutesB:
    case kTimeMinutesPerGameB:
    case kTimeFischer:
    case kTimeHourglass:
      // Time left is rounded up, so 1 ms still shows as 1 second and 0 appears only when the time
      // is gone. Time used, below, is rounded down: 1999 ms shows as 1.
      return (ClockTimeLeft(*game, white ? 1 : 0) + 999) / 1000;
    default:
      return ClockUsedTime(*game, white ? 1 : 0) / 1000;
  }
}

}  // namespace qv
