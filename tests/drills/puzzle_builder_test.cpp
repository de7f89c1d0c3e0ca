// The puzzle builder: the shared machinery on hand-made boards, and seeded
// builds of every kind and exercise piece judged by an outside engine (for
// the kinds with both kings) or by the chess model's own attack tests (the
// two kinds without kings, which no engine takes).
#include "drills/puzzle_builder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "game/game_result.h"
#include "uci_peer.h"

namespace qv {
namespace {

using testing::UciPeer;

constexpr int kPieces[] = {kQueen, kRook, kBishop, kKnight};

std::string SquareText(int square) {
  return {static_cast<char>('a' + FileOf(square)), static_cast<char>('8' - RowOf(square))};
}
std::string AnswerText(const Board88& board) {
  return SquareText(board[kPuzzleAnswerFromIndex]) + SquareText(board[kPuzzleAnswerToIndex]);
}
// A board from a FEN placement field, kings or none (the builder's boards
// need not be game positions).
Board88 Placement(const std::string& text) {
  Board88 board;
  ClearBoard(board);
  int row = 0;
  int file = 0;
  for (const char c : text) {
    if (c == '/') {
      ++row;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
    } else {
      const std::string kinds = "kqrbnp";
      const auto kind = kinds.find(static_cast<char>(std::tolower(c)));
      board[SquareOf(row, file++)] =
          static_cast<std::uint8_t>((std::isupper(c) ? kWhite : kBlack) | static_cast<int>(kind));
    }
  }
  UpdateKingSquares(board);
  return board;
}

std::string Fen(const Board88& board) {
  return WriteFen(board, kWhite, 1, true);
}

// One seeded build per exercise piece and seed.
struct Built {
  Board88 board;
  int piece;
  std::string fen;
};
std::vector<Built> BuildMany(int kind, int perPiece, const std::vector<int>& pieces) {
  std::vector<Built> built;
  for (const int piece : pieces) {
    for (int n = 0; n < perPiece; ++n) {
      PuzzleSearch search(SeededRandom(static_cast<std::uint32_t>(1000 * kind + 10 * piece + n)));
      Board88 board;
      EXPECT_TRUE(BuildPuzzlePosition(search, kind, kWhite, piece, board))
          << "kind " << kind << " piece " << piece;
      EXPECT_EQ(board[kPuzzleKindIndex], kind);
      built.push_back({board, search.piece, Fen(board)});
    }
  }
  return built;
}
std::vector<int> AllPieces() {
  return {std::begin(kPieces), std::end(kPieces)};
}

// ---- the shared machinery --------------------------------------------------

TEST(PuzzleMachinery, AttacksSquareFollowsItsModes) {
  Board88 board;
  ClearBoard(board);
  const int a1 = SquareOf(7, 0);
  board[SquareOf(5, 0)] = kBlack | kPawn;    // a3
  board[SquareOf(3, 0)] = kWhite | kPawn;    // a5
  board[SquareOf(7, 2)] = kBlack | kKnight;  // c1
  struct Case {
    int code;
    int from;
    int to;
    bool through;
    bool attacks;
  };
  const Case cases[] = {
      {kWhite | kRook, a1, SquareOf(6, 0), false, true},       // a2, next square
      {kWhite | kRook, a1, SquareOf(4, 0), false, false},      // a4 behind the Black pawn
      {kWhite | kRook, a1, SquareOf(4, 0), true, true},        // through mode passes Black
      {kWhite | kRook, a1, SquareOf(2, 0), true, false},       // ... and stops at White
      {kWhite | kRook, a1, SquareOf(7, 2), false, true},       // the Black knight itself
      {kWhite | kRook, a1, SquareOf(7, 3), false, false},      // behind it
      {kBishop, SquareOf(7, 1), SquareOf(6, 2), true, true},   // bare code: the first step
      {kBishop, SquareOf(7, 1), SquareOf(5, 3), true, false},  // ... ends at an empty one
      {kWhite | kKing, a1, SquareOf(5, 2), false, false},      // one step only
      {kWhite | kPawn, SquareOf(6, 3), SquareOf(5, 4), false, true},
      {kWhite | kPawn, SquareOf(6, 3), SquareOf(7, 4), false, false},
      {kBlack | kPawn, SquareOf(1, 3), SquareOf(2, 2), false, true},
      {kWhite | kKnight, SquareOf(7, 6), SquareOf(5, 7), false, true},
      {kWhite | kKnight, SquareOf(7, 6), SquareOf(5, 6), false, false},
      {kWhite | 6, a1, SquareOf(6, 0), false, false},  // no such kind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + SquareText(c.from) + "-" + SquareText(c.to) +
                 (c.through ? " through" : ""));
    EXPECT_EQ(AttacksSquare(board, c.code, c.from, c.to, c.through), c.attacks);
  }
  EXPECT_FALSE(PieceOnSquareAttacks(board, kNoSquare, a1, false));
}

TEST(PuzzleMachinery, PlacementKeepsTheKingBytesAndStopsOnAFullRange) {
  Board88 board;
  ClearBoard(board);
  const RandomBelowFn random = SeededRandom(7);
  const int square = PlaceRandomPiece(board, kBlack | kKing, 2, 2, 3, 3, random);
  EXPECT_EQ(square, SquareOf(2, 3));
  EXPECT_EQ(board[kBlackKingIndex], square);
  EXPECT_EQ(board[kWhiteKingIndex], kNoSquare);
  // The one square of the range is taken: nothing is placed, no endless draw.
  EXPECT_EQ(PlaceRandomPiece(board, kWhite | kRook, 2, 2, 3, 3, random), kNoSquare);
  RemovePlacedPiece(board, square);
  EXPECT_EQ(board[square], 0);
  EXPECT_EQ(board[kBlackKingIndex], kNoSquare);
  RemovePlacedPiece(board, kNoSquare);  // a stage that placed nothing
  for (int i = 0; i < 200; ++i) {
    const int s = PlaceRandomPiece(board, kWhite | kPawn, 1, 6, 2, 5, random);
    if (s == kNoSquare) break;
    EXPECT_TRUE(RowOf(s) >= 1 && RowOf(s) <= 6 && FileOf(s) >= 2 && FileOf(s) <= 5);
  }
}

TEST(PuzzleMachinery, ASecondKingTriedAndTakenOffGivesTheByteBack) {
  Board88 board;
  ClearBoard(board);
  const RandomBelowFn random = SeededRandom(9);
  const int real = PlaceRandomPiece(board, kWhite | kKing, 7, 7, 4, 4, random);
  const int tried = PlaceRandomPiece(board, kWhite | kKing, 0, 0, 0, 0, random);
  EXPECT_EQ(board[kWhiteKingIndex], tried);
  RemovePlacedPiece(board, tried);
  EXPECT_EQ(board[kWhiteKingIndex], real);
  RemovePlacedPiece(board, real);
  EXPECT_EQ(board[kWhiteKingIndex], kNoSquare);
}

// A King as the exercise piece of a kind that has its own White King can
// complete its stages, but never passes the final test: each such completion
// starts again from stage 0 without failing the search.
TEST(PuzzleMachinery, ACompletedPositionThatIsNotSoundIsBuiltAgain) {
  int rebuilds = 0;
  for (std::uint32_t seed = 0; seed < 40 && rebuilds == 0; ++seed) {
    PuzzleSearch search(SeededRandom(seed));
    Board88 board;
    int result = GeneratePuzzlePosition(search, 0, kPuzzleMateInTwo, kWhite, kKing, board);
    while (result == kPuzzleStepGoesOn) {
      const int before = search.stage;
      result = GeneratePuzzlePosition(search, 1, kPuzzleMateInTwo, kWhite, kKing, board);
      if (before == 6 && search.stage == 0) {
        EXPECT_EQ(result, kPuzzleStepGoesOn);
        ++rebuilds;
      }
    }
    EXPECT_EQ(result, kPuzzleFailed) << "two White kings are never a puzzle";
  }
  EXPECT_GT(rebuilds, 0);
}

TEST(PuzzleMachinery, CountCheckingMovesAgainstItsLimits) {
  struct Case {
    const char* fen;
    int kind;
    bool mates;
    int minSame, maxSame, minOther, maxOther;
    bool answer;
  };
  const Case cases[] = {
      // No check at all: all limits 0 holds.
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", kRook, false, 0, 0, 0, 0, false},
      {"7k/8/8/8/8/8/8/1R2K3 w - - 0 1", kRook, false, 0, 0, 0, 0, false},
      {"k7/8/8/8/8/8/8/4K3 w - - 0 1", kRook, false, 0, 0, 0, 0, true},
      // One rook check, one knight check.
      {"4k3/8/8/8/4N3/8/8/R3K3 w - - 0 1", kRook, false, 1, 1, 0, 0, false},
      {"4k3/8/8/8/4N3/8/8/R3K3 w - - 0 1", kRook, false, 1, 1, 2, 2, true},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", kRook, false, 1, 1, 0, 0, true},
      // The back-rank mate is the only mate.
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", kRook, true, 1, 1, 0, 0, true},
      {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", kQueen, true, 1, 1, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Board88 board;
    int side = 0;
    int number = 1;
    ASSERT_EQ(ParseFen(c.fen, board, side, number), kFenOk);
    MoveList moves;
    GenerateLegalMoves(board, moves, side);
    EXPECT_EQ(CountCheckingMoves(board, moves, c.kind, c.mates, c.minSame, c.maxSame, c.minOther,
                                 c.maxOther),
              c.answer);
  }
}

TEST(PuzzleMachinery, MateSafetyAndPinTests) {
  Board88 board;
  int side = 0;
  int number = 1;
  // Ra1 mate is threatened; every pawn step and the king's step to f1 escape.
  ASSERT_EQ(ParseFen("r6k/8/8/8/8/8/5PPP/6K1 w - - 0 1", board, side, number), kFenOk);
  int from = 0;
  int to = 0;
  EXPECT_FALSE(FindOnlySafeMove(board, kWhite, from, to));

  // A lone Black king in the corner with White to mate in two.
  ASSERT_EQ(ParseFen("k7/8/1K6/8/8/8/8/7R b - - 0 1", board, side, number), kFenOk);
  EXPECT_TRUE(AllRepliesAllowMate(board, kBlack));  // Kb8 Rh8#
  ASSERT_EQ(ParseFen("k7/8/2K5/8/8/8/8/7R b - - 0 1", board, side, number), kFenOk);
  EXPECT_FALSE(AllRepliesAllowMate(board, kBlack));  // Kb7 escapes
  EXPECT_FALSE(HasMatingMove(board, kWhite));

  // Pins: a White bishop on a1 pins the knight on c3 to the queen on e5, not
  // to a pawn; a King met first is passed over.
  board = Placement("8/8/8/4q3/8/2n5/8/8");
  EXPECT_TRUE(PinsFromSquare(board, kWhite | kBishop, SquareOf(7, 0)));
  EXPECT_FALSE(PinsFromSquare(board, kWhite | kRook, SquareOf(7, 0)));
  board = Placement("8/8/8/4p3/8/2n5/8/8");
  EXPECT_FALSE(PinsFromSquare(board, kWhite | kBishop, SquareOf(7, 0)));
  board = Placement("8/8/8/4n3/8/2q5/8/8");
  EXPECT_FALSE(PinsFromSquare(board, kWhite | kBishop, SquareOf(7, 0)))
      << "a queen in front of a knight is no pin";
  board = Placement("8/8/5q2/4r3/8/2k5/8/8");
  EXPECT_TRUE(PinsFromSquare(board, kWhite | kBishop, SquareOf(7, 0)));

  // The rook on h1 could pin from a1 or from h5; excluding one leaves the other.
  board = Placement("8/8/8/8/n6k/8/8/q6R");
  EXPECT_FALSE(HasOtherPinningMove(board, SquareOf(7, 7), kNoSquare));
  board = Placement("8/8/8/8/8/8/8/rb5R");
  EXPECT_TRUE(HasOtherPinningMove(board, SquareOf(7, 7), kNoSquare));
  EXPECT_TRUE(HasOtherPinningMove(board, SquareOf(7, 7), SquareOf(7, 2)));
}

TEST(PuzzleMachinery, AdvanceStageBacksUpAndFails) {
  PuzzleSearch search(SeededRandom(1));
  Board88 board;
  ClearBoard(board);
  // Stage 1 of the fork (limit 20) with a piece on each of stages 0 and 1.
  ASSERT_EQ(GeneratePuzzlePosition(search, 0, kPuzzleFork, kWhite, kQueen, board), 0);
  ASSERT_EQ(search.stage, 1);
  const int s0 = search.squares[0];
  const int spare = s0 == SquareOf(7, 7) ? SquareOf(7, 0) : SquareOf(7, 7);
  board[spare] = kWhite | kQueen;
  search.squares[1] = static_cast<std::uint8_t>(spare);
  // A failed try takes the stage's piece off and stays.
  EXPECT_FALSE(AdvanceStage(search, board, false, 2));
  EXPECT_EQ(search.stage, 1);
  EXPECT_EQ(board[spare], 0);
  // A passed try moves on and clears the next stage's tries.
  search.tries[2] = 9;
  EXPECT_TRUE(AdvanceStage(search, board, true, 2));
  EXPECT_EQ(search.stage, 2);
  EXPECT_EQ(search.tries[2], 0);
  // Past the limit both the stage's piece and the one of the stage below go.
  search.stage = 1;
  search.tries[1] = 20;
  board[spare] = kWhite | kQueen;
  EXPECT_FALSE(AdvanceStage(search, board, true, 2));
  EXPECT_EQ(search.stage, 0);
  EXPECT_EQ(board[s0], 0);
  EXPECT_EQ(board[kBlackKingIndex], kNoSquare);
  EXPECT_EQ(board[spare], 0);
  EXPECT_EQ(search.totals[1], 3);
  // Past stage 0's limit the search has failed, and stays failed.
  search.tries[0] = 100;
  EXPECT_FALSE(AdvanceStage(search, board, true, 1));
  EXPECT_EQ(search.stage, kPuzzleFailed);
  EXPECT_EQ(GeneratePuzzlePosition(search, 1, kPuzzleFork, kWhite, kQueen, board), kPuzzleFailed);
}

TEST(PuzzleMachinery, FreshStartsDrawTheExercisePiece) {
  for (int kind = 0; kind < kPuzzleKindCount; ++kind) {
    if (kind == kPuzzleAvoidMate) continue;  // no exercise piece
    SCOPED_TRACE(kind);
    std::set<int> drawn;
    for (std::uint32_t seed = 0; seed < 60; ++seed) {
      PuzzleSearch search(SeededRandom(seed));
      Board88 board;
      GeneratePuzzlePosition(search, 0, kind, kWhite, kPuzzleRandomPiece, board);
      drawn.insert(search.piece);
    }
    const std::set<int> expected = kind == kPuzzlePin
                                       ? std::set<int>{kQueen, kRook, kBishop}
                                       : std::set<int>{kQueen, kRook, kBishop, kKnight};
    EXPECT_EQ(drawn, expected);
  }
  // A King byte is passed through; a kind outside 0..7 does nothing.
  PuzzleSearch search(SeededRandom(3));
  Board88 board;
  GeneratePuzzlePosition(search, 0, kPuzzleHungPiece, kWhite, kKing, board);
  EXPECT_EQ(search.piece, kKing);
  const Board88 before = board;
  EXPECT_EQ(GeneratePuzzlePosition(search, 0, 8, kWhite, kQueen, board), 0);
  EXPECT_EQ(GeneratePuzzlePosition(search, 1, -1, kWhite, kQueen, board), 0);
  EXPECT_EQ(board, before);
}

TEST(PuzzleMachinery, ACompleteBuildStaysCompleteAndRepeatsForItsSeed) {
  for (int kind = 0; kind < kPuzzleKindCount; ++kind) {
    SCOPED_TRACE(kind);
    PuzzleSearch first(SeededRandom(42));
    PuzzleSearch second(SeededRandom(42));
    Board88 a;
    Board88 b;
    ASSERT_TRUE(BuildPuzzlePosition(first, kind, kWhite, kPuzzleRandomPiece, a));
    ASSERT_TRUE(BuildPuzzlePosition(second, kind, kWhite, kPuzzleRandomPiece, b));
    EXPECT_EQ(a, b);
    const Board88 built = a;
    EXPECT_EQ(GeneratePuzzlePosition(first, 1, kind, kWhite, kPuzzleRandomPiece, a),
              kPuzzleComplete);
    EXPECT_EQ(a, built);
  }
}

TEST(PuzzleMachinery, AcceptanceNeedsASoundPositionAndALegalAnswer) {
  struct Case {
    const char* fen;
    int from;
    int to;
    bool acceptable;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/R3K3", SquareOf(7, 0), SquareOf(0, 0), true},
      {"4k3/8/8/8/8/8/8/R3K3", SquareOf(7, 0), SquareOf(6, 1), false},    // no such move
      {"4k3/8/8/8/8/8/8/R3KK2", SquareOf(7, 0), SquareOf(0, 0), false},   // two kings
      {"8/8/8/8/8/8/8/R3K3", SquareOf(7, 0), SquareOf(0, 0), false},      // no Black king
      {"4k3/4r3/8/8/8/8/8/R3K3", SquareOf(7, 0), SquareOf(0, 0), false},  // in check
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    Board88 board = Placement(c.fen);
    board[kPuzzleAnswerFromIndex] = static_cast<std::uint8_t>(c.from);
    board[kPuzzleAnswerToIndex] = static_cast<std::uint8_t>(c.to);
    EXPECT_EQ(PuzzlePositionAcceptable(board, kWhite), c.acceptable);
  }
  Board88 initial;
  SetInitialPosition(initial);
  initial[kPuzzleAnswerFromIndex] = static_cast<std::uint8_t>(SquareOf(6, 4));
  initial[kPuzzleAnswerToIndex] = static_cast<std::uint8_t>(SquareOf(4, 4));
  EXPECT_FALSE(PuzzlePositionAcceptable(initial, kWhite));
}

// ---- the kinds without kings, judged by the chess model's attack tests -----

// Whether the side attacks the square once the given move is made.
bool AttackedAfter(const Board88& board, const MoveRecord& move, int colour) {
  Board88 after = board;
  MoveRecord made = move;
  MakeMove(made, after);
  return IsSquareAttacked(after, move.to, colour);
}

TEST(PuzzleKinds, HungPieceTakesTheOnlyUnprotectedPiece) {
  for (const Built& b : BuildMany(kPuzzleHungPiece, 4, AllPieces())) {
    SCOPED_TRACE(b.fen);
    Board88 board = b.board;
    int white = 0;
    int black = 0;
    for (int sq = 0; sq < 128; ++sq) {
      if (!OnBoard(sq) || board[sq] == 0) continue;
      EXPECT_NE(KindOf(board[sq]), kPawn);
      EXPECT_NE(KindOf(board[sq]), kKing);
      (ColourOf(board[sq]) == kWhite ? white : black)++;
    }
    EXPECT_EQ(white, 1);
    EXPECT_EQ(black, 7);
    MoveList moves;
    GenerateLegalMoves(board, moves, kWhite);
    int captures = 0;
    int safeCaptures = 0;
    for (const MoveRecord& move : moves) {
      if (board[move.to] == 0) continue;
      ++captures;
      const bool safe = !AttackedAfter(board, move, kBlack);
      safeCaptures += safe;
      const bool isAnswer = AnswerText(board) == SquareText(move.from) + SquareText(move.to);
      EXPECT_EQ(safe, isAnswer) << SquareText(move.to);
    }
    EXPECT_EQ(captures, 4);
    EXPECT_EQ(safeCaptures, 1);
  }
}

TEST(PuzzleKinds, MoveToSafetyHasOneSafeSquare) {
  for (const Built& b : BuildMany(kPuzzleMoveToSafety, 4, AllPieces())) {
    SCOPED_TRACE(b.fen);
    const Board88& board = b.board;
    EXPECT_EQ(board[kWhiteKingIndex], kNoSquare);
    EXPECT_EQ(board[kBlackKingIndex], kNoSquare);
    Board88 copy = board;
    MoveList moves;
    GenerateLegalMoves(copy, moves, kWhite);
    int safe = 0;
    for (const MoveRecord& move : moves) {
      EXPECT_EQ(board[move.to], 0) << "no Black piece stands on a square it reaches";
      const bool isSafe = !AttackedAfter(board, move, kBlack);
      safe += isSafe;
      EXPECT_EQ(isSafe, AnswerText(board) == SquareText(move.from) + SquareText(move.to));
    }
    EXPECT_EQ(safe, 1);
  }
}

// ---- the kinds with both kings, judged by stockfish ------------------------

class PuzzleKindsByEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!peer_.Ready()) GTEST_SKIP() << "stockfish is not installed";
  }
  UciPeer peer_;
};

