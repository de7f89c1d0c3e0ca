// The players of a game's sides: who moves by the board, who thinks, who is
// sent the moves made here, and the analysis sandbox and mini-games, which
// take over all of a game's moves while they run.
#include <gtest/gtest.h>

#include "game/players/player.h"
#include "game_fixture.h"

namespace qv {
namespace {

using testing::GameFixture;

class PlayersTest : public GameFixture {};

// Each kind answers for its side; the sandbox and a mini-game leave those
// answers to the player seated in the slot (the sandbox times its moves by
// its own stopwatch).
TEST_F(PlayersTest, EachKindAnswersForItsSideInEveryMode) {
  struct Case {
    int kind;
    bool byBoard, thinks, here, afar;
  } const cases[] = {
      {kHumanPlayer, true, false, true, false},
      {kEnginePlayer, false, true, true, false},
      {kInternetPlayer, false, false, false, true},
      {kRemotePlayer, false, false, false, true},
      {7, false, false, false, false},  // a kind from a damaged file does nothing
  };
  bool miniGame = false;
  Services().MiniGameRunning = [&] { return miniGame; };
  GameRecord* game = NewGame();
  for (const std::string mode : {"plain", "sandbox", "mini-game"}) {
    game->sandbox = mode == "sandbox" ? 1 : 0;
    miniGame = mode == "mini-game";
    for (const Case& c : cases) {
      SCOPED_TRACE(mode + " kind " + std::to_string(c.kind));
      game->black.kind = c.kind;
      const Player& black = PlayerOfSide(*game, kBlack);
      EXPECT_EQ(black.MovesByBoard(), c.byBoard);
      EXPECT_EQ(black.Thinks(), c.thinks);
      EXPECT_EQ(black.PlaysHere(), c.here);
      EXPECT_EQ(black.MovesFromAfar(), c.afar);
      EXPECT_EQ(black.TimedByGameClocks(), mode != "sandbox");
      EXPECT_EQ(&PlayerToMove(*game), &PlayerOfSide(*game, kWhite));
    }
  }
  game->sandbox = 0;
}

// A person's move moves a simultaneous exhibition on to the next board; an
// engine's move does not.
TEST_F(PlayersTest, APersonsMoveMovesTheExhibitionOn) {
  int nextBoard = 0;
  Services().NextSimulBoard = [&](GameRecord*) { ++nextBoard; };
  GameRecord* game = NewGame(kPlainGame | kSimulGame);
  Play(game, "e4 e5");
  EXPECT_EQ(nextBoard, 2);
  game->black.kind = kEnginePlayer;  // without a running engine it only moves
  Play(game, "Nf3 Nc6");
  EXPECT_EQ(nextBoard, 3);
}

// The sandbox keeps its sides around every take-back, also one that finds
// nothing to take back; deleting a move there leaves the game's clocks as they
// stand, where a game's own take-back gives the mover its time back.
TEST_F(PlayersTest, TheSandboxKeepsItsSidesAndLeavesTheClocksAlone) {
  std::vector<std::string> calls;
  Services().SandboxSaveSides = [&] { calls.push_back("save"); };
  Services().SandboxRestoreSides = [&] { calls.push_back("restore"); };
  for (const bool sandbox : {false, true}) {
    SCOPED_TRACE(sandbox ? "sandbox" : "game");
    calls.clear();
    GameRecord* game = NewGame(kPlainGame, "", {kTimeMinutesPerGame, 300000, 0, 0});
    Play(game, "e4");
    tick_ += 7000;
    Play(game, "e5");
    ASSERT_EQ(ClockUsedTime(*game, 0), 7000);
    game->sandbox = sandbox ? 1 : 0;
    EXPECT_EQ(TakeBackAndDeleteMove(game), 0);
    EXPECT_EQ(ClockUsedTime(*game, 0), sandbox ? 7000 : 0);
    EXPECT_EQ(TakeBackMove(game), 0);
    EXPECT_EQ(TakeBackMove(game), -1);
    const std::vector<std::string> kept = {"save", "restore", "save", "restore"};
    EXPECT_EQ(calls, sandbox ? kept : std::vector<std::string>{});
    game->sandbox = 0;
  }
}

// A running mini-game takes every move of every game, whichever side moves,
// and a game whose engines start then has a person on both sides. A sandbox
// without its window hands its moves to the mini-game too.
TEST_F(PlayersTest, ARunningMiniGameTakesEveryMove) {
  bool running = true;
  std::vector<int> taken;
  Services().MiniGameRunning = [&] { return running; };
  Services().MiniGameHandleMove = [&](GameRecord*, const MoveRecord& move) {
    taken.push_back(move.to);
    return 3;
  };
  GameRecord* game = NewGame();
  game->white.kind = kEnginePlayer;
  EXPECT_EQ(StartGameEngines(game), 1);
  EXPECT_EQ(game->white.kind, kHumanPlayer);
  MoveRecord move;
  ASSERT_TRUE(LegalMoveFromText(move, "e4", game->board, kWhite));
  EXPECT_EQ(SubmitMove(game, &move, false, true), 3);
  game->sandbox = 1;
  EXPECT_EQ(SubmitMove(game, &move, false, true), 3);
  game->sandbox = 0;
  EXPECT_EQ(taken.size(), 2u);
  EXPECT_EQ(CurrentPly(game), 0);

  running = false;  // the game has its moves again
  Play(game, "e4 e5");
  EXPECT_EQ(CurrentPly(game), 2);
  EXPECT_EQ(taken.size(), 2u);
}

// The online player is sent the moves replayed to its turn as well; the other
// remote kind is sent nothing. A move from afar gets no time comment.
TEST_F(PlayersTest, RemotePlayersHearReplayedMovesAndGetNoTimeComments) {
  PlayOptions().timestampAnnotation = true;
  std::vector<int> sent;
  Services().SendLocalMove = [&](const MoveRecord& move) {
    sent.push_back(move.to);
    return 0;
  };
  for (const int kind : {kInternetPlayer, kRemotePlayer}) {
    SCOPED_TRACE(kind);
    sent.clear();
    GameRecord* game = NewGame(kPlainGame, "", {kTimeMinutesPerGame, 300000, 0, 0});
    game->black.kind = kind;
    Play(game, "e4 e5 Nf3");
    EXPECT_EQ(sent.size(), kind == kInternetPlayer ? 2u : 0u);
    EXPECT_EQ(GameMoveComment(game, MoveAt(game, 2), kCommentPlayer), nullptr);  // Black's
    EXPECT_EQ(GameMoveComment(game, MoveAt(game, 1), kCommentPlayer), nullptr);  // to Black
    ASSERT_EQ(TakeBackMove(game), 0);
    ASSERT_EQ(ForwardMove(game, 0, false), 0);
    EXPECT_EQ(sent.size(), kind == kInternetPlayer ? 3u : 0u);
  }
}

}  // namespace
}  // namespace qv
