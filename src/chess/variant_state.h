// The state of the variant game in play (one at a time, process-wide) and the
// counters of it that the online session record carries to the peers.
#pragma once

#include <cstdint>
#include <vector>

#include "chess/board.h"

namespace qv {

// One piece in a crazyhouse hand: where it was captured and its kind.
struct HandRecord {
  std::uint8_t square = 0;
  std::uint8_t kind = 0;
};

struct VariantState {
  // Two moves a turn (types 6, 7).
  int turnMoves = 0;   // moves made in the current turn; 2 = the turn is over
  int checkTurns = 0;  // turns cut short by a check
  int firstTurn = 1;   // type 7: White's single-move first turn is still to come

  // Progressive sequences (types 8, 9, 10).
  std::uint8_t sequenceLength = 1;
  std::uint8_t movesMade = 0;
  std::uint8_t sequenceSide = kWhite;
  std::uint8_t moveAllowed = 1;
  std::uint8_t checkedAtStart = 0;  // type 8: the mover moved while in check

  // English progressive (type 10): per square, owner colour << 8 | moves of
  // the piece in the current sequence; level is the count of the piece that
  // moved last.
  std::uint16_t moveCounts[120] = {};
  std::uint8_t level = 1;

  // Pocket knight (types 11, 12): one pocket, the local player's. pocketUsed:
  // a knight has gone into the pocket in this game (type 11's first move must
  // put one there); markedSquare: the square of the knight that came out.
  int pocketKnight = 0;
  bool pocketUsed = false;
  std::uint8_t markedSquare = kNoSquare;

  // Crazyhouse (type 13): counts indexed by colour | kind, lists per side
  // (0 White, 1 Black) in capture order.
  int handCount[0x26] = {};
  std::vector<HandRecord> hand[2];

  // Three checks (type 15): checks received, 0 White, 1 Black.
  int checksReceived[2] = {};
};

// The variant counters in the active online session's record. The online
// session fills and reads it; outside an online game the rules copy their
// counters into it after each move.
struct VariantSessionRecord {
  std::uint8_t hostPlaysWhite = 1;  // the session's colour flag
  int turnMoves = 0;
  int checkTurns = 0;
  std::uint8_t movesMade = 0;
  std::uint8_t sequenceLength = 1;
  std::uint8_t sequenceSide = kWhite;
};

}  // namespace qv
