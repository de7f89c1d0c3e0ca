// The tablebases' rules core: perft against the chess model and against
// stockfish move by move, the order the generator lists moves in, the pins
// and checks its attack map settles, making moves, and the FEN and text
// forms with their refusals.
#include "drills/tablebase/ccc_position.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "drills/tablebase/ccc_move_text.h"
#include "drills/tablebase/tablebase_guard.h"
#include "table_fixtures.h"

namespace qv::tb {
namespace {

using Divide = std::map<std::string, std::uint64_t>;

using test::Ccc;

std::vector<std::string> MoveTexts(const CccPosition& p) {
  CccMoveList moves;
  const int n = CccGenerateMoves(p, moves);
  std::vector<std::string> texts;
  for (int i = 0; i < n; ++i)
    texts.push_back(CccMoveText(moves[static_cast<std::size_t>(i)]));
  EXPECT_EQ(moves[static_cast<std::size_t>(n)], 0u) << "the list ends with 0";
  return texts;
}

std::uint64_t CccPerft(const CccPosition& p, int depth) {
  CccMoveList moves;
  const int n = CccGenerateMoves(p, moves);
  if (depth <= 1) return static_cast<std::uint64_t>(n);
  std::uint64_t nodes = 0;
  for (int i = 0; i < n; ++i) {
    CccPosition next;
    CccMakeMove(p, moves[static_cast<std::size_t>(i)], next);
    nodes += CccPerft(next, depth - 1);
  }
  return nodes;
}

Divide CccDivide(const std::string& fen, int depth) {
  const CccPosition p = Ccc(fen);
  CccMoveList moves;
  const int n = CccGenerateMoves(p, moves);
  Divide divide;
  for (int i = 0; i < n; ++i) {
    CccPosition next;
    CccMakeMove(p, moves[static_cast<std::size_t>(i)], next);
    divide[CccMoveText(moves[static_cast<std::size_t>(i)])] = CccPerft(next, depth - 1);
  }
  return divide;
}

// The chess model's own count, move by move, in the same coordinate texts.
std::string ModelMoveText(const MoveRecord& m) {
  auto name = [](int square) {
    return std::string{static_cast<char>('a' + FileOf(square)),
                       static_cast<char>('8' - RowOf(square))};
  };
  std::string text = name(m.from) + name(m.to);
  if (m.flags & kMovePromotion) text += "?qrbn"[m.flags & kPromotionKindMask];
  return text;
}

std::uint64_t ModelPerft(Board88& board, int side, int depth) {
  MoveList list;
  GenerateLegalMovesUnmarked(board, list, side);
  if (depth <= 1) return list.count;
  std::uint64_t nodes = 0;
  for (MoveRecord& move : list) {
    MakeMove(move, board);
    nodes += ModelPerft(board, OtherSide(side), depth - 1);
    UnmakeMove(move, board);
  }
  return nodes;
}

Divide ModelDivide(const std::string& fen, int depth) {
  Board88 board;
  int side = kWhite;
  int moveNumber = 1;
  EXPECT_EQ(ParseFen(fen, board, side, moveNumber), kFenOk) << fen;
  MoveList list;
  GenerateLegalMovesUnmarked(board, list, side);
  Divide divide;
  for (MoveRecord& move : list) {
    MakeMove(move, board);
    divide[ModelMoveText(move)] = depth <= 1 ? 1 : ModelPerft(board, OtherSide(side), depth - 1);
    UnmakeMove(move, board);
  }
  return divide;
}

// stockfish's "go perft" prints one "move: count" line per root move.
bool StockfishDivide(const std::string& fen, int depth, Divide& divide) {
  const std::string stockfish = std::string(QV_GAMES_DIR) + "/stockfish";
  if (access(stockfish.c_str(), X_OK) != 0) return false;
  const std::filesystem::path input =
      std::filesystem::temp_directory_path() / ("ccc_perft_" + std::to_string(getpid()) + ".txt");
  std::ofstream(input) << "position fen " << fen << "\ngo perft " << depth << "\nquit\n";
  FILE* pipe = popen((stockfish + " < " + input.string() + " 2>/dev/null").c_str(), "r");
  if (!pipe) return false;
  char line[256];
  while (std::fgets(line, sizeof line, pipe)) {
    char move[8] = {};
    unsigned long long count = 0;
    if (std::sscanf(line, "%7[a-h1-8qrbn]: %llu", move, &count) == 2) divide[move] = count;
  }
  pclose(pipe);
  std::filesystem::remove(input);
  return true;
}

struct PerftCase {
  const char* fen;
  int depth;
};

// The project's perft positions: castling, pins, en passant, promotions,
// the most moves a position has, and en passant that exposes the king.
const PerftCase kPerftCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 3},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3},
    {"R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1", 2},
    {"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 5},
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 5},
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", 5},
    {"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 5},
};

