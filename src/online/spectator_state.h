// The game state a spectator who joins a running game is sent, and its
// replay on the spectator's board. The host keeps the game's moves and
// events in order (`CNetMenuInterface::SpectatorMoves`); a late spectator is
// sent that list with the clock of the side to move, and replays it on a
// fresh game: every move is held to the rules of the position it is played
// in (a move the position does not allow ends the replay and is reported),
// and an event record (a draw, a resignation, a loss on time) gives the
// game's result.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "online/front/chess_message_rules.h"

namespace qv {

struct GameRecord;

// The result an event record gives: 9 draw by agreement, 10/11 White/Black
// resigned, 12/13 White/Black lost on time; 0 for a move.
int SpectatorEventResult(std::uint16_t flags);

// The state of game for a spectator: the records, and the clock of the side
// to move as the time it has run (now minus its move's start and pauses)
// and the age of its pause (-1 while it runs).
SpectatorState SpectatorStateOf(const GameRecord& game, std::span<const MoveWire> records,
                                std::uint32_t now);

struct SpectatorReplay {
  int played = 0;        // moves played on the game
  int result = 0;        // the event record's result, 0 without one
  bool illegal = false;  // a move the position does not allow stopped the replay
};

// Plays the records on game, each move checked; stops at an event record.
SpectatorReplay ReplaySpectatorRecords(GameRecord* game, std::span<const MoveWire> records);

// Sets the clock of the side to move as the host's: its move began elapsed
// ms before now, paused pauseAge ms ago (-1: running).
void RestoreSpectatorClock(GameRecord& game, std::int32_t elapsed, std::int32_t pauseAge,
                           std::uint32_t now);

}  // namespace qv
