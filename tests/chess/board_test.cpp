#include "chess/board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "chess/fen.h"
#include "text_position.h"

namespace qv {
namespace {

struct Position {
  Board88 board;
  int side = kWhite;
};

// The model also takes placements no game reaches (a side without a king):
// ParseFen reads them in full and answers that they are no chess position.
Position FromFen(const std::string& fen) {
  Position p;
  int moveNumber = 1;
  const int code = ParseFen(fen, p.board, p.side, moveNumber);
  EXPECT_TRUE(code == kFenOk || code == kFenNotAChessPosition) << fen << ": " << code;
  return p;
}

std::string SquareName(int square) {
  return std::string{static_cast<char>('a' + FileOf(square)),
                     static_cast<char>('8' - RowOf(square))};
}

std::string MoveName(const MoveRecord& m) {
  std::string text = SquareName(m.from) + SquareName(m.to);
  if (m.flags & kMovePromotion) text += "?qrbn"[m.flags & kPromotionKindMask];
  return text;
}

std::vector<std::string> Names(const MoveList& list) {
  std::vector<std::string> names;
  for (const MoveRecord& m : list)
    names.push_back(MoveName(m));
  return names;
}

// Leaf count with the fast legality test, counting the legal moves at the last ply.
std::uint64_t Perft(Board88& board, int side, int depth) {
  MoveList list;
  std::uint16_t unused = 0;
  GenerateMoves(board, list, unused, side, false);
  LegalityProbe probe;
  PrepareLegalityProbe(board, side, probe);
  std::uint64_t nodes = 0;
  for (MoveRecord& move : list) {
    if (!IsMoveLegal(board, move, probe)) continue;
    if (depth == 1) {
      ++nodes;
      continue;
    }
    MakeMove(move, board);
    nodes += Perft(board, OtherSide(side), depth - 1);
    UnmakeMove(move, board);
  }
  return nodes;
}

struct Breakdown {
  std::uint64_t nodes = 0, captures = 0, enPassant = 0, castles = 0, promotions = 0, checks = 0,
                mates = 0;
};

// Leaf statistics through the program's main legal-move call and its flags.
void MarkedPerft(Board88& board, int side, int depth, Breakdown& out) {
  MoveList list;
  GenerateLegalMoves(board, list, side);
  for (MoveRecord& move : list) {
    if (depth == 1) {
      ++out.nodes;
      out.captures += (move.flags & kMoveCapture) != 0;
      out.enPassant += (move.flags & kMoveEnPassant) != 0;
      out.castles += (move.flags & (kMoveKingCastle | kMoveQueenCastle)) != 0;
      out.promotions += (move.flags & kMovePromotion) != 0;
      out.checks += (move.flags & kMoveCheck) != 0;
      out.mates += (move.flags & kMoveMate) != 0;
      continue;
    }
    MakeMove(move, board);
    MarkedPerft(board, OtherSide(side), depth - 1, out);
    UnmakeMove(move, board);
  }
}

using testing::kStartFen;
const std::string kKiwipete =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const std::string kPosition3 = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";
const std::string kPosition4 = "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
const std::string kPosition5 = "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8";
const std::string k218Moves = "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1";

struct PerftCase {
  std::string fen;
  int depth;
  std::uint64_t nodes;
};

TEST(BoardPerft, MatchesPublishedCounts) {
  const PerftCase cases[] = {
      {kStartFen, 1, 20},
      {kStartFen, 2, 400},
      {kStartFen, 3, 8902},
      {kStartFen, 5, 4865609},
      {kKiwipete, 1, 48},
      {kKiwipete, 2, 2039},
      {kKiwipete, 3, 97862},
      {kKiwipete, 4, 4085603},
      {kPosition3, 1, 14},
      {kPosition3, 2, 191},
      {kPosition3, 3, 2812},
      {kPosition3, 5, 674624},
      {kPosition4, 1, 6},
      {kPosition4, 2, 264},
      {kPosition4, 3, 9467},
      {kPosition4, 4, 422333},
      {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 4, 422333},
      {kPosition5, 1, 44},
      {kPosition5, 2, 1486},
      {kPosition5, 3, 62379},
      {kPosition5, 4, 2103487},
      {k218Moves, 1, 218},
      // En passant that would expose the king, en passant giving check,
      // castling giving check, promotion out of check.
      {"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 6, 1134888},
      {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 6, 1440467},
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", 6, 661072},
      {"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 6, 3821001},
  };
  for (const PerftCase& c : cases) {
    Position p = FromFen(c.fen);
    const Board88 before = p.board;
    EXPECT_EQ(Perft(p.board, p.side, c.depth), c.nodes) << c.fen << " depth " << c.depth;
    EXPECT_EQ(p.board, before) << c.fen;
  }
}

TEST(BoardPerft, MarkedFlagsMatchPublishedBreakdown) {
  // Start position: checks, mates, captures and en passant at the last ply.
  struct Row {
    std::string fen;
    int depth;
    Breakdown expected;
  };
  const Row rows[] = {
      {kStartFen, 3, {8902, 34, 0, 0, 0, 12, 0}},
      {kStartFen, 4, {197281, 1576, 0, 0, 0, 469, 8}},
      {kKiwipete, 2, {2039, 351, 1, 91, 0, 3, 0}},
      {kKiwipete, 3, {97862, 17102, 45, 3162, 0, 993, 1}},
      {kPosition3, 4, {43238, 3348, 123, 0, 0, 1680, 17}},
      {kKiwipete, 1, {48, 8, 0, 2, 0, 0, 0}},
      {kPosition4, 2, {264, 87, 0, 6, 48, 10, 0}},
      {kPosition4, 3, {9467, 1021, 4, 0, 120, 38, 22}},
  };
  for (const Row& row : rows) {
    Position p = FromFen(row.fen);
    Breakdown got;
    MarkedPerft(p.board, p.side, row.depth, got);
    SCOPED_TRACE(row.fen + " depth " + std::to_string(row.depth));
    EXPECT_EQ(got.nodes, row.expected.nodes);
    EXPECT_EQ(got.captures, row.expected.captures);
    EXPECT_EQ(got.enPassant, row.expected.enPassant);
    EXPECT_EQ(got.castles, row.expected.castles);
    EXPECT_EQ(got.promotions, row.expected.promotions);
    EXPECT_EQ(got.checks, row.expected.checks);
    EXPECT_EQ(got.mates, row.expected.mates);
  }
}

// The fast legality test and the marking built on it must give exactly what
// make, check test and unmake give, for every pseudo-legal move of a tree.
void CompareWithMaking(Board88& board, int side, int depth, int& compared) {
  MoveList list;
  std::uint16_t unused = 0;
  GenerateMoves(board, list, unused, side, false);
  LegalityProbe probe;
  PrepareLegalityProbe(board, side, probe);
  for (MoveRecord& move : list) {
    const Board88 before = board;
    MoveRecord copy = move;
    MakeMove(copy, board);
    const bool legal = !IsInCheck(board, side);
    UnmakeMove(copy, board);
    ASSERT_EQ(board, before) << MoveName(move);
    ASSERT_EQ(IsMoveLegal(board, move, probe), legal) << MoveName(move);
    ASSERT_EQ(board, before);
    ++compared;
    if (legal && depth > 1) {
      MakeMove(move, board);
      CompareWithMaking(board, OtherSide(side), depth - 1, compared);
      UnmakeMove(move, board);
    }
  }
}

// Marking done the plain way: make, test, unmake every move, and try every
// pseudo-legal reply of a checked side.
void ReferenceMarking(Board88& board, MoveList& list, int side) {
  const int other = OtherSide(side);
  for (MoveRecord& move : list) {
    MakeMove(move, board);
    if (IsInCheck(board, side)) {
      move.flags |= kMoveIllegal;
    } else if (IsInCheck(board, other)) {
      move.flags |= kMoveCheck;
      MoveList replies;
      std::uint16_t unused = 0;
      GenerateMoves(board, replies, unused, other, false);
      bool escape = false;
      for (MoveRecord& reply : replies) {
        MakeMove(reply, board);
        escape = !IsInCheck(board, other);
        UnmakeMove(reply, board);
        if (escape) break;
      }
      if (!escape) move.flags |= kMoveMate;
    }
    UnmakeMove(move, board);
  }
}

void CompareMarking(Board88& board, int side, int depth, int& compared) {
  MoveList marked;
  std::uint16_t legal = 0;
  GenerateMoves(board, marked, legal, side, true);
  MoveList reference;
  std::uint16_t unused = 0;
  GenerateMoves(board, reference, unused, side, false);
  ReferenceMarking(board, reference, side);
  ASSERT_EQ(marked.count, reference.count);
  int referenceLegal = 0;
  for (int i = 0; i < marked.count; ++i) {
    const MoveRecord& a = marked[i];
    const MoveRecord& b = reference[i];
    ASSERT_EQ(a.flags, b.flags) << MoveName(a);
    ASSERT_EQ(a.undoCastling, b.undoCastling);
    ASSERT_EQ(a.undoEnPassant, b.undoEnPassant);
    ASSERT_EQ(a.capturedSquare, b.capturedSquare);
    ASSERT_EQ(a.capturedPiece, b.capturedPiece);
    referenceLegal += (b.flags & kMoveIllegal) == 0;
    ++compared;
  }
  ASSERT_EQ(legal, referenceLegal);
  if (depth <= 1) return;
  for (MoveRecord& move : marked) {
    if (move.flags & kMoveIllegal) continue;
    MakeMove(move, board);
    CompareMarking(board, OtherSide(side), depth - 1, compared);
    UnmakeMove(move, board);
  }
}

TEST(BoardLegality, MarkingAgreesWithPlainMakeAndTest) {
  const std::string fens[] = {
      kKiwipete,
      kPosition4,
      kPosition5,
      "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",
      "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 1",
      "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",
  };
  for (const std::string& fen : fens) {
    Position p = FromFen(fen);
    int compared = 0;
    CompareMarking(p.board, p.side, 2, compared);
    EXPECT_GT(compared, 0) << fen;
  }
}

TEST(BoardLegality, FastTestAgreesWithMakeAndUnmake) {
  const std::string fens[] = {
      kStartFen,
      kKiwipete,
      kPosition3,
      kPosition4,
      kPosition5,
      "3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1",
      "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",
      "2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1",
      // Double check, pins on every kind of line, a king without its index square.
      "4k3/8/8/8/1b6/8/3P4/r3K2R w K - 0 1",
      "4k3/4r3/8/b7/8/2N1Q3/3B4/4K3 w - - 0 1",
      "8/8/8/8/8/8/8/R3K2R w KQ - 0 1",
  };
  for (const std::string& fen : fens) {
    Position p = FromFen(fen);
    int compared = 0;
    CompareWithMaking(p.board, p.side, 3, compared);
    EXPECT_GT(compared, 0) << fen;
  }
}

// The check test of a plain move answers as IsInCheck after every plain legal
// move of a walk from positions whose side not to move is not in check:
// direct checks by every kind, discovered ones along ranks, files and
// diagonals, captures that open a line and king moves that uncover a check.
void CompareGivesCheck(Board88& board, int side, int depth, int& compared) {
  MoveList list;
  GenerateLegalMoves(board, list, side);
  constexpr std::uint16_t kSpecial =
      kMoveEnPassant | kMoveQueenCastle | kMoveKingCastle | kMovePromotion;
  for (MoveRecord& move : list) {
    MakeMove(move, board);
    if ((move.flags & kSpecial) == 0) {
      ASSERT_EQ(PlainMoveGivesCheck(board, move.from, move.to, OtherSide(side)),
                IsInCheck(board, OtherSide(side)))
          << int(move.from) << "-" << int(move.to);
      ++compared;
    }
    if (depth > 1) CompareGivesCheck(board, OtherSide(side), depth - 1, compared);
    UnmakeMove(move, board);
  }
}

TEST(BoardLegality, PlainMoveCheckTestAgreesWithIsInCheck) {
  const std::string fens[] = {
      kStartFen,
      kKiwipete,
      kPosition3,
      kPosition4,
      kPosition5,
      // Batteries and pieces standing in front of a queen, rook or bishop.
      "4k3/3n4/8/8/B7/8/4N3/4R1K1 w - - 0 1",
      "3k4/8/8/3N4/3Q4/8/8/6K1 w - - 0 1",
      "7k/6p1/8/4B3/8/8/1Q6/K5R1 w - - 0 1",
      "8/8/8/2k5/8/2K5/2R5/8 w - - 0 1",
      "r3k3/8/8/8/8/8/8/4K2R b - - 0 1",
  };
  for (const std::string& fen : fens) {
    Position p = FromFen(fen);
    ASSERT_FALSE(IsInCheck(p.board, OtherSide(p.side))) << fen;
    int compared = 0;
    CompareGivesCheck(p.board, p.side, 3, compared);
    EXPECT_GT(compared, 0) << fen;
  }
}

// The unmarked legal list is the marked one without its check and mate
// marks, and HasAnyLegalMove answers whether that list is empty, in every
// position of a short walk.
void CompareUnmarked(Board88& board, int side, int depth, int& compared) {
  const Board88 before = board;
  MoveList marked;
  GenerateLegalMoves(board, marked, side);
  MoveList plain;
  GenerateLegalMovesUnmarked(board, plain, side);
  ASSERT_EQ(board, before);
  ASSERT_EQ(plain.count, marked.count);
  for (int i = 0; i < marked.count; ++i) {
    ASSERT_EQ(plain[i].from, marked[i].from);
    ASSERT_EQ(plain[i].to, marked[i].to);
    ASSERT_EQ(plain[i].flags, marked[i].flags & ~(kMoveCheck | kMoveMate));
  }
  ASSERT_EQ(HasAnyLegalMove(board, side), marked.count > 0);
  ASSERT_EQ(board, before);
  ++compared;
  if (depth <= 1) return;
  for (MoveRecord& move : marked) {
    MakeMove(move, board);
    CompareUnmarked(board, OtherSide(side), depth - 1, compared);
    UnmakeMove(move, board);
  }
}

TEST(BoardLegality, UnmarkedListAndAnyMoveTestAgreeWithMarking) {
  const std::string fens[] = {
      kKiwipete,
      kPosition3,
      kPosition4,
      "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",
      // Mate, stalemate, and a check only a capture en passant answers.
      "3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1",
      "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
      "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1",
  };
  for (const std::string& fen : fens) {
    Position p = FromFen(fen);
    int compared = 0;
    CompareUnmarked(p.board, p.side, 2, compared);
    EXPECT_GT(compared, 0) << fen;
  }
}

TEST(BoardGeneration, StartPositionOrderForBothSides) {
  Board88 board;
  SetInitialPosition(board);
  MoveList list;
  GenerateLegalMoves(board, list, kWhite);
  const std::vector<std::string> white = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3",
                                          "d2d4", "e2e3", "e2e4", "f2f3", "f2f4", "g2g3", "g2g4",
                                          "h2h3", "h2h4", "b1c3", "b1a3", "g1h3", "g1f3"};
  EXPECT_EQ(Names(list), white);
  GenerateLegalMoves(board, list, kBlack);
  const std::vector<std::string> black = {"b8a6", "b8c6", "g8f6", "g8h6", "a7a6", "a7a5", "b7b6",
                                          "b7b5", "c7c6", "c7c5", "d7d6", "d7d5", "e7e6", "e7e5",
                                          "f7f6", "f7f5", "g7g6", "g7g5", "h7h6", "h7h5"};
  EXPECT_EQ(Names(list), black);
  for (const MoveRecord& m : list) {
    EXPECT_EQ(m.tag, -1);
    EXPECT_EQ(m.text[0], '\0');
    EXPECT_EQ(m.time, 0u);
    EXPECT_EQ(m.positionHash, 0);
    EXPECT_EQ(m.comment[0], 0u);
  }
}

TEST(BoardGeneration, PieceOrderRaysAndPromotions) {
  struct Row {
    std::string fen;
    std::vector<std::string> moves;  // legal moves in generation order
    std::vector<std::uint16_t> flags;
  };
  const Row rows[] = {
      // Rays in the order up, right, down, left, then the diagonals; king last in its row.
      {"7k/8/8/8/8/8/1K6/R7 w - - 0 1",
       {"b2b3", "b2c2", "b2b1", "b2a2", "b2c3", "b2c1", "b2a3", "a1a2", "a1a3", "a1a4", "a1a5",
        "a1a6", "a1a7", "a1a8", "a1b1", "a1c1", "a1d1", "a1e1", "a1f1", "a1g1", "a1h1"},
       {}},
      // Pushes promote (Q R B N), then the captures towards a and h.
      {"1n1n3k/2P5/8/8/8/8/8/K7 w - - 0 1",
       {"c7c8q", "c7c8r", "c7c8b", "c7c8n", "c7b8q", "c7b8r", "c7b8b", "c7b8n", "c7d8q", "c7d8r",
        "c7d8b", "c7d8n", "a1a2", "a1b1", "a1b2"},
       {0x41, 0x42, 0x43, 0x44, 0x141, 0x142, 0x143, 0x144, 0x1C1, 0x1C2, 0x143, 0x144, 0, 0, 0}},
      // Both en-passant captures: the pawn to the right of the capturer comes first.
      {"4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 1",
       {"c5c6", "c5d6", "e5e6", "e5d6", "e1e2", "e1f1", "e1d1", "e1f2", "e1d2"},
       {0, 0x108, 0, 0x108, 0, 0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    Position p = FromFen(row.fen);
    MoveList list;
    GenerateLegalMoves(p.board, list, p.side);
    SCOPED_TRACE(row.fen);
    std::vector<std::string> names = Names(list);
    EXPECT_EQ(names, row.moves);
    if (!row.flags.empty()) {
      ASSERT_EQ(list.count, row.flags.size());
      for (int i = 0; i < list.count; ++i)
        EXPECT_EQ(list[i].flags, row.flags[i]) << names[i];
    }
  }
}

TEST(BoardGeneration, ListHoldsAll218Moves) {
  Position p = FromFen(k218Moves);
  MoveList list;
  std::uint16_t legal = 0;
  GenerateMoves(p.board, list, legal, p.side, true);
  EXPECT_EQ(list.count, 218);
  EXPECT_EQ(legal, 218);
  GenerateLegalMoves(p.board, list, p.side);
  EXPECT_EQ(list.count, 218);
  // A full list refuses further moves instead of writing past its end.
  for (int i = 0; i < 100; ++i)
    AppendMove(list, 0, 1, 0);
  EXPECT_EQ(list.count, MoveList::kCapacity);
}

TEST(BoardGeneration, DoubleStepSetsPawnSquareAndEnPassantFollows) {
  Board88 board;
  SetInitialPosition(board);
  MoveRecord e4{};
  e4.from = SquareOf(6, 4);
  e4.to = SquareOf(4, 4);
  MakeMove(e4, board);
  EXPECT_EQ(board[kDoubleStepIndex], SquareOf(4, 4));
  MoveRecord nf6{};
  nf6.from = SquareOf(0, 6);
  nf6.to = SquareOf(2, 5);
  MakeMove(nf6, board);
  EXPECT_EQ(board[kDoubleStepIndex], kNoSquare);

  Position p = FromFen("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1");
  MoveRecord step{};
  step.from = SquareOf(6, 4);
  step.to = SquareOf(4, 4);
  MakeMove(step, p.board);
  MoveList list;
  GenerateLegalMoves(p.board, list, kBlack);
  int enPassant = 0;
  for (const MoveRecord& m : list) {
    if (m.flags & kMoveEnPassant) {
      ++enPassant;
      EXPECT_EQ(m.flags, kMoveEnPassant | kMoveCapture);
      EXPECT_EQ(MoveName(m), "d4e3");
    }
  }
  EXPECT_EQ(enPassant, 1);
}

bool HasMove(const MoveList& list, const std::string& name, std::uint16_t flag) {
  for (const MoveRecord& m : list) {
    if (MoveName(m) == name && (m.flags & flag)) return true;
  }
  return false;
}

TEST(BoardCastling, RefusalsAndRookPlacementRule) {
  struct Row {
    std::string fen;
    bool kingSide;
    bool queenSide;
  };
  const Row rows[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, true},
      {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", false, false},
      {"r3k2r/8/8/8/8/8/8/RN2K1NR w KQkq - 0 1", false, false},  // occupied between
      {"r3k2r/8/8/8/8/8/8/R2QK2R w KQkq - 0 1", true, false},    // d1 occupied
      {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", true, false},    // b1 occupied
      {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1", false, false},  // king attacked
      {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", false, true},   // f1 attacked
      {"r3k2r/8/8/8/8/8/3r4/R3K2R w KQkq - 0 1", true, false},   // d1 attacked
      {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", true, true},    // b1 attacked: allowed
  };
  for (const Row& row : rows) {
    Position p = FromFen(row.fen);
    MoveList list;
    std::uint16_t legal = 0;
    GenerateMoves(p.board, list, legal, kWhite, false);
    SCOPED_TRACE(row.fen);
    EXPECT_EQ(HasMove(list, "e1g1", kMoveKingCastle), row.kingSide);
    EXPECT_EQ(HasMove(list, "e1c1", kMoveQueenCastle), row.queenSide);
  }

  // Castling into check is generated and then marked illegal.
  Position into = FromFen("r3k2r/8/8/8/8/8/6r1/R3K2R w KQkq - 0 1");
  MoveList list;
  std::uint16_t legal = 0;
  GenerateMoves(into.board, list, legal, kWhite, true);
  ASSERT_TRUE(HasMove(list, "e1g1", kMoveKingCastle));
  EXPECT_TRUE(HasMove(list, "e1g1", kMoveIllegal));
  GenerateLegalMoves(into.board, list, kWhite);
  EXPECT_FALSE(HasMove(list, "e1g1", kMoveKingCastle));
}

TEST(BoardCastling, ShuffledKingUsesRookBesideItAndNeverReadsOffTheBoard) {
  // King on b1 with its rook on e1 (three squares right): castles to d1, rook to c1.
  Board88 board;
  ClearBoard(board);
  board[SquareOf(7, 1)] = kWhite | kKing;
  board[SquareOf(7, 4)] = kWhite | kRook;
  board[SquareOf(0, 7)] = kBlack | kKing;
  UpdateKingSquares(board);
  board[kCastlingIndex] = kWhiteKingSide | kWhiteQueenSide;
  MoveList list;
  GenerateLegalMoves(board, list, kWhite);
  ASSERT_TRUE(HasMove(list, "b1d1", kMoveKingCastle));
  MoveRecord castle{};
  for (const MoveRecord& m : list) {
    EXPECT_EQ(m.flags & kMoveQueenCastle, 0);  // a rook four squares left would be off the board
    if (m.flags & kMoveKingCastle) castle = m;
  }
  const Board88 before = board;
  MakeMove(castle, board);
  EXPECT_EQ(board[SquareOf(7, 3)], kWhite | kKing);
  EXPECT_EQ(board[SquareOf(7, 2)], kWhite | kRook);
  EXPECT_EQ(board[kWhiteKingIndex], SquareOf(7, 3));
  UnmakeMove(castle, board);
  EXPECT_EQ(board, before);

  // Black king on f8 and g8/h8 empty: K+3 is past h8, where byte 8 holds the
  // white king's square; c6 = 0x22 must not be taken for a black rook.
  ClearBoard(board);
  board[SquareOf(0, 5)] = kBlack | kKing;
  board[0x22] = kWhite | kKing;
  UpdateKingSquares(board);
  ASSERT_EQ(board[kWhiteKingIndex], 0x22);
  board[kCastlingIndex] = kBlackKingSide | kBlackQueenSide;
  GenerateLegalMoves(board, list, kBlack);
  for (const MoveRecord& m : list)
    EXPECT_EQ(m.flags & (kMoveKingCastle | kMoveQueenCastle), 0) << MoveName(m);

  // Black king on b8 with the queen-side right: K-4 lies before the array.
  ClearBoard(board);
  board[SquareOf(0, 1)] = kBlack | kKing;
  board[SquareOf(7, 7)] = kWhite | kKing;
  UpdateKingSquares(board);
  board[kCastlingIndex] = kBlackQueenSide;
  GenerateLegalMoves(board, list, kBlack);
  for (const MoveRecord& m : list)
    EXPECT_EQ(m.flags & (kMoveKingCastle | kMoveQueenCastle), 0) << MoveName(m);
}

TEST(BoardMakeMove, UnmakeRestoresEveryByteAndNullMovesChangeNothing) {
  const std::string fens[] = {kKiwipete, kPosition4, kPosition5,
                              "r3k2r/1P6/8/3pP3/8/8/6p1/R3K2R w KQkq d6 0 1",
                              "r3k2r/1P6/8/8/3Pp3/8/6p1/R3K2R b KQkq d3 0 1"};
  int kinds = 0;
  for (const std::string& fen : fens) {
    Position p = FromFen(fen);
    MoveList list;
    GenerateLegalMoves(p.board, list, p.side);
    for (MoveRecord& move : list) {
      const Board88 before = p.board;
      MakeMove(move, p.board);
      EXPECT_NE(p.board, before);
      UnmakeMove(move, p.board);
      EXPECT_EQ(p.board, before) << fen << " " << MoveName(move);
      kinds |= move.flags & (kMoveEnPassant | kMoveKingCastle | kMoveQueenCastle);
      if ((move.flags & kMovePromotion) && (move.flags & kMoveCapture)) kinds |= 0x1000;
    }
  }
  EXPECT_EQ(kinds, kMoveEnPassant | kMoveKingCastle | kMoveQueenCastle | 0x1000);

  Board88 board;
  SetInitialPosition(board);
  const Board88 before = board;
  MoveRecord null{};
  null.from = null.to = SquareOf(6, 4);
  MakeMove(null, board);
  EXPECT_EQ(board, before);
  UnmakeMove(null, board);
  EXPECT_EQ(board, before);
}

TEST(BoardMakeMove, EnPassantAndCastlingUndoFields) {
  Position p = FromFen("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
  MoveList list;
  GenerateLegalMoves(p.board, list, kWhite);
  MoveRecord ep{};
  ep.from = SquareOf(3, 4);
  ep.to = SquareOf(2, 3);
  MoveRecord& found = list[FindMove(ep, list)];
  ASSERT_EQ(found.flags, kMoveEnPassant | kMoveCapture);
  MakeMove(found, p.board);
  EXPECT_EQ(found.capturedSquare, SquareOf(3, 3));
  EXPECT_EQ(found.capturedPiece, kBlack | kPawn);
  EXPECT_EQ(found.undoEnPassant, SquareOf(3, 3));
  EXPECT_EQ(found.undoCastling, 15);
  EXPECT_EQ(p.board[SquareOf(3, 3)], 0);
  UnmakeMove(found, p.board);

  // Rook captures on its home squares clear both sides' rights.
  MoveRecord rook{};
  rook.from = kSquareA1;
  rook.to = kSquareA8;
  MakeMove(rook, p.board);
  EXPECT_EQ(p.board[kCastlingIndex], kWhiteKingSide | kBlackKingSide);
  UnmakeMove(rook, p.board);
  EXPECT_EQ(p.board[kCastlingIndex], 15);
}

TEST(BoardAttacks, CountsPiecesLinedUpAndKnightsPawnsKings) {
  Board88 board;
  ClearBoard(board);
  const int e4 = SquareOf(4, 4);
  board[SquareOf(6, 4)] = kWhite | kRook;    // e2
  board[SquareOf(7, 4)] = kWhite | kQueen;   // e1 behind the rook
  board[SquareOf(5, 3)] = kWhite | kPawn;    // d3 attacks e4
  board[SquareOf(5, 5)] = kWhite | kKing;    // f3
  board[SquareOf(6, 3)] = kWhite | kKnight;  // d2
  board[SquareOf(3, 3)] = kWhite | kPawn;    // d5 does not attack e4
  board[SquareOf(4, 7)] = kBlack | kRook;    // h4: other colour
  EXPECT_EQ(CountAttackers(board, e4, kWhite), 5);
  std::uint8_t last = 0;
  EXPECT_EQ(FindAttackers(board, e4, kWhite, 1, last), 1);
  EXPECT_NE(last, kNoSquare);
  EXPECT_EQ(FindAttackers(board, e4, kBlack, 100, last), 1);
  EXPECT_EQ(last, SquareOf(4, 7));
  EXPECT_EQ(FindAttackers(board, SquareOf(0, 0), kBlack, 100, last), 0);
  EXPECT_EQ(last, kNoSquare);
  EXPECT_TRUE(IsSquareAttacked(board, e4, kBlack));

  // Black pawns attack downwards.
  board[SquareOf(3, 3)] = kBlack | kPawn;  // d5
  EXPECT_EQ(CountAttackers(board, e4, kBlack), 2);
}

TEST(BoardKings, KingSquaresChecksAndEndStates) {
  Board88 board;
  ClearBoard(board);
  board[SquareOf(7, 4)] = kWhite | kKing;
  board[kWhiteKingIndex] = 50;
  board[kBlackKingIndex] = 60;  // stale values from an earlier set-up
  UpdateKingSquares(board);
  EXPECT_EQ(board[kWhiteKingIndex], SquareOf(7, 4));
  EXPECT_EQ(board[kBlackKingIndex], kNoSquare);
  EXPECT_FALSE(IsInCheck(board, kBlack));
  EXPECT_EQ(CountCheckingPieces(board, kBlack), 0);

  struct Row {
    std::string fen;
    int state;
    int checkers;
  };
  const Row rows[] = {
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 0 1", 2, 1},  // mate
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 3, 0},                                 // stalemate
      {"4k3/8/8/8/1b6/8/8/r3K3 w - - 0 1", 0, 2},                               // double check
      {kStartFen, 0, 0},
  };
  for (const Row& row : rows) {
    Position p = FromFen(row.fen);
    MoveList list;
    GenerateLegalMoves(p.board, list, p.side);
    EXPECT_EQ(GameEndState(p.board, list.count, p.side), row.state) << row.fen;
    EXPECT_EQ(CountCheckingPieces(p.board, p.side), row.checkers) << row.fen;
  }
}

TEST(BoardMarking, CheckAndMateFlags) {
  // Fool's mate move and a rook check that is not mate.
  Position p = FromFen("rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 1");
  MoveList list;
  GenerateLegalMoves(p.board, list, kBlack);
  MoveRecord qh4{};
  qh4.from = SquareOf(0, 3);
  qh4.to = SquareOf(4, 7);
  EXPECT_EQ(list[FindMove(qh4, list)].flags, kMoveCheck | kMoveMate);
  MoveRecord qe7{};
  qe7.from = SquareOf(0, 3);
  qe7.to = SquareOf(1, 4);
  EXPECT_EQ(list[FindMove(qe7, list)].flags, 0);
}

TEST(BoardSequence, CompleteMoveFlagsStopsAtTheFirstIllegalMove) {
  Board88 board;
  SetInitialPosition(board);
  const Board88 before = board;
  MoveRecord moves[4] = {};
  const int squares[4][2] = {{0x64, 0x44}, {0x13, 0x33}, {0x44, 0x24}, {0x14, 0x34}};
  for (int i = 0; i < 4; ++i) {
    moves[i].from = static_cast<std::uint8_t>(squares[i][0]);
    moves[i].to = static_cast<std::uint8_t>(squares[i][1]);
    moves[i].flags = 0x1230;  // stale bits, promotion kind none
  }
  moves[3].flags = 0x0042;
  // e2-e4 d7-d5, then e4-e6, which no pawn can play.
  CompleteMoveFlags(board, kWhite, moves, 4);
  EXPECT_EQ(board, before);
  EXPECT_EQ(moves[0].flags, 0);
  EXPECT_EQ(moves[0].undoEnPassant, kNoSquare);
  EXPECT_EQ(moves[1].flags, 0);
  EXPECT_EQ(moves[1].undoEnPassant, 0x44);
  EXPECT_EQ(moves[2].flags, kMoveNotFound);
  EXPECT_EQ(moves[3].flags, 0x0042);

  // A capture gets its flags from the legal list.
  MoveRecord exd5[3] = {};
  exd5[0].from = 0x64;
  exd5[0].to = 0x44;
  exd5[1].from = 0x13;
  exd5[1].to = 0x33;
  exd5[2].from = 0x44;
  exd5[2].to = 0x33;
  CompleteMoveFlags(board, kWhite, exd5, 3);
  EXPECT_EQ(exd5[2].flags, kMoveCapture);
  EXPECT_EQ(exd5[2].capturedPiece, kBlack | kPawn);
}

TEST(BoardHash, PlacementOnly) {
  Board88 empty;
  ClearBoard(empty);
  EXPECT_EQ(PositionHash(empty), 0);

  Position a = FromFen("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
  Position b = FromFen("r3k2r/8/8/3pP3/8/8/8/R3K2R b - - 0 1");
  EXPECT_EQ(PositionHash(a.board), PositionHash(b.board));

  // Each piece on each square changes the hash differently.
  std::vector<std::int32_t> seen;
  for (int colour : {kWhite, kBlack}) {
    for (int kind = kKing; kind <= kPawn; ++kind) {
      for (int row = 0; row < 8; ++row) {
        for (int file = 0; file < 8; ++file) {
          Board88 board;
          ClearBoard(board);
          board[SquareOf(row, file)] = static_cast<std::uint8_t>(colour | kind);
          seen.push_back(PositionHash(board));
        }
      }
    }
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), 0);
}

TEST(BoardHash, KnownPlacementsKeepTheirWords) {
  // Keys made earlier must still be found: the words of these placements are
  // fixed, the bytes' bits beyond colour and kind play no part.
  const struct {
    std::string fen;
    std::int32_t hash;
  } cases[] = {
      {kStartFen, 780883162},
      {kKiwipete, 463743940},
      {kPosition3, -2131483586},
  };
  for (const auto& c : cases) {
    Position p = FromFen(c.fen);
    EXPECT_EQ(PositionHash(p.board), c.hash) << c.fen;
    p.board[SquareOf(3, 3)] |= 0xC0;  // an empty square with stray high bits
    EXPECT_EQ(PositionHash(p.board), c.hash) << c.fen;
  }
}

TEST(BoardCompare, PositionsEqualLooksAtSquaresAndLegalCount) {
  Position a = FromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  Position b = FromFen("r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1");
  EXPECT_TRUE(PositionsEqual(a.board, a.board, kWhite));
  EXPECT_FALSE(PositionsEqual(a.board, b.board, kWhite));  // castling changes the count
  Position c = FromFen("r3k2r/8/8/8/8/8/8/R3K1R1 w Qkq - 0 1");
  EXPECT_FALSE(PositionsEqual(a.board, c.board, kWhite));
}

TEST(BoardThreads, ScratchListsArePerThread) {
  // Marking and sequence checks run on workers while the main thread does the same.
  auto work = [](std::uint64_t& nodes) {
    Position p = FromFen(kKiwipete);
    Breakdown got;
    MarkedPerft(p.board, p.side, 2, got);
    nodes = got.nodes + got.checks;
  };
  std::uint64_t results[4] = {};
  std::vector<std::thread> threads;
  for (auto& r : results)
    threads.emplace_back(work, std::ref(r));
  for (auto& t : threads)
    t.join();
  for (auto r : results)
    EXPECT_EQ(r, 2039u + 3u);
}

}  // namespace
}  // namespace qv
