// Which built positions the puzzle room shows: each King on the square its
// byte names, two Kings where the kind has them, and a mate in one with one
// mate only. The task text follows the kind the position was built as.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "chess/board.h"
#include "drills/puzzle_builder.h"
#include "drills/ui/puzzles/puzzle_room.h"

namespace qv {
namespace {

// Board88 squares by name: row 0 is rank 8.
int Sq(const char* name) {
  return (7 - (name[1] - '1')) * 16 + (name[0] - 'a');
}

// A position of the kind from (piece, square) pairs; the king bytes are set
// from the Kings placed unless told otherwise.
Board88 Position(int kind, const std::vector<std::pair<int, const char*>>& pieces) {
  Board88 board;
  ClearBoard(board);
  board[kWhiteKingIndex] = kNoSquare;
  board[kBlackKingIndex] = kNoSquare;
  for (const auto& [piece, square] : pieces) {
    board[Sq(square)] = static_cast<std::uint8_t>(piece);
    if (KindOf(piece) == kKing)
      board[ColourOf(piece) == kWhite ? kWhiteKingIndex : kBlackKingIndex] =
          static_cast<std::uint8_t>(Sq(square));
  }
  board[kPuzzleKindIndex] = static_cast<std::uint8_t>(kind);
  return board;
}

TEST(PuzzleValidity, KingsAndTheSingleMateDecide) {
  const int wK = kWhite | kKing, bK = kBlack | kKing, wQ = kWhite | kQueen, wR = kWhite | kRook;
  const int bR = kBlack | kRook, bN = kBlack | kKnight;
  struct Case {
    const char* what;
    Board88 board;
    bool valid;
  };
  Board88 wrongByte = Position(kPuzzleCheck, {{wK, "e1"}, {bK, "e8"}, {wQ, "d1"}});
  wrongByte[kBlackKingIndex] = static_cast<std::uint8_t>(Sq("d8"));
  const Case cases[] = {
      {"a sound check position", Position(kPuzzleCheck, {{wK, "e1"}, {bK, "e8"}, {wQ, "d1"}}),
       true},
      {"a King off its byte", wrongByte, false},
      {"a fork without the White King", Position(kPuzzleFork, {{bK, "e8"}, {wQ, "d1"}}), false},
      {"a hung piece has no Kings", Position(kPuzzleHungPiece, {{wR, "d4"}, {bN, "d7"}}), true},
      {"moving to safety has no Kings", Position(kPuzzleMoveToSafety, {{wR, "d4"}, {bR, "a8"}}),
       true},
      // Back rank: only Ra1-a8 mates.
      {"one mate in one",
       Position(kPuzzleMateInOne, {{wK, "g1"},
                                   {bK, "g8"},
                                   {wR, "a1"},
                                   {kBlack | kPawn, "f7"},
                                   {kBlack | kPawn, "g7"},
                                   {kBlack | kPawn, "h7"}}),
       true},
      // Both Rooks mate on the back rank.
      {"two mates in one",
       Position(kPuzzleMateInOne, {{wK, "g1"},
                                   {bK, "g8"},
                                   {wR, "a1"},
                                   {wR, "b2"},
                                   {kBlack | kPawn, "f7"},
                                   {kBlack | kPawn, "g7"},
                                   {kBlack | kPawn, "h7"}}),
       false},
      {"no mate in one", Position(kPuzzleMateInOne, {{wK, "g1"}, {bK, "e5"}, {wR, "a1"}}), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsValidPuzzle(c.board), c.valid) << c.what;
}

TEST(PuzzleValidity, TheTaskTextFollowsTheKindBuilt) {
  const std::pair<int, int> expected[] = {
      {kPuzzleHungPiece, 59953},    {kPuzzleFork, 98},         {kPuzzleCheck, 59954},
      {kPuzzleMateInOne, 90},       {kPuzzleMateInTwo, 59955}, {kPuzzleAvoidMate, 99},
      {kPuzzleMoveToSafety, 59956}, {kPuzzlePin, 97},          {42, 90},
  };
  for (const auto& [kind, text] : expected)
    EXPECT_EQ(PuzzleTaskText(kind), text) << kind;
}

}  // namespace
}  // namespace qv
