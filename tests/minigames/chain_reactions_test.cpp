// Ruzir Idazodudi: moves, chains with their waves and points, spawning, the
// level tables, won and lost levels through the room's calls, and the worker.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>

#include "mini_game_fixture.h"
#include "minigames/chain_reactions.h"
#include "minigames/tutorial_stages.h"

namespace qv {
namespace {

using mini_cr::CRLogic;

class ChainReactionsTest : public MiniGameTest {
 protected:
  // Starts the stored level, then puts the given pieces on an empty board.
  CRLogic& Start(int level, std::initializer_list<std::pair<const char*, int>> pieces) {
    user->ChainReactionsLevel = level;
    StartGame(kMiniGameChainReactions);
    ClearBoard(game->board);
    for (const auto& [square, piece] : pieces)
      game->board[Sq(square)] = static_cast<std::uint8_t>(piece);
    CRLogic& logic = *CRLogic::Instance();
    logic.Data->Board = &game->board;
    return logic;
  }

  int PieceCount(const Board88& board) const {
    int n = 0;
    for (int square = 0; square < 128; ++square)
      if (OnBoard(square) && board[square]) ++n;
    return n;
  }

  static bool Play(CRLogic& logic, const char* from, const char* to) {
    const int a = Sq(from);
    const int b = Sq(to);
    return logic.DoMove(FileOf(a), RowOf(a), FileOf(b), RowOf(b));
  }
};

TEST_F(ChainReactionsTest, RefusedMovesChangeNothing) {
  CRLogic& logic = Start(
      5, {{"a1", WR}, {"a4", WB}, {"d4", WQ}, {"g1", WN}, {"e1", WK}, {"c2", WP}, {"f7", BP}});
  const Board88 before = game->board;
  struct Case {
    const char* from;
    const char* to;
  } cases[] = {
      {"a1", "a1"},  // no move
      {"b5", "b6"},  // empty from square
      {"a1", "a4"},  // onto a piece: no captures
      {"a1", "a8"},  // a rook past a piece
      {"a1", "b2"},  // a rook on a diagonal
      {"d4", "e6"},  // a queen's knight jump
      {"g1", "g3"},  // a knight straight
      {"e1", "e3"},  // a king two squares
      {"c2", "c4"},  // no double step
      {"c2", "c1"},  // a white pawn backwards
      {"f7", "f8"},  // a black pawn toward rank 8
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Play(logic, c.from, c.to)) << c.from << "-" << c.to;
    EXPECT_EQ(game->board, before) << c.from << "-" << c.to;
  }
}

TEST_F(ChainReactionsTest, AQueenConnectingTwoQueensRemovesThreeForFourteenEach) {
  CRLogic& logic = Start(5, {{"a4", WQ}, {"e8", WQ}, {"g2", WQ}, {"h8", WR}});
  ASSERT_TRUE(Play(logic, "g2", "e4"));
  EXPECT_EQ(logic.Data->ChainedCount, 3u);
  EXPECT_EQ(logic.Data->Points, 42);
  for (const char* square : {"a4", "e8", "e4", "g2"})
    EXPECT_EQ(game->board[Sq(square)], 0) << square;
  EXPECT_EQ(game->board[Sq("h8")], WR);
  // Two arrows of the near colour, the three-piece sound, the point steps 11..9.
  ASSERT_EQ(view.allArrows.size(), 2u);
  EXPECT_EQ(view.allArrows[0].colour, kArrowChainNear);
  EXPECT_EQ(Count(sounds, "CR_Connection1.wav"), 1);
  EXPECT_EQ(Count(view.calls, "markA " + std::to_string(Sq("a4")) + " 11"), 1);
  EXPECT_EQ(Count(view.calls, "markA " + std::to_string(Sq("a4")) + " 9"), 1);
  EXPECT_EQ(view.MarkA(Sq("a4")), 1);
  EXPECT_TRUE(view.labels.empty());
  EXPECT_TRUE(view.arrows.empty());
}

TEST_F(ChainReactionsTest, AFourthDirectPieceAndAWavePieceAreWorthTwentyOne) {
  // e4 reaches a4, e8 and h4 directly; a1 joins through a4 in the first wave.
  CRLogic& logic = Start(5, {{"a4", WQ}, {"e8", WQ}, {"h4", WQ}, {"a1", WQ}, {"g2", WQ}});
  ASSERT_TRUE(Play(logic, "g2", "e4"));
  EXPECT_EQ(logic.Data->ChainedCount, 5u);
  EXPECT_EQ(logic.Data->Points, 14 + 14 + 21 + 14 + 21);
  EXPECT_EQ(PieceCount(game->board) > 0, true);  // the empty board was refilled
  EXPECT_EQ(Count(sounds, "CR_Connection4.wav"), 1);
  int far = 0;
  for (const auto& arrow : view.allArrows)
    if (arrow.colour == kArrowChainFar) ++far;
  EXPECT_EQ(far, 2);  // the fourth direct piece and the wave piece
}

TEST_F(ChainReactionsTest, AMoveWithoutAChainBringsTheLevelsPiecesAndNeverAChain) {
  struct Case {
    int level;
    int added;
  } cases[] = {{1, 1}, {3, 3}, {10, 10}, {11, 10}, {20, 15}};
  for (const Case& c : cases) {
    CRLogic& logic = Start(c.level, {{"a1", WR}, {"h8", WB}});
    ASSERT_TRUE(Play(logic, "a1", "a2")) << c.level;
    EXPECT_EQ(PieceCount(game->board), 2 + c.added) << c.level;
    EXPECT_FALSE(logic.AnyChain(false)) << c.level;
    EXPECT_EQ(logic.Data->ChainedCount, 0u);
  }
}

TEST_F(ChainReactionsTest, EveryLevelStartsWithItsPiecesOfItsKindsAndNoChain) {
  // Kinds a level may spawn, and the newest of them, which must show up.
  auto allowed = [](int level, int kind) {
    switch (kind) {
      case kRook:
      case kQueen:
        return true;
      case kBishop:
        return level >= 2;
      case kKing:
        return level >= 3;
      case kKnight:
        return level >= 4;
      default:
        return false;
    }
  };
  const int starts[21] = {0,  12, 22, 25, 20, 24, 22, 20, 22, 24, 22,
                          20, 20, 20, 20, 22, 22, 20, 22, 22, 22};
  for (int level = 1; level <= 20; ++level) {
    std::set<int> kinds;
    for (int seed = 1; seed <= 3; ++seed) {
      SeedRandomFixed(static_cast<std::uint32_t>(seed * 100 + level));
      user->ChainReactionsLevel = level;
      StartGame(kMiniGameChainReactions);
      EXPECT_EQ(PieceCount(game->board), starts[level]) << "level " << level;
      CRLogic& logic = *CRLogic::Instance();
      logic.Data->Board = &game->board;
      EXPECT_FALSE(logic.AnyChain(false)) << "level " << level;
      for (int square = 0; square < 128; ++square) {
        if (!OnBoard(square) || game->board[square] == 0) continue;
        EXPECT_EQ(ColourOf(game->board[square]), kWhite);
        EXPECT_TRUE(allowed(level, KindOf(game->board[square])))
            << "level " << level << " kind " << KindOf(game->board[square]);
        kinds.insert(KindOf(game->board[square]));
      }
    }
    const int newest = level == 1 ? kRook : level == 2 ? kBishop : level == 3 ? kKing : kKnight;
    EXPECT_TRUE(kinds.count(newest)) << "level " << level;
  }
}

TEST_F(ChainReactionsTest, TargetsFollowTheLevelAndTheDifficulty) {
  struct Case {
    int level;
    float difficulty;
    int target;
  } cases[] = {{1, 0, 8},    {2, 0, 15},      {3, 0, 20},   {4, 0, 30},
               {20, 0, 190}, {20, 0.1f, 209}, {1, 0.1f, 8}, {10, 0.2f, 108}};
  for (const Case& c : cases) {
    user->ChainReactionsDifficulty = c.difficulty;
    user->ChainReactionsLevel = c.level;
    StartGame(kMiniGameChainReactions);
    EXPECT_EQ(CRLogic::Instance()->TargetOfLevel(), c.target) << c.level << " " << c.difficulty;
  }
  // The factor never compounds over restarts.
  StartGame(kMiniGameChainReactions);
  EXPECT_EQ(CRLogic::Instance()->TargetOfLevel(), 108);
}

TEST_F(ChainReactionsTest, APieceCanMoveWhenItsStepToTheFreeSquareIsAllowed) {
  // White pawns everywhere (they cannot reach rank 1) and d1 free; one piece
  // replaced decides.
  struct Case {
    const char* square;
    int piece;
    bool canMove;
  } cases[] = {
      {"c1", WP, false}, {"c1", WR, true}, {"c1", WB, false}, {"c1", WN, false},
      {"c1", WK, true},  {"c1", WQ, true}, {"c2", WB, true},  {"c2", WR, false},
      {"c2", WN, false}, {"b2", WN, true}, {"b2", WQ, false}, {"d2", BP, true},
  };
  for (const Case& c : cases) {
    Board88 board;
    ClearBoard(board);
    for (int row = 0; row < 8; ++row)
      for (int column = 0; column < 8; ++column)
        board[SquareOf(row, column)] = WP;
    board[Sq("d1")] = 0;
    board[Sq(c.square)] = static_cast<std::uint8_t>(c.piece);
    Start(5, {});
    CRLogic& logic = *CRLogic::Instance();
    logic.Data->Board = &board;
    EXPECT_EQ(logic.CanAnyPieceMove(), c.canMove) << c.square << " " << c.piece;
  }
}

// A full board without chains: four kinds in a 2 x 2 tiling, so no piece
// touches one of its own kind. h1 is left for the king on g1.
void FillTiled(Board88& board) {
  static constexpr int kTile[2][2] = {{WR, WB}, {WK, WN}};
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column)
      board[SquareOf(row, column)] = static_cast<std::uint8_t>(kTile[row % 2][column % 2]);
}

