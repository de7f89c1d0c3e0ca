// Vazoredid Iraza: levels and layouts, attacker counts with batteries and
// craters, mine contact by landing, passing and pawn steps, the lights, and
// the end of a level.
#include <gtest/gtest.h>

#include "mini_game_fixture.h"
#include "minigames/minefield_chess.h"

namespace qv {
namespace {

class MinefieldChessTest : public MiniGameTest {
 protected:
  // Starts the stored level, then lays out pieces, live mines and craters.
  MinefieldChess& Layout(int level, std::initializer_list<std::pair<const char*, int>> pieces,
                         std::initializer_list<const char*> mines,
                         std::initializer_list<const char*> craters = {}) {
    user->MinefieldChessLevel = level;
    StartGame(kMiniGameMinefieldChess);
    MinefieldChess& g = TheMinefieldChess();
    ClearBoard(game->board);
    g.Mines.clear();
    g.Craters.clear();
    for (const auto& [square, piece] : pieces)
      game->board[Sq(square)] = static_cast<std::uint8_t>(piece);
    for (const char* square : mines)
      g.Mines[static_cast<std::uint8_t>(Sq(square))] = {static_cast<std::uint8_t>(Sq(square)), 0};
    for (const char* square : craters)
      g.Craters[static_cast<std::uint8_t>(Sq(square))] = static_cast<std::uint8_t>(Sq(square));
    g.mineCount = static_cast<int>(g.Mines.size());
    g.piecesLeft = static_cast<int>(pieces.size());
    return g;
  }