TEST_F(PuzzleKindsByEngine, CheckIsTheOnlyCheckingMove) {
  for (const Built& b : BuildMany(kPuzzleCheck, 2, AllPieces())) {
    SCOPED_TRACE(b.fen);
    EXPECT_FALSE(peer_.InCheck(b.fen));
    int checks = 0;
    for (const std::string& move : peer_.LegalMoves(b.fen)) {
      if (!peer_.InCheck(b.fen, move)) continue;
      ++checks;
      EXPECT_EQ(move, AnswerText(b.board));
    }
    EXPECT_EQ(checks, 1);
    // The White piece of the exercise kind is the only one of its kind.
    int same = 0;
    for (int sq = 0; sq < 128; ++sq)
      if (OnBoard(sq) && b.board[sq] == (kWhite | b.piece)) ++same;
    EXPECT_EQ(same, 1);
  }
}

TEST_F(PuzzleKindsByEngine, MateInOneHasOneMate) {
  for (const Built& b : BuildMany(kPuzzleMateInOne, 2, AllPieces())) {
    SCOPED_TRACE(b.fen);
    EXPECT_FALSE(peer_.InCheck(b.fen));
    EXPECT_EQ(peer_.MatingMoves(b.fen), std::vector<std::string>{AnswerText(b.board)});
    const auto lines = peer_.Search(b.fen, 4, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].mate && lines[0].value == 1);
  }
}

