#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "corvid/position.h"

namespace corvid {
namespace {

struct PerftCase {
  const char* fen;
  int depth;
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
  Position pos;
  const char* bad[] = {"", "8/8/8/8/8/8/8/8 w - - 0 1",
                       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",
                       "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                       "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
                       // The side not to move stands in check.
                       "4k3/8/8/8/8/8/4R3/4K3 w - - 0 1"};
  for (const char* fen : bad) {
    pos.SetStart();
    EXPECT_FALSE(pos.SetFen(fen)) << fen;
    EXPECT_EQ(pos.Fen(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  }
}

TEST(CorvidPosition, ParsesCoordinateMovesWithPromotionLetters) {
  Position pos;
  ASSERT_TRUE(pos.SetFen("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1"));
  EXPECT_EQ(PromoOf(pos.ParseMove("b7b8q")), kQueen);
  EXPECT_EQ(PromoOf(pos.ParseMove("b7b8N")), kKnight);
  EXPECT_EQ(PromoOf(pos.ParseMove("b7b8=r")), kRook);
  EXPECT_EQ(PromoOf(pos.ParseMove("b7b8")), kQueen);
  EXPECT_EQ(pos.ParseMove("b7b6"), kNoMove);
  EXPECT_EQ(pos.ParseMove("e1e3"), kNoMove);
  EXPECT_EQ(MoveToText(pos.ParseMove("b7b8b")), "b7b8b");
}

}  // namespace
}  // namespace corvid
