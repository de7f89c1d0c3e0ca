// Challenging a player of the lobby from the Player List. The user who hosts
// a game that waits for its opponent (or a lesson) challenges into it at
// once; anyone else chooses the player as the challenge target: the Create
// game window opens with "Send Challenge", and the challenge goes out once
// the game it creates is the user's own session (the front's challenge task
// waits for it). Closing the window withdraws the challenge. A player who
// already hosts a listed game is first offered as a game to join. Main
// thread only.
#pragma once

#include <cstdint>

namespace qv {

struct NetMenuServices;

// Whether the Player List offers "Challenge" for that player: a listed
// player other than the user who is idle, watching, learning or
// challenging, outside the tournament area.
bool CanChallengeFromPlayerList(std::uint16_t playerId);
// A player who hosts a game of the Online Games page is not challenged at
// once: the user is asked whether to join that game or to send the
// challenge anyway (a simultaneous exhibition whose rating range refuses
// the user is not offered and the challenge goes on).
void ChallengeFromPlayerList(std::uint16_t playerId);
// The challenge itself, whatever the player hosts: the "Send Challenge"
// answer.
void SendPlayerListChallenge(std::uint16_t playerId);
// The join-or-challenge question's answers, for the session controller.
void FillHostedGameAnswers(NetMenuServices& services);

bool HasChallengeTarget();
// Forgets the target; with withdraw, its challenge that still waits for the
// user's game is dropped too.
void ForgetChallengeTarget(bool withdraw);

}  // namespace qv