TEST_F(PuzzleKindsByEngine, MateInTwoHasOneKeyAndNoShorterMate) {
  for (const Built& b : BuildMany(kPuzzleMateInTwo, 1, AllPieces())) {
    SCOPED_TRACE(b.fen);
    const std::string key = AnswerText(b.board);
    EXPECT_FALSE(peer_.InCheck(b.fen));
    EXPECT_TRUE(peer_.MatingMoves(b.fen).empty());
    // The engine's own mate search finds the key's mate.
    const auto lines = peer_.Search(b.fen, 12, 1, key, 2);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].mate && lines[0].value == 2) << lines[0].value;
    // Every White move, replied to in every way: only after the key does
    // each reply leave a mate.
    for (const std::string& move : peer_.LegalMoves(b.fen)) {
      const auto replies = peer_.LegalMoves(b.fen, move);
      bool everyReplyMated = !replies.empty();
      for (const std::string& reply : replies) {
        if (!peer_.MatingMoves(b.fen, move + " " + reply).empty()) continue;
        everyReplyMated = false;
        break;
      }
      EXPECT_EQ(everyReplyMated, move == key) << move;
    }
  }
}

TEST_F(PuzzleKindsByEngine, AvoidMateHasOneMoveThatEscapes) {
  for (const Built& b : BuildMany(kPuzzleAvoidMate, 4, {kPuzzleRandomPiece})) {
    SCOPED_TRACE(b.fen);
    EXPECT_FALSE(peer_.InCheck(b.fen));
    const auto legal = peer_.LegalMoves(b.fen);
    EXPECT_GT(legal.size(), 3u);
    int escapes = 0;
    for (const std::string& move : legal) {
      if (!peer_.MatingMoves(b.fen, move).empty()) continue;
      ++escapes;
      EXPECT_EQ(move, AnswerText(b.board));
    }
    EXPECT_EQ(escapes, 1);
  }
}

