// The move feature record: what one move changes on the board, in terms a
// commentator can put into words. It compares the tactical map before the
// move with the map after it; the sentence builders and the move explanation
// read only this record.
#pragma once

#include <array>
#include <cstdint>

#include "chess/board.h"
#include "mentor/commentary/tactical_map.h"

namespace qv {

// Every list of the record holds at most this many entries; a further one is
// dropped.
inline constexpr int kFeatureListSize = 7;

// Squares (0x88) of pieces or pawns.
struct FeatureSquares {
  std::uint8_t count = 0;
  std::array<std::uint8_t, kFeatureListSize> squares{};

  // Appends; false (nothing written) when the list is full.
  bool Add(int square);
  bool Contains(int square) const;
};

// Pinned or skewered pieces with the piece that pins them and the one behind.
struct FeaturePins {
  std::uint8_t count = 0;
  std::array<std::uint8_t, kFeatureListSize> squares{};
  std::array<std::uint8_t, kFeatureListSize> pinners{};
  std::array<std::uint8_t, kFeatureListSize> beyond{};

  bool Add(int square, int pinner, int behind);
};

// Squares are Board88 indexes, 255 none. "Own" is the side that moves,
// "enemy" the other. A default record is the empty template.
struct MoveFeatures {
  // Enemy squares the mover could now win by a capture and could not before,
  // with how many capturing moves hit each.
  std::uint8_t threatTargetCount = 0;
  std::array<std::uint8_t, kFeatureListSize> threatTargets{};
  std::array<std::uint8_t, kFeatureListSize> threatAttackers{};
  // The capturing moves behind those threats, one entry per move.
  std::uint8_t threatMoveCount = 0;
  std::array<std::uint8_t, kFeatureListSize> threatFrom{};
  std::array<std::uint8_t, kFeatureListSize> threatTo{};
  bool discoveredCheck = false;  // check by a piece other than the moved one (not castling)

  FeatureSquares saved;  // own pieces winnable before and not after, still standing
  // A winnable own piece stepped (no capture) to a square attacked but safe.
  bool movedToDefended = false;
  bool movedToSafety = false;      // ... to a square not attacked
  FeaturePins pinsNoFreeMove;      // enemy pieces newly pinned, with no harmless move left
  FeaturePins pinsFreeMove;        // enemy pieces newly pinned that still have one
  FeaturePins skewers;             // enemy pieces newly skewered (squares, attackers, beyond)
  FeatureSquares unpinnedOwn;      // own pieces (not the moved one) no longer pinned
  FeatureSquares trapped;          // enemy pieces (not pawns or king) no longer rescuable
  bool checkAgainstCheck = false;  // the mover was in check and the move gives check
  bool mateThreat = false;         // not a check, and a second move of the mover would mate
  MoveRecord mateThreatMove;       // that second move
  std::uint8_t blockadedPawn = kNoSquare;     // enemy pawn the moved piece now stands in front of
  FeatureSquares newPassed;                   // own pawns that became passed
  std::uint8_t promotionReady = kNoSquare;    // own pawn that became promotion-ready
  std::uint8_t promotionStopped = kNoSquare;  // enemy pawn no longer promotion-ready
  bool mates = false;
  bool stalemates = false;
  bool knightOffRim = false;  // a knight off its home square leaves the edge
  bool queenOffCorner = false;
  bool ownShortCastleOpened = false;
  bool ownLongCastleOpened = false;
  bool enemyShortCastleClosed = false;
  bool enemyLongCastleClosed = false;
  bool onlyOpenFile = false;     // a queen or rook goes to the one file with no piece on it
  FeatureSquares enemyIsolated;  // enemy pawns that became isolated
  bool fianchetto = false;
  std::uint8_t rookBehindPasser = kNoSquare;  // the passed pawn the rook now stands behind
  std::uint8_t passerAdvancedTo = kNoSquare;  // a passed pawn's destination (not promoting)
  bool kingMove = false;

  // Drawbacks.
  FeatureSquares ownHanging;   // own pieces newly winnable: the moved piece first
  FeatureSquares ownIsolated;  // own pawns that became isolated
  FeaturePins ownPinned;       // own pieces (not the moved one) newly pinned
  FeatureSquares enemyPassed;  // enemy pawns that became passed
  FeatureSquares enemyUnpinned;
  bool knightToRim = false;
  bool queenToCorner = false;

  // Adds a threat move onto target (a new target or one more attacker of a
  // listed one); entries beyond the lists' room are dropped.
  void AddThreat(int from, int target);
};

// Describes move (a legal move of the piece on its from-square, flags as the
// generator gives them) played on board. before is the full map of board
// (BuildTacticalMap with the mover to move). after is rebuilt here: the map of
// the position after the move for both colours, with the rescuable pieces of
// the enemy and the castling entries. record is reset to the template first.
// A mate or stalemate fills only that flag and leaves after cleared.
void BuildMoveFeatures(const Board88& board, const MoveRecord& move, const TacticalMap& before,
                       TacticalMap& after, MoveFeatures& record);

}  // namespace qv
