// The coach's teach-mode marks as code strings: square lists ("e4d5") and
// arrow lists of five-character entries, a code letter and two squares
// ("Cb5c6"). The board view chooses the colours of the letters:
//   M  a capture that wins material, or in check lists an existing check
//   C  a capture of a defended piece, or the first leg of a pin or skewer
//   D  the second leg of a pin or skewer (pinned piece to the piece behind)
//   Y  a mating move
//   X  a checking move
//   N  a quiet move (the farthest in each direction; every move of a knight)
//   G  a recapture
// Every builder returns a fresh string and keeps its lists to itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chess/board.h"
#include "mentor/commentary/tactical_map.h"

namespace qv {

// For each square, the square of one piece of a colour that attacks it, 255
// when none. Rays stop at the first occupied square (which is included) but
// go through the enemy king, so the squares behind a checked king count as
// attacked; pawns attack their two forward diagonals.
using AttackMap = std::array<std::uint8_t, 128>;

// --- reading codes ---

// The 0x88 square of a two-character name "a1".."h8" (file letter in either
// case), -1 for anything else.
int SquareFromName(std::string_view name);
// The squares of a square list, in order; pairs that are not a-h/1-8 are
// skipped, a trailing odd character is ignored.
std::vector<int> ReadSquareList(std::string_view list);

struct ArrowCode {
  char letter = 0;
  int from = -1;
  int to = -1;
  bool operator==(const ArrowCode&) const = default;
};
// The arrows of an arrow list; entries whose squares are not a-h/1-8 are
// skipped, a trailing partial entry is ignored.
std::vector<ArrowCode> ReadArrowCodes(std::string_view list);

// --- square lists ---

void BuildAttackMap(const Board88& board, int colour, AttackMap& map);
// Every square colour attacks, in board order a8..h1.
std::string AttackedSquares(const Board88& board, int colour);
// Square lists of destinations are in board order a8..h1.
// Destinations of the legal moves of the piece on from (side's piece).
std::string LegalDestinations(const Board88& board, int side, int from);
// Destinations of side's legal moves that the other colour attacks, each once.
std::string DangerSquares(const Board88& board, int side);
// Destinations not attacked by the other colour (one per move, so a square
// several pieces reach repeats).
std::string SafeSquares(const Board88& board, int side);
// Of a square list, the farthest square in each of the eight directions from
// from (by the signs of the file and rank differences), in the order north,
// north-east, east, south-east, south, south-west, west, north-west. Names
// that are not a-h/1-8 are skipped.
std::string FarthestPerDirection(int from, std::string_view squares);

// Kinds of MapSquares and MapSquareTokens.
enum MapSquareKind : int {
  kMapKindDefended = 1,  // attacked (0x100 or 0x200) but not winnable
  kMapKindWinnable = 2,  // 0x001 or 0x400
  kMapKindPinned = 3,
  kMapKindSkewered = 4,
  kMapKindPassed = 5,
  kMapKindIsolated = 6,
  kMapKindPromotionReady = 7,
  kMapKindReplies = 10  // MapSquareTokens only: every attacked square through its replies
};

// The on-board squares of the map whose flags match the kind, a8..h1.
std::string MapSquares(const TacticalMap& map, int kind);
// One token per list link of the matching squares, each ended by ";": the
// link's origin (its pinner when it has no origin), the square itself unless
// it is an en-passant target, and the link's beyond square when set. Kinds 3
// and 4 list only links carrying both pinner and beyond; kind 10 reads the
// replies lists of attacked squares.
std::string MapSquareTokens(const TacticalMap& map, int kind);

// Both colours' threats, listed as kind 1 and kind 2.
std::string AttackedButDefendedSquares(const Board88& board);
std::string WinnableSquares(const Board88& board);
std::string PassedPawnSquares(const Board88& board);
std::string IsolatedPawnSquares(const Board88& board);
std::string PromotionReadySquares(const Board88& board);

// --- arrow lists ---

// Pins (skewers) of colour's pieces: "C" pinner to pinned, "D" pinned to the
// piece behind.
std::string PinArrows(const Board88& board, int colour);
std::string SkewerArrows(const Board88& board, int colour);
// The other side's captures of colour's pieces: "C" defended targets, "M"
// winnable ones, and "G" for each recapture.
std::string CaptureArrows(const Board88& board, int colour);
// side's checking ("X") and mating ("Y") moves. When the other side is in
// check already: only moves that add a checking piece, and "M" from each
// current checking piece to the king.
std::string CheckArrows(const Board88& board, int side);
// Every legal move of side: checks and mates as in CheckArrows; captures as
// "M" or "C", each followed by "D" from a pinned or skewered target to the
// piece behind (once per target); the farthest quiet move of each piece per
// direction (every move for knights) as "N".
std::string TacticalMoveArrows(const Board88& board, int side);

struct SelectionMarks {
  std::string safe;    // legal destinations the other colour does not attack
  std::string danger;  // legal destinations it attacks
  // The piece's moves coded as in TacticalMoveArrows (quiet ones in board
  // order).
  std::string arrows;
};
// The marks of the side's piece on from when the player lifts it.
SelectionMarks SelectionMoveMarks(const Board88& board, int side, int from);

}  // namespace qv
