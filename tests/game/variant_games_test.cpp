// Whole variant games played through SubmitMove.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "chess/variants.h"
#include "game/chess_clock.h"
#include "game/variant_game.h"
#include "game_fixture.h"

namespace qv::testing {
namespace {

int Sq(const char* name) {
  return SquareOf('8' - name[1], name[0] - 'a');
}

class VariantGamesTest : public GameFixture {
 protected:
  std::vector<int> gameOver_;
  std::vector<std::string> sequenceStatus_;

  void SetUp() override {
    GameFixture::SetUp();
    VariantServices services;
    services.onlineGameOver = [this](int code) { gameOver_.push_back(code); };
    services.statusLine = [this](int line, const std::string& text) {
      if (line == 1) sequenceStatus_.push_back(text);
    };
    SetVariantServices(services);
  }
  void TearDown() override {
    SetCurrentVariantType(kStandardChess);
    ResetVariantState();
    SetVariantServices({});
    GameFixture::TearDown();
  }

  GameRecord* NewVariantGame(int type, const std::string& fen = "") {
    SetCurrentVariantType(type);
    ResetVariantState();
    return NewGame(kPlainGame, fen);
  }

  // Submits one move given as text; the answer of SubmitMove.
  int Submit(GameRecord* game, const std::string& text) {
    MoveRecord move;
    EXPECT_TRUE(LegalMoveFromText(move, text, game->board, game->sideToMove)) << text;
    return SubmitMove(game, &move, false, true);
  }

