// The draw offer of the game room: the local player offers a draw to the
// opponent (a human beside them, a remote player or an engine).
#pragma once

namespace qv {

struct GameRecord;

// 0, or -1 for a null game.
int OfferDraw(GameRecord* game);

inline constexpr const char* kNotYourTurnText = "It's not your turn.";
inline constexpr const char* kDrawBeforeStartText =
    "You can't offer a draw before starting the game.";
inline constexpr const char* kDeclareDrawText = "Declare the game a draw?";
inline constexpr const char* kYourOpponentText = "Your opponent";
inline constexpr const char* kNoDrawText = "%s says \"No draw. Play on!\"";

}  // namespace qv
