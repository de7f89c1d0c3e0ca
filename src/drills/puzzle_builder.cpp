/*
 * Builds puzzle positions by staged random search and supplies the attack, pin and mate tests for
 * it. Each puzzle kind has a plan whose step works on the stage held in PuzzleSearch; AdvanceStage
 * moves on, retries or backs out a stage, and GeneratePuzzlePosition runs one step per call until
 * the search completes or fails. BuildPuzzlePosition repeats whole searches up to a given number
 * of starts. The board's off-board bytes carry the King squares and the puzzle's answer, so code
 * that places or removes a King must keep those bytes in step.
 */
#include "drills/puzzle_builder.h"

#include <cstdlib>

#include "drills/puzzle_plans.h"
#include "game/game_result.h"

namespace qv {

namespace {

// Steps on a board with 16 indices to a row, of which 8 are real squares: -16 is one row up,
// towards the eighth rank, and 17 is one row down and one column right. A step over the edge lands
// on an index that OnBoard rejects.
constexpr int kStraight[4] = {-16, 1, 16, -1};
constexpr int kDiagonal[4] = {-15, 17, 15, -17};
constexpr int kAllDirections[8] = {-16, 1, 16, -1, -15, 17, 15, -17};
constexpr int kKnightSteps[8] = {-31, 18, 31, -18, -14, 33, 14, -33};

struct Directions {
  const int* steps;
  int count;
};

// Rook rays straight, Bishop rays diagonal, every other kind all eight.
Directions DirectionsOf(int kind) {
  if (kind == kRook) return {kStraight, 4};
  if (kind == kBishop) return {kDiagonal, 4};
  return {kAllDirections, 8};
}

const PuzzlePlan& PlanOf(int kind) {
  switch (kind) {
    case kPuzzleHungPiece:
      return HungPiecePlan();
    case kPuzzleFork:
      return ForkPlan();
    case kPuzzleCheck:
      return CheckPlan();
    case kPuzzleMateInOne:
      return MateInOnePlan();
    case kPuzzleMateInTwo:
      return MateInTwoPlan();
    case kPuzzleAvoidMate:
      return AvoidMatePlan();
    case kPuzzleMoveToSafety:
      return MoveToSafetyPlan();
    default:
      return PinPlan();
  }
}

// The mate tests run three levels deep; one list per level keeps the large
// lists off the stack and out of the hot loops' constructors.
MoveList& ScratchList(int level) {
  // The level must be 0 to 2, and a nested search must use a higher level than its caller, or it
  // would overwrite the list the caller is still walking. The public tests start at level 0, so
  // they must not be called from inside one another's loops.
  thread_local MoveList lists[3];
  return lists[level];
}

bool HasMatingMoveAt(Board88& board, int side, int level) {
  MoveList& moves = ScratchList(level);
  GenerateLegalMovesUnmarked(board, moves, side);
  const int other = OtherSide(side);
  for (MoveRecord& move : moves) {
    MakeMove(move, board);
    // The check test comes first, so the search for a legal reply runs only after checking moves.
    // The move is taken back before the result is used, which leaves the board as it was on every
    // return.
    const bool mate = IsInCheck(board, other) && !HasAnyLegalMove(board, other);
    UnmakeMove(move, board);
    if (mate) return true;
  }
  return false;
}

bool AllRepliesAllowMateAt(Board88& board, int side, int level) {
  MoveList& moves = ScratchList(level);
  GenerateLegalMovesUnmarked(board, moves, side);
  // Without this, a side already mated or stalemated would pass, as there would be no reply to
  // disprove the mate.
  if (moves.count == 0) return false;
  for (MoveRecord& move : moves) {
    MakeMove(move, board);
    const bool mate = HasMatingMoveAt(board, OtherSide(side), level + 1);
    UnmakeMove(move, board);
    if (!mate) return false;
  }
  return true;
}

// The start position's men on their squares, whatever the off-board bytes
// (a built board carries its answer there and no castling rights).
bool HasInitialPlacement(const Board88& board) {
  Board88 initial;
  SetInitialPosition(initial);
  for (int square = 0; square < 128; ++square)
    if (OnBoard(square) && board[square] != initial[square]) return false;
  return true;
}

}  // namespace

// Reads only the marks in the list and tests no mate itself, so the moves must come from a
// generator that sets kMoveMate.
bool AnyMateFlagged(const MoveList& moves) {
  for (const MoveRecord& move : moves)
    if (move.flags & kMoveMate) return true;
  return false;
}

void RemovePlacedPiece(Board88& board, int square) {
  if (square < 0 || (square & 0x88) != 0) return;
  const int piece = board[square];
  board[square] = 0;
  if (piece == 0 || KindOf(piece) != kKing) return;
  const int index = ColourOf(piece) == kWhite ? kWhiteKingIndex : kBlackKingIndex;
  // The King byte changes only if it points at the square just emptied; a King of the same colour
  // recorded elsewhere keeps its entry.
  if (board[index] != square) return;
  // An exercise King tried beside the real one gives the byte back to it.
  board[index] = kNoSquare;
  for (int at = 0; at < 128; ++at)
    if (OnBoard(at) && board[at] == piece) board[index] = static_cast<std::uint8_t>(at);
}

bool AdvanceStage(PuzzleSearch& search, Board88& board, bool ok, int next) {
  const int stage = search.stage;
  ++search.tries[stage];
  ++search.totals[stage];
  // With a limit of 3, the fourth call in a stage backs out even when ok is true. The stage backed
  // into keeps its tries, so repeated retreats use up its limit as well, and the search finally
  // fails at stage 0 instead of running for ever.
  if (search.tries[stage] > PlanOf(search.kind).limits[stage]) {
    RemovePlacedPiece(board, search.squares[stage]);
    if (stage == 0) {
      search.stage = kPuzzleFailed;
      return false;
    }
    search.stage = stage - 1;
    // The stage backed into draws again on the next call.
    RemovePlacedPiece(board, search.squares[stage - 1]);
    return false;
  }
  if (ok) {
    search.stage = next;
    // Entering a stage from the front gives it a full set of tries. A next at or beyond
    // kPuzzleStageCount has no counter to reset.
    if (next < kPuzzleStageCount) search.tries[next] = 0;
    return true;
  }
  RemovePlacedPiece(board, search.squares[stage]);
  return false;
}

int PlaceRandomPiece(Board88& board, int piece, int firstRow, int lastRow, int firstColumn,
                     int lastColumn, const RandomBelowFn& random) {
  // The draw below would never end on a full range.
  bool anyEmpty = false;
  for (int row = firstRow; row <= lastRow && !anyEmpty; ++row)
    for (int column = firstColumn; column <= lastColumn; ++column)
      if (board[SquareOf(row, column)] == 0) {
        anyEmpty = true;
        break;
      }
  // A full range leaves the board unchanged, so the caller has to expect kNoSquare.
  if (!anyEmpty) return kNoSquare;
  int square = 0;
  do {
    // Both bounds are included: rows 1 to 6 give 1 + random(6), which keeps a Pawn off both back
    // ranks.
    const int row = firstRow + random(lastRow - firstRow + 1);
    const int column = firstColumn + random(lastColumn - firstColumn + 1);
    square = SquareOf(row, column);
  } while (board[square] != 0);
  board[square] = static_cast<std::uint8_t>(piece);
  if (KindOf(piece) == kKing) {
    board[ColourOf(piece) == kWhite ? kWhiteKingIndex : kBlackKingIndex] =
        static_cast<std::uint8_t>(square);
  }
  return square;
}

// Asks whether the piece code would attack to if it stood on from; what from really holds is not
// read. With through set, a ray passes enemy men and stops only at its own colour: a Rook on a1
// then reaches a8 past an enemy Knight on a4.
bool AttacksSquare(const Board88& board, int code, int from, int to, bool through) {
  if (!OnBoard(from) || !OnBoard(to)) return false;
  const int kind = KindOf(code);
  const int colour = ColourOf(code);
  if (kind > kPawn) return false;
  if (kind == kPawn) {
    if (colour == kWhite) return to == from - 17 || to == from - 15;
    return to == from + 15 || to == from + 17;
  }
  if (kind == kKnight) {
    for (const int step : kKnightSteps)
      if (to == from + step) return true;
    return false;
  }
  const Directions directions = DirectionsOf(kind);
  for (int d = 0; d < directions.count; ++d) {
    const int step = directions.steps[d];
    for (int square = from + step; OnBoard(square); square += step) {
      // Tested before the blockers, so an occupied target counts as attacked, whichever colour
      // stands on it.
      if (square == to) return true;
      if (through) {
        if (ColourOf(board[square]) == colour) break;
      } else if (board[square] != 0) {
        break;
      }
      if (kind == kKing) break;
    }
  }
  return false;
}

bool PieceOnSquareAttacks(const Board88& board, int from, int to, bool through) {
  if (!OnBoard(from)) return false;
  return AttacksSquare(board, board[from], from, to, through);
}

// The larger of the two differences is the number of King moves on an empty board: e4 to g5 is one
// row and two columns, so 2.
int KingDistance(int a, int b) {
  const int rows = std::abs(RowOf(a) - RowOf(b));
  const int columns = std::abs(FileOf(a) - FileOf(b));
  return rows > columns ? rows : columns;
}

// Tests the squares next to the King, not the King's own square; a King in the corner has only
// three.
bool AttacksKingZone(const Board88& board, int square, int kingSquare, bool through) {
  if (!OnBoard(kingSquare)) return false;
  for (const int step : kAllDirections) {
    const int next = kingSquare + step;
    if (OnBoard(next) && PieceOnSquareAttacks(board, square, next, through)) return true;
  }
  return false;
}

// The board must be the position before the moves, because the mover's kind is read from
// move.from. Limits of 1..1 for the same kind and 0..0 for others accept exactly one counting
// move, made by pieceKind.
bool CountCheckingMoves(const Board88& board, const MoveList& moves, int pieceKind, bool mates,
                        int minSame, int maxSame, int minOther, int maxOther) {
  const int count = moves.count;
  int same = 0;
  int other = 0;
  for (const MoveRecord& move : moves) {
    const bool counts = mates ? (move.flags & kMoveMate) != 0 : (move.flags & kMoveCheck) != 0;
    if (counts) {
      if (board[move.from] != 0 && KindOf(board[move.from]) == pieceKind)
        ++same;
      else
        ++other;
    }
    if (same > maxSame || other > maxOther) return false;
    // A limit beyond the list cannot be exceeded: the minimum settles it.
    if (maxSame > count && same >= minSame) return true;
    if (maxOther > count && other >= minOther) return true;
  }
  return same >= minSame && other >= minOther;
}

bool HasMatingMove(Board88& board, int side) {
  return HasMatingMoveAt(board, side, 0);
}

bool AllRepliesAllowMate(Board88& board, int side) {
  return AllRepliesAllowMateAt(board, side, 0);
}

bool FindOnlySafeMove(Board88& board, int side, int& from, int& to) {
  MoveList& moves = ScratchList(0);
  GenerateLegalMovesUnmarked(board, moves, side);
  int found = 0;
  for (MoveRecord& move : moves) {
    MakeMove(move, board);
    const bool safe = !HasMatingMoveAt(board, OtherSide(side), 1);
    UnmakeMove(move, board);
    if (!safe) continue;
    // Written at the first safe move, before a second one can turn the answer to false, so from
    // and to mean something only when the result is true.
    from = move.from;
    to = move.to;
    if (++found > 1) return false;
  }
  return found == 1;
}

bool PinsFromSquare(const Board88& board, int code, int square) {
  if (!OnBoard(square)) return false;
  const int colour = ColourOf(code);
  const Directions directions = DirectionsOf(KindOf(code));
  for (int d = 0; d < directions.count; ++d) {
    const int step = directions.steps[d];
    int first = -1;  // kind of the first enemy piece met, -1 none yet
    for (int at = square + step; OnBoard(at); at += step) {
      const int piece = board[at];
      if (piece == 0) continue;
      if (ColourOf(piece) == colour) break;
      const int kind = KindOf(piece);
      if (kind == kPawn) break;
      if (first < 0) {
        if (kind == kKing) continue;  // a King in front is passed over
        first = kind;
        continue;
      }
      // The piece behind the first one: a pin when it is worth as much or more.
      if (kind <= first) return true;
      break;
    }
  }
  return false;
}

bool HasOtherPinningMove(const Board88& board, int from, int excluded) {
  if (!OnBoard(from)) return false;
  const int code = board[from];
  const int colour = ColourOf(code);
  const Directions directions = DirectionsOf(KindOf(code));
  for (int d = 0; d < directions.count; ++d) {
    const int step = directions.steps[d];
    for (int at = from + step; OnBoard(at); at += step) {
      if (ColourOf(board[at]) == colour) break;
      // The piece still stands on from during the test, so a ray running back from at ends there
      // as at any man of its own colour.
      if (at != excluded && PinsFromSquare(board, code, at)) return true;
    }
  }
  return false;
}

bool PuzzlePositionAcceptable(const Board88& board, int side) {
  if (MaterialCensus(board) != 0) return false;
  if (HasInitialPlacement(board)) return false;
  // The generator works on a copy, and the answer squares are read from the untouched board.
  Board88 copy = board;
  MoveList& moves = ScratchList(0);
  GenerateLegalMoves(copy, moves, side);
  for (const MoveRecord& move : moves) {
    if (move.from == board[kPuzzleAnswerFromIndex] && move.to == board[kPuzzleAnswerToIndex])
      return true;
  }
  return false;
}

int GeneratePuzzlePosition(PuzzleSearch& search, int continueFlag, int kind, int side,
                           int pieceKind, Board88& board) {
  // An unknown kind also answers that the search goes on, so a caller looping until the end must
  // check the range first, as BuildPuzzlePosition does.
  if (kind < 0 || kind >= kPuzzleKindCount) return kPuzzleStepGoesOn;
  const PuzzlePlan& plan = PlanOf(kind);
  // Going on with a search of another kind (or none) starts this one afresh.
  if (continueFlag == 0 || search.kind != kind) {
    search.kind = kind;
    search.side = side;
    search.stage = 0;
    search.tries.fill(0);
    search.totals.fill(0);
    search.squares.fill(kNoSquare);
    // Anything above Knight asks for a random piece; for a pin, Draw(search, 3) + 1 gives 1 to 3:
    // Queen, Rook or Bishop.
    if (pieceKind > kKnight) {
      // A Knight cannot pin.
      search.piece = kind == kPuzzlePin ? Draw(search, 3) + 1 : DrawPieceKind(search);
    } else {
      search.piece = pieceKind;
    }
    if (plan.start != nullptr) plan.start(search);
  }
  if (search.stage == kPuzzleFailed || search.stage == kPuzzleComplete) return search.stage;

  plan.step(search, board);

  if (plan.totalsEveryStep) search.completedTotals = search.totals;
  if (search.stage == kPuzzleComplete) {
    search.completedTotals = search.totals;
    if (plan.acceptanceTest && !PuzzlePositionAcceptable(board, search.side)) {
      // Built again from the first stage, the tries still counting.
      search.stage = 0;
      return kPuzzleStepGoesOn;
    }
  }
  if (search.stage == kPuzzleComplete || search.stage == kPuzzleFailed) return search.stage;
  return kPuzzleStepGoesOn;
}

bool BuildPuzzlePosition(PuzzleSearch& search, int kind, int side, int pieceKind, Board88& board,
                         int maxStarts) {
  if (kind < 0 || kind >= kPuzzleKindCount) return false;
  for (int start = 0; start < maxStarts; ++start) {
    // The flag 0 discards the state of the previous start; the loop then passes 1 to continue the
    // same search.
    int result = GeneratePuzzlePosition(search, 0, kind, side, pieceKind, board);
    while (result == kPuzzleStepGoesOn)
      result = GeneratePuzzlePosition(search, 1, kind, side, pieceKind, board);
    if (result == kPuzzleComplete) return true;
  }
  return false;
}

}  // namespace qv