TEST(CccPerft, EqualsTheChessModelMoveByMove) {
  for (const PerftCase& c : kPerftCases) {
    SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.depth));
    const Divide ours = CccDivide(c.fen, c.depth);
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(ours, ModelDivide(c.fen, c.depth));
  }
}

TEST(CccPerft, EqualsStockfishMoveByMove) {
  for (const PerftCase& c : kPerftCases) {
    SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.depth));
    Divide theirs;
    if (!StockfishDivide(c.fen, c.depth, theirs)) GTEST_SKIP() << "stockfish is not installed";
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(CccDivide(c.fen, c.depth), theirs);
  }
}

TEST(CccPerft, PublishedCountsFromTheInitialPosition) {
  CccPosition start;
  CccInitialPosition(start);
  EXPECT_EQ(CccPerft(start, 1), 20u);
  EXPECT_EQ(CccPerft(start, 2), 400u);
  EXPECT_EQ(CccPerft(start, 3), 8902u);
  const CccPosition kiwipete =
      Ccc("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
  EXPECT_EQ(CccPerft(kiwipete, 1), 48u);
  EXPECT_EQ(CccPerft(kiwipete, 2), 2039u);
}

// The order is part of what the search and the tables rely on: the first of
// equal root moves is the one played.
TEST(CccMoveOrder, FollowsTheListsAndTheStepTable) {
  struct Case {
    const char* fen;
    std::vector<std::string> moves;
  };
  const Case cases[] = {
      // Pawns in list order, push before double push; then the knights,
      // +21 before +19.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
       {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
        "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4", "b1c3", "b1a3", "g1h3", "g1f3"}},
      // Black mirrors: captures -11, -9, then the pushes.
      {"4k3/8/8/8/8/8/3p4/K1N5 b - -",
       {"d2c1q", "d2c1r", "d2c1b", "d2c1n", "d2d1q", "d2d1r", "d2d1b", "d2d1n", "e8d7", "e8f7",
        "e8e7", "e8f8", "e8d8"}},
      // Castling first (queen side, then king side), then captures +11, +9,
      // promotions queen to knight, the pieces, the king.
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -",
       {"e1c1", "e1g1", "a1a2", "a1a3", "a1a4", "a1a5", "a1a6", "a1a7", "a1a8",
        "a1b1", "a1c1", "a1d1", "h1h2", "h1h3", "h1h4", "h1h5", "h1h6", "h1h7",
        "h1h8", "h1g1", "h1f1", "e1f2", "e1d2", "e1e2", "e1f1", "e1d1"}},
      {"1n1nk3/2P5/8/8/8/8/8/4K3 w - -",
       {"c7d8q", "c7d8r", "c7d8b", "c7d8n", "c7b8q", "c7b8r", "c7b8b", "c7b8n", "c7c8q", "c7c8r",
        "c7c8b", "c7c8n", "e1f2", "e1d2", "e1e2", "e1f1", "e1d1"}},
      // En passant comes before everything else, from the lower-left pawn first.
      {"4k3/8/8/2PpP3/8/8/8/4K3 w - d6",
       {"c5d6", "e5d6", "c5c6", "e5e6", "e1f2", "e1d2", "e1e2", "e1f1", "e1d1"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MoveTexts(Ccc(c.fen)), c.moves) << c.fen;
}

TEST(CccMoveOrder, CheckEvasionsWalkFromTheKingTowardsTheChecker) {
  // Bishop check from a5: pawns block by a push (c3) and a double step (b4)
  // in the order of the walk from the king, then the pieces onto the walked
  // cells, then the king.
  EXPECT_EQ(MoveTexts(Ccc("4k3/8/8/b7/8/8/1PP5/4K1N1 w - -")),
            (std::vector<std::string>{"c2c3", "b2b4", "e1f2", "e1e2", "e1f1", "e1d1"}));
  // Rook check on the e-file: the pawn takes the rook (a pawn beside the
  // line cannot step onto it), the bishop blocks on e3.
  EXPECT_EQ(MoveTexts(Ccc("4k3/8/8/4r3/3P4/5P2/8/2B1K3 w - -")),
            (std::vector<std::string>{"d4e5", "c1e3", "e1f2", "e1d2", "e1f1", "e1d1"}));
  // Black evades the same way, taking the checker from +11 before +9.
  EXPECT_EQ(MoveTexts(Ccc("4k3/2p1p3/3N4/8/8/8/8/4K3 b - -")),
            (std::vector<std::string>{"e7d6", "c7d6", "e8d7", "e8f8", "e8d8"}));
}

TEST(CccGenerator, SettlesPinsAndChecksWithoutTryingMoves) {
  struct Case {
    const char* what;
    const char* fen;
    std::vector<std::string> moves;
  };
  const Case cases[] = {
      {"a pinned bishop keeps to its diagonal and may take the pinner",
       "7k/8/8/8/3q4/8/1B6/K7 w - -",
       {"b2c3", "b2d4", "a1a2", "a1b1"}},
      {"a pinned knight has no moves", "7k/8/8/8/3q4/8/1N6/K7 w - -", {"a1a2", "a1b1"}},
      {"a knight check leaves king moves and captures of the knight, no castling",
       "4k3/8/8/8/8/3n4/2P5/R3KB2 w Q -",
       {"c2d3", "f1d3", "e1d2", "e1e2", "e1d1"}},
      {"double check leaves only king moves",
       "4k3/8/8/8/1b6/8/4r3/R3K1N1 w Q -",
       {"e1e2", "e1f1", "e1d1"}},
      {"the king does not step back along the checking rook's line",
       "8/8/8/8/8/8/k7/r3K3 w - -",
       {"e1f2", "e1d2", "e1e2"}},
      {"en passant that would bare the king along the rank is not listed",
       "8/8/8/KPp4r/8/8/8/7k w - c6",
       {"b5b6", "a5b6", "a5a6", "a5a4"}},
      {"en passant that takes the checking pawn",
       "8/8/8/2k5/3Pp3/8/8/7K b - d3",
       {"e4d3", "c5d6", "c5b4", "c5b6", "c5d4", "c5c6", "c5c4", "c5d5", "c5b5"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MoveTexts(Ccc(c.fen)), c.moves) << c.what;
}

TEST(CccGenerator, InCheckGivesTheStepTowardsTheChecker) {
  struct Case {
    const char* fen;
    int check;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - -", 0},     {"4k3/8/8/8/8/8/8/r3K3 w - -", -1},
      {"4k3/8/8/8/8/8/3p4/4K3 w - -", 9},   {"4k3/8/8/8/8/5n2/8/4K3 w - -", 21},
      {"4k3/8/8/8/1b6/8/4r3/4K3 w - -", 2}, {"4k3/8/8/8/8/8/8/4K2Q b - -", 0},
      {"4k3/8/8/1Q6/8/8/8/4K3 b - -", -11}, {"4k3/5P2/8/8/8/8/8/4K3 b - -", -9},
      {"4k3/8/8/8/8/8/8/4R1K1 b - -", -10},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CccInCheck(Ccc(c.fen)), c.check) << c.fen;
}

TEST(CccMakeMove, KeepsListsBoardAndRightsInStep) {
  CccPosition p = Ccc("r3k2r/8/8/8/1p6/8/P7/R3K2R w KQkq -");
  // Double step beside an enemy pawn: en passant becomes possible.
  CccMakeMove(p, CccMoveWord(CccSquare(1, 0), CccSquare(3, 0)));
  EXPECT_EQ(p.epSquare, CccSquare(2, 0));
  EXPECT_EQ(p.whiteToMove, 0);
  CccPosition after;
  CccMakeMove(p, CccMoveWord(CccSquare(3, 1), CccSquare(2, 0), kCccEnPassant), after);
  EXPECT_EQ(after.board[CccCell(CccSquare(3, 0))], kCccEmpty) << "the taken pawn leaves the board";
  EXPECT_EQ(after.board[CccCell(CccSquare(2, 0))], CccPiece(kCccBlack, kCccPawn));
  EXPECT_EQ(after.epSquare, 0);
  // The lists, rebuilt from the board, hold the same squares (order aside).
  CccPosition rebuilt = after;
  CccFillSqrx(rebuilt);
  auto sorted = [](std::array<std::uint8_t, kCccListBytes> list) {
    std::sort(list.begin() + 1, list.end() - 1);
    return list;
  };
  EXPECT_EQ(sorted(after.white), sorted(rebuilt.white));
  EXPECT_EQ(sorted(after.black), sorted(rebuilt.black));

  // Castling moves the rook; a rook leaving or taken clears its right.
  CccPosition castle = Ccc("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
  CccMakeMove(castle, CccMoveWord(5, 7, kCccCastling));
  EXPECT_EQ(castle.board[CccCell(6)], CccPiece(kCccWhite, kCccRook));
  EXPECT_EQ(castle.board[CccCell(8)], kCccEmpty);
  EXPECT_EQ(castle.castling, (std::array<std::uint8_t, 4>{0, 0, 1, 1}));
  CccMakeMove(castle, CccMoveWord(71, 1));
  EXPECT_EQ(castle.castling, (std::array<std::uint8_t, 4>{0, 0, 0, 1}));
  EXPECT_EQ(castle.black[1], 1) << "the capturing rook keeps its place in the list";

  // Promotion grows the code by twice the kind.
  CccPosition promote = Ccc("4k3/1P6/8/8/8/8/8/4K3 w - -");
  CccMakeMove(promote, CccMoveWord(CccSquare(6, 1), CccSquare(7, 1), 3u << 8));
  EXPECT_EQ(promote.board[CccCell(CccSquare(7, 1))], CccPiece(kCccWhite, kCccRook));
}

TEST(CccMakeMove, RefusesMovesThatDoNotFit) {
  const CccPosition p = Ccc("4k3/8/8/8/8/8/4P3/r3K3 w - -");
  struct Case {
    CccMove move;
    const char* message;
  };
  const Case cases[] = {
      {kCccNullMove, "CheckMove: nullmove while in check (from CCC)"},
      {CccMoveWord(75, 67), "CheckMove: not white piece (from CCC)"},
      {CccMoveWord(5, 15), "CheckMove: not zwart victim (from CCC)"},
      {CccMoveWord(200, 15), "CheckMove: bad move C800000F (from CCC)"},
      {CccMoveWord(15, 25, 7u << 8), "CheckMove: bad move 0F000719 (from CCC)"},
      {CccMoveWord(5, 7, kCccCastling), "CheckMove: bad move 05001007 (from CCC)"},
  };
  for (const Case& c : cases) {
    CccPosition copy = p;
    try {
      CccMakeMove(copy, c.move);
      ADD_FAILURE() << "accepted " << std::hex << c.move;
    } catch (const TablebaseFailure& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(copy.board, p.board) << "nothing changes before the test passes";
  }
  CccPosition blackToMove = Ccc("4k3/8/8/8/8/8/8/4K3 b - -");
  blackToMove.board[CccCell(67)] = CccPiece(kCccWhite, kCccKing);
  try {
    CccMakeMove(blackToMove, CccMoveWord(75, 67));
    ADD_FAILURE();
  } catch (const TablebaseFailure& e) {
    EXPECT_STREQ(e.what(), "CheckMove: victim is WK (from CCC)");
  }
}

TEST(CccFen, ReadsFieldsAndClearsWhatCannotBeUsed) {
  // The en-passant square stays only when a pawn of the side to move can take.
  EXPECT_EQ(Ccc("4k3/8/8/2Pp4/8/8/8/4K3 w - d6").epSquare, CccSquare(5, 3));
  EXPECT_EQ(Ccc("4k3/8/8/3p4/8/8/8/4K3 w - d6").epSquare, 0);
  EXPECT_EQ(Ccc("4k3/8/8/4Pp2/8/8/8/4K3 w - d6").epSquare, 0);
  // Castling rights need the king and the rook at home.
  EXPECT_EQ(Ccc("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -").castling,
            (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
  EXPECT_EQ(Ccc("r3k3/8/8/8/8/8/8/4K2R b KQkq -").castling,
            (std::array<std::uint8_t, 4>{0, 1, 1, 0}));
  const CccPosition p = Ccc("4k3/8/8/8/8/8/8/4K3 b - - 12 40");
  EXPECT_EQ(p.whiteToMove, 0);
  EXPECT_EQ(p.white[0], 5);
  EXPECT_EQ(p.black[0], 75);

  struct Refusal {
    std::string fen;
    std::string message;
  };
  const Refusal refusals[] = {
      {"", "EpdSpos: missing pos"},
      {"4k3/8/8/8/8/8/8/4K3", "EpdSpos: missing stm"},
      {"4k3/8/8/8/8/8/8/4K3 w", "EpdSpos: missing castle"},
      {"4k3/8/8/8/8/8/8/4K3 w -", "EpdSpos: missing ep"},
      {"4k3/8/8/8/8/8/8/4K3 w X -", "EpdSpos: bad castle"},
      {"4k3/8/8/8/8/8/8/4K3 w - e4", "EpdSpos: bad ep"},
      {"4k3/8/8/8/8/8/8/4K3 w - e66", "EpdSpos: bad ep"},
      {"4k3/8/8/8/8/4p3/8/4K3 w - e3", "EpdSpos: bad ep"},
      {"4k3/8/8/8/8/8/8/4K39 w - -", "EpdSpos: bad character 0x39"},
      {"4k3/8/8/8/8/8/8/4K3/8 w - -", "EpdSpos: to many squares"},
      {"4k3/8/8/8/8/8/8/4K2 w - -", "EpdSpos: to few squares"},
      {"4k3/8/8/8/8/8/8/3KK3 w - -", "CccFillSqrx: two wkings"},
      {"4k3/8/8/8/8/N7/PPPPPPPP/NNNNKNNN w - -", "CccFillSqrx: too many wpieces"},
      {std::string("4k3/8/8/8/8/8/8/4K3 w - -") + std::string(240, ' '),
       "CccImportFen: FEN longer than 259 characters"},
  };
  for (const Refusal& r : refusals) {
    try {
      Ccc(r.fen);
      ADD_FAILURE() << "accepted " << r.fen;
    } catch (const TablebaseFailure& e) {
      EXPECT_EQ(e.what(), r.message + " (from CCC)") << r.fen;
    }
  }
  // 259 characters are still taken.
  EXPECT_NO_THROW(Ccc(std::string("4k3/8/8/8/8/8/8/4K3 w - -") + std::string(233, ' ')));
}

TEST(CccFen, PlacementIsReadByTheChessModel) {
  // Sixty-four squares in ranks of the wrong length are no placement.
  try {
    Ccc("4k2/8/8/8/8/8/8/4K4 w - -");
    ADD_FAILURE() << "accepted ranks of seven and nine squares";
  } catch (const TablebaseFailure& e) {
    EXPECT_STREQ(e.what(), "EpdSpos: bad ranks (from CCC)");
  }
  // A placement no game reaches is still the tables' to judge: a side
  // without its king, a pawn on the last rank.
  const CccPosition noKing = Ccc("8/8/8/8/8/8/8/4K2P w - -");
  EXPECT_EQ(noKing.white[0], 5);
  EXPECT_EQ(noKing.black[0], 0);
  EXPECT_EQ(noKing.board[CccCell(8)], CccPiece(kCccWhite, kCccPawn));
  // Every piece letter lands on its square in its colour.
  const CccPosition all = Ccc("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
  CccPosition start;
  CccInitialPosition(start);
  EXPECT_EQ(all.board, start.board);
  EXPECT_EQ(all.white, start.white);
  EXPECT_EQ(all.black, start.black);
  EXPECT_EQ(all.castling, start.castling);
}

TEST(CccTextForm, SetsSquaresSideAndRights) {
  CccPosition p;
  CccSetPosition(std::string(64, '.').replace(4, 1, "k").replace(60, 1, "K") + "wSs", p);
  EXPECT_EQ(p.whiteToMove, 1);
  EXPECT_EQ(p.castling, (std::array<std::uint8_t, 4>{0, 0, 0, 0})) << "no rooks at home";
  CccPosition start;
  CccInitialPosition(start);
  EXPECT_EQ(start.castling, (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
  EXPECT_EQ(start.white[0], 5);
  EXPECT_EQ(start.white[1], 1) << "the other pieces follow in square order";
  EXPECT_EQ(start.white[15], 18);
  EXPECT_EQ(start.white[16], 0);
  // A short text leaves the rest of the board empty and reads nothing past it.
  CccSetPosition("rnbqkbnr", p);
  EXPECT_EQ(p.black[0], 75);
  EXPECT_EQ(p.white[0], 0);
  EXPECT_EQ(p.whiteToMove, 0);
}

TEST(CccTexts, SquareAndMoveNames) {
  EXPECT_EQ(CccSquareName(1), "a1");
  EXPECT_EQ(CccSquareName(78), "h8");
  EXPECT_EQ(CccSquareName(0), "..");
  EXPECT_EQ(CccSquareName(9), "xy");
  EXPECT_EQ(CccSquareName(200), "xy");
  EXPECT_EQ(CccMoveText(CccMoveWord(65, 75, 4u << 8)), "e7e8q");
  EXPECT_EQ(CccMoveText(CccMoveWord(65, 75, 1u << 8)), "e7e8n");
}

TEST(CccGenerator, RefusesPositionsItCannotHandle) {
  // Without a king of the side to move there is nothing to generate from.
  CccPosition noKing;
  CccSetPosition(std::string(64, '.').replace(4, 1, "k") + "w", noKing);
  CccMoveList moves;
  EXPECT_THROW(CccGenerateMoves(noKing, moves), TablebaseFailure);
  EXPECT_EQ(CccInCheck(noKing), 0) << "no king, no check";
  // Black moves against a side without a king, and the move's texts have no
  // check to name.
  CccPosition blackAlone;
  CccSetPosition(std::string(64, '.').replace(4, 1, "k").replace(12, 1, "p"), blackAlone);
  ASSERT_EQ(CccGenerateMoves(blackAlone, moves), 6);
  EXPECT_EQ(CccMoveLongText(CccMoveWord(65, 55), blackAlone), " e7-e6  ");
  CccMakeMove(blackAlone, CccMoveWord(65, 55));
  EXPECT_EQ(CccInCheck(blackAlone), 0);
}

}  // namespace
}  // namespace qv::tb
