#include "drills/endgame_positions.h"

#include "app/common_utils.h"
#include "drills/puzzle_builder.h"
#include "drills/tablebase_value.h"

namespace qv {
namespace {

// Queen placements of a plan against a Knight or a Rook before it starts again.
constexpr int kQueenTriesAgainstKnight = 10;
constexpr int kQueenTriesAgainstRook = 11;
// Rook placements of one plan against a Knight before it starts again.
constexpr int kRookTriesAgainstKnight = 64;
// Whole plans of a type that needs the tables before it gives up, whatever
// they answered: a bound for a probe that knows the positions but never finds
// one won.
constexpr int kTablePlanStarts = 5000;

struct Plan {
  Board88& board;
  int own;    // the attacker, to move
  int other;  // the defender
  const RandomBelowFn& random;
};

// Draws the piece anywhere, again and again while the test holds.
template <typename Test>
int PlaceWhile(Plan& plan, int piece, int firstRow, int lastRow, int firstColumn, int lastColumn,
               Test holds) {
  const Board88 saved = plan.board;
  for (;;) {
    const int square = PlaceRandomPiece(plan.board, piece, firstRow, lastRow, firstColumn,
                                        lastColumn, plan.random);
    if (square == kNoSquare || !holds(square)) return square;
    plan.board = saved;
  }
}

int PlaceAnywhereWhileDefenderInCheck(Plan& plan, int piece) {
  return PlaceWhile(plan, piece, 0, 7, 0, 7,
                    [&](int) { return IsInCheck(plan.board, plan.other); });
}

// The cleared board with the defending King in the middle.
int StartWithDefendingKing(Plan& plan) {
  ClearBoard(plan.board);
  return PlaceRandomPiece(plan.board, plan.other | kKing, 2, 5, 2, 5, plan.random);
}

// The defending piece of types 3 to 5: no check to the attacker, off the
// defending King's row and column (and, unless knightOnly, its rising
// diagonal), not next to it diagonally and out of the attacking King's reach.
int PlaceDefendingPiece(Plan& plan, int kind, int defendingKing, int attackingKing,
                        bool checkDiagonal) {
  return PlaceWhile(plan, plan.other | kind, 0, 7, 0, 7, [&](int square) {
    if (IsInCheck(plan.board, plan.own)) return true;
    if (RowOf(square) == RowOf(defendingKing) || FileOf(square) == FileOf(defendingKing))
      return true;
    if (checkDiagonal &&
        RowOf(square) + FileOf(square) == RowOf(defendingKing) + FileOf(defendingKing))
      return true;
    if (AttacksSquare(plan.board, kBishop, square, defendingKing, true)) return true;
    return KingDistance(attackingKing, square) <= 1;
  });
}

// The attacking piece of types 3 to 5 is fair when it gives no check, does not
// attack the defending piece, and the attacker has neither a mate in one nor a
// check that takes the piece or leaves it attacked.
bool FairAttackingPiece(Plan& plan, int square, int defendingPiece) {
  Board88& board = plan.board;
  if (IsInCheck(board, plan.other)) return false;
  if (PieceOnSquareAttacks(board, square, defendingPiece, false)) return false;
  const std::uint8_t defender = board[defendingPiece];
  MoveList moves;
  GenerateLegalMoves(board, moves, plan.own);
  for (MoveRecord& move : moves) {
    if (move.flags & kMoveMate) return false;
    if (!(move.flags & kMoveCheck)) continue;
    MakeMove(move, board);
    std::uint8_t last = kNoSquare;
    const bool wins = board[defendingPiece] != defender ||
                      FindAttackers(board, defendingPiece, plan.own, 1, last) > 0;
    UnmakeMove(move, board);
    if (wins) return false;
  }
  return true;
}

// Types 0, 1, 2 and 6: the material wins by itself.
void PlaceWinningMaterial(Plan& plan, int type) {
  StartWithDefendingKing(plan);
  PlaceAnywhereWhileDefenderInCheck(plan, plan.own | kKing);
  switch (type) {
    case kExerciseQueen:
      PlaceAnywhereWhileDefenderInCheck(plan, plan.own | kQueen);
      break;
    case kExerciseRook:
      PlaceAnywhereWhileDefenderInCheck(plan, plan.own | kRook);
      break;
    case kExerciseBishopKnight:
      PlaceAnywhereWhileDefenderInCheck(plan, plan.own | kBishop);
      PlaceAnywhereWhileDefenderInCheck(plan, plan.own | kKnight);
      break;
    default:  // kExerciseTwoBishops: one Bishop on each square colour
      for (const int parity : {1, 0}) {
        PlaceWhile(plan, plan.own | kBishop, 0, 7, 0, 7, [&](int square) {
          return IsInCheck(plan.board, plan.other) ||
                 (RowOf(square) + FileOf(square)) % 2 == parity;
        });
      }
      break;
  }
}

// Types 3 and 5: a Queen against a Knight or a Rook.
void PlaceQueenAgainstPiece(Plan& plan, int defendingKind) {
  const int tries = defendingKind == kKnight ? kQueenTriesAgainstKnight : kQueenTriesAgainstRook;
  for (;;) {
    const int king = StartWithDefendingKing(plan);
    const int attackingKing = PlaceAnywhereWhileDefenderInCheck(plan, plan.own | kKing);
    const int piece = PlaceDefendingPiece(plan, defendingKind, king, attackingKing, true);
    for (int i = 0; i < tries; ++i) {
      const int queen = PlaceRandomPiece(plan.board, plan.own | kQueen, 0, 7, 0, 7, plan.random);
      if (FairAttackingPiece(plan, queen, piece)) return;
      RemovePlacedPiece(plan.board, queen);
    }
  }
}

// Type 4: a Rook against a Knight, kept only when the tables call it won.
int PlaceRookAgainstKnight(Plan& plan, const EndgameProbe& probe) {
  int unanswered = 0;
  for (int start = 0; start < kTablePlanStarts; ++start) {
    const int king = StartWithDefendingKing(plan);
    const int attackingKing = PlaceAnywhereWhileDefenderInCheck(plan, plan.own | kKing);
    const int knight = PlaceDefendingPiece(plan, kKnight, king, attackingKing, false);
    for (int i = 0; i < kRookTriesAgainstKnight; ++i) {
      const int rook = PlaceRandomPiece(plan.board, plan.own | kRook, 0, 7, 0, 7, plan.random);
      int value = 0;
      if (!probe(plan.board, plan.own, value)) {
        if (++unanswered >= kEndgameTableAsks) return kEndgameTablesMissing;
        value = 0;
      }
      // A drawn (or, for the attacker, lost) position is no exercise.
      if (value <= 0) break;
      if (FairAttackingPiece(plan, rook, knight)) return kEndgamePositionMade;
      RemovePlacedPiece(plan.board, rook);
    }
  }
  return kEndgameTablesMissing;
}

// Types 7 and 8: King and one or two Pawns on their second rank.
int PlacePawnEnding(Plan& plan, int pawns, const EndgameProbe& probe) {
  int unanswered = 0;
  for (int start = 0; start < kTablePlanStarts; ++start) {
    ClearBoard(plan.board);
    PlaceRandomPiece(plan.board, plan.other | kKing, 2, 4, 2, 5, plan.random);
    PlaceRandomPiece(plan.board, plan.own | kKing, 6, 7, 2, 5, plan.random);
    for (int i = 0; i < pawns; ++i)
      PlaceRandomPiece(plan.board, plan.own | kPawn, 6, 6, 0, 7, plan.random);
    int value = 0;
    if (!probe(plan.board, plan.own, value)) {
      if (++unanswered >= kEndgameTableAsks) return kEndgameTablesMissing;
      continue;
    }
    if (value != 0) return kEndgamePositionMade;
  }
  return kEndgameTablesMissing;
}

}  // namespace

int GenerateEndgamePosition(int type, int side, Board88& board, const RandomBelowFn& random,
                            const EndgameProbe& probe) {
  if (type < 0 || type >= kExerciseTypeCount) return kEndgameBadType;
  Plan plan{board, side, OtherSide(side), random};
  switch (type) {
    case kExerciseQueenKnight:
      PlaceQueenAgainstPiece(plan, kKnight);
      return kEndgamePositionMade;
    case kExerciseQueenRook:
      PlaceQueenAgainstPiece(plan, kRook);
      return kEndgamePositionMade;
    case kExerciseRookKnight:
      return PlaceRookAgainstKnight(plan, probe);
    case kExercisePawn:
      return PlacePawnEnding(plan, 1, probe);
    case kExerciseTwoPawns:
      return PlacePawnEnding(plan, 2, probe);
    default:
      PlaceWinningMaterial(plan, type);
      return kEndgamePositionMade;
  }
}

int GenerateEndgamePosition(int type, int side, Board88& board) {
  return GenerateEndgamePosition(
      type, side, board, [](int n) { return RandomBelow(n); },
      [](const Board88& position, int sideToMove, int& value) {
        return TablebaseValue(position, sideToMove, value);
      });
}

EndgameVerdict JudgeEndgameValue(bool known, int value) {
  EndgameVerdict verdict;
  if (!known) return verdict;
  if (value > 9099) {
    verdict.kind = EndgameVerdict::kMate;
    verdict.mateIn = (10001 - value) / 2;
  } else if (value == 0) {
    verdict.kind = EndgameVerdict::kDrawn;
  }
  return verdict;
}

}  // namespace qv
