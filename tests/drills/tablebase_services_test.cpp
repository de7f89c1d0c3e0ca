// The tablebase services over the tables our generator makes for the tests
// (every 3-man table and KQKR): exact values, the best move, the refusals,
// the hooks the program start fills.
#include "drills/tablebase_value.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "chess/fen.h"
#include "chess/language.h"
#include "drills/install_tablebases.h"
#include "drills/tablebase/tablebase_search.h"
#include "game/engine/engine_player.h"
#include "game/game_record.h"
#include "game/personality.h"
#include "tablebase/table_fixtures.h"

namespace qv {
namespace {

using tb::test::FreshFolder;
using tb::test::TestTables;
using tb::test::UseOnlyFolder;

struct Position {
  Board88 board;
  int side = kWhite;
};

// ParseFen returns 0 on success. The helper returns a value, so it can only use EXPECT: a bad FEN
// is reported, but the calling test runs on with whatever was parsed.
Position FromFen(const std::string& fen) {
  Position p;
  int moveNumber = 1;
  EXPECT_EQ(ParseFen(fen, p.board, p.side, moveNumber), 0) << fen;
  return p;
}

// The prober's folder list outlives a single test, so each test starts with the generated tables
// as the only folder and leaves the list empty. Tests that need other tables replace the folder
// themselves.
class TablebaseServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { UseOnlyFolder(TestTables()); }
  void TearDown() override { tb::AddTablebaseFolder(nullptr); }
};

// A win is 10000 minus the plies to mate and a loss is the negative of that. Mate on the next ply
// gives 9999, being mated two plies from now gives -9998, and standing mated already gives -10000.
// Stalemate and draws give 0.
TEST_F(TablebaseServicesTest, ValuesCountPliesToMateForTheSideToMove) {
  struct Case {
    const char* fen;
    int value;
  };
  const Case cases[] = {
      {"7k/8/6K1/8/8/8/8/1Q6 w - - 0 1", 9999},   // Qb8 mates
      {"7k/5K2/8/8/8/8/8/6R1 b - - 0 1", -9998},  // Kh7 Rh1 mate
      {"7k/5K2/8/8/8/8/8/7R b - - 0 1", -10000},  // mated on the board
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},      // stalemate
      {"8/8/8/4k3/8/8/8/3BK3 w - - 0 1", 0},      // a bishop cannot mate
      {"8/8/8/8/4k3/8/4P3/4K3 b - - 0 1", 0},     // the opposition holds
  };
  for (const Case& c : cases) {
    const Position p = FromFen(c.fen);
    // Starts outside the range of real values, so a call that returns true without storing a
    // result fails the comparison, even where a draw is expected.
    int value = 12345;
    ASSERT_TRUE(TablebaseValue(p.board, p.side, value)) << c.fen << ": " << tb::DemoMessage();
    EXPECT_EQ(value, c.value) << c.fen;
  }
}

