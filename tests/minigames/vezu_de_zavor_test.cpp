// Vezu De Zavor: levels and layouts, the blocked-move test, refills without
// ready-made forks, fork passes with depth and scoring, the end of a level.
#include <gtest/gtest.h>

#include <deque>

#include "mini_game_fixture.h"
#include "minigames/vezu_de_zavor.h"

namespace qv {
namespace {

class VezuDeZavorTest : public MiniGameTest {
 protected:
  // Starts the stored level, then lays out the given pieces and recorded fruit
  // (kind by square) and blocked squares on an otherwise empty board.
  VezuDeZavor& Layout(int level, std::initializer_list<std::pair<const char*, int>> pieces,
                      std::initializer_list<std::pair<const char*, int>> fruits,
                      std::initializer_list<const char*> blocked = {}) {
    user->VezuDeZavorLevel = level;
    StartGame(kMiniGameVezuDeZavor);
    VezuDeZavor& g = TheVezuDeZavor();
    ClearBoard(game->board);
    g.Fruits.clear();
    g.MarkedSquares.clear();
    for (const auto& [square, piece] : pieces)
      game->board[Sq(square)] = static_cast<std::uint8_t>(piece);
    for (const auto& [square, kind] : fruits) {
      game->board[Sq(square)] = static_cast<std::uint8_t>(kBlack | kind);
      g.Fruits[static_cast<std::uint8_t>(Sq(square))] = {static_cast<std::uint8_t>(kind), 0,
                                                         static_cast<std::uint8_t>(Sq(square))};
    }
    for (const char* square : blocked)
      g.MarkedSquares[static_cast<std::uint8_t>(Sq(square))] =
          static_cast<std::uint8_t>(Sq(square));
    UpdateKingSquares(game->board);
    return g;
  }

  void Play(const char* from, const char* to) {
    Services().MiniGameHandleMove(game, Move(from, to));
    WaitIdle();
  }

