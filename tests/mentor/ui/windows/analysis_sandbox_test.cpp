#include "mentor/ui/windows/analysis_sandbox.h"

#include <sstream>

#include "../../../game/game_fixture.h"
#include "../../../gui/qt_test_app.h"
#include "board/panels/game_status_window.h"
#include "board/panels/panel_hooks.h"
#include "shell/room_commands.h"

namespace qv {
namespace {

// The main line as squares, with the comments of set 0 in braces and the
// alternatives of each ply in brackets: what Quit must give back whole.
std::string LineText(GameRecord* game) {
  auto squares = [](const MoveRecord* m) {
    return std::to_string(m->from) + "-" + std::to_string(m->to);
  };
  std::ostringstream out;
  for (const MoveTreeNode* node = game->tree->root.firstChild; node != nullptr;
       node = node->firstChild) {
    out << squares(node->move);
    if (const char* c = GameMoveComment(game, node->move, 0)) out << " {" << c << "}";
    for (const MoveTreeNode* alt = node->nextSibling; alt != nullptr; alt = alt->nextSibling)
      out << " [" << squares(alt->move) << "]";
    out << " ";
  }
  return out.str();
}

class AnalysisSandboxTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    GamePanelHooks() = PanelHooks{};
    ms_ = 5000;
    seconds_ = 100000;
    SetStopwatchClocks({[this] { return ms_; }, [this] { return seconds_; }});
    InstallAnalysisSandbox();
    TheAnalysisSandbox().playTickSound = [this] { ++ticks_; };
  }
  void TearDown() override {
    TheAnalysisSandbox().Quit();
    TheAnalysisSandbox().playTickSound = {};
    SetStopwatchClocks({});
    GamePanelHooks() = PanelHooks{};
    TheRoomCommandServices().analysisSandbox = {};
    GameFixture::TearDown();
  }

  // Moves through the room command, as the menu sends them.
  void Command(int command) { TheRoomCommandServices().analysisSandbox(command); }

  // Sandbox moves through SubmitMove, each of which must be played (1).
  void SandboxPlay(GameRecord* game, const std::string& moves) {
    std::istringstream words(moves);
    std::string word;
    while (words >> word) {
      MoveRecord move;
      ASSERT_TRUE(LegalMoveFromText(move, word, game->board, game->sideToMove)) << word;
      ASSERT_EQ(SubmitMove(game, &move, false, true), 1) << word;
    }
  }

  std::uint32_t ms_ = 0;
  std::int64_t seconds_ = 0;
  int ticks_ = 0;
};

struct RestoreCase {
  const char* name;
  const char* fen;  // empty: the initial position
  const char* moves;
  int pliesBack;  // where analysis begins, counted back from the end of the line
  const char* sandboxMoves;
};

