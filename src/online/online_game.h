// The games a LAN room shows: the idle lobby board and a session's game, made
// from a description of the session (names, ratings, time control). The
// time control's base is bounded, so that no session's minutes overflow the
// clocks, and a shuffle variant's start board from the host is played only
// when it is a position the game can stand on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "chess/board.h"
#include "chess/clock_image.h"

namespace qv {

struct GameRecord;

struct OnlineGameDescription {
  std::uint32_t whiteRating = 0;
  std::uint32_t blackRating = 0;
  std::uint32_t flags = 0;  // the session's: low 6 bits the time-control kind, 0x100 rated
  std::int32_t minutes = 0;
  std::int32_t bonus = 0;
  std::string whiteName;
  std::string blackName;
  bool whitePresent = false;
  bool blackPresent = false;
};

// The lobby's idle board: Fischer Time 5 minutes + 3 seconds, unrated,
// "white" and "black" rated 1200.
OnlineGameDescription LobbyGameDescription();

// The longest base time a session may give (a day).
inline constexpr std::int64_t kMaxOnlineBaseMs = 24LL * 3600 * 1000;

// The player time control of a session's kind, minutes and bonus; minutes
// and bonus out of range are held to the bounds.
TimeControl OnlineTimeControl(std::uint32_t flags, std::int32_t minutes, std::int32_t bonus);

// A new game for the description, both players at this computer, the clocks
// standing until the game begins; null when it cannot be made. Its unique id
// (`onlineWord`) is drawn at random.
GameRecord* CreateGameFromDescription(const OnlineGameDescription& description);

// A host's start board: every square empty or a piece, one king a side where
// its index bytes say, at most 16 men a side, no pawn on the rank where it
// promotes, not both kings in check. The squares and the four state bytes
// are all it may carry.
bool IsPlayableStartBoard(const Board88& board);

// The rating after a game of the score (0 loss, 1 win, 2 draw), each side's
// games counted as at least three.
int OnlineRatingAfterGame(int rating, int opponentRating, int games, int opponentGames, int score);
// Tells the game layer's end processing when the online service is
// connected: the service rates its own games, so the game layer then moves
// only a correspondence game's rating.
void SetOnlineServiceConnected(std::function<bool()> connected);

// Sets a side's player kind (engine_slot.h); white true for White.
void SetSideKind(GameRecord* game, bool white, int kind);

}  // namespace qv