  // For every white piece, the fruit of one kind it attacks by the move
  // generator; a ready-made fork is two or more.
  static int MostOfOneKind(const VezuDeZavor& g, const Board88& board) {
    Board88 copy = board;
    MoveList list;
    std::uint16_t count = 0;
    GenerateSideMoves(copy, list, count, kWhite);
    int most = 0;
    for (int square = 0; square < 128; ++square) {
      if (!OnBoard(square) || ColourOf(board[square]) != kWhite) continue;
      std::map<int, std::set<int>> byKind;
      for (int i = 0; i < count; ++i) {
        const auto fruit = g.Fruits.find(list[i].to);
        if (list[i].from == square && fruit != g.Fruits.end())
          byKind[fruit->second.kind].insert(list[i].to);
      }
      for (const auto& [kind, squares] : byKind)
        most = std::max(most, static_cast<int>(squares.size()));
    }
    return most;
  }
};

TEST_F(VezuDeZavorTest, StoredLevelAndDifficultyGiveTheLevelAndItsTarget) {
  struct Case {
    int stored;
    float difficulty;
    int level, target, moves;
  } cases[] = {{21, 0, 20, 600, 20},
               {1, 0.1f, 1, 110, 15},
               {15, 0, 15, 1700, 20},
               {18, 0.5f, 18, 3750, 25},
               {4, 0, 4, 600, 20}};
  for (const Case& c : cases) {
    user->VezuDeZavorLevel = c.stored;
    user->VezuDeZavorDifficulty = c.difficulty;
    StartGame(kMiniGameVezuDeZavor);
    EXPECT_EQ(TheVezuDeZavor().level, c.level) << c.stored;
    EXPECT_EQ(TheVezuDeZavor().targetScore, c.target) << c.stored;
    EXPECT_EQ(TheVezuDeZavor().moveLimit, c.moves) << c.stored;
  }
}

TEST_F(VezuDeZavorTest, EveryLevelIsBuiltFromItsRowWithoutReadyMadeForks) {
  struct Row {
    int fruits, blocked;
    const char* pieces;  // home squares taken
  } rows[21] = {{},
                {4, 0, "d1"},
                {7, 0, "d1"},
                {10, 0, "d1"},
                {14, 0, "a1 e1 h1"},
                {16, 0, "a1 e1 h1"},
                {16, 0, "d1"},
                {18, 0, "c1 e1 f1"},
                {19, 0, "c1 e1 f1"},
                {16, 3, "d1"},
                {18, 0, "b1 e1 g1"},
                {18, 0, "b1 c1 e1 f1 g1"},
                {19, 4, "d1"},
                {15, 0, "a1 c1 e1 f1 h1"},
                {17, 2, "a1 b1 e1 g1 h1"},
                {20, 5, "d1"},
                {21, 0, "c1 e1 f1"},
                {22, 0, "c1 e1 f1"},
                {25, 4, "d1"},
                {19, 0, "b1 e1 g1"},
                {20, 0, "b1 c1 e1 f1 g1"}};
  for (int level = 1; level <= 20; ++level) {
    for (std::uint32_t seed : {3u, 11u}) {
      SeedRandomFixed(seed * 31 + static_cast<std::uint32_t>(level));
      user->VezuDeZavorLevel = level;
      StartGame(kMiniGameVezuDeZavor);
      const VezuDeZavor& g = TheVezuDeZavor();
      const Row& row = rows[level];
      EXPECT_EQ(static_cast<int>(g.Fruits.size()), row.fruits) << level;
      EXPECT_EQ(static_cast<int>(g.MarkedSquares.size()), row.blocked) << level;
      std::string taken;
      for (int square = 0; square < 128; ++square) {
        if (!OnBoard(square) || ColourOf(game->board[square]) != kWhite) continue;
        if (!taken.empty()) taken += " ";
        taken += std::string(1, static_cast<char>('a' + FileOf(square))) +
                 static_cast<char>('8' - RowOf(square));
      }
      EXPECT_EQ(taken, row.pieces) << level;
      for (const auto& [square, blocked] : g.MarkedSquares) {
        EXPECT_GE(RowOf(square), 1);
        EXPECT_LE(RowOf(square), 4);
        EXPECT_EQ(g.Fruits.count(square), 0u);
        for (int step : {-17, -15, 15, 17})
          EXPECT_EQ(g.MarkedSquares.count(static_cast<std::uint8_t>(square + step)), 0u) << level;
        EXPECT_EQ(view.MarkC(square), 2);
      }
      for (const auto& [square, fruit] : g.Fruits) {
        EXPECT_EQ(game->board[square], kBlack | fruit.kind);
        EXPECT_EQ(view.MarkA(square), FruitSymbol(fruit.kind));
      }
      EXPECT_LE(MostOfOneKind(g, game->board), 1) << "level " << level << " seed " << seed;
    }
  }
}

TEST_F(VezuDeZavorTest, PairsOfPiecesTakeBothHomeSquares) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    SeedRandomFixed(seed);
    user->VezuDeZavorLevel = 4;
    StartGame(kMiniGameVezuDeZavor);
    EXPECT_EQ(game->board[Sq("a1")], WR);
    EXPECT_EQ(game->board[Sq("h1")], WR);
    EXPECT_EQ(game->board[Sq("e1")], WK);
    EXPECT_EQ(TheVezuDeZavor().Pieces.size(), 3u);
  }
}

TEST_F(VezuDeZavorTest, FruitAndBlockedSquaresStopMovesAsEachPieceMoves) {
  VezuDeZavor& g = Layout(4, {}, {{"d4", kFruitApple}}, {"f4"});
  struct Case {
    const char* from;
    const char* to;
    int kind;
    bool fruitTargetAllowed;
    bool blocked;
  } cases[] = {
      {"d3", "d4", kKing, false, true},  // onto fruit
      {"d3", "d4", kKing, true, false},  // attacking it
      {"e3", "f4", kKing, true, true},   // a blocked square stays blocked
      {"c2", "d4", kKnight, false, true},
      {"d3", "e5", kKnight, false, false},  // jumps over the fruit
      {"d1", "d8", kRook, false, true},     // through the fruit
      {"d1", "d3", kRook, false, false},
      {"d1", "d4", kRook, true, false},   // the target itself not examined
      {"h4", "a4", kRook, false, true},   // through the blocked square
      {"a1", "g7", kQueen, false, true},  // the diagonal through d4
      {"a2", "d5", kQueen, false, false},
      {"g5", "e3", kBishop, true, true},  // f4 blocks on the way
  };
  for (const Case& c : cases)
    EXPECT_EQ(g.IsMoveBlocked(Sq(c.from), Sq(c.to), c.kind, c.fruitTargetAllowed), c.blocked)
        << c.from << "-" << c.to;
}

