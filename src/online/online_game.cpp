/*
 * Builds the games of an online session from a plain description and vets a start board that a
 * host supplies. CreateGameFromDescription turns the session's flags and numbers into one
 * TimeControl, gives it to both player slots, creates the game and leaves its clock paused.
 * LobbyGameDescription supplies a ready description for the idle board. IsPlayableStartBoard
 * stands apart from these and only reads the board it is given.
 */
#include "online/online_game.h"

#include <algorithm>

#include "app/app_state.h"
#include "game/chess_clock.h"
#include "game/engine_slot.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "online/front/active_session.h"
#include "online/time_control.h"

namespace qv {

namespace {

// Clamps in the caller's unit before multiplying, so the product stays within a day and fits 32
// bits. With 60000 ms per unit the cap is 1440: 2000 minutes become 86,400,000 ms, and negative
// values become 0.
std::int32_t BoundedMs(std::int64_t value, std::int64_t unitMs) {
  const std::int64_t ms = std::clamp<std::int64_t>(value, 0, kMaxOnlineBaseMs / unitMs) * unitMs;
  return static_cast<std::int32_t>(ms);
}

EngineSlot SlotOf(const std::string& name, std::uint32_t rating, int role,
                  const TimeControl& control) {
  EngineSlot slot;
  slot.name = FitPlayerName(name);
  slot.kind = kHumanPlayer;
  slot.role = role;
  // The minimum is taken while the value is still unsigned; 4,000,000,000 becomes 9999 instead of
  // turning negative in the cast.
  slot.rating = static_cast<std::int32_t>(std::min<std::uint32_t>(rating, 9999));
  slot.timeControl = control;
  return slot;
}

// A board index holds the row in its high nibble and the file in its low one, so bit 0x08 or 0x80
// marks a place off the board: 0x07 is on it, 0x08 is not.
bool IsOnBoard(int square) {
  return (square & 0x88) == 0;
}

}  // namespace

OnlineGameDescription LobbyGameDescription() {
  OnlineGameDescription d;
  d.whiteRating = 1200;
  d.blackRating = 1200;
  d.flags = kKindFischer;
  d.minutes = 5;
  d.bonus = 3;
  d.whiteName = "white";
  d.blackName = "black";
  return d;
}

TimeControl OnlineTimeControl(std::uint32_t flags, std::int32_t minutes, std::int32_t bonus) {
  TimeControl control;
  switch (flags & kTimeKindMask) {
    case kKindMinutesPerGame:
      control.type = kTimeMinutesPerGameB;
      control.base = BoundedMs(minutes, 60000);
      break;
    case kKindFischer:
      control.type = kTimeFischer;
      control.base = BoundedMs(minutes, 60000);
      control.movesOrIncrement = BoundedMs(bonus, 1000);
      break;
    case kKindMovesInMinutes:
      control.type = kTimeMovesInMinutesB;
      control.base = BoundedMs(minutes, 60000);
      // Here the field is a number of moves, not a time, so it is clamped without a conversion to
      // milliseconds.
      control.movesOrIncrement = std::clamp(bonus, 0, 1000);
      break;
    case kKindSecondsPerMove:
      control.type = kTimeSecondsPerMove;
      // For this kind and the hourglass, `minutes` carries seconds: 30 gives 30,000 ms.
      control.base = BoundedMs(minutes, 1000);
      break;
    case kKindHourglass:
      control.type = kTimeHourglass;
      control.base = BoundedMs(minutes, 1000);
      break;
    default:
      control.type = kTimeInfiniteAnalysis;
      break;
  }
  return control;
}

GameRecord* CreateGameFromDescription(const OnlineGameDescription& description) {
  const TimeControl control =
      OnlineTimeControl(description.flags, description.minutes, description.bonus);
  const EngineSlot white =
      SlotOf(description.whiteName, description.whiteRating, kRoleWhite, control);
  const EngineSlot black =
      SlotOf(description.blackName, description.blackRating, kRoleBlack, control);
  GameRecord* game =
      CreateGame(kPlainGame, nullptr, &white, &black, nullptr, nullptr, nullptr, kWhite, 1, 0);
  if (game == nullptr) return nullptr;
  SetPlayerName(game, 1, white.name);
  SetPlayerName(game, 0, black.name);
  // Assigned, not added, so flags set during creation are replaced; the rated flags must therefore
  // follow this line.
  game->flags = kOnlineGame | kEnginesWait;
  if ((description.flags & kSessionRated) != 0) game->flags |= kRatedGame | kBindingClock;
  game->result = 0;
  game->notationStyle = NotationStyle();
  StartMoveTimer(*game);
  PauseClock(*game);
  game->onlineWord = DrawRandomId();
  return game;
}

bool IsPlayableStartBoard(const Board88& board) {
  int kings[2] = {-1, -1};
  int men[2] = {0, 0};
  for (int square = 0; square < 128; ++square) {
    if (!IsOnBoard(square)) continue;
    const int piece = board.sq[square];
    if (piece == 0) continue;
    const int colour = ColourOf(piece);
    // Rejects unknown colours and kinds before the counts below, which treat everything that is
    // not White as Black.
    if ((colour != kWhite && colour != kBlack) || KindOf(piece) > kPawn) return false;
    if ((piece & ~(kColourMask | 0x0F)) != 0) return false;
    // The shuffled starts put pawns on their own side's back rank, more than
    // eight of them or bishops of one square colour; never a pawn on the rank
    // where it promotes, nor more men than a side's 16.
    if (KindOf(piece) == kPawn && RowOf(square) == (colour == kWhite ? 0 : 7)) return false;
    // The king counts among the 16.
    if (++men[colour == kWhite ? 0 : 1] > 16) return false;
    if (KindOf(piece) == kKing) {
      int& seen = kings[colour == kWhite ? 0 : 1];
      if (seen >= 0) return false;
      seen = square;
    }
  }
  if (kings[0] < 0 || kings[1] < 0) return false;
  if (board.sq[kWhiteKingIndex] != kings[0] || board.sq[kBlackKingIndex] != kings[1]) return false;
  // A start board has no en passant square pending, and its castling rights fit in four bits.
  if (board.sq[kDoubleStepIndex] != kNoSquare || board.sq[kCastlingIndex] > 15) return false;
  for (int square = 0; square < 128; ++square)
    if (!IsOnBoard(square) && square > kCastlingIndex && board.sq[square] != 0) return false;
  // One side in check is accepted, since that side may be the one to move.
  return !(IsInCheck(board, kWhite) && IsInCheck(board, kBlack));
}

void SetSideKind(GameRecord* game, bool white, int kind) {
  SetPlayerKind(game, white ? 1 : 0, static_cast<std::int8_t>(kind));
}

}  // namespace qv
