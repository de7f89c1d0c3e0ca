/*
 * Tests the board class directly, without an engine process. Positions are loaded from FEN text,
 * then moves are counted, made or parsed and the results are compared with fixed values. The text
 * from Fen() is the witness throughout: it is taken before a step that must leave the position
 * alone, such as a perft count or a refused SetFen, and compared again afterwards. Each test sets
 * up its own Position, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "corvid/position.h"

namespace corvid {
namespace {

struct PerftCase {
  const char* fen;
  int depth;
  // Leaf positions exactly depth plies down, not a sum over the depths: the starting position
  // gives 20 at depth 1, 400 at depth 2 and 197281 at depth 4.
  uint64_t nodes;
};

// Reference counts; the tricky positions cover en passant that would expose the
// own king, en passant that gives check, castling that gives check and promotion
// out of check.
const PerftCase kCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
    {"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 6, 1134888},
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 6, 1440467},
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", 6, 661072},
    {"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 6, 3821001},
};

TEST(CorvidPerft, MoveGeneratorMatchesReferenceCounts) {
  for (const PerftCase& c : kCases) {
    Position pos;
    ASSERT_TRUE(pos.SetFen(c.fen)) << c.fen;
    // Kept so that a move not fully taken back shows up even where the node count happens to come
    // out right.
    std::string before = pos.Fen();
    EXPECT_EQ(Perft(pos, c.depth), c.nodes) << c.fen;
    EXPECT_EQ(pos.Fen(), before) << "make/unmake must restore " << c.fen;
  }
}

TEST(CorvidPerft, MostMovesPositionGenerates218) {
  Position pos;
  ASSERT_TRUE(pos.SetFen("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1"));
  MoveList list;
  pos.GenerateLegal(list);
  EXPECT_EQ(list.count, 218);
}

TEST(CorvidPosition, RejectsBrokenFenAndKeepsThePosition) {
  const char* kept = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  const char* bad[] = {
      "", "8/8/8/8/8/8/8/8 w - - 0 1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",
      "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
      // Boards that are no chess position.
      "4k3/8/8/8/8/8/4R3/4K3 w - - 0 1",  // the side not to move in check
      "4k3/8/8/8/8/8/8/4K2K w - - 0 1", "NNNNNNNN/NNNNNNNN/8/8/8/8/k7/K7 w - - 0 1",
      "4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", "4k2P/8/8/8/8/8/8/4K3 w - - 0 1",
      "4k3/8/8/8/8/8/8/p3K3 b - - 0 1"};
  Position pos;
  for (const char* fen : bad) {
    ASSERT_TRUE(pos.SetFen(kept));
    // A move is made first so that there is history to lose: a refused SetFen must keep the move
    // count at 1 as well as the board, which comparing with a freshly loaded position would not
    // show.
    pos.MakeMove(pos.ParseMove("f1b5"));
    const std::string before = pos.Fen();
    EXPECT_FALSE(pos.SetFen(fen)) << fen;
    EXPECT_EQ(pos.Fen(), before) << fen;
    EXPECT_EQ(pos.Ply(), 1) << fen;
  }
}

TEST(CorvidPosition, TakesAnEnPassantTargetOnlyBehindAPawnThatJustMovedTwo) {
  struct Case {
    const char* fen;
    const char* target;  // what the position keeps
    // In the first case the king on e1 has 5 moves and the pawn has d5d6 and d5xe6 en passant, 7
    // in all; without a kept target it is 6.
    uint64_t moves;      // en passant included where the target is kept
  };
  const Case cases[] = {
      {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 2", "e6", 7},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1", "e3", 7},
      {"4k3/8/8/3P4/8/8/8/4K3 w - e6 0 2", "-", 6},     // no pawn to take
      {"4k3/8/8/8/8/8/3P4/4K3 w - e3 0 1", "-", 6},     // a target of the wrong side
      {"4k3/4p3/8/3Pp3/8/8/8/4K3 w - e6 0 2", "-", 6},  // the pawn cannot have come from e7
  };
  for (const Case& c : cases) {
    Position pos;
    ASSERT_TRUE(pos.SetFen(c.fen)) << c.fen;
    std::istringstream fields(pos.Fen());
    std::string placement, side, castling, target;
    // The target is the fourth field of a FEN, so the three before it are read only to get past
    // them.
    fields >> placement >> side >> castling >> target;
    EXPECT_EQ(target, c.target) << c.fen;
    const std::string before = pos.Fen();
    EXPECT_EQ(Perft(pos, 1), c.moves) << c.fen;
    EXPECT_EQ(pos.Fen(), before) << c.fen;
  }
}

TEST(CorvidPosition, ParsesCoordinateMovesWithPromotionLetters) {
  Position pos;
  ASSERT_TRUE(pos.SetFen("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1"));
  EXPECT_EQ(PromoOf(pos.ParseMove("b7b8q")), kQueen);
  EXPECT_EQ(PromoOf(pos.ParseMove("b7b8N")), kKnight);
  EXPECT_EQ(PromoOf(pos.ParseMove("b7b8=r")), kRook);
  // A promotion without a letter means a queen.
  EXPECT_EQ(PromoOf(pos.ParseMove("b7b8")), kQueen);
  // Well-formed text is not enough: a pawn moving backwards and a king moving two squares up both
  // give kNoMove.
  EXPECT_EQ(pos.ParseMove("b7b6"), kNoMove);
  EXPECT_EQ(pos.ParseMove("e1e3"), kNoMove);
  EXPECT_EQ(MoveToText(pos.ParseMove("b7b8b")), "b7b8b");
}

}  // namespace
}  // namespace corvid
