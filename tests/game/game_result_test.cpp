#include <gtest/gtest.h>

#include <set>

#include "game_fixture.h"

namespace qv {
namespace {

using testing::BoardFromFen;
using testing::GameFixture;

class GameResultTest : public GameFixture {
 protected:
  // Plays n reversible moves (no capture, no pawn move, no check, no
  // stalemate) that never repeat a position, choosing the first such move.
  void PlayReversible(GameRecord* game, int n) {
    std::set<std::pair<std::int32_t, int>> seen;
    for (int i = 0; i < n; ++i) {
      Board88 board = game->board;
      MoveList moves;
      GenerateLegalMoves(board, moves, game->sideToMove);
      bool played = false;
      for (const MoveRecord& move : moves) {
        if (move.flags & kMoveCapture) continue;
        if (KindOf(board[move.from]) == kPawn) continue;
        Board88 after = board;
        MoveRecord copy = move;
        MakeMove(copy, after);
        const int other = OtherSide(game->sideToMove);
        if (IsInCheck(after, other) || CountLegalMoves(after, other) == 0) continue;
        if (!seen.insert({PositionHash(after), other}).second) continue;
        ASSERT_EQ(SubmitMove(game, &move, false, false), 0);
        ASSERT_EQ(game->result, 0) << "ply " << CurrentPly(game);
        played = true;
        break;
      }
      ASSERT_TRUE(played) << "no fresh move at step " << i;
    }
  }
};

TEST(InsufficientMaterialTest, Combinations) {
  struct Case {
    const char* fen;
    int expected;
  } cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1},     // kings only
      {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", 2},    // knight against a bare king
      {"4k3/8/8/8/8/8/8/4KB2 w - - 0 1", 2},    // bishop against a bare king
      {"4kb2/8/8/8/8/8/8/4K3 w - - 0 1", 2},    // Black's bishop
      {"2b1k3/8/8/8/8/8/8/4KB2 w - - 0 1", 3},  // bishops on one square colour
      {"4kb2/8/8/8/8/8/8/4KB2 w - - 0 1", 0},   // bishops on opposite colours
      {"4kn2/8/8/8/8/8/8/4KN2 w - - 0 1", 0},   // knight against knight
      {"4kn2/8/8/8/8/8/8/4KB2 w - - 0 1", 0},   // bishop against knight
      {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", 0},   // two knights
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 0},   // a pawn
      {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", 0},    // a rook
      {"3qk3/8/8/8/8/8/8/4KB2 w - - 0 1", 0},   // a queen
  };
  for (const Case& c : cases) {
    const Board88 board = BoardFromFen(c.fen);
    EXPECT_EQ(InsufficientMaterial(&board), c.expected) << c.fen;
  }
  EXPECT_EQ(InsufficientMaterial(nullptr), -1);
}

TEST(MaterialCensusTest, ProblemBits) {
  struct Case {
    const char* fen;
    std::uint32_t expected;
  } cases[] = {
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
      {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", kCensusPawnOnEighth},
      {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", kCensusPawnOnFirst},
      {"4k3/8/8/8/8/8/8/8 w - - 0 1", kCensusWhiteKings},
      {"8/8/8/8/8/8/8/3KK3 w - - 0 1", kCensusWhiteKings | kCensusBlackKings},
      // Nine pawns exceed the pawn count and the promotion budget.
      {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", kCensusWhitePawns | kCensusWhitePromotions},
      {"4k3/8/8/8/QQQQQQQQ/8/PPPPPPPP/RNB1KBNR w - - 0 1",
       kCensusWhiteMen | kCensusWhitePromotions},
      {"4k3/8/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1", kCensusWhitePromotions},
      {"qq2k3/pppppppp/8/8/8/8/8/4K3 w - - 0 1", kCensusBlackPromotions},
      // Eight pawns and both bishops on light squares.
      {"4k3/8/8/8/8/8/PPPPPPPP/1B1BK3 w - - 0 1", kCensusWhitePromotions},
      {"4k2R/8/8/8/8/8/8/4K2r w - - 0 1", kCensusBothInCheck},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MaterialCensus(BoardFromFen(c.fen)), c.expected) << c.fen;
}

TEST(GameResultCodesTest, TextsAndSides) {
  struct Case {
    int code;
    const char* text;
    int forWhite;
    int forBlack;
  } cases[] = {
      {1, "White is Checkmated", 0, 1},
      {2, "Black is Checkmated", 1, 0},
      {3, "Draw by Stalemate", 2, 2},
      {4, "Draw by Threefold Repetition", 2, 2},
      {6, "Draw by 50-Move Rule", 2, 2},
      {8, "Draw by Insufficient Material", 2, 2},
      {9, "Draw by Agreement", 2, 2},
      {10, "White Resigned", 0, 1},
      {11, "Black Resigned", 1, 0},
      {12, "White Lost on Time", 0, 1},
      {13, "Black Lost on Time", 1, 0},
      {22, "White Lost on Time", 4, 4},
      {15, "Game Adjourned", 3, 3},
      {-1, "Game Adjourned", 4, 4},
      {16, "Game Aborted", 4, 4},
      {17, "White Player Disconnected", 4, 4},
      {-2, "Not Played", 4, 4},
      {21, nullptr, 4, 4},
      {14, nullptr, 4, 4},
  };
  for (const Case& c : cases) {
    if (c.text == nullptr)
      EXPECT_EQ(GameResultText(c.code), nullptr) << c.code;
    else
      EXPECT_STREQ(GameResultText(c.code), c.text) << c.code;
    EXPECT_EQ(ResultForSide(c.code, 1), c.forWhite) << c.code;
    EXPECT_EQ(ResultForSide(c.code, 0), c.forBlack) << c.code;
  }
}

TEST_F(GameResultTest, MateAndStalemate) {
  GameRecord* mate = NewGame(kPlainGame, "7k/p5pp/8/8/8/8/8/K2R4 w - - 0 1");
  Play(mate, "Rd2 a6");
  EXPECT_EQ(mate->result, 0);
  Play(mate, "Rd8");
  EXPECT_EQ(mate->result, kBlackCheckmated);

  GameRecord* stalemate = NewGame(kPlainGame, "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(ComputeGameResult(stalemate), kDrawStalemate);
  EXPECT_TRUE(IsGameOver(stalemate));
  EXPECT_EQ(ComputeGameResult(nullptr), -1);
}

// Placements are compared with the castling rights and the side to move, and
// the start position counts as the first occurrence.
TEST_F(GameResultTest, ThreefoldRepetitionNeedsTheSameSideToMove) {
  // White's king walks a triangle (3 moves), Black's king shuffles (2): the
  // start placement comes back after 5 plies with Black to move, and with
  // White to move only after 12 and 24.
  GameRecord* game = NewGame(kPlainGame, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
  const std::string cycle = "Kd1 Kd8 Kd2 Ke8 Ke1 Kd8 Kd1 Ke8 Kd2 Kd8 Ke1 Ke8 ";
  std::istringstream moves(cycle + cycle);
  std::string word;
  for (int ply = 1; moves >> word; ++ply) {
    Play(game, word);
    EXPECT_EQ(game->result, ply == 24 ? kDrawRepetition : 0) << "ply " << ply;
  }
  EXPECT_TRUE(IsThreefoldRepetition(game));
}

TEST_F(GameResultTest, ThreefoldRepetitionNeedsTheSameCastlingRights) {
  // The rooks' first trip costs the queen-side rights: the start placement
  // returns at plies 4 and 8 with other rights, and only the placement after
  // ply 2 (rights already lost) is seen a third time, at ply 10.
  GameRecord* game = NewGame(kPlainGame, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  std::istringstream moves("Rb1 Rb8 Ra1 Ra8 Rb1 Rb8 Ra1 Ra8 Rb1 Rb8");
  std::string word;
  for (int ply = 1; moves >> word; ++ply) {
    Play(game, word);
    EXPECT_EQ(game->result, ply == 10 ? kDrawRepetition : 0) << "ply " << ply;
  }
}

TEST_F(GameResultTest, RepetitionEarlierInTheReversibleStretch) {
  GameRecord* game = NewGame();
  Add(game, "Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8 Nc3");
  // The start position was seen three times before the last move.
  EXPECT_EQ(DrawRuleState(game), 3);
  EXPECT_EQ(ComputeGameResult(game), kDrawRepetition);
  GoToPly(game, 7);
  EXPECT_EQ(DrawRuleState(game), 0);
  EXPECT_EQ(CurrentPly(game), 7);  // the cursor stays where it was
}

TEST_F(GameResultTest, FiftyMoveRuleCountsFromTheLastPawnMove) {
  GameRecord* game = NewGame(kPlainGame, "r6k/7p/8/8/8/8/P7/K6R w - - 0 1");
  PlayReversible(game, 60);
  Play(game, "a3");
  PlayReversible(game, 99);
  EXPECT_EQ(game->result, 0);
  EXPECT_EQ(DrawRuleState(game), 0);
  PlayReversible(game, 0);
  // The hundredth reversible ply ends the game.
  Board88 board = game->board;
  MoveList moves;
  GenerateLegalMoves(board, moves, game->sideToMove);
  for (const MoveRecord& move : moves) {
    if ((move.flags & kMoveCapture) || KindOf(board[move.from]) == kPawn) continue;
    Board88 after = board;
    MoveRecord copy = move;
    MakeMove(copy, after);
    if (IsInCheck(after, OtherSide(game->sideToMove))) continue;
    ASSERT_EQ(SubmitMove(game, &move, false, false), 0);
    break;
  }
  EXPECT_EQ(game->result, kDraw50MoveRule);
  EXPECT_EQ(status_, "Draw by 50-Move Rule");
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back(), "Draw by 50-Move Rule");
}

TEST_F(GameResultTest, InsufficientMaterialRightAfterTheCapture) {
  GameRecord* game = NewGame(kPlainGame, "4k3/8/8/8/8/8/3r4/3NK3 w - - 0 1");
  Play(game, "Kxd2");
  EXPECT_EQ(game->result, kDrawInsufficientMaterial);
  EXPECT_EQ(boxes_.back(), "Draw by Insufficient Material");
}

TEST_F(GameResultTest, FlagFallWithAndWithoutMatingMaterial) {
  const TimeControl oneMinute{kTimeMinutesPerGame, 60000, 0, 0};
  struct Case {
    const char* fen;
    int expected;
  } cases[] = {
      {"4k3/4p3/8/8/8/8/8/R3K3 w - - 0 1", kBlackLostOnTime},
      {"4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", kDrawInsufficientMaterial},  // White cannot mate
      // A knight can mate with the help of Black's pawn.
      {"4k3/4p3/8/8/8/8/8/3NK3 w - - 0 1", kBlackLostOnTime},
  };
  for (const Case& c : cases) {
    GameRecord* game = NewGame(kPlainGame | kBindingClock, c.fen, oneMinute);
    tick_ += 1000;
    Play(game, "Kf1");
    tick_ += 70000;
    Play(game, "Kd7");
    EXPECT_EQ(game->result, c.expected) << c.fen;
  }
}

TEST_F(GameResultTest, FlagFallOnTheClockTickAndInACasualGame) {
  const TimeControl oneMinute{kTimeMinutesPerGame, 60000, 0, 0};
  GameRecord* game = NewGame(kPlainGame | kBindingClock, "", oneMinute);
  Play(game, "e4 e5");
  tick_ += 61000;
  UpdateClocks(game, tick_);
  EXPECT_EQ(game->result, kWhiteLostOnTime);

  GameRecord* bare =
      NewGame(kPlainGame | kBindingClock, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", oneMinute);
  tick_ += 1000;
  Play(bare, "Kd7");
  tick_ += 61000;
  UpdateClocks(bare, tick_);
  EXPECT_EQ(bare->result, kDrawInsufficientMaterial);  // Black's bare king cannot mate

  // A casual game loses on time too, on the tick or with the late move; a
  // casual online game only tells of the fallen flag.
  GameRecord* casual = NewGame(kPlainGame, "", oneMinute);
  Play(casual, "e4");
  tick_ += 70000;
  Play(casual, "e5");
  EXPECT_EQ(casual->result, kBlackLostOnTime);
  GameRecord* online = NewGame(kPlainGame | kOnlineGame, "", oneMinute);
  Play(online, "e4");
  tick_ += 70000;
  boxes_.clear();
  Play(online, "e5");
  EXPECT_EQ(online->result, 0);
  EXPECT_EQ(boxes_, std::vector<std::string>{"Black's time has elapsed"});

  // 40 moves in 5 minutes: White's flag falls before its 40th move.
  GameRecord* control = NewGame(kPlainGame, "", {kTimeMovesInMinutes, 300000, 40, 0});
  Play(control, "e4 e5");
  tick_ += 299000;
  UpdateClocks(control, tick_);
  EXPECT_EQ(control->result, 0);
  tick_ += 2000;
  UpdateClocks(control, tick_);
  EXPECT_EQ(control->result, kWhiteLostOnTime);
}

TEST_F(GameResultTest, AResultAfterTheLastSaveLeavesTheGameUnsaved) {
  GameRecord* game = NewGame();
  Play(game, "e4 e5");
  game->unsavedMoves = false;  // as after a save
  EXPECT_FALSE(HasUnsavedMoves(game));
  FinishGame(game, kWhiteResigned);
  EXPECT_TRUE(HasUnsavedMoves(game));
}

TEST_F(GameResultTest, FinishGameRoutesByGameKind) {
  std::vector<int> online;
  Services().OnlineGameOver = [&](int code, int, GameRecord*) { online.push_back(code); };
  GameRecord* plain = NewGame();
  FinishGame(plain, kWhiteResigned);
  EXPECT_EQ(plain->result, kWhiteResigned);
  EXPECT_EQ(status_, "White Resigned");
  EXPECT_EQ(boxes_, std::vector<std::string>{"White Resigned"});
  EXPECT_EQ(events_.back().event, kEventGameStateChanged);
  EXPECT_EQ(events_.back().game, plain);

  boxes_.clear();
  status_.clear();
  events_.clear();
  GameRecord* drill = NewGame(kDrillGame);
  FinishGame(drill, kBlackCheckmated);
  EXPECT_EQ(status_, "");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(events_.size(), 1u);

  events_.clear();
  GameRecord* net = NewGame(kOnlineGame);
  FinishGame(net, kWhiteCheckmated);
  EXPECT_EQ(online, std::vector<int>{kWhiteCheckmated});
  EXPECT_TRUE(events_.empty());

  Services().SimulBoardCounts = [](int& v, int& d, int& l, int& n) {
    v = 2;
    d = 1;
    l = 0;
    n = 4;
  };
  GameRecord* simul = NewGame(kPlainGame | kSimulGame);
  FinishGame(simul, kDrawAgreement);
  EXPECT_EQ(boxes_.back(),
            "Draw by Agreement.\rThat makes 2 victories,  1 draws and 0 defeats from the total of "
            "4 matches.");

  // The result is shown only where the local player may move.
  Services().CanLocalPlayerMove = [](GameRecord*) { return false; };
  status_.clear();
  FinishGame(NewGame(), kWhiteResigned);
  EXPECT_EQ(status_, "");
}

TEST_F(GameResultTest, EndOfGameTimerProcessesTheFinishedGamesNotTheCurrentOne) {
  std::vector<GameRecord*> handed;
  Services().TournamentGameEnd = [&](GameRecord* game) { handed.push_back(game); };
  bool speaking = true;
  Services().ActiveVoice = [&] { return speaking; };
  GameRecord* first = NewGame(kTournamentGame);
  GameRecord* second = NewGame(kTournamentGame);
  GameRecord* other = NewGame();
  SetCurrentGame(first);
  FinishGame(first, kWhiteCheckmated);
  EXPECT_TRUE(EndOfGameTimerRunning());
  SetCurrentGame(second);  // the room switches before the timer fires
  FinishGame(second, kDrawAgreement);
  SetCurrentGame(other);
  EndOfGameTimerProc();  // a voice is speaking: wait
  EXPECT_TRUE(handed.empty());
  speaking = false;
  EndOfGameTimerProc();
  EXPECT_EQ(handed, (std::vector<GameRecord*>{first, second}));
  EXPECT_FALSE(EndOfGameTimerRunning());
  EXPECT_TRUE(PendingEndOfGameGames().empty());

  // Adjourned and aborted games are not processed.
  GameRecord* adjourned = NewGame(kRatedGame);
  FinishGame(adjourned, kGameAdjourned);
  FinishGame(adjourned, kGameAborted);
  EXPECT_FALSE(EndOfGameTimerRunning());

  // A game closed before the timer fires is skipped.
  GameRecord* closed = NewGame(kTournamentGame);
  FinishGame(closed, kBlackResigned);
  UnregisterGame(closed);
  DestroyGame(closed);
  handed.clear();
  EndOfGameTimerProc();
  EXPECT_TRUE(handed.empty());
}

TEST_F(GameResultTest, ResignAndDrawOffersBetweenHumans) {
  int answer = kIdNo;
  std::vector<std::string> asked;
  Services().ShowMessageBox = [&](const std::string& text, unsigned) {
    asked.push_back(text);
    return answer;
  };
  GameRecord* game = NewGame();
  EXPECT_EQ(OfferDraw(game), 0);  // before the first move
  EXPECT_EQ(asked.back(), "You can't offer a draw before starting the game.");
  Play(game, "e4");
  EXPECT_EQ(ResignGame(game), 0);
  EXPECT_EQ(asked.back(), "Are you sure you wish to resign this game?");
  EXPECT_EQ(game->result, 0);  // answered No
  answer = kIdYes;
  EXPECT_EQ(OfferDraw(game), 0);
  EXPECT_EQ(asked.back(), "Declare the game a draw?");
  EXPECT_EQ(game->result, kDrawAgreement);

  GameRecord* second = NewGame();
  Play(second, "e4");
  ResignGame(second);  // Black, the human to move, resigns
  EXPECT_EQ(second->result, kBlackResigned);
  EXPECT_EQ(ResignGame(second), 0);  // over: nothing asked
  EXPECT_EQ(ResignGame(nullptr), -1);
}

TEST_F(GameResultTest, EnginesDeclineEarlyDrawsAndEngineGamesCannotBeResigned) {
  GameRecord* game = NewGame();
  game->black.kind = kEnginePlayer;
  game->black.name = "Pellam";
  game->black.lastLine.score = 500;  // White is better: Black would take a draw
  Play(game, "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O h3 Nb8 d4 Nbd7");
  EXPECT_EQ(OfferDraw(game), 0);  // 20 plies from the initial position
  EXPECT_EQ(game->result, 0);
  EXPECT_EQ(boxes_.back(), "Pellam says \"No draw. Play on!\"");
  Play(game, "c4 c6 cxb5 axb5 Nc3 Bb7 Bg5 b4 Nb1 h6 Bh4 c5");
  // A remote opponent's offer gets the same answer from that engine; a side
  // no engine plays has nothing to judge by.
  EXPECT_TRUE(EngineAcceptsDraw(game, kBlack));
  EXPECT_FALSE(EngineAcceptsDraw(game, kWhite));
  EXPECT_EQ(OfferDraw(game), 0);  // 32 plies
  EXPECT_EQ(game->result, kDrawAgreement);

  GameRecord* engines = NewGame();
  engines->white.kind = engines->black.kind = kEnginePlayer;
  EXPECT_EQ(ResignGame(engines), 0);
  EXPECT_EQ(status_, "It's not your turn.");
  EXPECT_EQ(engines->result, 0);
  EXPECT_FALSE(EngineAcceptsDraw(engines));  // standard start, no moves
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

class PauseGameTest : public testing::GameFixture {};

TEST_F(PauseGameTest, PauseKeepsTheMoveTimeAndRestartsTheGame) {
  std::vector<std::string> steps;
  Services().SetActivityLevel = [&](int level) {
    steps.push_back("level " + std::to_string(level));
  };
  Services().BoardViewSuspend = [&] { steps.push_back("suspend"); };
  Services().BoardViewResume = [&](GameRecord*) { steps.push_back("resume"); };
  Services().ShowMessageBox = [&](const std::string& text, unsigned) {
    steps.push_back(text);
    tick_ += 600000;  // ten minutes in the pause box
    return kIdOk;
  };
  GameRecord* game = NewGame(kPlainGame, "", {kTimeMinutesPerGame, 300000, 0, 0});
  Play(game, "e4");
  tick_ += 20000;
  UpdateClocks(game, tick_);
  events_.clear();
  EXPECT_EQ(PauseGame(game), 0);
  EXPECT_EQ(steps, (std::vector<std::string>{"level -1", "suspend",
                                             "Game paused. Press OK to resume play.", "resume",
                                             "level -2"}));
  EXPECT_EQ(EventCodes(), std::vector<GameEvent>{kEventGameReplaced});
  UpdateClocks(game, tick_);
  // Black's twenty seconds are kept; the pause itself is not charged.
  EXPECT_EQ(ClockUsedTime(*game, 0), 20000);
  EXPECT_EQ(game->result, 0);

  game->mentorTasks = 2;
  steps.clear();
  EXPECT_EQ(PauseGame(game), 0);
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(status_, "The game cannot be paused at this time.");
  EXPECT_EQ(PauseGame(nullptr), -1);
}

}  // namespace
}  // namespace qv