// What the moved piece attacks once it stands on its square, by itself.
bool MoverAttacks(const Board88& after, int square, int target) {
  Board88 alone = after;
  for (int sq = 0; sq < 128; ++sq)
    if (OnBoard(sq) && sq != square && ColourOf(alone[sq]) == kWhite) alone[sq] = 0;
  return IsSquareAttacked(alone, target, kWhite);
}

int Worth(int kind) {
  static const int kWorth[] = {100, 9, 5, 3, 3, 1};
  return kWorth[kind];
}

// After the answer no Black capture on its square wins material: any capture
// there is by a piece worth at least as much and is met by a recapture.
void ExpectAnswerLosesNothing(UciPeer& peer, const Built& b) {
  const std::string answer = AnswerText(b.board);
  const int to = b.board[kPuzzleAnswerToIndex];
  const int moverWorth = Worth(KindOf(b.board[b.board[kPuzzleAnswerFromIndex]]));
  for (const std::string& reply : peer.LegalMoves(b.fen, answer)) {
    if (reply.substr(2, 2) != SquareText(to)) continue;
    const int from = SquareOf('8' - reply[1], reply[0] - 'a');
    EXPECT_GE(Worth(KindOf(b.board[from])), moverWorth) << reply;
    bool recapture = false;
    for (const std::string& back : peer.LegalMoves(b.fen, answer + " " + reply))
      if (back.substr(2, 2) == SquareText(to)) recapture = true;
    EXPECT_TRUE(recapture) << reply;
  }
}