TEST_F(VezuDeZavorTest, ALayoutWithoutAFreeMoveIsReplaced) {
  VezuDeZavor& g = Layout(1, {{"d1", WQ}},
                          {{"c1", kFruitApple},
                           {"e1", kFruitApple},
                           {"c2", kFruitApple},
                           {"d2", kFruitApple},
                           {"e2", kFruitApple}});
  g.Pieces = {{static_cast<std::uint8_t>(Sq("d1")), {static_cast<std::uint8_t>(Sq("d1")), WQ}}};
  g.fruitTarget = 5;
  CurrentMiniGameType() = kMiniGameVezuDeZavor;
  EXPECT_GT(g.SetupLevel(game->board, false), 0);
  EXPECT_EQ(TheVezuDeZavor().Fruits.size(), 4u);  // a fresh level-1 layout
  EXPECT_EQ(game->board[Sq("d1")], WQ);
}

TEST_F(VezuDeZavorTest, OneMoveForkingTwoKindsScoresBothForksAtDepthOne) {
  VezuDeZavor& g = Layout(
      4, {{"d1", WQ}},
      {{"a4", kFruitApple}, {"h4", kFruitApple}, {"d8", kFruitOrange}, {"a7", kFruitOrange}});
  Play("d1", "d4");
  EXPECT_EQ(g.movesMade, 1);
  EXPECT_EQ(g.score, 40);
  EXPECT_EQ(Count(sounds, "Fork.wav"), 2);
  ASSERT_EQ(view.allArrows.size(), 4u);
  for (const auto& arrow : view.allArrows)
    EXPECT_EQ(arrow.colour, kArrowChainNear);
  EXPECT_EQ(Count(view.calls, "label " + std::to_string(Sq("a4")) + " 10"), 3);
  // Refilled to the level's fruit count, still without a ready fork.
  EXPECT_EQ(static_cast<int>(g.Fruits.size()), g.fruitTarget);
  EXPECT_LE(MostOfOneKind(g, game->board), 1);
  EXPECT_EQ(info[2], "Points:40/600");
}

TEST_F(VezuDeZavorTest, ASecondPiecesForkIsResolvedInTheNextSweepForTriplePoints) {
  VezuDeZavor& g = Layout(
      4, {{"a1", WR}, {"e1", WK}, {"h1", WR}},
      {{"a8", kFruitBanana}, {"h5", kFruitBanana}, {"d2", kFruitApple}, {"f2", kFruitApple}});
  Play("a1", "a5");
  EXPECT_EQ(g.score, 20 + 60);
  EXPECT_EQ(Count(sounds, "Fork.wav"), 1);
  EXPECT_EQ(Count(sounds, "BonusFork.wav"), 1);
  ASSERT_EQ(view.allArrows.size(), 4u);
  EXPECT_EQ(view.allArrows[0].from, Sq("a5"));
  EXPECT_EQ(view.allArrows[2].colour, kArrowFork2);
  EXPECT_EQ(view.allArrows[2].from, Sq("e1"));
  EXPECT_EQ(g.FruitPoints(3), 90);
}

TEST_F(VezuDeZavorTest, ReachingTheTargetEndsThePassAndTheNextTickShowsVictory) {
  VezuDeZavor& g =
      Layout(1, {{"d1", WQ}}, {{"a4", kFruitApple}, {"h4", kFruitApple}, {"b8", kFruitApple}});
  g.score = 95;
  Play("d1", "d4");
  EXPECT_EQ(g.score, 105);
  EXPECT_EQ(g.Fruits.size(), 1u);  // no refill
  EXPECT_TRUE(view.labels.empty());
  EXPECT_TRUE(view.arrows.empty());
  EXPECT_TRUE(dialogs.empty());
  Tick();
  EXPECT_EQ(dialogs, std::vector<int>{kMiniGameVezuDeZavor * 10 + kMiniGameVictory});
  EXPECT_EQ(user->VezuDeZavorLevel, 2);
  EXPECT_NE(game->result, kLevelPlaying);
  // Moves are ignored now.
  Play("d4", "d5");
  EXPECT_EQ(g.movesMade, 1);
}

TEST_F(VezuDeZavorTest, TheTwentiethFruitEarnsAMove) {
  VezuDeZavor& g = Layout(
      4, {{"d1", WQ}},
      {{"a4", kFruitApple}, {"h4", kFruitApple}, {"d8", kFruitOrange}, {"a7", kFruitOrange}});
  g.fruitsEaten = 17;
  Play("d1", "d4");
  EXPECT_EQ(g.moveLimit, 21);
  EXPECT_EQ(g.fruitsEaten, 1);
}