// Clear goes back to where analysis began; Quit gives back the game's moves
// (with the comments and variations after the start), its position, its
// starting side, its players and its clocks.
TEST_F(AnalysisSandboxTest, ClearAndQuitGiveTheGameBackExactly) {
  const RestoreCase cases[] = {
      {"black to move at the end", "", "e4 e5 Nf3", 0, "Nc6 Bb5 a6"},
      {"one ply back", "", "e4 e5 Nf3", 1, "d4 exd4 Nf3"},
      {"black moved first", "4k3/8/8/8/8/8/4P3/4K3 b - - 0 23", "Kd7 e4 Kc6", 0, "e5 Kd7 Kd2"},
      {"several plies back", "", "d4 d5 c4 e6 Nc3 Nf6", 4, "Nf3 c6 Nc3"},
      {"back to the start position", "", "e4 c5", 2, "d4 d5 c4"},
  };
  for (const RestoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameRecord* game = NewGame(kPlainGame, c.fen, {kTimeMinutesPerGameB, 300000, 0, 0});
    Play(game, c.moves);
    game->black.kind = kRemotePlayer;
    // A comment and a variation in the part that analysis cuts off.
    const int end = CurrentPly(game);
    GoToMove(game, end - c.pliesBack, false);
    if (c.pliesBack > 1) {
      StepForward(game);
      SetGameMoveComment(game, CurrentMove(game), "kept note", 0, false);
      MoveRecord alternative;
      ASSERT_TRUE(LegalMoveFromText(alternative, "h3", game->board, game->sideToMove) ||
                  LegalMoveFromText(alternative, "h6", game->board, game->sideToMove));
      ASSERT_TRUE(AddMoveAsVariation(game, &alternative));
      StepBack(game, false);
      StepBack(game, false);
    }
    if (game->sideToMove == kBlack) std::swap(game->white.kind, game->black.kind);
    const int startPly = CurrentPly(game);
    const std::string line = LineText(game);
    const Board88 board = game->board;
    const int side = game->sideToMove, startSide = game->startSide;
    const int whiteKind = game->white.kind, blackKind = game->black.kind;
    const ChessClock whiteClock = game->whiteClock, blackClock = game->blackClock;

    Command(kCommandSandboxAnalyze);
    ASSERT_TRUE(TheAnalysisSandbox().IsActive());
    EXPECT_EQ(TheAnalysisSandbox().StartingMover(), side);
    EXPECT_EQ(MoveCount(game), startPly);  // the rest of the line is cut
    EXPECT_EQ(game->white.kind, kHumanPlayer);
    EXPECT_EQ(game->black.kind, kHumanPlayer);
    events_.clear();
    SandboxPlay(game, c.sandboxMoves);  // both colours, through SubmitMove
    EXPECT_EQ(CurrentPly(game), startPly + 3);
    EXPECT_EQ(EventCodes(), (std::vector<GameEvent>{kEventUserMovePlayed, kEventUserMovePlayed,
                                                    kEventUserMovePlayed}));
    EXPECT_EQ(game->whiteClock, whiteClock);  // no clock was switched
    EXPECT_EQ(game->blackClock, blackClock);

    Command(kCommandSandboxClearMoves);
    EXPECT_TRUE(TheAnalysisSandbox().IsActive());
    EXPECT_EQ(CurrentPly(game), startPly);
    EXPECT_EQ(MoveCount(game), startPly);
    EXPECT_EQ(game->board, board);
    EXPECT_EQ(game->sideToMove, side);

    SandboxPlay(game, c.sandboxMoves);
    tick_ += 60000;  // the analysis took a minute of the game's time
    Command(kCommandSandboxQuit);
    EXPECT_FALSE(TheAnalysisSandbox().IsActive());
    EXPECT_EQ(game->sandbox, 0u);
    EXPECT_EQ(CurrentPly(game), startPly);
    EXPECT_EQ(LineText(game), line);
    EXPECT_EQ(game->board, board);
    EXPECT_EQ(game->sideToMove, side);
    EXPECT_EQ(game->startSide, startSide);
    EXPECT_EQ(game->white.kind, whiteKind);
    EXPECT_EQ(game->black.kind, blackKind);
    EXPECT_EQ(game->whiteClock, whiteClock);
    EXPECT_EQ(game->blackClock, blackClock);
    UnregisterGame(game);
    DestroyGame(game);
  }
}

TEST_F(AnalysisSandboxTest, StartIsRefusedWhereTheGameCannotBeAnalysed) {
  GameRecord* game = NewGame();
  Command(kCommandSandboxAnalyze);
  EXPECT_FALSE(TheAnalysisSandbox().IsActive()) << "no move played yet";
  Play(game, "e4");
  game->black.kind = kEnginePlayer;
  Command(kCommandSandboxAnalyze);
  EXPECT_FALSE(TheAnalysisSandbox().IsActive()) << "an engine is to move";
  game->black.kind = kHumanPlayer;
  game->result = kWhiteResigned;
  Command(kCommandSandboxAnalyze);
  EXPECT_FALSE(TheAnalysisSandbox().IsActive()) << "the game is over";
  game->result = 0;
  Command(kCommandSandboxAnalyze);
  EXPECT_TRUE(TheAnalysisSandbox().IsActive());
}

TEST_F(AnalysisSandboxTest, MovesGoOnOnlyAtTheEndAndMustBeLegal) {
  GameRecord* game = NewGame();
  Play(game, "e4 e5");
  Command(kCommandSandboxAnalyze);
  SandboxPlay(game, "Nf3 Nc6");
  MoveRecord move;
  ASSERT_TRUE(LegalMoveFromText(move, "Bb5", game->board, game->sideToMove));
  // Stepped back inside the sandbox line: the player must go to its end first.
  ASSERT_EQ(TakeBackMove(game), 0);
  ASSERT_TRUE(LegalMoveFromText(move, "Nc6", game->board, game->sideToMove));
  EXPECT_EQ(SubmitMove(game, &move, false, true), 0);
  EXPECT_EQ(CurrentPly(game), 3);
  ASSERT_EQ(ForwardMove(game, 0, false), 0);
  MoveRecord illegal;
  illegal.from = 0x00;  // a1 holds a rook with nowhere to go
  illegal.to = 0x70;
  EXPECT_EQ(SubmitMove(game, &illegal, false, true), -1);
  EXPECT_EQ(CurrentPly(game), 4);
  ASSERT_TRUE(LegalMoveFromText(move, "Bb5", game->board, game->sideToMove));
  EXPECT_EQ(SubmitMove(game, &move, false, true), 1);
  EXPECT_EQ(CurrentPly(game), 5);
}