TEST_F(PuzzleKindsByEngine, ForkChecksAndHitsAPieceWithoutLosingIt) {
  for (const Built& b : BuildMany(kPuzzleFork, 2, AllPieces())) {
    SCOPED_TRACE(b.fen);
    const std::string answer = AnswerText(b.board);
    EXPECT_FALSE(peer_.InCheck(b.fen));
    EXPECT_TRUE(peer_.InCheck(b.fen, answer));
    Board88 after = b.board;
    MoveRecord move;
    move.from = b.board[kPuzzleAnswerFromIndex];
    move.to = b.board[kPuzzleAnswerToIndex];
    MakeMove(move, after);
    // The forked piece stands at least three King steps from its King, and
    // no other check also hits it.
    const int king = after[kBlackKingIndex];
    std::vector<int> forked;
    for (int sq = 0; sq < 128; ++sq) {
      if (!OnBoard(sq) || ColourOf(after[sq]) != kBlack) continue;
      const int kind = KindOf(after[sq]);
      if (kind != kKing && kind != kPawn && MoverAttacks(after, move.to, sq) &&
          KingDistance(sq, king) >= 3)
        forked.push_back(sq);
    }
    ASSERT_FALSE(forked.empty());
    for (const std::string& other : peer_.LegalMoves(b.fen)) {
      if (other == answer || !peer_.InCheck(b.fen, other)) continue;
      Board88 checked = b.board;
      MoveRecord check;
      check.from = static_cast<std::uint8_t>(SquareOf('8' - other[1], other[0] - 'a'));
      check.to = static_cast<std::uint8_t>(SquareOf('8' - other[3], other[2] - 'a'));
      MakeMove(check, checked);
      bool hitsAll = true;
      for (const int sq : forked)
        if (!MoverAttacks(checked, check.to, sq)) hitsAll = false;
      EXPECT_FALSE(hitsAll) << other;
    }
    // A Rook, Bishop or Knight fork has no second White piece of its kind
    // (its defender is of another kind).
    if (b.piece != kQueen) {
      int same = 0;
      for (int sq = 0; sq < 128; ++sq)
        if (OnBoard(sq) && b.board[sq] == (kWhite | b.piece)) ++same;
      EXPECT_EQ(same, 1);
    }
    ExpectAnswerLosesNothing(peer_, b);
    // No mate hides in the position.
    const auto lines = peer_.Search(b.fen, 3, 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_FALSE(lines[0].mate && lines[0].value == 1);
  }
}

TEST_F(PuzzleKindsByEngine, PinHoldsAPieceToAWorthierOne) {
  for (const Built& b : BuildMany(kPuzzlePin, 3, {kQueen, kRook, kBishop})) {
    SCOPED_TRACE(b.fen);
    const std::string answer = AnswerText(b.board);
    EXPECT_FALSE(peer_.InCheck(b.fen));
    Board88 after = b.board;
    MoveRecord move;
    move.from = b.board[kPuzzleAnswerFromIndex];
    move.to = b.board[kPuzzleAnswerToIndex];
    MakeMove(move, after);
    // Along one of the mover's lines: a Black piece, then a worthier one.
    const int kind = KindOf(after[move.to]);
    bool pins = false;
    for (const int step : {-16, 1, 16, -1, -15, 17, 15, -17}) {
      const bool straight = step == -16 || step == 16 || step == 1 || step == -1;
      if ((kind == kRook && !straight) || (kind == kBishop && straight)) continue;
      int first = -1;
      for (int sq = move.to + step; OnBoard(sq); sq += step) {
        if (after[sq] == 0) continue;
        if (ColourOf(after[sq]) != kBlack || KindOf(after[sq]) == kPawn) break;
        if (first < 0) {
          first = sq;
          continue;
        }
        if (KindOf(after[first]) != kKing &&
            Worth(KindOf(after[sq])) >= Worth(KindOf(after[first]))) {
          pins = true;
          // A Rook behind pins only a Bishop or a Knight.
          if (KindOf(after[sq]) == kRook) {
            EXPECT_TRUE(KindOf(after[first]) == kBishop || KindOf(after[first]) == kKnight);
          }
        }
        break;
      }
    }
    EXPECT_TRUE(pins);
    ExpectAnswerLosesNothing(peer_, b);
  }
}

}  // namespace
}  // namespace qv