TEST_F(ChainReactionsTest, AFullBoardLosesAtTheNextCheck) {
  Start(1, {});
  FillTiled(game->board);
  Tick();
  EXPECT_EQ(game->result, kLevelLost);
  EXPECT_TRUE(dialogs.empty());
  Tick();
  EXPECT_EQ(game->result, kLevelResultShown);
  EXPECT_EQ(dialogs, std::vector<int>{kMiniGameChainReactions * 10 + kMiniGameDefeat});
  EXPECT_EQ(Count(sounds, "GameOverWithFailure.wav"), 1);
  EXPECT_EQ(user->ChainReactionsLevel, 1);
}

TEST_F(ChainReactionsTest, ALevelIsWonAndLostThroughTheRoomsMovesAndClock) {
  // Won: two chained pieces short of level 1's target of 8, then a chain of 3.
  CRLogic& logic = Start(1, {{"a4", WQ}, {"e8", WQ}, {"g2", WQ}, {"h8", WR}});
  logic.Data->ChainedCount = 6;
  Services().MiniGameHandleMove(game, Move("g2", "e4"));
  WaitIdle();
  EXPECT_EQ(game->result, kLevelWon);
  EXPECT_EQ(info[1], "Chained:9/8");
  Tick();
  EXPECT_EQ(game->result, kLevelResultShown);
  EXPECT_EQ(user->ChainReactionsLevel, 2);
  EXPECT_EQ(dialogs, std::vector<int>{kMiniGameChainReactions * 10 + kMiniGameVictory});
  Tick();
  EXPECT_EQ(dialogs.size(), 1u);  // shown once

  // Lost: the king steps into the last free square, the spawn fills its old one.
  dialogs.clear();
  Start(1, {});
  FillTiled(game->board);
  game->board[Sq("h1")] = 0;
  Services().MiniGameHandleMove(game, Move("g1", "h1"));
  WaitIdle();
  EXPECT_EQ(game->board[Sq("h1")], WK);
  EXPECT_NE(game->board[Sq("g1")], 0);
  EXPECT_EQ(game->result, kLevelLost);
  Tick();
  EXPECT_EQ(dialogs, std::vector<int>{kMiniGameChainReactions * 10 + kMiniGameDefeat});
  EXPECT_EQ(user->ChainReactionsLevel, 1);
}

