// The puzzle position builder: every tactic drill and puzzle-room position is
// built at random, piece by piece, so that it has exactly the property the
// exercise asks for and, as far as the builder can tell, one answer only.
//
// A build is driven one step at a time (GeneratePuzzlePosition with continue
// 0, then 1 until it answers 99, starting afresh after 98), so that a worker
// can look at its stop flag between steps. Each build keeps its staged search
// in a PuzzleSearch of its own, with the random source it was given: a seeded
// source gives the same positions again. The finished board carries the answer
// in its off-board bytes 12 and 13 (from and to square) and the kind in 14.
//
// The eight kinds' stage plans are in puzzle_kind_*.cpp behind one table
// (puzzle_plans.h); this unit holds what they share: the step, backing up,
// random placement, the attack, mate, safety and pin tests and the final
// acceptance test.
#pragma once

#include <array>
#include <cstdint>

#include "chess/board.h"
#include "chess/variants.h"

namespace qv {

enum PuzzleKind : int {
  kPuzzleHungPiece = 0,
  kPuzzleFork = 1,
  kPuzzleCheck = 2,
  kPuzzleMateInOne = 3,
  kPuzzleMateInTwo = 4,
  kPuzzleAvoidMate = 5,
  kPuzzleMoveToSafety = 6,
  kPuzzlePin = 7,
  kPuzzleKindCount = 8
};

// The answer record in a built board's off-board bytes.
constexpr int kPuzzleAnswerFromIndex = 12;
constexpr int kPuzzleAnswerToIndex = 13;
constexpr int kPuzzleKindIndex = 14;

// Step results and the stage values they come from.
constexpr int kPuzzleStepGoesOn = 0;
constexpr int kPuzzleFailed = 98;
constexpr int kPuzzleComplete = 99;

constexpr int kPuzzleStageCount = 20;
// A piece byte above Knight asks for a drawn exercise piece.
constexpr int kPuzzleRandomPiece = 5;

// One build's staged search.
struct PuzzleSearch {
  explicit PuzzleSearch(RandomBelowFn randomBelow) : random(std::move(randomBelow)) {}

  RandomBelowFn random;
  int kind = -1;  // -1 until a fresh start
  int side = kWhite;
  int piece = kQueen;  // the exercise piece kind in force
  int stage = 0;
  std::array<int, kPuzzleStageCount> tries{};
  std::array<int, kPuzzleStageCount> totals{};
  std::array<std::uint8_t, kPuzzleStageCount> squares{};
  // Kind-specific draws made at a fresh start: the victim kind of a hung
  // piece, the supporting kinds of a mate in two.
  std::array<int, 3> drawn{kQueen, kRook, kBishop};
  // Move to safety: the exercise piece's moves and the chosen safe square.
  MoveList pieceMoves;
  int safeSquare = kNoSquare;
  // The totals of the last completed position, for anyone who wants to see
  // how hard a build was.
  std::array<int, kPuzzleStageCount> completedTotals{};
};

// One step of a build. With continueFlag 0 the search starts afresh for the
// kind; with 1 it goes on. Answers 0 (call again), 98 (failed) or 99
// (complete, in board). A kind outside 0..7 answers 0 and does nothing.
int GeneratePuzzlePosition(PuzzleSearch& search, int continueFlag, int kind, int side,
                           int pieceKind, Board88& board);

// Counts a try at the current stage and moves on, stays or backs up; true
// when the search advanced to next.
bool AdvanceStage(PuzzleSearch& search, Board88& board, bool ok, int next);
// Takes a stage's piece off (nothing for a stage that placed nothing).
void RemovePlacedPiece(Board88& board, int square);

// Draws row then column in the ranges until the square is empty and puts the
// piece there (a king also gets its king-square byte). Answers the square, or
// 255 (placing nothing) when the range has no empty square.
int PlaceRandomPiece(Board88& board, int piece, int firstRow, int lastRow, int firstColumn,
                     int lastColumn, const RandomBelowFn& random);

// Whether a piece of this code standing on from would attack to. Plain mode
// stops a ray at any piece; through mode only at a piece of the code's own
// colour bits (so a bare kind stops at the first empty square).
bool AttacksSquare(const Board88& board, int code, int from, int to, bool through);
bool PieceOnSquareAttacks(const Board88& board, int from, int to, bool through);
int KingDistance(int a, int b);
bool AttacksKingZone(const Board88& board, int square, int kingSquare, bool through);

// Counts the moves of a marked legal list flagged mate (mates) or check, by
// whether their piece is of the given kind, against the limits.
bool CountCheckingMoves(const Board88& board, const MoveList& moves, int pieceKind, bool mates,
                        int minSame, int maxSame, int minOther, int maxOther);
// Whether the side has a legal move that mates.
bool HasMatingMove(Board88& board, int side);
// The side has a legal move, and every one of them can be answered by a mate.
bool AllRepliesAllowMate(Board88& board, int side);
// Exactly one legal move of the side leaves the other side without a mate in
// one; from and to get the last such move found.
bool FindOnlySafeMove(Board88& board, int side, int& from, int& to);
// Whether a piece of this code on the square would pin an enemy piece to a
// more valuable one (or to the King).
bool PinsFromSquare(const Board88& board, int code, int square);
// Whether the piece on from could move to a square (other than excluded) from
// which it would pin.
bool HasOtherPinningMove(const Board88& board, int from, int excluded);

// A sound position with the side to move, not the initial one, in which the
// answer of bytes 12 and 13 is a legal move.
bool PuzzlePositionAcceptable(const Board88& board, int side);

// Builds a whole position: fresh starts until one completes, at most
// maxStarts of them. False when every start failed.
bool BuildPuzzlePosition(PuzzleSearch& search, int kind, int side, int pieceKind, Board88& board,
                         int maxStarts = 1000);

}  // namespace qv