TEST_F(VezuDeZavorTest, TheLevelIsLostOnlyOnceThePassIsOver) {
  std::deque<std::function<void()>> queue;
  std::mutex lock;
  TheMiniGameRoomServices().PostToMainThread = [&](std::function<void()> task) {
    std::lock_guard<std::mutex> guard(lock);
    queue.push_back(std::move(task));
  };
  VezuDeZavor& g = Layout(4, {{"d1", WQ}}, {{"a4", kFruitApple}, {"h8", kFruitOrange}});
  g.movesMade = g.moveLimit - 1;
  Services().MiniGameHandleMove(game, Move("d1", "d2"));
  Tick();
  EXPECT_TRUE(dialogs.empty());  // the pass is still running
  // A move meanwhile is dropped.
  Services().MiniGameHandleMove(game, Move("d2", "d3"));
  for (int i = 0; i < 20000 && ForkThreadBusy(); ++i) {
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard<std::mutex> guard(lock);
      tasks.swap(queue);
    }
    for (auto& task : tasks)
      task();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(g.movesMade, g.moveLimit);
  EXPECT_EQ(game->board[Sq("d2")], WQ);
  Tick();
  EXPECT_EQ(dialogs, std::vector<int>{kMiniGameVezuDeZavor * 10 + kMiniGameDefeat});
  EXPECT_EQ(Count(sounds, "GameOverWithFailure.wav"), 1);
  EXPECT_EQ(user->VezuDeZavorLevel, 4);
}

// The figures the view shows and the white pieces of the game's board.
std::map<int, int> WhiteFigures(const std::map<int, int>& shown) {
  std::map<int, int> figures;
  for (const auto& [square, piece] : shown)
    if (piece != 0 && ColourOf(piece) == kWhite) figures[square] = piece;
  return figures;
}
std::map<int, int> WhiteFigures(const Board88& board) {
  std::map<int, int> figures;
  for (int square = 0; square < 128; ++square)
    if (OnBoard(square) && ColourOf(board[square]) == kWhite) figures[square] = board[square];
  return figures;
}

