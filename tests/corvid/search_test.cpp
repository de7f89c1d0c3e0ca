// The searcher on several threads: the helpers share the transposition table
// and nothing else, so the main searcher's move must stay the one the single
// thread finds, and the analysis a host starts with "cores" must show it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "corvid/position.h"
#include "corvid/search.h"
#include "corvid/xboard.h"

namespace corvid {
namespace {

struct KeyMoveCase {
  const char* fen;
  int moves;
  const char* move;  // the only move that mates this fast (checked with stockfish)
};

const KeyMoveCase kKeyMoves[] = {
    {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10", 2, "d5f6"},
    {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 3, "f8c5"},
    {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", 3, "b1g6"},
    {"3r1r1k/1p3p1p/p2p4/4n1NN/6bQ/1BPq4/P3p1PP/1R5K w - - 0 1", 3, "g5f7"},
};

// Searches a key-move position to maxDepth with the searcher's settings and
// expects the key move and the mate's length; `how` names the run in failures.
void ExpectKeyMate(Searcher& searcher, const KeyMoveCase& c, int maxDepth, const std::string& how) {
  Position pos;
  ASSERT_TRUE(pos.SetFen(c.fen)) << c.fen;
  SearchLimits limits;
  limits.maxDepth = maxDepth;
  searcher.Prepare();
  const SearchResult r = searcher.Run(pos, limits, pos.SideToMove(), [](const std::string&) {});
  EXPECT_EQ(MoveToText(r.best), c.move) << c.fen << how;
  EXPECT_EQ(r.score, kMate - (2 * c.moves - 1)) << c.fen << how;
  // The position the caller handed over is left as it was.
  Position fresh;
  ASSERT_TRUE(fresh.SetFen(c.fen));
  EXPECT_EQ(pos.Key(), fresh.Key()) << c.fen << how;
}

TEST(CorvidSearch, OneAndFourThreadsFindTheSameMate) {
  for (const KeyMoveCase& c : kKeyMoves) {
    for (int threads : {1, 4}) {
      Searcher searcher(1 << 20);
      searcher.SetThreads(threads);
      ExpectKeyMate(searcher, c, 2 * c.moves + 3, " on " + std::to_string(threads) + " threads");
    }
  }
}

// The search takes cut-offs and move order from the table, so a search that
// starts on the table an earlier search of the same position filled (as the
// next move of a game or a second "analyze" does) must still see the mate,
// whether the table holds a deeper or a shallower search than the new one.
TEST(CorvidSearch, ASearchOnAFilledTableKeepsTheMate) {
  for (const KeyMoveCase& c : kKeyMoves) {
    Searcher searcher(1 << 20);
    for (int extra : {1, 3, 5, 3, 1}) {
      const int depth = 2 * c.moves - 1 + extra;
      ExpectKeyMate(searcher, c, depth, " to depth " + std::to_string(depth));
    }
  }
}

// Every personality's search sees these mates once its depth covers the
// line: the full-width one (selectivity 0) at the mate's own length in plies,
// the selective ones, which prune near the leaves, one ply later at most. The
// first line starts with a knight check the pawn takes and ends with a capture
// that mates while the side is far behind.
TEST(CorvidSearch, EverySelectivityFindsTheMateAtItsDepth) {
  for (int selectivity : {0, 6, 16}) {
    for (const KeyMoveCase& c : kKeyMoves) {
      Params params;
      params.selectivity = selectivity;
      Searcher searcher(1 << 20);
      searcher.SetParams(params);
      ExpectKeyMate(searcher, c, 2 * c.moves - 1 + (selectivity > 0 ? 1 : 0),
                    " at selectivity " + std::to_string(selectivity));
    }
  }
}

TEST(CorvidSearch, AnalysisOnSeveralCoresShowsTheMate) {
  SessionBounds bounds;
  bounds.maxNodes = 300000;
  bounds.waitForSearch = true;
  std::vector<std::string> lines;
  XboardSession session([&](const std::string& line) { lines.push_back(line); }, bounds);
  for (const char* line : {"xboard", "post", "new", "force", "cores 4"})
    session.Handle(line);
  session.Handle(std::string("setboard ") + kKeyMoves[0].fen);
  session.Handle("analyze");
  session.Handle("exit");
  // The last thinking line: depth, score, time, nodes, then the line itself.
  std::string last;
  for (const std::string& l : lines)
    if (!l.empty() && l[0] >= '0' && l[0] <= '9') last = l;
  std::istringstream in(last);
  long long depth = 0, score = 0, time = 0, nodes = 0;
  std::string first;
  ASSERT_TRUE(in >> depth >> score >> time >> nodes >> first) << last;
  EXPECT_EQ(first, kKeyMoves[0].move);
  EXPECT_EQ(score, kMate - 3);
}

}  // namespace
}  // namespace corvid
