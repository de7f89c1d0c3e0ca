// The shared part of the mini-games: path tests, move-list helpers, the level
// set-up dispatch, move routing and the clock step.
#include <gtest/gtest.h>

#include "mini_game_fixture.h"
#include "minigames/chain_reactions.h"
#include "minigames/minefield_chess.h"
#include "minigames/path_finder.h"
#include "minigames/vezu_de_zavor.h"

namespace qv {
namespace {

TEST(MiniGamePaths, MarkedSquaresStopEachKindAsItMoves) {
  IMiniGame game;
  for (const char* square : {"c4", "f6"})
    game.MarkedSquares[static_cast<std::uint8_t>(Sq(square))] =
        static_cast<std::uint8_t>(Sq(square));
  struct Case {
    const char* from;
    const char* to;
    int kind;
    bool hits;
  } cases[] = {
      {"c1", "c8", kRook, true},   // through c4
      {"c1", "c4", kRook, true},   // the marked target counts
      {"c1", "c3", kRook, false},  // stops short
      {"a4", "h4", kRook, true},   // along the row
      {"a5", "h5", kRook, false},   {"d8", "d1", kQueen, false},
      {"b1", "h7", kBishop, false}, {"d1", "h5", kQueen, false},
      {"d8", "h4", kBishop, true},                                // f6 on the way
      {"h8", "a1", kQueen, true},   {"a2", "e6", kBishop, true},  // c4 on the way
      {"b2", "c4", kKnight, true},                                // only a knight's target counts
      {"b5", "d3", kKnight, false},                               // jumps over c4
      {"c3", "c4", kKing, true},    {"c3", "c4", kPawn, true},
      {"c3", "c4", 6, false},     // no such kind
      {"c3", "d5", kRook, true},  // both walks start at the from square: c4
      {"b6", "d2", kBishop, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(game.PathHitsMarked(Sq(c.from), Sq(c.to), c.kind), c.hits)
        << c.from << "-" << c.to << " kind " << c.kind;
  EXPECT_FALSE(game.DiagonalPathHitsMarked(Sq("c1"), Sq("c8")));
}

TEST(MiniGameMoveLists, FindBySquaresAndSideMovesKeepIllegalOnes) {
  MoveList empty;
  EXPECT_EQ(FindMoveBySquares(Move("e2", "e4"), empty, 0), -1);

  // The white king may walk into the rook's file: the move is listed, flagged illegal.
  Board88 board;
  ClearBoard(board);
  board[Sq("e1")] = kWhite | kKing;
  board[Sq("d8")] = kBlack | kRook;
  UpdateKingSquares(board);
  MoveList list;
  std::uint16_t count = 0;
  EXPECT_EQ(GenerateSideMoves(board, list, count, kWhite), 5);
  EXPECT_EQ(count, 5);
  const int index = FindMoveBySquares(Move("e1", "d1"), list, count);
  ASSERT_GE(index, 0);
  EXPECT_TRUE(list[index].flags & kMoveIllegal);
  EXPECT_EQ(FindMoveBySquares(Move("e1", "e3"), list, count), -1);
  // The count bounds the search.
  EXPECT_EQ(FindMoveBySquares(list[4], list, 4), -1);
}

using MiniGameDispatch = MiniGameTest;

TEST_F(MiniGameDispatch, NoChosenGameLeavesAnEmptyBoard) {
  game->board[Sq("e4")] = kWhite | kQueen;
  StartGame(kNoMiniGame);
  Board88 empty;
  ClearBoard(empty);
  EXPECT_EQ(game->board, empty);
  EXPECT_TRUE(dialogs.empty());
}

TEST_F(MiniGameDispatch, GamesThatNeedTheCreateDialogBuildNothingWithoutIt) {
  choicesExist = false;
  for (int type : {kMiniGamePathFinder, kMiniGameChainReactions}) {
    StartGame(type);
    Board88 empty;
    ClearBoard(empty);
    EXPECT_EQ(game->board, empty) << type;
  }
}

TEST_F(MiniGameDispatch, AStoredLevelOfZeroPlaysLevelOne) {
  user->VezuDeZavorLevel = 0;
  user->MinefieldChessLevel = 0;
  user->ChainReactionsLevel = 0;
  StartGame(kMiniGameVezuDeZavor);
  EXPECT_EQ(TheVezuDeZavor().level, 1);
  EXPECT_EQ(TheVezuDeZavor().targetScore, 100);
  StartGame(kMiniGameMinefieldChess);
  EXPECT_EQ(TheMinefieldChess().level, 1);
  StartGame(kMiniGameChainReactions);
  EXPECT_EQ(TheChainReactions().Level, 1);
}

TEST_F(MiniGameDispatch, MovesReachOnlyTheCurrentGameAndOnlyUnderMiniGameRules) {
  StartGame(kMiniGamePathFinder);
  ASSERT_EQ(game->board[Sq("a1")], kWhite | kRook);
  MoveRecord move = Move("a1", "a2");
  // Under chess rules the move is not the mini-game's.
  BoardRuleMode() = kChessRules;
  EXPECT_FALSE(Services().MiniGameRunning());
  BoardRuleMode() = kMiniGameRules;
  CurrentMiniGameType() = kNoMiniGame;
  EXPECT_EQ(Services().MiniGameHandleMove(game, move), 0);
  EXPECT_EQ(ThePathFinder().movesMade, 0);
  CurrentMiniGameType() = kMiniGamePathFinder;
  EXPECT_EQ(Services().MiniGameHandleMove(game, move), 0);
  EXPECT_EQ(ThePathFinder().movesMade, 1);
  EXPECT_EQ(game->board[Sq("a2")], kWhite | kRook);
}

TEST_F(MiniGameDispatch, TheClockStepRunsOnlyUnderMiniGameRules) {
  StartGame(kMiniGameVezuDeZavor);
  TheVezuDeZavor().score = TheVezuDeZavor().targetScore;
  BoardRuleMode() = kChessRules;
  Tick();
  EXPECT_TRUE(dialogs.empty());
  BoardRuleMode() = kMiniGameRules;
  Tick();
  EXPECT_EQ(dialogs, std::vector<int>{kMiniGameVezuDeZavor * 10 + kMiniGameVictory});
}

}  // namespace
}  // namespace qv
