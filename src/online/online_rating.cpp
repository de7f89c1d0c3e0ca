// Apart from the other sources of the library: the game layer's rating
// categories and the session's share their names.
#include "game/players/game_end_processing.h"
#include "online/online_game.h"

namespace qv {

int OnlineRatingAfterGame(int rating, int opponentRating, int games, int opponentGames, int score) {
  const auto atLeastThree = [](int n) { return static_cast<unsigned>(n < 3 ? 3 : n); };
  return RatingAfterGame(static_cast<unsigned>(rating), static_cast<unsigned>(opponentRating),
                         atLeastThree(games), atLeastThree(opponentGames), score);
}

void SetOnlineServiceConnected(std::function<bool()> connected) {
  GameEndHooks().IsServiceMode = std::move(connected);
}

}  // namespace qv