TEST_F(TablebaseServicesTest, TwoKingsSevenMenAndCastlingRights) {
  tb::AddTablebaseFolder(nullptr);
  // Two kings: a draw without any table.
  Position kings = FromFen("8/8/8/4k3/8/8/8/4K3 w - - 0 1");
  // Nonzero on purpose: the draw has to be written as 0, not left over from the initial value.
  int value = 77;
  EXPECT_TRUE(TablebaseValue(kings.board, kings.side, value));
  EXPECT_EQ(value, 0);

  UseOnlyFolder(TestTables());
  Position seven = FromFen("8/8/8/4k3/8/8/PPPP4/4K3 w - - 0 1");
  MoveRecord move;
  // Set again because the two-kings call stored 0. Both refusals below must leave 77 in place, so
  // a caller's value survives a failed lookup.
  value = 77;
  EXPECT_FALSE(TablebaseValue(seven.board, seven.side, value));
  EXPECT_FALSE(TablebaseBestMoveOf(seven.board, seven.side, move, value));
  EXPECT_EQ(value, 77);

  // King and rook on their squares with the right to castle: the tables
  // hold no castling, so the position is not theirs.
  Position castling = FromFen("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  EXPECT_FALSE(TablebaseValue(castling.board, castling.side, value));
  Position noRight = FromFen("4k3/8/8/8/8/8/8/4K2R w - - 0 1");
  // The same placement without the right is answered, which shows that the castling right alone
  // caused the refusal above.
  EXPECT_TRUE(TablebaseValue(noRight.board, noRight.side, value));
  EXPECT_GT(value, 9900);
}

// With White to move the direct table would be KQK____W, which this folder lacks. Each White move
// leads to a position with Black to move, so looking one ply ahead in KQK____B must give the same
// value as the full set.
TEST_F(TablebaseServicesTest, OneTableIsEnoughWhenOnePlySettlesTheRest) {
  const std::string folder = FreshFolder("black-only");
  // A table is a pair of files, .JIX and .J00, and both are copied.
  for (const char* ext : {".JIX", ".J00"})
    std::filesystem::copy_file(TestTables() + "KQK____B" + ext, folder + "KQK____B" + ext);
  const Position p = FromFen("8/8/3k4/8/8/8/8/KQ6 w - - 0 1");
  int full = 0;
  // Read while the fixture's full folder is still in use; the switch to the one-table folder has
  // to come after it.
  ASSERT_TRUE(TablebaseValue(p.board, p.side, full));
  UseOnlyFolder(folder);
  int fromOne = 0;
  ASSERT_TRUE(TablebaseValue(p.board, p.side, fromOne)) << tb::DemoMessage();
  EXPECT_EQ(fromOne, full);
  // Without either table nothing is known.
  UseOnlyFolder(FreshFolder("none"));
  EXPECT_FALSE(TablebaseValue(p.board, p.side, fromOne));
}

TEST_F(TablebaseServicesTest, BestMoveIsTheFirstRootMoveWithTheHighestBound) {
  const char* fens[] = {
      "8/8/3k4/8/8/8/8/KQ6 w - - 0 1",
      "8/8/8/3k4/8/8/2K5/7R b - - 0 1",
      "8/8/1k6/8/8/3K4/1P6/8 w - - 0 1",
      "2k5/8/1K6/8/8/8/8/2r2Q2 b - - 0 1",
  };
  for (const char* fen : fens) {
    const Position p = FromFen(fen);
    MoveRecord move;
    int value = 0;
    // This call has to come before DemoRootMoves is read, since the list is checked as the record
    // of this search.
    ASSERT_TRUE(TablebaseBestMoveOf(p.board, p.side, move, value)) << fen;
    const std::vector<tb::DemoRootMove>& roots = tb::DemoRootMoves();
    ASSERT_FALSE(roots.empty());
    std::size_t best = 0;
    // The strict comparison keeps the earliest of equal moves: with upper bounds 9981, 9985, 9985
    // it picks index 1. Using >= would pick the last one and disagree with the rule under test.
    for (std::size_t i = 1; i < roots.size(); ++i)
      if (roots[i].value.hi > roots[best].value.hi) best = i;
    const std::string chosen = roots[best].move;
    // Row 0 is the eighth rank, so the rank digit is '8' minus the row: row 1, file 4 becomes e7.
    // The closing 0 makes the array a C string for the comparison.
    const char text[5] = {
        static_cast<char>('a' + FileOf(move.from)), static_cast<char>('8' - RowOf(move.from)),
        static_cast<char>('a' + FileOf(move.to)), static_cast<char>('8' - RowOf(move.to)), 0};
    // Only the two squares are compared; anything the root move's text carries after them, such as
    // a promotion piece, is cut off.
    EXPECT_EQ(chosen.substr(0, 4), text) << fen;
    EXPECT_EQ(roots[best].value.hi, value) << fen;
  }
}

TEST_F(TablebaseServicesTest, PromotionIsMatchedInEnglishAndTheLanguageComesBack) {
  // A language other than English is set first, so the check after the search can tell whether the
  // caller's setting was restored.
  SetNotationLanguage(kGerman);
  const Position p = FromFen("8/4P3/8/8/8/8/k7/4K3 w - - 0 1");
  MoveRecord move;
  int value = 0;
  ASSERT_TRUE(TablebaseBestMoveOf(p.board, p.side, move, value)) << tb::DemoMessage();
  EXPECT_EQ(CurrentNotationLanguage(), kGerman);
  SetNotationLanguage(kEnglish);
  // SquareOf takes the row first, then the file: (1, 4) is e7 and (0, 4) is e8.
  EXPECT_EQ(move.from, SquareOf(1, 4));
  EXPECT_EQ(move.to, SquareOf(0, 4));
  EXPECT_NE(move.flags & kMovePromotion, 0);
  EXPECT_EQ(move.flags & kPromotionKindMask, 1);  // the queen
  EXPECT_GT(value, 9900);
}

TEST_F(TablebaseServicesTest, GameAnswersOnlyForAPersonalityThatUsesTheDatabases) {
  GameRecord game;
  game.board = FromFen("8/8/3k4/8/8/8/8/KQ6 w - - 0 1").board;
  game.sideToMove = kWhite;
  MoveRecord move;
  int value = 0;
  EXPECT_FALSE(TablebaseBestMove(&game, move, value));  // a human to move
  Personality personality;
  game.white.personality = &personality;
  // A personality alone is not enough: with its default settings the lookup is still refused until
  // useEndgameDatabases is set.
  EXPECT_FALSE(TablebaseBestMove(&game, move, value));
  personality.useEndgameDatabases = 1;
  EXPECT_TRUE(TablebaseBestMove(&game, move, value));
  EXPECT_GT(value, 9900);
  int gameValue = 0;
  EXPECT_TRUE(TablebaseValueOfGame(&game, gameValue));
  EXPECT_EQ(gameValue, value);
  EXPECT_FALSE(TablebaseValueOfGame(nullptr, gameValue));
  EXPECT_FALSE(TablebaseBestMove(nullptr, move, value));
  // The game is declared before the personality and so destroyed after it; clearing the pointer
  // keeps it from dangling in between.
  game.white.personality = nullptr;
}

TEST_F(TablebaseServicesTest, StartUpHooksFeedTheProberAndTheEngine) {
  // Fills the hook and service slots used below, so it has to run before they are checked or
  // called.
  InstallTablebases();
  tb::AddTablebaseFolder(nullptr);
  ASSERT_TRUE(TheAppStateHooks().addTablebaseFolder);
  // The folder setting replaces the folder rather than adding to the list.
  TheAppStateHooks().addTablebaseFolder("/nowhere/");
  // The second call must displace the first folder, which leaves a count of 1 and not 2, and the
  // lookups below then read from the generated tables.
  TheAppStateHooks().addTablebaseFolder(TestTables());
  EXPECT_EQ(tb::TablebaseFolderCount(), 1);
  ASSERT_TRUE(TheEngineServices().tablebaseBestMove);
  // Black to move and lost: the engine slots keep White's view.
  const Position p = FromFen("8/8/8/3k4/8/8/2K5/7R b - - 0 1");
  MoveRecord move;
  int white = 0;
  ASSERT_TRUE(TheEngineServices().tablebaseBestMove(p.board, p.side, move, white));
  int forBlack = 0;
  ASSERT_TRUE(TablebaseValue(p.board, p.side, forBlack));
  EXPECT_LT(forBlack, -9900);
  // The sign flips because Black is to move: a value of -9980 for Black would come out of the
  // engine slot as 9980.
  EXPECT_EQ(white, -forBlack);
}

}  // namespace
}  // namespace qv
