#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "game/personality.h"
#include "game_fixture.h"

namespace qv {
namespace {

using testing::GameFixture;

class SubmitMoveTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    Services().PlayEventSound = [this](int event) { sounds_.push_back(event); };
  }
  std::vector<int> sounds_;
};

TEST_F(SubmitMoveTest, RefusesNullsAndTellsThePanels) {
  GameRecord* game = NewGame();
  MoveRecord move;
  EXPECT_EQ(SubmitMove(nullptr, &move, false, false), -1);
  EXPECT_EQ(SubmitMove(game, nullptr, false, false), -1);
  ASSERT_TRUE(LegalMoveFromText(move, "e4", game->board, kWhite));
  EXPECT_EQ(SubmitMove(game, &move, false, true), 0);
  ASSERT_TRUE(LegalMoveFromText(move, "e5", game->board, kBlack));
  EXPECT_EQ(SubmitMove(game, &move, false, false), 0);
  EXPECT_EQ(EventCodes(), (std::vector<GameEvent>{kEventUserMovePlayed, kEventMovePlayed}));
  EXPECT_EQ(events_[0].game, game);
}

TEST_F(SubmitMoveTest, MateEndsTheGameWithItsTexts) {
  PlayOptions().announceCheck = true;
  GameRecord* game = NewGame();
  Play(game, "e4 e5 Bc4 Nc6 Qh5 Nf6");
  EXPECT_EQ(game->result, 0);
  Play(game, "Qxf7");
  EXPECT_EQ(game->result, kBlackCheckmated);
  EXPECT_EQ(status_, "Black is Checkmated");
  EXPECT_EQ(boxes_, std::vector<std::string>{"Black is Checkmated"});
  EXPECT_EQ(EventCodes().back(), kEventGameStateChanged);
  EXPECT_TRUE(sounds_.empty());  // no draw sound for a mate

  // Check is announced after a checking move that does not mate.
  GameRecord* other = NewGame();
  Play(other, "e4 f5 Qh5");
  EXPECT_EQ(status_, "Check");
  Play(other, "g6");
  EXPECT_EQ(status_, "");
}

TEST_F(SubmitMoveTest, TheOpeningIsNamedBesideTheCheck) {
  PlayOptions().announceCheck = true;
  PlayOptions().announceOpenings = true;
  // The reference book names the line up to White's third move only.
  Services().OpeningTextOfLine = [](const MoveRecord*, int ply) {
    return ply == 3 ? std::string("B00 Owen's Defence") : std::string();
  };
  GameRecord* game = NewGame();
  Play(game, "e4 f5 Qh5");
  EXPECT_EQ(status_, "Check B00 Owen's Defence");
  Play(game, "g6");
  EXPECT_EQ(status_, "B00 Owen's Defence ended at move 3");
}

// The status line names the opening to the player whose move it is, to
// a watcher, whose move it never is, and to a player who has just moved and
// waits for his opponent's answer (else his line lags his own move); a
// player to move whom the game does not let move keeps the line he had.
TEST_F(SubmitMoveTest, TheOpeningIsNamedToThePlayersAndToAWatcherAfterEveryMove) {
  PlayOptions().announceOpenings = true;
  Services().OpeningTextOfLine = [](const MoveRecord*, int) {
    return std::string("B00 King's Pawn");
  };
  const struct {
    const char* name;
    int white, black;
    bool mayMove;
    bool named;
  } cases[] = {
      {"watcher", kInternetPlayer, kInternetPlayer, false, true},
      {"player to move", kInternetPlayer, kHumanPlayer, true, true},
      {"player waiting", kHumanPlayer, kInternetPlayer, false, true},
      {"player to move, held", kInternetPlayer, kHumanPlayer, false, false},
  };
  for (const auto& c : cases) {
    const bool mayMove = c.mayMove;
    Services().CanLocalPlayerMove = [mayMove](GameRecord*) { return mayMove; };
    GameRecord* game = NewGame();
    game->white.kind = c.white;
    game->black.kind = c.black;
    status_ = "before";
    MoveRecord move;
    ASSERT_TRUE(LegalMoveFromText(move, "e4", game->board, kWhite));
    ASSERT_EQ(SubmitMove(game, &move, false, false), 0);
    EXPECT_EQ(status_, c.named ? "B00 King's Pawn" : "before") << c.name;
  }
}