TEST_F(ChainReactionsTest, WinningTheLastLevelStoresTwentyOneAndMayStartOver) {
  CRLogic& logic = Start(20, {{"a4", WQ}, {"e8", WQ}, {"g2", WQ}, {"h8", WR}});
  logic.Data->ChainedCount = 189;
  Services().MiniGameHandleMove(game, Move("g2", "e4"));
  WaitIdle();
  Tick();
  EXPECT_EQ(user->ChainReactionsLevel, 21);
  EXPECT_TRUE(MiniGameAllLevelsWon(kMiniGameChainReactions));
  // "Play it again?" No: back to level 20 and the room's rest state.
  CurrentMiniGameType() = kMiniGameChainReactions;
  answers = {kIdNo, kIdYes};
  EXPECT_TRUE(MiniGameNextLevel(kMiniGameChainReactions));
  EXPECT_EQ(user->ChainReactionsLevel, 20);
  EXPECT_FLOAT_EQ(user->ChainReactionsDifficulty, 0.1f);
  EXPECT_EQ(CurrentMiniGameType(), kNoMiniGame);
  EXPECT_EQ(createShown, 1);
}

// A stage that asks for one move: its pieces, the piece to move and where.
TutorialStage MoveStage(std::vector<TutorialPiece> pieces, int fromCol, int fromRow, int toCol,
                        int toRow) {
  TutorialStage stage;
  stage.text = "move";
  stage.pieces = std::move(pieces);
  stage.hasHints = true;
  stage.shows = {{"highlight", fromCol, fromRow, -1, -1, 0}, {"hint", toCol, toRow, -1, -1, 0}};
  return stage;
}