// A take-back inside the sandbox keeps the game's real starting side and a
// side to move that fits its board (a game Black began).
TEST_F(AnalysisSandboxTest, TakeBackKeepsTheSidesOfTheGame) {
  GameRecord* game = NewGame(kPlainGame, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 23");
  Play(game, "Kd7");
  Command(kCommandSandboxAnalyze);
  SandboxPlay(game, "e4 Ke6 Kd2");
  ASSERT_EQ(TakeBackMove(game), 0);
  EXPECT_EQ(game->startSide, kBlack);
  EXPECT_EQ(game->sideToMove, kWhite);
  EXPECT_EQ(CurrentPly(game), 3);
  ASSERT_EQ(TakeBackMove(game), 0);
  EXPECT_EQ(game->sideToMove, kBlack);
  TheAnalysisSandbox().Quit();
  EXPECT_EQ(game->startSide, kBlack);
  EXPECT_EQ(game->sideToMove, kWhite);
  EXPECT_EQ(CurrentPly(game), 1);
}

TEST_F(AnalysisSandboxTest, StopwatchReadsTheProcessClockBelowAnHour) {
  Stopwatch watch;
  watch.Start();
  ms_ += 2500;
  EXPECT_DOUBLE_EQ(watch.Elapsed(), 2.5);
  // From an hour on: whole calendar seconds (the tick count may have wrapped).
  ms_ = 1;
  seconds_ += 3725;
  EXPECT_DOUBLE_EQ(watch.Elapsed(), 3725.0);
}

// The Game Status clock of the player who was to move counts the analysis
// time; the sandbox ticks in its last ten seconds and ends when it runs out.
TEST_F(AnalysisSandboxTest, TheClockCountsTheAnalysisAndEndsIt) {
  GameRecord* game = NewGame(kPlainGame, "", {kTimeMinutesPerGameB, 20000, 0, 0});
  Play(game, "e4 e5");
  auto status = std::make_unique<GameStatusWindow>();
  status->resize(300, 420);
  status->Refresh();
  status->UpdateClocks(true);
  const std::string before = status->ClockTextOf(kWhite);
  ASSERT_EQ(before, "00:20");
  Command(kCommandSandboxAnalyze);
  SandboxPlay(game, "Nf3 Nc6 Bb5");
  tick_ += 8000;  // the game's own clocks stand still meanwhile
  UpdateClocks(game, tick_);
  ms_ += 5000;
  status->UpdateClocks(false);
  EXPECT_EQ(TheAnalysisSandbox().TimeLeft(), 15);
  EXPECT_EQ(status->ClockTextOf(kWhite), "00:15");
  EXPECT_EQ(ticks_, 0);
  ms_ += 6000;
  status->UpdateClocks(false);
  status->UpdateClocks(false);
  EXPECT_EQ(ticks_, 1);  // once per new second
  ms_ += 1000;
  status->UpdateClocks(false);
  EXPECT_EQ(ticks_, 2);
  ms_ += 20000;
  status->UpdateClocks(false);
  EXPECT_FALSE(TheAnalysisSandbox().IsActive());
  EXPECT_EQ(CurrentPly(game), 2);
  EXPECT_EQ(TheAnalysisSandbox().TimeLeft(), 86400);
  // The thinking time was not free: the game's clock ran on meanwhile.
  UpdateClocks(game, tick_);
  status->UpdateClocks(true);
  EXPECT_EQ(status->ClockTextOf(kWhite), "00:12");
}

// A clock that counts the time used grows by the analysis time and never
// ends the analysis.
TEST_F(AnalysisSandboxTest, AClockOfTimeUsedCountsOnWithoutEnding) {
  GameRecord* game = NewGame(kPlainGame, "", {kTimeMinutesPerGame, 20000, 0, 0});
  Play(game, "e4 e5");
  auto status = std::make_unique<GameStatusWindow>();
  status->Refresh();
  Command(kCommandSandboxAnalyze);
  ms_ += 25000;
  status->UpdateClocks(false);
  EXPECT_EQ(status->ClockTextOf(kWhite), "00:25");
  EXPECT_TRUE(TheAnalysisSandbox().IsActive());
  EXPECT_EQ(ticks_, 0);
}

}  // namespace
}  // namespace qv
