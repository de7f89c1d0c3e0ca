// The endgame exercises' start positions: each type's material and its
// fairness rules over many seeds, the Pawn endings judged by the tables our
// generator makes for the tests, and the bounded plans when the tables do not
// answer.
#include "drills/endgame_positions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "drills/puzzle_builder.h"
#include "drills/tablebase_value.h"
#include "tablebase/table_fixtures.h"

namespace qv {
namespace {

using tb::test::TestTables;
using tb::test::UseOnlyFolder;

// The men of each colour, as "KQ" / "KN" strings in kind order.
std::string MenOf(const Board88& board, int colour) {
  std::string men;
  // The outer loop runs over kinds, so the letters come out in kind order wherever the men stand,
  // and a second man of a kind repeats its letter: two Bishops give "KBB". The OnBoard test skips
  // the indices of the 128 that are no squares.
  for (int kind = kKing; kind <= kPawn; ++kind)
    for (int square = 0; square < 128; ++square)
      if (OnBoard(square) && board[square] == (colour | kind)) men += "KQRBNP"[kind];
  return men;
}

// Finds the first square holding exactly this piece byte, or kNoSquare. It searches the squares
// themselves, so it can check the King squares the board stores separately.
int SquareOfPiece(const Board88& board, int piece) {
  for (int square = 0; square < 128; ++square)
    if (OnBoard(square) && board[square] == piece) return square;
  return kNoSquare;
}

EndgameProbe RealTables() {
  return
      [](const Board88& board, int side, int& value) { return TablebaseValue(board, side, value); };
}

// Stands in for tables that call every position won (types whose tables the
// tests do not make).
EndgameProbe EverythingWon() {
  return [](const Board88&, int, int& value) {
    // Any value above 9099 reads as a forced mate, so 9990 passes for a win in every position.
    value = 9990;
    return true;
  };
}

class EndgamePositionsTest : public ::testing::Test {
 protected:
  // RealTables takes no folder, so the prober finds its tables through a setting outside the test.
  // It is set before each test and cleared afterwards, or one test's tables would answer in the
  // next.
  void SetUp() override { UseOnlyFolder(TestTables()); }
  void TearDown() override { tb::AddTablebaseFolder(nullptr); }
};

TEST_F(EndgamePositionsTest, EveryTypeGivesItsMaterialInAFairPosition) {
  struct Case {
    int type;
    const char* attacker;
    const char* defender;
  };
  const Case cases[] = {
      {kExerciseQueen, "KQ", "K"},         {kExerciseRook, "KR", "K"},
      {kExerciseBishopKnight, "KBN", "K"}, {kExerciseQueenKnight, "KQ", "KN"},
      {kExerciseRookKnight, "KR", "KN"},   {kExerciseQueenRook, "KQ", "KR"},
      {kExerciseTwoBishops, "KBB", "K"},   {kExercisePawn, "KP", "K"},
      {kExerciseTwoPawns, "KPP", "K"},
  };
  for (const Case& c : cases) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE("type " + std::to_string(c.type) + " seed " + std::to_string(seed));
      Board88 board;
      // These two types need an answer from the tables and would end in kEndgameTablesMissing with
      // the real prober. The Pawn type keeps it, so its positions are really judged.
      const EndgameProbe probe = c.type == kExerciseRookKnight || c.type == kExerciseTwoPawns
                                     ? EverythingWon()
                                     : RealTables();
      ASSERT_EQ(GenerateEndgamePosition(c.type, kWhite, board, SeededRandom(seed), probe),
                kEndgamePositionMade);
      EXPECT_EQ(MenOf(board, kWhite), c.attacker);
      EXPECT_EQ(MenOf(board, kBlack), c.defender);
      EXPECT_FALSE(IsInCheck(board, kBlack));
      EXPECT_FALSE(IsInCheck(board, kWhite));
      EXPECT_EQ(board[kCastlingIndex], 0);
      const int king = SquareOfPiece(board, kBlack | kKing);
      // The stored King squares must agree with the men on the board, since the later checks read
      // them instead of searching.
      ASSERT_EQ(board[kBlackKingIndex], king);
      ASSERT_EQ(board[kWhiteKingIndex], SquareOfPiece(board, kWhite | kKing));
      if (c.type == kExercisePawn || c.type == kExerciseTwoPawns) {
        // Row 0 is the eighth rank. The black King stands on ranks 6 to 4, the white King on rank
        // 2 or 1 and the Pawns on their starting rank, row 6.
        EXPECT_GE(RowOf(king), 2);
        EXPECT_LE(RowOf(king), 4);
        EXPECT_GE(RowOf(board[kWhiteKingIndex]), 6);
        for (int square = 0; square < 128; ++square)
          if (OnBoard(square) && board[square] == (kWhite | kPawn)) {
            EXPECT_EQ(RowOf(square), 6);
          }
      } else {
        // Without Pawns the lone King starts on one of the 16 central squares, c3 to f6, so it is
        // never close to mate on an edge.
        EXPECT_GE(RowOf(king), 2);
        EXPECT_LE(RowOf(king), 5);
        EXPECT_GE(FileOf(king), 2);
        EXPECT_LE(FileOf(king), 5);
      }
      if (c.type == kExerciseTwoBishops) {
        // Each Bishop sets bit 0 or bit 1 by the parity of row plus file, so 3 means that both
        // square colours are covered.
        int colours = 0;
        for (int square = 0; square < 128; ++square)
          if (OnBoard(square) && board[square] == (kWhite | kBishop))
            colours |= 1 << ((RowOf(square) + FileOf(square)) % 2);
        EXPECT_EQ(colours, 3) << "both Bishops on one square colour";
      }
    }
  }
}