TEST_F(ChainReactionsTest, TheFirstTutorialLevelJudgesTheNextStageNotTheEmptiedBoard) {
  // Stage 1: the rook c1-a1 chains all three rooks and empties the board.
  const TutorialStage rooks =
      MoveStage({{"ROOK", 2, 7}, {"ROOK", 0, 0}, {"ROOK", 7, 7}}, 2, 7, 0, 7);
  TutorialStage knights =
      MoveStage({{"KNIGHT", 6, 4}, {"KNIGHT", 3, 1}, {"KNIGHT", 5, 5}}, 6, 4, 4, 3);
  TutorialStage closing;
  closing.text = "the end";
  const struct {
    const char* name;
    TutorialStage next;
    bool lost;
  } cases[] = {
      {"another stage with pieces goes on", knights, false},
      {"a stage that leaves nothing to move loses", closing, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.clear();
    auto document = std::make_shared<TutorialDocument>();
    document->number = 1;
    document->stages = {rooks, c.next};
    MiniGameRoomServices& room = TheMiniGameRoomServices();
    room.LoadTutorial = [document](int number, int type) {
      MiniGameTutorial tutorial;
      tutorial.Number = number;
      tutorial.GameType = type;
      tutorial.LevelNode = document;
      return tutorial;
    };
    room.ApplyStage = ApplyMiniGameStage;
    room.NextStage = NextStage;
    user->ChainReactionsLevel = 1;
    StartGame(kMiniGameChainReactions, true);
    ASSERT_EQ(game->board[Sq("c1")], WR);

    Services().MiniGameHandleMove(game, Move("c1", "a1"));
    WaitIdle();
    Tick();
    EXPECT_EQ(CRLogic::Instance()->Data->ChainedCount, 3u);
    EXPECT_EQ(game->board[Sq("c1")], 0);
    if (c.lost) {
      EXPECT_EQ(dialogs, std::vector<int>{kMiniGameChainReactions * 10 + kMiniGameDefeat});
    } else {
      EXPECT_TRUE(dialogs.empty());
      EXPECT_EQ(game->result, kLevelPlaying);
      EXPECT_EQ(game->board[Sq("g4")], WN);
    }
  }
}

TEST_F(ChainReactionsTest, MovesWhileTheWorkerRunsAreDropped) {
  // The room's poster queues the worker's calls until the main thread runs them.
  std::deque<std::function<void()>> queue;
  std::mutex lock;
  TheMiniGameRoomServices().PostToMainThread = [&](std::function<void()> task) {
    std::lock_guard<std::mutex> guard(lock);
    queue.push_back(std::move(task));
  };
  auto drain = [&] {
    for (int i = 0; i < 20000; ++i) {
      std::deque<std::function<void()>> tasks;
      {
        std::lock_guard<std::mutex> guard(lock);
        tasks.swap(queue);
      }
      for (auto& task : tasks)
        task();
      if (!MiniGameWorkerBusy()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  Start(5, {{"a4", WQ}, {"e8", WQ}, {"g2", WQ}, {"h8", WR}});
  Services().MiniGameHandleMove(game, Move("g2", "e4"));
  ASSERT_TRUE(ChainReactionsBusy());
  const Board88 during = game->board;
  Services().MiniGameHandleMove(game, Move("h8", "h7"));
  EXPECT_EQ(game->board, during);  // nothing reached the game yet
  drain();
  EXPECT_FALSE(ChainReactionsBusy());
  EXPECT_EQ(game->board[Sq("h8")], WR);  // the second move was dropped
  EXPECT_EQ(
      Count(view.calls, "transfer " + std::to_string(Sq("g2")) + " " + std::to_string(Sq("e4"))),
      1);
  EXPECT_EQ(game->board[Sq("e4")], 0);
  // Now a move is taken again.
  Services().MiniGameHandleMove(game, Move("h8", "h7"));
  drain();
  EXPECT_EQ(game->board[Sq("h7")], WR);
}

TEST_F(ChainReactionsTest, StoppingMidAnimationEndsTheWorkerAtOnce) {
  SetMiniGamePauseScale(1);
  Start(5, {{"a4", WQ}, {"e8", WQ}, {"g2", WQ}, {"h8", WR}});
  const Board88 before = game->board;
  Services().MiniGameHandleMove(game, Move("g2", "e4"));
  // Wait for the arrows: the worker is then in its two-second pause.
  for (int i = 0; i < 5000; ++i) {
    {
      std::lock_guard<std::mutex> guard(view.mutex);
      if (view.allArrows.size() == 2) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto start = std::chrono::steady_clock::now();
  StopMiniGameThreads();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_FALSE(ChainReactionsBusy());
  EXPECT_EQ(game->board, before);  // the stopped move never reached the game
  EXPECT_EQ(Count(view.calls, "remove " + std::to_string(Sq("a4"))), 0);
  // The level goes on: a new move is taken.
  SetMiniGamePauseScale(0);
  Services().MiniGameHandleMove(game, Move("h8", "h7"));
  WaitIdle();
  EXPECT_EQ(game->board[Sq("h7")], WR);
}

}  // namespace
}  // namespace qv