  // Plays "move:side" words: each move must be taken and leave the named side
  // to move ('w', 'b'), or be refused ('-') leaving the game as it was.
  void PlayTurns(GameRecord* game, const std::string& script) {
    std::istringstream words(script);
    std::string word;
    while (words >> word) {
      SCOPED_TRACE(word);
      const std::string text = word.substr(0, word.size() - 2);
      const char expect = word.back();
      const int plies = MoveCount(game);
      const Board88 before = game->board;
      ASSERT_EQ(Submit(game, text), 0);
      if (expect == '-') {
        EXPECT_EQ(MoveCount(game), plies);
        EXPECT_EQ(game->board, before);
        continue;
      }
      ASSERT_EQ(MoveCount(game), plies + 1);
      EXPECT_EQ(game->sideToMove, expect == 'w' ? kWhite : kBlack);
      // The start side keeps ply parity, and so the clocks, on the side to move.
      EXPECT_EQ(ClockWhiteToMove(*game), game->sideToMove == kWhite);
      EXPECT_EQ(game->result, 0);
    }
  }
};

TEST_F(VariantGamesTest, MarseillaisTurnsThroughSubmitMove) {
  GameRecord* game = NewVariantGame(kClassicMarseillais);
  PlayTurns(game, "e4:w d4:b e6:b d6:w Bb5+:b c6:b Nf6:w Bxc6+:b Nxc6:b Bd7:w");
  GameRecord* balanced = NewVariantGame(kBalancedMarseillais);
  PlayTurns(balanced, "e4:b e5:b Nf6:w Nf3:w Nxe5:b Qe7:b Qxe5:w");
  EXPECT_EQ(LastCreatedStartSide(), kWhite);
}

TEST_F(VariantGamesTest, ProgressiveSequencesThroughSubmitMove) {
  GameRecord* game = NewVariantGame(kProgressiveItalian);
  PlayTurns(game, "e4:b e5:b d6:w Bb5+:- Nf3:w Bc4:w Bxf7+:b");
  EXPECT_EQ(sequenceStatus_.back(), "4 moves to go");
  // Black answers the check and ends the sequence without a check: lost.
  PlayTurns(game, "Kxf7:b Nf6:b Nc6:b");
  EXPECT_TRUE(gameOver_.empty());
  ASSERT_EQ(Submit(game, "Bg4"), 0);
  EXPECT_EQ(gameOver_, std::vector<int>{2});

  GameRecord* scottish = NewVariantGame(kProgressiveScottish);
  PlayTurns(scottish, "e4:b e5:b d6:w Bb5+:b c6:b Nf6:b Be7:b O-O:w");
}

TEST_F(VariantGamesTest, ProgressiveTakeBackThroughTheGame) {
  GameRecord* game = NewVariantGame(kProgressiveItalian);
  PlayTurns(game, "e4:b e5:b d6:w Nf3:w");
  GameVariantView view(game);
  ProgressiveTakeBack(view);
  EXPECT_EQ(CurrentPly(game), 3);
  EXPECT_EQ(game->sideToMove, kWhite);
  EXPECT_EQ(ClockWhiteToMove(*game), true);
  ProgressiveTakeBack(view);
  EXPECT_EQ(game->sideToMove, kBlack);
  EXPECT_EQ(ClockWhiteToMove(*game), false);
  EXPECT_EQ(CurrentVariantState().sequenceLength, 2);
  EXPECT_EQ(CurrentVariantState().movesMade, 1);
}

TEST_F(VariantGamesTest, EnglishProgressiveRefusalsLeaveTheGameAlone) {
  GameRecord* game = NewVariantGame(kProgressiveEnglish);
  PlayTurns(game, "e4:b a6:b a5:- h6:w e5:w e6:- d4:w Nf3:b b6:b c6:b g6:b d5:w exd6:- Nc3:w");
}

TEST_F(VariantGamesTest, PocketKnightMovesEnterTheGame) {
  GameRecord* game = NewVariantGame(kPocketKnight2);
  GameVariantView view(game);
  EXPECT_EQ(PutKnightInPocket(view, Sq("g1"), true), 2);
  EXPECT_EQ(MoveCount(game), 1);
  EXPECT_EQ(CurrentMove(game)->to, kPocketSquare);
  EXPECT_EQ(game->sideToMove, kBlack);
  PlayTurns(game, "e5:w");
  EXPECT_EQ(PlaceKnightFromPocket(view, Sq("d5"), false), 2);
  EXPECT_EQ(MoveCount(game), 3);
  EXPECT_EQ(CurrentMove(game)->from, CurrentMove(game)->to);
  EXPECT_EQ(CurrentMove(game)->flags, kPocketKnightFlags);
  EXPECT_EQ(game->board[Sq("d5")], kWhite | kKnight);
  PlayTurns(game, "a6:w Nf6+:b gxf6:w");
  EXPECT_EQ(CurrentVariantState().markedSquare, kNoSquare);
}

TEST_F(VariantGamesTest, CrazyhouseDropsEnterTheGameOnlyWhenLegal) {
  GameRecord* game = NewVariantGame(kCrazyhouse, "4k3/8/8/8/8/8/4r3/R3K3 w - - 0 1");
  GameVariantView view(game);
  PlayTurns(game, "Kxe2:b");
  EXPECT_EQ(PiecesInHand(kWhite, kRook), 1);
  PlayTurns(game, "Kd7:w Ra7+:b");
  // Black has nothing in hand; give it a knight that cannot block a7.
  CurrentVariantState().hand[1].push_back({0, kKnight});
  ++CurrentVariantState().handCount[kBlack | kKnight];
  const int plies = MoveCount(game);
  EXPECT_EQ(DropFromHand(view, Sq("h1"), kKnight), 3);
  EXPECT_EQ(MoveCount(game), plies);
  EXPECT_EQ(PiecesInHand(kBlack, kKnight), 1);
  EXPECT_EQ(DropFromHand(view, Sq("b7"), kKnight), 0);
  EXPECT_EQ(MoveCount(game), plies + 1);
  EXPECT_EQ(PiecesInHand(kBlack, kKnight), 0);
  EXPECT_EQ(game->sideToMove, kWhite);
  EXPECT_EQ(DropFromHand(view, Sq("d1"), kRook), 0);  // check along the d-file
  EXPECT_EQ(game->sideToMove, kBlack);
  EXPECT_EQ(PiecesInHand(kWhite, kRook), 0);
}

TEST_F(VariantGamesTest, ReplacementAndThreeChecksThroughSubmitMove) {
  GameRecord* game = NewVariantGame(kReplacement);
  PlayTurns(game, "e4:b d5:w exd5:b");
  EXPECT_EQ(game->board[Sq("a4")], kBlack | kPawn);

  GameRecord* checks = NewVariantGame(kThreeChecks);
  PlayTurns(checks, "e4:b d6:w Bb5+:b c6:w Bxc6+:b Nxc6:w Qh5:b Nf6:w");
  ASSERT_EQ(Submit(checks, "Qxf7+"), 0);
  EXPECT_EQ(checks->result, kThreeChecksResult);
  EXPECT_EQ(gameOver_, std::vector<int>{2});
  EXPECT_EQ(Submit(checks, "Kxf7"), -1);
}

TEST_F(VariantGamesTest, StalemateInTheMiddleOfASequenceEndsNothing) {
  // Black to move has no move and is not in check.
  const std::string fen = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
  GameRecord* plain = NewVariantGame(kStandardChess, fen);
  EXPECT_EQ(ComputeGameResult(plain), kDrawStalemate);
  GameRecord* game = NewVariantGame(kProgressiveItalian, fen);
  EXPECT_EQ(ComputeGameResult(game), kDrawStalemate) << "the last move of a sequence";
  CurrentVariantState().sequenceLength = 3;
  EXPECT_EQ(ComputeGameResult(game), kResultRunning);
  GameRecord* turns = NewVariantGame(kClassicMarseillais, fen);
  CurrentVariantState().turnMoves = 1;
  EXPECT_EQ(ComputeGameResult(turns), kResultRunning);
}

TEST_F(VariantGamesTest, HiddenMoveTexts) {
  GameRecord* game = NewVariantGame(kKriegspiel);
  Play(game, "e4 d5 exd5");
  EXPECT_EQ(MoveTextAt(game, 1, game->notationStyle), "XX");
  EXPECT_EQ(MoveTextAt(game, 2, game->notationStyle), "XX");
  EXPECT_EQ(MoveTextAt(game, 3, game->notationStyle), "exd5");

  GameRecord* pocket = NewVariantGame(kPocketKnight3);
  GameVariantView view(pocket);
  Play(pocket, "e4 e5");
  ASSERT_EQ(PlaceKnightFromPocket(view, Sq("c3"), false), 2);
  Play(pocket, "d6");
  ASSERT_EQ(PutKnightInPocket(view, Sq("c3"), false), 2);
  Play(pocket, "Nf6");
  ASSERT_EQ(PlaceKnightFromPocket(view, Sq("f6"), false), 1);
  ASSERT_EQ(PlaceKnightFromPocket(view, Sq("d5"), false), 2);
  EXPECT_EQ(MoveTextAt(pocket, 3, pocket->notationStyle), "XX");
  EXPECT_EQ(MoveTextAt(pocket, 4, pocket->notationStyle), "d6");
}

TEST_F(VariantGamesTest, ShuffleTypesDrawTheirStartBoard) {
  SetCurrentVariantType(kFischerRandom);
  auto useRandom = [](RandomBelowFn random) {
    VariantServices services = CurrentVariantServices();
    services.randomBelow = std::move(random);
    SetVariantServices(std::move(services));
  };
  useRandom(SeededRandom(11));
  Board88 first;
  SetUpStartBoard(first, 0);
  useRandom(SeededRandom(11));
  Board88 second;
  SetUpStartBoard(second, 0);
  EXPECT_EQ(first, second);
  Board88 initial;
  SetInitialPosition(initial);
  useRandom(SeededRandom(12));
  SetUpStartBoard(second, 0);
  EXPECT_NE(first, second);
  SetCurrentVariantType(kCrazyhouse);
  SetUpStartBoard(second, 0);
  EXPECT_EQ(second, initial);
}

// The database import judges the games it reads on its own thread while the
// GUI thread plays a variant game: there the rules go by the state as the
// last rule step left it, and a change of the services never pulls a table
// from under a reader.
TEST_F(VariantGamesTest, OtherThreadsJudgeByTheLastRuleStep) {
  // Black to move has no move and is not in check.
  GameRecord* stalemate = NewGame(kPlainGame, "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  auto judgedElsewhere = [stalemate] {
    int result = -1;
    std::thread reader([&] { result = ComputeGameResult(stalemate); });
    reader.join();
    return result;
  };
  GameRecord* game = NewVariantGame(kClassicMarseillais);
  EXPECT_EQ(judgedElsewhere(), kDrawStalemate) << "between two turns";
  ASSERT_EQ(Submit(game, "e4"), 0);
  EXPECT_EQ(judgedElsewhere(), kResultRunning) << "after the first move of a turn";
  EXPECT_EQ(ComputeGameResult(stalemate), kResultRunning);
  // A change through the state itself counts at once on this thread, and on
  // the others from the next rule step (or reset) on.
  CurrentVariantState().turnMoves = 0;
  EXPECT_EQ(ComputeGameResult(stalemate), kDrawStalemate);
  EXPECT_EQ(judgedElsewhere(), kResultRunning);
  ResetVariantState();
  EXPECT_EQ(judgedElsewhere(), kDrawStalemate);

  // Judged over and over while turns are played, the state reset and the
  // services replaced.
  std::atomic<bool> stop{false};
  std::atomic<int> unexpected{0};
  std::thread reader([&] {
    while (!stop) {
      const int result = ComputeGameResult(stalemate);
      if (result != kDrawStalemate && result != kResultRunning) ++unexpected;
      if (VariantOnlineGame()) ++unexpected;
    }
  });
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    GameRecord* played = NewVariantGame(round % 2 == 0 ? kClassicMarseillais : kProgressiveItalian);
    PlayTurns(played, round % 2 == 0 ? "e4:w d4:b e6:b d6:w" : "e4:b e5:b d6:w");
    VariantServices services = CurrentVariantServices();
    services.isOnlineGame = [] { return false; };
    SetVariantServices(std::move(services));
  }
  stop = true;
  reader.join();
  EXPECT_EQ(unexpected, 0);
}

}  // namespace
}  // namespace qv::testing