// Against a Knight or a Rook the attacker may neither mate at once nor win
// the piece with a check, and the piece keeps off its King's lines.
TEST_F(EndgamePositionsTest, APieceDefendedPositionHasNoQuickWin) {
  for (const int type : {kExerciseQueenKnight, kExerciseQueenRook, kExerciseRookKnight}) {
    const int defending = type == kExerciseQueenRook ? kRook : kKnight;
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
      SCOPED_TRACE("type " + std::to_string(type) + " seed " + std::to_string(seed));
      Board88 board;
      // With every position called won, the tables reject nothing, and what is tested is the
      // generator's own fairness rules.
      ASSERT_EQ(GenerateEndgamePosition(type, kWhite, board, SeededRandom(seed), EverythingWon()),
                kEndgamePositionMade);
      const int piece = SquareOfPiece(board, kBlack | defending);
      const int king = board[kBlackKingIndex];
      EXPECT_NE(RowOf(piece), RowOf(king));
      EXPECT_NE(FileOf(piece), FileOf(king));
      MoveList moves;
      GenerateLegalMoves(board, moves, kWhite);
      for (MoveRecord& move : moves) {
        EXPECT_FALSE(move.flags & kMoveMate) << "mate in one";
        // Only checks matter here. After a quiet move the defender is free to save the piece, but
        // a check must be answered first.
        if (!(move.flags & kMoveCheck)) continue;
        // The move is played to see what it attacks and taken back before the next one, because
        // the whole list was generated for the starting position.
        MakeMove(move, board);
        std::uint8_t last = kNoSquare;
        EXPECT_EQ(board[piece], kBlack | defending) << "a check takes the piece";
        // The piece may still stand and yet be lost, if the check also attacks it and the King has
        // to move.
        EXPECT_EQ(FindAttackers(board, piece, kWhite, 1, last), 0) << "a check forks the piece";
        UnmakeMove(move, board);
      }
    }
  }
}

TEST_F(EndgamePositionsTest, PawnEndingsAreWonByTheTables) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    Board88 board;
    ASSERT_EQ(
        GenerateEndgamePosition(kExercisePawn, kWhite, board, SeededRandom(seed), RealTables()),
        kEndgamePositionMade);
    int value = 0;
    // The finished position is looked up again with White to move, independently of what the
    // generator accepted.
    ASSERT_TRUE(TablebaseValue(board, kWhite, value));
    EXPECT_GT(value, 9099) << "seed " << seed;
  }
}

// Without answers from the tables (or with nothing but draws) the types that
// need them stop and say so instead of trying for ever.
TEST_F(EndgamePositionsTest, TypesNeedingTablesGiveUpWithoutThem) {
  // The first probe knows nothing and the second answers but never finds a win. Both must end in
  // the same result, and a generator without a limit on its tries would hang here.
  const std::map<std::string, EndgameProbe> probes = {
      {"no tables", [](const Board88&, int, int&) { return false; }},
      {"all drawn",
       [](const Board88&, int, int& value) {
         value = 0;
         return true;
       }},
  };
  for (const auto& [name, probe] : probes) {
    for (const int type : {kExerciseRookKnight, kExercisePawn, kExerciseTwoPawns}) {
      Board88 board;
      EXPECT_EQ(GenerateEndgamePosition(type, kWhite, board, SeededRandom(7), probe),
                kEndgameTablesMissing)
          << name << ", type " << type;
    }
  }
  // The same through the real prober with an empty tables folder.
  tb::AddTablebaseFolder(nullptr);
  Board88 board;
  EXPECT_EQ(GenerateEndgamePosition(kExercisePawn, kWhite, board, SeededRandom(3), RealTables()),
            kEndgameTablesMissing);
}

TEST_F(EndgamePositionsTest, ATypeOutsideTheNineLeavesTheBoard) {
  // The values lie just below the range, just past its end and far outside it.
  for (const int type : {-1, static_cast<int>(kExerciseTypeCount), 200}) {
    Board88 board;
    // A full board makes any clearing or partial placing visible in the comparison.
    SetInitialPosition(board);
    const Board88 before = board;
    EXPECT_EQ(GenerateEndgamePosition(type, kWhite, board, SeededRandom(1), RealTables()),
              kEndgameBadType);
    EXPECT_EQ(board, before);
  }
}

TEST(EndgameVerdictTest, TheInformationLineFollowsTheTables) {
  struct Case {
    bool known;
    int value;
    EndgameVerdict::Kind kind;
    int mateIn;
  };
  // A mate value is 10000 less the plies to mate, and the moves are the plies halved and rounded
  // up: 9995 is 5 plies, mate in 3, and 9100 is 900 plies, mate in 450. 9099 is one too low to
  // count as a mate. A lost position and an unanswered probe both give kUnknown, even when the
  // value left behind looks like a mate or a draw.
  const Case cases[] = {
      {true, 9999, EndgameVerdict::kMate, 1},     {true, 9995, EndgameVerdict::kMate, 3},
      {true, 9996, EndgameVerdict::kMate, 2},     {true, 9100, EndgameVerdict::kMate, 450},
      {true, 9099, EndgameVerdict::kUnknown, 0},  {true, 0, EndgameVerdict::kDrawn, 0},
      {true, -9998, EndgameVerdict::kUnknown, 0}, {false, 9999, EndgameVerdict::kUnknown, 0},
      {false, 0, EndgameVerdict::kUnknown, 0},
  };
  for (const Case& c : cases) {
    const EndgameVerdict verdict = JudgeEndgameValue(c.known, c.value);
    EXPECT_EQ(verdict.kind, c.kind) << c.value;
    // The move count is compared for mates only.
    if (c.kind == EndgameVerdict::kMate) {
      EXPECT_EQ(verdict.mateIn, c.mateIn) << c.value;
    }
  }
}

}  // namespace
}  // namespace qv
