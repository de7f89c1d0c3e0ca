// Challenging a player of the lobby from the Player List. The user who hosts
// a game that waits for its opponent (or a lesson) challenges into it at
// once; anyone else chooses the player as the challenge target: the Create
// game window opens with "Send Challenge", and the challenge goes out once
// the game it creates is the user's own session (the front's challenge task
// waits for it). Closing the window withdraws the challenge. Main thread
// only.
#pragma once

#include <cstdint>

namespace qv {

// Whether the Player List offers "Challenge" for that player: a listed
// player other than the user who is idle, watching, learning or
// challenging, outside the tournament area.
bool CanChallengeFromPlayerList(std::uint16_t playerId);
void ChallengeFromPlayerList(std::uint16_t playerId);

bool HasChallengeTarget();
// Forgets the target; with withdraw, its challenge that still waits for the
// user's game is dropped too.
void ForgetChallengeTarget(bool withdraw);

}  // namespace qv