// A game no view shows (an exhibition board the room does not show) takes
// its moves, but the status line and the panels stay with the shown game.
TEST_F(SubmitMoveTest, AnUnseenGameTakesItsMovesWithoutTellingTheViews) {
  PlayOptions().announceCheck = true;
  PlayOptions().announceOpenings = true;
  Services().OpeningTextOfLine = [](const MoveRecord*, int ply) {
    return ply >= 1 ? std::string("A40 Queen's Pawn Game") : std::string();
  };
  GameRecord* shown = NewGame();
  GameRecord* unseen = NewGame();
  status_ = "shown board's line";
  events_.clear();
  MoveRecord move;
  ASSERT_TRUE(LegalMoveFromText(move, "d4", unseen->board, kWhite));
  EXPECT_EQ(SubmitMoveUnseen(unseen, &move), 0);
  ASSERT_TRUE(LegalMoveFromText(move, "f6", unseen->board, kBlack));
  EXPECT_EQ(SubmitMoveUnseen(unseen, &move), 0);
  EXPECT_EQ(unseen->CursorPly(), 2);
  EXPECT_EQ(unseen->sideToMove, kWhite);
  EXPECT_EQ(status_, "shown board's line");
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(shown->CursorPly(), 0);

  // A mate out of sight still ends that game, and the status line stays
  // with the shown game; a stalemate out of sight plays no draw sound.
  const auto playUnseen = [&move](GameRecord* game, const char* moves) {
    std::istringstream words(moves);
    for (std::string word; words >> word;) {
      ASSERT_TRUE(LegalMoveFromText(move, word.c_str(), game->board, game->sideToMove)) << word;
      ASSERT_EQ(SubmitMoveUnseen(game, &move), 0) << word;
    }
  };
  playUnseen(unseen, "e4 g5 Qh5");
  EXPECT_EQ(unseen->result, kBlackCheckmated);
  EXPECT_EQ(shown->result, 0);
  EXPECT_EQ(status_, "shown board's line");
  GameRecord* stalemate = NewGame();
  playUnseen(stalemate,
             "e3 a5 Qh5 Ra6 Qxa5 h5 h4 Rah6 Qxc7 f6 Qxd7 Kf7 Qxb7 Qd3 Qxb8 Qh7 Qxc8 Kg6 Qe6");
  EXPECT_EQ(stalemate->result, kDrawStalemate);
  EXPECT_TRUE(sounds_.empty());
  EXPECT_EQ(status_, "shown board's line");
  // Nor does a flag that falls there put up its notice over the shown game.
  GameRecord* late = NewGame(kPlainGame | kOnlineGame, "", {kTimeMinutesPerGame, 60000, 0, 0});
  playUnseen(late, "e4");
  tick_ += 70000;
  boxes_.clear();
  playUnseen(late, "e5");
  EXPECT_EQ(late->result, 0);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(SubmitMoveTest, StalemateGameWithTheDrawSound) {
  GameRecord* game = NewGame();
  Play(game, "e3 a5 Qh5 Ra6 Qxa5 h5 h4 Rah6 Qxc7 f6 Qxd7 Kf7 Qxb7 Qd3 Qxb8 Qh7 Qxc8 Kg6");
  EXPECT_EQ(game->result, 0);
  Play(game, "Qe6");
  EXPECT_EQ(game->result, kDrawStalemate);
  EXPECT_EQ(sounds_, std::vector<int>{kDrawEventSound});
  EXPECT_EQ(boxes_.back(), "Draw by Stalemate");
}

TEST_F(SubmitMoveTest, FoolsMateThroughTakeBackForwardAndGoToMove) {
  GameRecord* game = NewGame();
  Play(game, "f3 e5 g4 Qh4");
  ASSERT_EQ(game->result, kWhiteCheckmated);
  const Board88 mated = game->board;

  events_.clear();
  EXPECT_EQ(TakeBackMove(game), 0);
  EXPECT_EQ(CurrentPly(game), 3);
  EXPECT_EQ(game->sideToMove, kBlack);
  EXPECT_EQ(EventCodes(), std::vector<GameEvent>{kEventMoveTakenBack});

  events_.clear();
  status_.clear();
  EXPECT_EQ(ForwardMove(game, 0, false), 0);
  EXPECT_EQ(game->board, mated);
  EXPECT_EQ(EventCodes(), std::vector<GameEvent>{kEventMoveForward});
  EXPECT_EQ(status_, "White is Checkmated");  // at the end of a finished game
  EXPECT_EQ(ForwardMove(game, 0, false), -1);

  events_.clear();
  EXPECT_EQ(GoToMove(game, 4, true), 0);  // already there: nothing at all
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(GoToMove(game, 1, true), 3);
  EXPECT_EQ(EventCodes(),
            (std::vector<GameEvent>{kEventJumpBegins, kEventMoveTakenBack, kEventMoveTakenBack,
                                    kEventMoveTakenBack, kEventJumpEnded}));
  EXPECT_EQ(GoToMove(game, 3, false), 2);
  EXPECT_EQ(CurrentPly(game), 3);
  EXPECT_EQ(GoToMove(game, 9, false), -1);  // beyond the line: stops at its end
  EXPECT_EQ(CurrentPly(game), 4);
  EXPECT_EQ(GoToMove(game, 0, false), 4);
  Board88 initial;
  SetInitialPosition(initial);
  EXPECT_EQ(game->board, initial);
  EXPECT_EQ(game->sideToMove, kWhite);
  EXPECT_EQ(TakeBackMove(game), -1);

  // Back to ply 3 and a different last move: the game goes on.
  GoToMove(game, 3, false);
  Play(game, "d6");
  EXPECT_EQ(game->result, 0);
  EXPECT_EQ(MoveCount(game), 4);
  EXPECT_EQ(CurrentMoveAlternatives(game), 1);  // Qh4 is kept as a variation
}

TEST_F(SubmitMoveTest, ClocksFollowMovesAndTakeBacks) {
  GameRecord* game = NewGame(kPlainGame, "", {kTimeMinutesPerGame, 300000, 0, 0});
  EXPECT_TRUE(game->whiteClock.IsPaused());  // waiting for White's first move
  Play(game, "e4");
  EXPECT_FALSE(IsClockPaused(*game));  // Black's clock runs
  tick_ += 7000;
  Play(game, "e5");
  EXPECT_EQ(MoveAt(game, 2)->time, 7000u);
  EXPECT_EQ(ClockUsedTime(*game, 0), 7000);
  // Taking Black's move back gives Black the time back.
  EXPECT_EQ(TakeBackMove(game), 0);
  EXPECT_EQ(ClockUsedTime(*game, 0), 0);
  // At ply 0 the clock stands still.
  EXPECT_EQ(TakeBackMove(game), 0);
  EXPECT_TRUE(IsClockPaused(*game));
}

TEST_F(SubmitMoveTest, TakeBackAndReplayCountTheFischerIncrementOnce) {
  // 5 minutes and 3 s a move. Each completed move earns its increment once:
  // taking moves back and replaying them gives the times shown before.
  GameRecord* game = NewGame(kPlainGame, "", {kTimeFischer, 300000, 3000, 0});
  Play(game, "e4");  // at the start the clock stood still: no time used
  tick_ += 7000;
  Play(game, "e5");
  const std::int32_t white = ClockTimeLeft(*game, 1);
  const std::int32_t black = ClockTimeLeft(*game, 0);
  EXPECT_EQ(white, 303000);
  EXPECT_EQ(black, 296000);
  // Time spent at the earlier position is the side to move's while its clock
  // runs (Black's, one move back), nobody's at the start, where it stands.
  struct Step {
    int back;
    std::int32_t whiteThen, blackThen, blackAfter;
  } const steps[] = {{1, 303000, 300000, black - 4000}, {2, 300000, 300000, black - 4000}};
  for (const Step& step : steps) {
    for (int i = 0; i < step.back; ++i)
      ASSERT_EQ(TakeBackMove(game), 0);
    EXPECT_EQ(ClockTimeLeft(*game, 1), step.whiteThen) << step.back;
    EXPECT_EQ(ClockTimeLeft(*game, 0), step.blackThen) << step.back;
    tick_ += 4000;
    for (int i = 0; i < step.back; ++i)
      ASSERT_EQ(ForwardMove(game, 1, false), 0);
    EXPECT_EQ(ClockTimeLeft(*game, 1), white) << step.back;
    EXPECT_EQ(ClockTimeLeft(*game, 0), step.blackAfter) << step.back;
  }
}

// Taking a move back and replaying it gives no time back: the time the side
// to move had spent on its turn, and the time spent after the take-back, stay
// spent.
TEST_F(SubmitMoveTest, TakeBackAndReplayGiveNoTimeBack) {
  GameRecord* game = NewGame(kPlainGame, "", {kTimeMinutesPerGame, 300000, 0, 0});
  Play(game, "e4");
  tick_ += 5000;
  Play(game, "e5");
  tick_ += 7000;  // White thinks
  UpdateClocks(game, tick_);
  ASSERT_EQ(ClockTimeLeft(*game, 1), 293000);
  ASSERT_EQ(ClockTimeLeft(*game, 0), 295000);

  ASSERT_EQ(TakeBackMove(game), 0);
  EXPECT_EQ(ClockTimeLeft(*game, 1), 293000);
  EXPECT_EQ(ClockTimeLeft(*game, 0), 300000);  // Black's move is given back
  tick_ += 3000;                               // Black thinks again
  ASSERT_EQ(ForwardMove(game, 1, false), 0);
  EXPECT_EQ(ClockTimeLeft(*game, 1), 293000);
  EXPECT_EQ(ClockTimeLeft(*game, 0), 292000);
  tick_ += 1000;
  UpdateClocks(game, tick_);
  EXPECT_EQ(ClockTimeLeft(*game, 1), 292000);  // White's clock runs on

  // The times are the moves' own: counted again from the start they agree.
  ResetClocks(*game);
  EXPECT_EQ(ClockTimeLeft(*game, 1), 293000);
  EXPECT_EQ(ClockTimeLeft(*game, 0), 292000);
}

TEST_F(SubmitMoveTest, TakeBackAndDeleteClearsTheResult) {
  GameRecord* game = NewGame();
  Play(game, "f3 e5 g4 Qh4");
  events_.clear();
  EXPECT_EQ(TakeBackAndDeleteMove(game), 0);
  EXPECT_EQ(game->result, 0);
  EXPECT_EQ(MoveCount(game), 3);
  EXPECT_EQ(CurrentPly(game), 3);
  EXPECT_EQ(NextTreeMove(game), nullptr);
  // The broadcast, then the Game Status window directly.
  EXPECT_EQ(EventCodes(), (std::vector<GameEvent>{kEventMoveTakenBack, kEventGameReplaced}));
  EXPECT_EQ(ComputeGameResult(game), 0);
}

// The menus' take-back against the computer takes its reply back with the
// person's move, so that the person is to move again; between two people, or
// two engines, one move goes back.
TEST_F(SubmitMoveTest, TakeBackTurnLeavesThePersonToMove) {
  struct Case {
    int white, black;  // player kinds
    const char* moves;
    int plyAfter;
  } const cases[] = {
      {kHumanPlayer, kEnginePlayer, "e4 e5", 0},      // the reply and the move
      {kHumanPlayer, kEnginePlayer, "e4 e5 Nf3", 2},  // the engine is still thinking
      {kEnginePlayer, kHumanPlayer, "e4 e5 Nf3", 1},  // the person plays Black
      {kEnginePlayer, kHumanPlayer, "e4", 0},         // nothing before the engine's first
      {kHumanPlayer, kHumanPlayer, "e4 e5", 1},       // two people: one move
      {kEnginePlayer, kEnginePlayer, "e4 e5", 1},     // a watched game: one move
  };
  for (const Case& c : cases) {
    for (const auto takeBack : {&TakeBackMove, &TakeBackAndDeleteMove}) {
      SCOPED_TRACE(::testing::Message() << c.white << " v " << c.black << ": " << c.moves
                                        << (takeBack == &TakeBackMove ? "" : " (delete)"));
      GameRecord* game = NewGame();
      Play(game, c.moves);
      game->white.kind = c.white;
      game->black.kind = c.black;
      ASSERT_EQ(TakeBackTurn(game, takeBack), 0);
      EXPECT_EQ(CurrentPly(game), c.plyAfter);
      if (takeBack == &TakeBackAndDeleteMove) {
        EXPECT_EQ(MoveCount(game), c.plyAfter);
      }
    }
  }
  GameRecord* game = NewGame();
  EXPECT_EQ(TakeBackTurn(game, TakeBackMove), -1);
}

TEST_F(SubmitMoveTest, SelectVariationReplaysTheChosenLineAndItsResult) {
  GameRecord* game = NewGame();
  Play(game, "f3 e5 g4 Nc6");
  GoToMove(game, 3, false);
  Play(game, "Qh4");  // mate, now the main line; Nc6 is its alternative
  ASSERT_EQ(game->result, kWhiteCheckmated);
  EXPECT_EQ(SelectVariation(game, 1), 0);
  EXPECT_EQ(CurrentPly(game), 4);
  EXPECT_EQ(CurrentMove(game)->to, SquareOf(2, 2));  // c6
  EXPECT_EQ(game->result, 0);
  EXPECT_EQ(SelectVariation(game, 0), 0);
}

TEST_F(SubmitMoveTest, TimeCommentsAfterEachMove) {
  PlayOptions().timestampAnnotation = true;
  GameRecord* game = NewGame(kPlainGame, "", {kTimeMinutesPerGame, 7200000, 0, 0});
  Play(game, "e4");  // White's clock was paused before the first move
  tick_ += 65000;
  Play(game, "e5");
  EXPECT_STREQ(GameMoveComment(game, MoveAt(game, 1), kCommentPlayer), "00:00");
  EXPECT_STREQ(GameMoveComment(game, MoveAt(game, 2), kCommentPlayer), "01:05");
  tick_ += 3600000;
  Play(game, "Nf3");
  EXPECT_STREQ(GameMoveComment(game, MoveAt(game, 3), kCommentPlayer), "01:00:00");
}

TEST(MoveCommentTextTest, ScoresAndEngineEvaluations) {
  struct {
    int score;
    const char* text;
  } scores[] = {{0, "0.00"},     {-5, "-0.05"},    {-99, "-0.99"},
                {-100, "-1.00"}, {250, "2.50"},    {-1234, "-12.34"},
                {9099, "90.99"}, {9995, "Mate03"}, {-9999, "-Mate01"}};
  for (const auto& s : scores)
    EXPECT_EQ(ScoreText(s.score), s.text) << s.score;

  EXPECT_EQ(MoveTimeComment(3598999, nullptr), "59:58");
  EXPECT_EQ(MoveTimeComment(3599000, nullptr), "00:59:59");
  Personality own;  // one of the program's own personalities
  EngineSlot engine;
  engine.kind = kEnginePlayer;
  engine.personality = &own;
  engine.lastLine.ply = kBookMoveDepth;
  EXPECT_EQ(MoveTimeComment(4000, &engine), "00:04 (Book)");
  engine.lastLine.ply = kTablebaseMoveDepth;
  engine.lastLine.score = -250;
  EXPECT_EQ(MoveTimeComment(4000, &engine), "00:04 (Score: -2.50, EGDB)");
  engine.lastLine.ply = 12008;
  engine.lastLine.score = 31;
  EXPECT_EQ(MoveTimeComment(4000, &engine), "00:04 (Score: 0.31, Depth: 8/12)");
}

TEST_F(SubmitMoveTest, LocalMovesGoToTheRemotePlayerOnce) {
  std::vector<int> sent;
  Services().SendLocalMove = [&](const MoveRecord& move) {
    sent.push_back(move.to);
    return 0;
  };
  GameRecord* game = NewGame();
  game->black.kind = kInternetPlayer;
  Play(game, "f3 e5 g4");
  EXPECT_EQ(sent.size(), 2u);  // White's two moves; Black's came from the network
  game->white.kind = kInternetPlayer;
  game->black.kind = kHumanPlayer;
  Play(game, "Qh4");  // mates: handed on before the game is finished, once
  EXPECT_EQ(game->result, kWhiteCheckmated);
  EXPECT_EQ(sent.size(), 3u);
}

TEST_F(SubmitMoveTest, GamesWithoutClocksOrResultsOnlyRecordMoves) {
  GameRecord* game = NewGame(kNoClockNoResult);
  Play(game, "f3 e5 g4 Qh4");
  EXPECT_EQ(game->result, 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(CurrentPly(game), 4);
}

TEST_F(SubmitMoveTest, SandboxAndMiniGamesTakeTheMoveThemselves) {
  GameRecord* game = NewGame();
  int sandboxMoves = 0;
  Services().SandboxHandleMove = [&](const MoveRecord&, GameRecord*) {
    ++sandboxMoves;
    return 5;
  };
  game->sandbox = 1;
  MoveRecord move;
  ASSERT_TRUE(LegalMoveFromText(move, "e4", game->board, kWhite));
  EXPECT_EQ(SubmitMove(game, &move, false, false), 5);
  EXPECT_EQ(sandboxMoves, 1);
  EXPECT_EQ(CurrentPly(game), 0);
  game->sandbox = 0;
  Services().MiniGameRunning = [] { return true; };
  Services().MiniGameHandleMove = [](GameRecord*, const MoveRecord&) { return 7; };
  EXPECT_EQ(SubmitMove(game, &move, false, false), 7);
  EXPECT_EQ(CurrentPly(game), 0);
}

TEST_F(SubmitMoveTest, StopGameEnginesClearsTheMentorState) {
  GameRecord* game = NewGame();
  game->mentorTasks = 3;
  game->mentorLines = 4;
  EXPECT_EQ(StartGameEngines(game), 1);  // two humans need no engine
  EXPECT_EQ(CurrentGame(), game);
  EXPECT_EQ(StopGameEngines(game), 0);
  EXPECT_EQ(game->mentorTasks, 0u);
  EXPECT_EQ(game->mentorLines, 0);
  EXPECT_FALSE(EngineAnswersPaused());
}

}  // namespace
}  // namespace qv