  void Play(const char* from, const char* to) {
    Services().MiniGameHandleMove(game, Move(from, to));
  }
};

TEST_F(MinefieldChessTest, AttackersAreCountedThroughBatteriesAndStoppedByCraters) {
  struct Case {
    std::vector<std::pair<const char*, int>> pieces;
    std::vector<const char*> craters;
    int count;
  } cases[] = {
      {{{"d2", WQ}, {"d1", WR}}, {}, 2},  // a battery: both count
      {{{"d1", WR}, {"d2", WQ}}, {}, 2},
      {{{"d1", WR}, {"d3", WN}}, {}, 0},  // the knight stops the rook's ray
      {{{"c3", WN}, {"e3", WN}}, {}, 2},
      {{{"c4", WP}, {"e4", WP}, {"d4", WP}}, {}, 2},  // pawns take diagonally forward
      {{{"c6", WP}}, {}, 0},                          // never backwards
      {{{"a2", WB}}, {}, 1},
      {{{"a2", WB}}, {"b3"}, 0},                                  // a crater stops the ray
      {{{"d4", WK}, {"d3", WK}}, {}, 1},                          // the king only from next door
      {{{"a5", WR}, {"b5", WQ}, {"h5", WR}, {"d8", WQ}}, {}, 3},  // at most the maximum
      {{{"d1", WR}, {"d3", kBlack | kPawn}}, {}, 0},
  };
  for (const Case& c : cases) {
    MinefieldChess& g = Layout(1, {}, {}, {});
    for (const char* crater : c.craters)
      g.Craters[static_cast<std::uint8_t>(Sq(crater))] = static_cast<std::uint8_t>(Sq(crater));
    Board88 board;
    ClearBoard(board);
    for (const auto& [square, piece] : c.pieces)
      board[Sq(square)] = static_cast<std::uint8_t>(piece);
    std::uint8_t last = 0;
    EXPECT_EQ(g.CountAttackers(board, Sq("d5"), kWhite, 3, last), c.count)
        << c.pieces.front().first;
    if (c.count == 0) {
      EXPECT_EQ(last, 255);
    }
  }
}

TEST_F(MinefieldChessTest, LandingOnAMineAttackedTwiceDefusesIt) {
  MinefieldChess& g = Layout(1, {{"d2", WQ}, {"d1", WR}, {"a1", WN}}, {"d5", "h7"});
  Play("d2", "d5");
  EXPECT_EQ(g.Mines[static_cast<std::uint8_t>(Sq("d5"))].state, 1);
  EXPECT_EQ(view.MarkB(Sq("d5")), kMineCleared);
  EXPECT_EQ(game->board[Sq("d5")], WQ);
  EXPECT_EQ(g.movesMade, 1);
  EXPECT_EQ(Count(sounds, "MineDefused.wav"), 1);
  EXPECT_EQ(info[2], "Mines Cleared:1/2");
  EXPECT_EQ(game->result, kLevelPlaying);
}

TEST_F(MinefieldChessTest, AMineAttackedOnlyByTheMoverEndsTheGame) {
  MinefieldChess& g = Layout(1, {{"d2", WQ}, {"a1", WN}}, {"d5", "h7"});
  Play("d2", "d5");
  EXPECT_EQ(messages, std::vector<std::string>{"Game over"});
  EXPECT_EQ(game->board[Sq("d2")], 0);
  EXPECT_EQ(game->board[Sq("d5")], 0);
  EXPECT_EQ(game->result, kLevelLost);
  EXPECT_EQ(dialogs, std::vector<int>{kMiniGameMinefieldChess * 10 + kMiniGameDefeat});
  EXPECT_EQ(Count(sounds, "MineExploding.wav"), 1);
  EXPECT_EQ(user->MinefieldChessLevel, 1);
  // Nothing moves any more.
  Play("a1", "b3");
  EXPECT_EQ(g.movesMade, 1);
}

TEST_F(MinefieldChessTest, ASliderThroughALiveMineLosesThePieceAndClearsTheMine) {
  MinefieldChess& g = Layout(1, {{"a1", WR}, {"h1", WR}}, {"a4", "h7"});
  Play("a1", "a6");
  EXPECT_EQ(game->board[Sq("a1")], 0);
  EXPECT_EQ(game->board[Sq("a6")], 0);
  EXPECT_EQ(g.piecesLeft, 1);
  EXPECT_EQ(g.MinesCleared(), 1);
  EXPECT_EQ(g.movesMade, 1);
  EXPECT_EQ(messages, std::vector<std::string>{"Passed through mine"});
  EXPECT_EQ(game->result, kLevelPlaying);
  EXPECT_EQ(view.MarkB(Sq("a2")), kMineExplored);
}

TEST_F(MinefieldChessTest, ACraterRefusesTheMoveAfterRevealingTheWayToIt) {
  MinefieldChess& g = Layout(1, {{"a1", WR}}, {"h7"}, {"a4"});
  const Board88 before = game->board;
  Play("a1", "a6");
  EXPECT_EQ(game->board, before);
  EXPECT_EQ(g.movesMade, 0);
  EXPECT_EQ(view.MarkB(Sq("a2")), kMineExplored);
  EXPECT_EQ(view.MarkB(Sq("a3")), kMineExplored);
  EXPECT_EQ(view.MarkB(Sq("a5")), 0);
  // A knight jumps the crater; a king may not land on it.
  Layout(1, {{"b2", WN}, {"b3", WK}}, {"h7"}, {"a4"});
  Play("b2", "a4");
  EXPECT_EQ(game->board[Sq("b2")], WN);
  Play("b3", "a4");
  EXPECT_EQ(game->board[Sq("b3")], WK);
  Play("b2", "c4");
  EXPECT_EQ(game->board[Sq("c4")], WN);
}

TEST_F(MinefieldChessTest, APawnStepsDiagonallyOntoMinesOnly) {
  MinefieldChess& g = Layout(1, {{"e2", WP}, {"c1", WB}, {"a7", WR}}, {"d3", "h7"});
  g.Mines[static_cast<std::uint8_t>(Sq("d3"))].state = 1;  // cleared mines count too
  Play("e2", "f3");
  EXPECT_EQ(game->board[Sq("e2")], WP);
  Play("e2", "d3");
  EXPECT_EQ(game->board[Sq("d3")], WP);
  EXPECT_EQ(g.movesMade, 1);
  // A live mine: the pawn and the bishop behind it attack it, so it is defused.
  g.Mines[static_cast<std::uint8_t>(Sq("e4"))] = {static_cast<std::uint8_t>(Sq("e4")), 0};
  ++g.mineCount;
  game->board[Sq("c2")] = WB;
  Play("d3", "e4");
  EXPECT_EQ(game->board[Sq("e4")], WP);
  EXPECT_EQ(g.Mines[static_cast<std::uint8_t>(Sq("e4"))].state, 1);
}

TEST_F(MinefieldChessTest, TheLastMineOnTheLastMoveWinsAndAMineLeftLoses) {
  struct Case {
    std::vector<const char*> mines;
    int outcome;
  } cases[] = {{{"d5"}, kMiniGameVictory}, {{"d5", "h7"}, kMiniGameDefeat}};
  for (const Case& c : cases) {
    dialogs.clear();
    user->MinefieldChessLevel = 3;
    MinefieldChess& g = Layout(3, {{"d2", WQ}, {"d1", WR}}, {});
    for (const char* mine : c.mines)
      g.Mines[static_cast<std::uint8_t>(Sq(mine))] = {static_cast<std::uint8_t>(Sq(mine)), 0};
    g.mineCount = static_cast<int>(c.mines.size());
    g.movesMade = g.moveLimit - 1;
    Play("d2", "d5");
    EXPECT_EQ(dialogs, std::vector<int>{kMiniGameMinefieldChess * 10 + c.outcome});
    EXPECT_EQ(user->MinefieldChessLevel, c.outcome == kMiniGameVictory ? 4 : 3);
  }
}

TEST_F(MinefieldChessTest, AMoveEndsAtItsFirstEndOfTheLevel) {
  // The mine takes the piece on the limit's move: one defeat, one window.
  MinefieldChess& g = Layout(1, {{"d2", WQ}}, {"d5", "h7"});
  g.movesMade = g.moveLimit - 1;
  g.piecesLeft = 1;
  Play("d2", "d5");
  EXPECT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(Count(sounds, "GameOverWithFailure.wav"), 1);
}

TEST_F(MinefieldChessTest, PiecesAttackingALiveMineAreLitAtEachTick) {
  Layout(2, {{"a1", WR}, {"h1", WR}, {"c1", WB}}, {"a5", "h5"}, {"h3"});
  Tick();
  EXPECT_TRUE(view.red.count(Sq("a1")));
  EXPECT_FALSE(view.red.count(Sq("h1")));  // the crater is in the way
  EXPECT_FALSE(view.red.count(Sq("c1")));
  TheMinefieldChess().Mines[static_cast<std::uint8_t>(Sq("a5"))].state = 1;
  Tick();
  EXPECT_FALSE(view.red.count(Sq("a1")));
}

TEST_F(MinefieldChessTest, ATutorialShowsItsOwnRowsOnTheInfoPanel) {
  // What the last game left on the panel.
  info[1] = "Moves:1/40";
  info[2] = "Points:10";
  info[3] = "Tail:2/3";
  StartGame(kMiniGameMinefieldChess, true);
  EXPECT_EQ(info[1], "Moves:0/" + std::to_string(TheMinefieldChess().moveLimit));
  EXPECT_EQ(info[2].rfind("Mines Cleared:", 0), 0u) << info[2];
  EXPECT_EQ(info[3], "");
}

TEST_F(MinefieldChessTest, LevelsDifficultyAndLayouts) {
  struct Case {
    int stored, level;
  } levels[] = {{22, 1}, {21, 21}, {0, 1}, {23, 1}, {44, 1}};
  for (const Case& c : levels) {
    user->MinefieldChessLevel = c.stored;
    StartGame(kMiniGameMinefieldChess);
    EXPECT_EQ(TheMinefieldChess().level, c.level) << c.stored;
  }

  // The extra hazard: never without difficulty, always above 1.0, else by chance.
  struct Chance {
    float difficulty;
    int least, most;
  } chances[] = {{0.0f, 0, 0}, {0.1f, 20, 60}, {0.5f, 80, 120}, {1.5f, 200, 200}};
  for (const Chance& c : chances) {
    user->MinefieldChessDifficulty = c.difficulty;
    int extra = 0;
    for (int i = 0; i < 200; ++i) {
      const MinefieldChess g(1, false);
      extra += g.mineCount + g.craterCount - 3;
    }
    EXPECT_GE(extra, c.least) << c.difficulty;
    EXPECT_LE(extra, c.most) << c.difficulty;
  }
  user->MinefieldChessDifficulty = 0;

  const int pieces[22] = {0, 5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 4, 4, 4, 6, 6, 5, 5};
  const int craters[22] = {0, 0, 1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7};
  const int mines[22] = {0, 3, 4, 4, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11};
  for (int level = 1; level <= 21; ++level) {
    SeedRandomFixed(static_cast<std::uint32_t>(level * 13));
    user->MinefieldChessLevel = level;
    StartGame(kMiniGameMinefieldChess);
    const MinefieldChess& g = TheMinefieldChess();
    EXPECT_EQ(static_cast<int>(g.Mines.size()), mines[level]) << level;
    EXPECT_EQ(static_cast<int>(g.Craters.size()), craters[level]) << level;
    int count = 0;
    for (int square = 0; square < 128; ++square) {
      if (!OnBoard(square) || game->board[square] == 0) continue;
      ++count;
      EXPECT_GE(RowOf(square), 6) << level;
      if (KindOf(game->board[square]) == kPawn) {
        EXPECT_EQ(RowOf(square), 6) << level;
      }
    }
    EXPECT_EQ(count, pieces[level]) << level;
    for (const auto& [square, mine] : g.Mines) {
      EXPECT_GE(RowOf(square), 1);
      EXPECT_LE(RowOf(square), 4);
      EXPECT_EQ(g.Craters.count(square), 0u);
    }
    for (const auto& [square, crater] : g.Craters)
      EXPECT_EQ(view.MarkC(square), 2);
    EXPECT_EQ(view.MarkB(Sq("a1")), kMineExplored);
    EXPECT_GT(g.moveLimit, 0);
  }
}

}  // namespace
}  // namespace qv
