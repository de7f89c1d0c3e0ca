// Vuvu Varada: the snake's moves and growth, Black's replies, the ends of a
// level, the limits by level and difficulty, and the layouts of every level.
#include <gtest/gtest.h>

#include "mini_game_fixture.h"
#include "minigames/path_finder.h"
#include "minigames/tutorial_stages.h"

namespace qv {
namespace {

class PathFinderTest : public MiniGameTest {
 protected:
  // Starts level 1 with a head of the kind, then puts the snake (head first)
  // and the black men on an empty board, without obstacles.
  PathFinder& Layout(int kind, std::initializer_list<const char*> snake,
                     std::initializer_list<std::pair<const char*, int>> black,
                     std::initializer_list<const char*> obstacles = {}) {
    headKind = kind;
    headSquare = Sq(*snake.begin());
    StartGame(kMiniGamePathFinder);
    PathFinder& g = ThePathFinder();
    ClearBoard(game->board);
    g.MarkedSquares.clear();
    g.Body.clear();
    for (const char* square : snake) {
      game->board[Sq(square)] = static_cast<std::uint8_t>(kWhite | kind);
      g.Body.push_back(
          {static_cast<std::uint8_t>(Sq(square)), static_cast<std::uint8_t>(kWhite | kind)});
    }
    g.snakeLength = static_cast<int>(g.Body.size());
    g.requiredLength = 10;
    for (const auto& [square, piece] : black)
      game->board[Sq(square)] = static_cast<std::uint8_t>(piece);
    for (const char* square : obstacles)
      g.MarkedSquares[static_cast<std::uint8_t>(Sq(square))] =
          static_cast<std::uint8_t>(Sq(square));
    view.SetPosition(game->board);
    return g;
  }

  void Play(const char* from, const char* to) {
    Services().MiniGameHandleMove(game, Move(from, to));
  }

