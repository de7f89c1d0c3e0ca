// A correspondence game on the board, as the program plays it: the state of
// play (whose move, a move or a draw offer made and not yet confirmed), the
// plies the host had when the game was loaded, and the texts the games list
// and the submit command show. The record of the game on the board is the
// play's own copy, never a pointer into a list's rows, so a refill of the
// list cannot free it. Pure; main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "app/users.h"
#include "online/front/session_records.h"

namespace qv {

// CCPlay::state values.
inline constexpr int kCCDrawOffered = 20;  // Offer Draw: the offer goes with the next move
inline constexpr int kCCMoveSubmitted = 24;
inline constexpr int kCCUserToMove = 25;
inline constexpr int kCCNotUserToMove = 26;

// What the play keeps of the host's record of the game.
struct CCGameInfo {
  int gameId = 0;
  std::string opponentName;
  int opponentColour = 32;  // 16 the opponent has White
  int opponentRating = 0;
  int ownRating = 0;
  int status = 0;
  int rated = 0;
};

// The games list's text for a status, as the user (the colour other than
// opponentColour) reads it.
std::string CCGameStatusText(int status, int opponentColour);
// Whether the user has to act (move or answer a draw offer): such rows keep
// the list's own colours.
bool CCGameAwaitsUser(int status, int opponentColour);
// "%d:%02d:%02d" of a clock field.
std::string CCClockText(const std::array<int, 3>& clock);

// What Submit Move sees of the game on the board.
struct CCSubmitView {
  int state = kCCNotUserToMove;
  int mainLinePlies = 0;
  int cursorPly = 0;
  int loadedPlies = 0;
  bool inOnlineRoom = true;
  std::string resultText;  // the game's result text, empty while it runs
};
// The text Submit Move shows instead of sending; empty when the move may go.
std::string CCSubmitRefusal(const CCSubmitView& view);
// Whether Submit Move is offered: exactly one ply past the loaded position
// and no move on its way.
bool CCSubmitEnabled(int state, int cursorPly, int loadedPlies);

// Reset Board: the plies the game keeps, the loaded ones and, while it is
// on its way, the move submitted.
int CCResetKeepPlies(int state, int loadedPlies);

// The user's own correspondence statistics at the head of a getccgames
// reply: the rating, wins as White and as Black, draws as White and as
// Black, losses as White and as Black.
using CCStatistics = std::array<std::int32_t, 7>;
// The correspondence block of the user record's online blocks, and of the
// lobby's player record.
inline constexpr int kCCRatingBlock = 4;
// Replaces the block by one holding these values and zeros elsewhere;
// false, and the block untouched, when it already holds them.
bool StoreOwnCCStatistics(RatingCategory& block, const CCStatistics& statistics);
// The lobby record's row of the same (held to 16 bits).
void SetCCRatingEntry(RatingEntry& entry, const CCStatistics& statistics);

// The page of a list: 1-based, and the count (0 until one came).
struct CCPaging {
  int page = 1;
  int count = 0;
  enum Button { kFirst, kPrevious, kNext, kLast };
  // Moves the page; false (nothing to ask) at either end.
  bool Step(Button button);
};

struct CCPlay {
  std::optional<CCGameInfo> current;  // the game on the board, owned
  int state = kCCNotUserToMove;
  int loadedPlies = 0;
  // The result the submitted move gives the position (mate, a drawn
  // position), shown once the host has the move; 0 for none.
  int submittedResult = 0;
};
// The program's one correspondence play.
CCPlay& TheCCPlay();

}  // namespace qv