TEST_F(VezuDeZavorTest, AMoveDuringThePassLeavesTheViewAsTheGameIs) {
  std::deque<std::function<void()>> queue;
  std::mutex lock;
  TheMiniGameRoomServices().PostToMainThread = [&](std::function<void()> task) {
    std::lock_guard<std::mutex> guard(lock);
    queue.push_back(std::move(task));
  };
  auto drain = [&] {
    for (int i = 0; i < 20000 && ForkThreadBusy(); ++i) {
      std::deque<std::function<void()>> tasks;
      {
        std::lock_guard<std::mutex> guard(lock);
        tasks.swap(queue);
      }
      for (auto& task : tasks)
        task();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  // Level 1's first move: the queen forks the apples on c4 and f3 from d3.
  VezuDeZavor& g =
      Layout(1, {{"d1", WQ}}, {{"c4", kFruitApple}, {"f3", kFruitApple}, {"a8", kFruitApple}});
  view.SetPosition(game->board);
  Services().MiniGameHandleMove(game, Move("d1", "d3"));
  ASSERT_TRUE(ForkThreadBusy());
  EXPECT_EQ(WhiteFigures(view.pieces), WhiteFigures(game->board));
  EXPECT_EQ(game->board[Sq("d3")], WQ);

  // Moves while the pass plays out are refused: neither the game nor the view
  // takes them, and they are not counted.
  for (const char* to : {"d5", "h7", "d2"}) {
    Services().MiniGameHandleMove(game, Move("d3", to));
    EXPECT_EQ(game->board[Sq("d3")], WQ) << to;
    EXPECT_EQ(WhiteFigures(view.pieces), WhiteFigures(game->board)) << to;
  }
  drain();
  ASSERT_FALSE(ForkThreadBusy());
  EXPECT_EQ(g.movesMade, 1);
  EXPECT_EQ(g.score, 10);
  EXPECT_EQ(WhiteFigures(view.pieces), WhiteFigures(game->board));
  EXPECT_EQ(info[1], "Moves:1/15");

  // Once the pass is over the next move counts.
  Services().MiniGameHandleMove(game, Move("d3", "d5"));
  drain();
  EXPECT_EQ(g.movesMade, 2);
  EXPECT_EQ(game->board[Sq("d5")], WQ);
  EXPECT_EQ(WhiteFigures(view.pieces), WhiteFigures(game->board));
}

TEST_F(VezuDeZavorTest, ANewLevelShowsOnlyItsOwnFruitAndMarks) {
  // The last level's fruit, labels, arrows and tints must not outlive it:
  // Retry and the next level both start from a clean view.
  const std::vector<std::pair<const char*, std::function<bool()>>> cases = {
      {"retry", [] { return MiniGameRetry(kMiniGameVezuDeZavor); }},
      {"next level", [] { return MiniGameNextLevel(kMiniGameVezuDeZavor); }},
  };
  for (const auto& [name, start] : cases) {
    user->VezuDeZavorLevel = 2;
    StartGame(kMiniGameVezuDeZavor);
    for (int square = 0; square < 128; ++square)
      if (OnBoard(square) && game->board[square] == 0) view.SetMarkA(square, 5);
    view.SetSquareLabel(Sq("e4"), "10");
    view.AddArrow(Sq("d1"), Sq("d4"), kArrowChainNear, false);
    view.TintPieceRed(Sq("d1"), true);
    ASSERT_TRUE(start()) << name;
    const VezuDeZavor& g = TheVezuDeZavor();
    for (int square = 0; square < 128; ++square) {
      if (!OnBoard(square)) continue;
      const auto fruit = g.Fruits.find(static_cast<std::uint8_t>(square));
      const int expected = fruit == g.Fruits.end() ? 1 : FruitSymbol(fruit->second.kind);
      EXPECT_EQ(view.MarkA(square), expected) << name << " " << square;
    }
    EXPECT_EQ(static_cast<int>(g.Fruits.size()), g.fruitTarget) << name;
    EXPECT_TRUE(view.labels.empty()) << name;
    EXPECT_TRUE(view.arrows.empty()) << name;
    EXPECT_TRUE(view.red.empty()) << name;
  }
}

TEST_F(VezuDeZavorTest, WinningLevelTwentyStoresTwentyOne) {
  VezuDeZavor& g = Layout(20, {{"d1", WQ}}, {});
  g.score = g.targetScore;
  Tick();
  EXPECT_EQ(user->VezuDeZavorLevel, 21);
  EXPECT_TRUE(MiniGameAllLevelsWon(kMiniGameVezuDeZavor));
  // Play again, harder: level 1 with the target raised.
  answers = {kIdYes, kIdYes};
  EXPECT_TRUE(MiniGameNextLevel(kMiniGameVezuDeZavor));
  EXPECT_EQ(user->VezuDeZavorLevel, 1);
  EXPECT_EQ(TheVezuDeZavor().targetScore, 110);
  EXPECT_EQ(game->result, kLevelPlaying);
}

TEST_F(VezuDeZavorTest, TheTutorialTakesOnlyItsMoveAndKeepsTheStoredLevel) {
  int applied = 0;
  int stepped = 0;
  MiniGameRoomServices& room = TheMiniGameRoomServices();
  room.LoadTutorial = [](int number, int type) {
    MiniGameTutorial tutorial;
    tutorial.Number = number;
    tutorial.GameType = type;
    return tutorial;
  };
  room.NextStage = [&](MiniGameTutorial& tutorial, Board88& board) {
    ++stepped;
    ++tutorial.Stage;
    board[Sq("d1")] = WQ;
    board[Sq("a4")] = kBlack | kFruitApple;
    board[Sq("h4")] = kBlack | kFruitApple;
    tutorial.HighlightSquare = static_cast<std::uint8_t>(Sq("d1"));
    tutorial.HintSquare = static_cast<std::uint8_t>(Sq("d4"));
  };
  room.ApplyStage = [&](MiniGameTutorial&, Board88&) { ++applied; };
  user->VezuDeZavorLevel = 1;  // the room's tutorial start
  StartGame(kMiniGameVezuDeZavor, true);
  VezuDeZavor& g = TheVezuDeZavor();
  ASSERT_TRUE(g.isTutorial);
  EXPECT_EQ(g.targetScore, 40);
  EXPECT_EQ(stepped, 1);
  Play("d1", "d3");
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(g.movesMade, 0);
  Play("d1", "d4");
  EXPECT_EQ(g.movesMade, 1);
  EXPECT_EQ(g.score, 10);
  EXPECT_EQ(stepped, 2);  // the pass stepped the tutorial on
  g.score = 40;
  Tick();
  EXPECT_EQ(dialogs, std::vector<int>{kMiniGameVezuDeZavor * 10 + kMiniGameVictory});
  EXPECT_EQ(user->VezuDeZavorLevel, 1);
  // "Next Level" in the tutorial plays tutorial 2.
  EXPECT_TRUE(MiniGameNextLevel(kMiniGameVezuDeZavor));
  EXPECT_TRUE(TheVezuDeZavor().isTutorial);
  EXPECT_EQ(TheVezuDeZavor().level, 2);
}

}  // namespace
}  // namespace qv