  static std::vector<std::string> Squares(const PathFinder& g) {
    std::vector<std::string> names;
    for (const SnakeSegment& s : g.Body)
      names.push_back(std::string(1, static_cast<char>('a' + FileOf(s.square))) +
                      static_cast<char>('8' - RowOf(s.square)));
    return names;
  }
};

TEST_F(PathFinderTest, TheTailFillsTheSquaresTheHeadPassed) {
  PathFinder& g = Layout(kRook, {"d4", "d3", "d2", "d1", "c1"}, {{"h7", BP}});
  Play("d4", "d7");
  EXPECT_EQ(Squares(g), (std::vector<std::string>{"d7", "d6", "d5", "d4", "d3"}));
  for (const char* square : {"d7", "d6", "d5", "d4", "d3"}) {
    EXPECT_EQ(game->board[Sq(square)], WR) << square;
    EXPECT_EQ(view.PieceShown(Sq(square)), WR) << square;
  }
  for (const char* square : {"d2", "d1", "c1"})
    EXPECT_EQ(game->board[Sq(square)], 0) << square;
  EXPECT_EQ(g.movesMade, 1);
}

TEST_F(PathFinderTest, ACaptureGrowsTheTailBehindTheHeadOrBesideTheEnd) {
  // The head alone: the first tail piece one step back on the move's line.
  PathFinder& g = Layout(kRook, {"a1"}, {{"a5", BP}});
  g.score = 0;
  Play("a1", "a5");
  EXPECT_EQ(Squares(g), (std::vector<std::string>{"a5", "a4"}));
  EXPECT_EQ(g.snakeLength, 2);
  EXPECT_EQ(g.score, 10);
  EXPECT_EQ(Count(sounds, "PieceCaptured.wav"), 1);

  // A longer snake: the new end goes on a free square beside the old end.
  PathFinder& h = Layout(kRook, {"a3", "a2", "a1"}, {{"a4", BP}});
  Play("a3", "a4");
  ASSERT_EQ(h.snakeLength, 4);
  EXPECT_EQ(Squares(h)[2], "a2");
  EXPECT_EQ(game->board[h.Body.back().square], WR);

  // No free square beside the end: the tail does not grow.
  PathFinder& k = Layout(kRook, {"a3", "a2", "a1"}, {{"a4", BP}}, {"a1", "b1", "b2", "b3"});
  Play("a3", "a4");
  EXPECT_EQ(k.snakeLength, 3);
  EXPECT_EQ(Squares(k), (std::vector<std::string>{"a4", "a3", "a2"}));
  EXPECT_EQ(game->board[Sq("a1")], 0);
}

TEST_F(PathFinderTest, BlackTakesTheSnakePieceNearestTheHead) {
  PathFinder& g = Layout(kRook, {"h4", "g4", "f4", "e4", "d4", "c4"}, {{"f2", BN}});
  g.score = 60;
  Play("h4", "h5");
  // After the move the snake is h5 h4 g4 f4 e4 d4; the knight reaches g4 (2) and e4 (4).
  EXPECT_EQ(Squares(g), (std::vector<std::string>{"h5", "h4"}));
  EXPECT_EQ(g.snakeLength, 2);
  EXPECT_EQ(g.score, 20);
  EXPECT_EQ(game->board[Sq("g4")], BN);
  EXPECT_EQ(game->board[Sq("f4")], 0);
  EXPECT_EQ(Count(sounds, "TailLoss.wav"), 1);
  EXPECT_EQ(
      Count(view.calls, "animate " + std::to_string(Sq("f2")) + " " + std::to_string(Sq("g4"))), 1);
  EXPECT_EQ(game->result, kLevelPlaying);
}

TEST_F(PathFinderTest, LosingTheHeadOrCrossingTheTailEndsTheLevel) {
  PathFinder& g = Layout(kRook, {"a1"}, {{"b3", BP}});
  Play("a1", "a2");
  EXPECT_TRUE(g.Body.empty());
  EXPECT_EQ(game->result, kLevelLost);
  EXPECT_EQ(messages, std::vector<std::string>{"Game over. Your head piece was taken."});
  EXPECT_EQ(Count(sounds, "HeadLoss.wav"), 1);
  EXPECT_EQ(createShown, 1);

  messages.clear();
  PathFinder& h = Layout(kQueen, {"e4", "e5", "d4"}, {{"h8", BP}});
  Play("e4", "d5");
  EXPECT_EQ(messages, std::vector<std::string>{"Game over. You stepped on your own tail."});
  EXPECT_EQ(Count(sounds, "OwnTail.wav"), 1);
  EXPECT_EQ(game->board[Sq("d5")], WQ);  // the move is still made
  EXPECT_EQ(game->result, kLevelLost);
  EXPECT_EQ(h.movesMade, 1);
  Play("d5", "d6");
  EXPECT_EQ(h.movesMade, 1);
}

TEST_F(PathFinderTest, AWinScoresTwentyPerMoveLeft) {
  struct Case {
    int movesBefore;
    int gained;
  } cases[] = {{9, 10 + 30 * 20}, {40, 10 - 20}};
  for (const Case& c : cases) {
    user->PathFinderLevel = 1;
    PathFinder& g = Layout(kRook, {"a3", "a2", "a1"}, {{"a4", BP}});
    g.requiredLength = 4;
    g.moveLimit = 40;
    g.movesMade = c.movesBefore;
    g.score = 0;
    dialogs.clear();
    Play("a3", "a4");
    EXPECT_EQ(g.score, c.gained) << c.movesBefore;
    EXPECT_EQ(dialogs, std::vector<int>{kMiniGamePathFinder * 10 + kMiniGameVictory});
    EXPECT_EQ(user->PathFinderLevel, 2);
  }
}

TEST_F(PathFinderTest, TheMoveLimitAllowsOneMoreMoveThenLoses) {
  PathFinder& g = Layout(kRook, {"a1"}, {{"h8", BP}});
  g.movesMade = g.moveLimit;
  Play("a1", "a2");
  EXPECT_EQ(g.movesMade, g.moveLimit + 1);
  EXPECT_EQ(messages, std::vector<std::string>{
                          "The movement limit expired without reaching the required tail size."});
  Play("a2", "a3");
  EXPECT_EQ(g.movesMade, g.moveLimit + 1);
}

TEST_F(PathFinderTest, OnlyTheHeadMovesAndNeverThroughAnObstacle) {
  PathFinder& g = Layout(kRook, {"a2", "a1"}, {{"h8", BP}}, {"a5"});
  Play("a1", "b1");  // a tail piece
  Play("a2", "a6");  // through the obstacle
  Play("a2", "c4");  // not a rook move
  EXPECT_EQ(g.movesMade, 0);
  Play("a2", "a4");
  EXPECT_EQ(g.movesMade, 1);
}

TEST_F(PathFinderTest, ABlackManIsSpawnedWhenTheHeadCanCaptureNone) {
  PathFinder& g = Layout(kRook, {"a1"}, {{"a5", BP}}, {"a3"});
  EXPECT_EQ(g.HeadCaptureCount(game->board), 0);  // the obstacle is in the way
  Play("a1", "b1");
  int black = 0;
  for (int square = 0; square < 128; ++square)
    if (OnBoard(square) && ColourOf(game->board[square]) == kBlack) {
      ++black;
      if (square != Sq("a5")) {
        EXPECT_EQ(view.PieceShown(square), game->board[square]);
      }
    }
  EXPECT_EQ(black, 2);
}

TEST_F(PathFinderTest, ATutorialsSnakeGrowsFromThePieceItsStageMoves) {
  // The Create dialog chose a rook on a1; the tutorial moves its own queen.
  headKind = kRook;
  headSquare = Sq("a1");
  auto document = std::make_shared<TutorialDocument>();
  document->number = 1;
  TutorialStage stage;
  stage.text = "capture the pawn";
  stage.pieces = {{"QUEEN", 3, 7}, {"XBLACK|PAWN", 3, 3}};
  stage.hasHints = true;
  stage.shows = {{"highlight", 3, 7, -1, -1, 0}, {"hint", 3, 3, -1, -1, 0}};
  TutorialStage closing;
  closing.text = "well done";
  document->stages = {stage, closing};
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
  StartGame(kMiniGamePathFinder, true);
  ASSERT_EQ(game->board[Sq("d1")], kWhite | kQueen);
  EXPECT_EQ(game->board[Sq("a1")], 0);

  Services().MiniGameHandleMove(game, Move("d1", "d5"));
  const PathFinder& g = ThePathFinder();
  EXPECT_EQ(Squares(g), (std::vector<std::string>{"d5", "d4"}));
  for (const char* square : {"d5", "d4"}) {
    EXPECT_EQ(game->board[Sq(square)], kWhite | kQueen) << square;
    EXPECT_EQ(view.PieceShown(Sq(square)), kWhite | kQueen) << square;
  }
  EXPECT_EQ(game->board[Sq("a1")], 0);
}

TEST_F(PathFinderTest, LimitsLengthsAndLayoutsOfEveryLevel) {
  struct Case {
    int level;
    float difficulty;
    bool tutorial;
    int required, limit;
  } cases[] = {{1, 0, false, 4, 40},   {1, 0.03f, false, 4, 38}, {0, 0, false, 4, 40},
               {1, 0, true, 3, 40},    {2, 0, true, 5, 40},      {21, 0, false, 13, 75},
               {25, 0, false, 13, 75}, {10, 0.1f, false, 9, 49}};
  for (const Case& c : cases) {
    user->PathFinderDifficulty = c.difficulty;
    const PathFinder g(c.level, kRook, Sq("a1"), c.tutorial);
    EXPECT_EQ(g.requiredLength, c.required) << c.level;
    EXPECT_EQ(g.moveLimit, c.limit) << c.level;
  }
  user->PathFinderDifficulty = 0;

  const int obstacles[22] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11};
  for (int level = 1; level <= 21; ++level) {
    SeedRandomFixed(static_cast<std::uint32_t>(level * 7));
    user->PathFinderLevel = level;
    headKind = kBishop;
    headSquare = Sq("e2");
    StartGame(kMiniGamePathFinder);
    const PathFinder& g = ThePathFinder();
    EXPECT_EQ(static_cast<int>(g.MarkedSquares.size()), obstacles[level]) << level;
    for (const auto& [square, value] : g.MarkedSquares) {
      EXPECT_GE(RowOf(square), 1);
      EXPECT_LE(RowOf(square), 5);
      EXPECT_FALSE(std::abs(RowOf(square) - RowOf(Sq("e2"))) <= 1 &&
                   std::abs(FileOf(square) - FileOf(Sq("e2"))) <= 1);
      EXPECT_EQ(view.MarkC(square), 2);
    }
    int black = 0;
    for (int square = 0; square < 128; ++square) {
      if (!OnBoard(square) || ColourOf(game->board[square]) != kBlack) continue;
      ++black;
      EXPECT_EQ(g.MarkedSquares.count(static_cast<std::uint8_t>(square)), 0u);
      if (KindOf(game->board[square]) == kPawn) {
        EXPECT_GE(RowOf(square), 1);
        EXPECT_LE(RowOf(square), 6);
      } else {
        EXPECT_EQ(KindOf(game->board[square]), kKnight);
        EXPECT_GE(level, 5);
      }
    }
    EXPECT_EQ(black, 1) << level;
    EXPECT_EQ(game->board[Sq("e2")], kWhite | kBishop);
  }
}

}  // namespace
}  // namespace qv
