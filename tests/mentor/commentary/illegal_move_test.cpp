// Why a dropped move is illegal: the display commands and the rows picked.
#include "mentor/commentary/illegal_move.h"

#include <gtest/gtest.h>

#include "commentary_fixture.h"

namespace qv {
namespace {

using test::BoardOf;
using test::FixtureTable;
using test::Sq;

// The squares alone do not select the sentence: e1 to g1 occurs in six cases and gives six
// different rows (121, 118, 117, 126, 113, 115), because only the position or the castling right
// in the FEN differs.
struct Case {
  const char* what;
  const char* fen;
  const char* from;
  const char* to;
  // The text appended for the move: an optional command in braces, then a row written as
  // id/key/key and its %s. Where a second row fills that %s, a single %s is left. So "114/0/3
  // 200/65/7 %s" is row 114 filled with row 200 for square 65, the bishop on b4 that pins the
  // knight.
  const char* expected;
};

// Square indexes in the expected texts: b4 65, c6 34, e3 84, f1 117, g1 118.
TEST(IllegalMoveTest, EachRuleWritesItsCommandsAndSentence) {
  FixtureTable table;
  // Several neighbours differ by one fact to separate two rules: e5 to d6 gives 132 with an enemy
  // pawn on d5 and 133 without it. The highlighted pawn squares depend on rank and colour: e3 and
  // e4 from e2, only e4 from e3, and e5 for the black pawn on e6.
  const Case cases[] = {
      {"empty origin", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "d4", "d5", "123/0/0 %s"},
      {"enemy piece", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e8", "e7", "124/0/0 %s"},
      {"castling onto a piece", "4k3/8/8/8/8/8/8/4K1NR w K - 0 1", "e1", "g1",
       "{H:g1}121/1/4 200/118/7 %s"},
      {"long castling past a piece", "4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", "e1", "c1",
       "{H:b1}121/0/4 200/113/7 %s"},
      {"castling through check", "4k3/8/8/8/2b5/8/8/4K2R w K - 0 1", "e1", "g1",
       "{A:Bc4f1}118/0/0 %s"},
      {"castling out of check", "4k3/8/8/8/1b6/8/8/4K2R w K - 0 1", "e1", "g1",
       "{A:Bb4e1}117/0/0 %s"},
      {"castling right lost", "4k3/8/8/8/8/8/8/4K2R w - - 0 1", "e1", "g1", "126/0/0 %s"},
      {"castling that is legal", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1", "g1", "113/0/0 %s"},
      {"castling into check", "4k3/8/8/8/3b4/8/8/4K2R w K - 0 1", "e1", "g1",
       "{A:Bd4g1}115/0/0 %s"},
      {"king three squares", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1", "b1", "{A:We1c1}125/0/0 %s"},
      {"pinned knight", "4k3/8/8/8/1b6/2N5/8/4K3 w - - 0 1", "c3", "d5",
       "{A:Bb4e1}114/0/3 200/65/7 %s"},
      {"king into check", "4k3/8/8/8/8/8/5r2/4K3 w - - 0 1", "e1", "e2",
       "{A:Bf2e2}115/0/2 200/101/7 %s"},
      {"still in check", "4k3/8/8/8/8/8/8/r3K3 w - - 0 1", "e1", "f1",
       "{A:Ba1f1}116/0/2 200/112/7 %s"},
      {"a legal move after all", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1", "d1", "113/0/0 %s"},
      {"bishop moving straight", "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", "c1", "c3",
       "{H:d2e3f4g5h6b2a3}122/3/1 %s"},
      {"rook through a pawn", "4k3/8/8/8/8/8/P7/R3K3 w - - 0 1", "a1", "a5",
       "{H:a2}120/0/5 200/96/7 %s"},
      {"onto an own piece", "4k3/8/8/8/8/8/8/R2QK3 w - - 0 1", "a1", "d1", "131/0/0 %s"},
      {"pawn sideways", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2", "f2", "{H:e3e4}127/0/0 %s"},
      {"pawn backwards", "4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", "e3", "e2", "{H:e4}128/0/0 %s"},
      {"two squares from the third rank", "4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", "e3", "e5",
       "{H:e4}129/0/0 %s"},
      {"pawn onto an own piece", "4k3/8/8/8/8/4N3/4P3/4K3 w - - 0 1", "e2", "e3",
       "{H:e3}119/0/4 200/84/7 %s"},
      {"pawn past a piece", "4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "e2", "e4",
       "{H:e3}119/0/4 200/84/7 %s"},
      {"pawn straight onto an enemy", "4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", "e2", "e4",
       "130/0/0 %s"},
      {"en passant not now", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5", "d6", "132/0/0 %s"},
      {"diagonal without a capture", "4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", "e5", "d6", "133/0/0 %s"},
      {"black pawn backwards", "4k3/8/4p3/8/8/8/8/4K3 b - - 0 1", "e6", "e7", "{H:e5}128/0/0 %s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Passed by address so that BoardOf can hand back the side to move; the last case is the one
    // with Black to move.
    int side = kWhite;
    const Board88 board = BoardOf(c.fen, &side);
    // The text already in the string must survive, which proves that the function appends and does
    // not assign.
    std::string out = "kept ";
    ExplainIllegalMove(board, side, Sq(c.from), Sq(c.to), out);
    EXPECT_EQ(out, std::string("kept ") + c.expected);
  }
}

TEST(IllegalMoveTest, SquaresOffTheBoardGiveNothing) {
  FixtureTable table;
  const Board88 board = BoardOf("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  // On this 16-wide board 8 and 120 lie just right of h8 and h1. They are below 128, so a plain
  // range check would let them through; -1, 128 and 255 fall outside the 128 entries altogether.
  for (int square : {-1, 8, 120, 128, 255}) {
    std::string out;
    ExplainIllegalMove(board, kWhite, square, Sq("e2"), out);
    ExplainIllegalMove(board, kWhite, Sq("e1"), square, out);
    EXPECT_EQ(out, "") << square;
  }
}

TEST(IllegalMoveTest, GeometryAndRays) {
  const Board88 board = BoardOf("4k3/8/8/8/8/8/8/RN1QKB2 w - - 0 1");
  EXPECT_TRUE(CanMoveLikeThat(board, Sq("b1"), Sq("c3")));
  EXPECT_FALSE(CanMoveLikeThat(board, Sq("b1"), Sq("b3")));
  EXPECT_TRUE(CanMoveLikeThat(board, Sq("d1"), Sq("h5")));
  EXPECT_FALSE(CanMoveLikeThat(board, Sq("d1"), Sq("e3")));
  EXPECT_TRUE(CanMoveLikeThat(board, Sq("a1"), Sq("a8")));
  EXPECT_FALSE(CanMoveLikeThat(board, Sq("a1"), Sq("b2")));
  EXPECT_TRUE(CanMoveLikeThat(board, Sq("f1"), Sq("a6")));
  EXPECT_FALSE(CanMoveLikeThat(board, Sq("e1"), Sq("e3")));
  // The directions pinned here are 1 up the board, 4 towards the a-file and 5 along the rising
  // diagonal; 0 means that no line joins the squares, as for a knight's jump.
  EXPECT_EQ(RayDirectionOf(Sq("a1"), Sq("h8")), 5);
  EXPECT_EQ(RayDirectionOf(Sq("a1"), Sq("a8")), 1);
  EXPECT_EQ(RayDirectionOf(Sq("h1"), Sq("a1")), 4);
  EXPECT_EQ(RayDirectionOf(Sq("b1"), Sq("c3")), 0);
  EXPECT_EQ(FirstOccupiedOnRay(board, Sq("a1"), 2), Sq("b1"));
  // Nothing stands on a2 to a8, so the start square itself comes back. A caller has to compare the
  // result with the start before treating it as a blocker.
  EXPECT_EQ(FirstOccupiedOnRay(board, Sq("a1"), 1), Sq("a1"));
  // True although a knight stands on b1 and the FEN grants no castling right: the attempt is
  // recognised by king, rook and squares, and ExplainIllegalMove reports the obstacle (121) or the
  // lost right (126).
  EXPECT_TRUE(IsCastlingAttempt(board, kWhite, Sq("e1"), Sq("c1")));
  EXPECT_FALSE(IsCastlingAttempt(board, kWhite, Sq("e1"), Sq("g1")));  // no rook on h1
  EXPECT_FALSE(IsCastlingAttempt(board, kWhite, Sq("e1"), Sq("d1")));
}

}  // namespace
}  // namespace qv
