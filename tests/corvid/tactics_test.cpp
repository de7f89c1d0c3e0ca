// Positions from the engine's own games where one move stands far above every
// other (judged by stockfish at depth 30 when tools/corvid_tactics picked
// them): the full-strength search must find that move within a fixed number of
// nodes, a budget that does not depend on the machine's speed.
#include <gtest/gtest.h>

#include <string>

#include "corvid/position.h"
#include "corvid/search.h"

namespace corvid {
namespace {

struct TacticCase {
  const char* fen;
  const char* move;
};

// Written by tools/corvid_tactics/make_tactics.py; the comment is the judge's
// score of the best move against the second best.
const TacticCase kTactics[] = {
    {"6k1/5b1p/2p1np2/p7/1pNpP1P1/1P6/P1P1BP1P/1K6 b - - 3 29", "e6f4"},  // -12 against -251
    {"3R4/r6p/5Pk1/3b4/1n1Pr3/8/1P4PP/3B1RK1 w - - 3 40", "d1f3"},        // +509 against +19
    {"r1b2rk1/ppq3p1/2nb3p/2p1p3/B1PpQ2P/3P1NP1/PP1B1P2/R3R1K1 b - - 0 18",
     "c8f5"},                                               // +401 against +230
    {"8/4k3/1R5P/1p1pPpp1/8/5K2/7r/8 b - - 0 74", "d5d4"},  // +529 against +30
    {"2r5/1ppq2bk/2npb3/1N1Np1p1/2P1P1np/3B3P/PB1P2P1/4QRK1 b - - 0 22",
     "g4h6"},                                                  // -218 against -395
    {"6R1/r6p/5P1k/3n4/3r4/8/1P4PP/5RK1 w - - 2 43", "f6f7"},  // +584 against +35
};

constexpr uint64_t kNodeBudget = 600000;

TEST(CorvidTactics, FindsTheOnlyGoodMoveWithinTheNodeBudget) {
  for (const TacticCase& c : kTactics) {
    Searcher searcher(16 << 20);
    Position pos;
    ASSERT_TRUE(pos.SetFen(c.fen)) << c.fen;
    SearchLimits limits;
    limits.maxNodes = kNodeBudget;
    searcher.Prepare();
    const SearchResult r = searcher.Run(pos, limits, pos.SideToMove(), [](const std::string&) {});
    EXPECT_EQ(MoveToText(r.best), c.move) << c.fen;
  }
}

}  // namespace
}  // namespace corvid
