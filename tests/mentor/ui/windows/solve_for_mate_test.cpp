// The Solve For Mate window: what it says while the mentor searches, the mate
// it finds played move by move, the clock and the board while it is open, the
// search of a mentor that is not our engine, and a real mate search by
// stockfish through polyglot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "../../../game/game_fixture.h"
#include "../../../game/stand_in_mentor.h"
#include "../../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "app/settings.h"
#include "app/text_table.h"
#include "board/board_view.h"
#include "game/chess_clock.h"
#include "game/engine/engine_answers.h"
#include "game/engine/engine_player.h"
#include "game/engine/mentor_services.h"
#include "game/engine/mentor_tasks.h"
#include "game/engine_answer.h"
#include "game/game_flags.h"
#include "game/personality.h"
#include "mentor/ui/windows/install_mentor_windows.h"
#include "mentor/ui/windows/solve_for_mate.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"
#include "platform/qt/modality.h"
#include "shell/room_commands.h"

namespace qv::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// White mates in two: 1. Kb6 Kb8 2. Rh8#.
constexpr const char* kMateInTwo = "k7/8/2K5/8/8/8/8/7R w - - 0 1";
constexpr const char* kMateLine = "c6b6 a8b8 h1h8";
// One move before it, so that a game's clock runs there.
constexpr const char* kBeforeMateInTwo = "1k6/8/2K5/8/8/8/8/7R b - - 0 1";

int BoardHandlerSeen(BoardWindow*, std::uint32_t, std::uintptr_t, std::intptr_t, std::intptr_t) {
  return 2;
}

class SolveForMateTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    mentor_ = std::make_unique<StandInMentor>();
    mentor_->Answer("silent");
    CreateEngineAnswerQueue();
    TheEngineServices() = EngineServices{};
    AllowImportedEngines();
    TheMentorServices() = MentorServices{};
    InstallMentorWindows();
    view_ = std::make_unique<BoardView>(1, false);
    view_->SetEventHandler(BoardHandlerSeen, 7);
    SetCurrentBoardView(view_.get());
  }
  void TearDown() override {
    CloseSolveForMate();
    Settle();
    for (const OpenGameEntry& entry : OpenGames().entries)
      StopGameEngines(entry.game);
    PollMentorTasks();
    SetCurrentBoardView(nullptr);
    view_.reset();
    DestroyAllGames();
    DestroyEngineAnswerQueue();
    ResetModalState();
    TheMentorServices() = MentorServices{};
    GameFixture::TearDown();
    mentor_.reset();
  }

  QPointer<SolveForMateWindow> Open(GameRecord* game) {
    TheRoomCommandServices().solveForMate(game);
    Settle();
    return CurrentSolveForMate();
  }
  static void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static std::string Shown(const SolveForMateWindow* window) {
    return window->Text()->toPlainText().toStdString();
  }
  static void Thinking(SolveForMateWindow* window, int depth, std::uint32_t nodes, int score = 0,
                       const std::string& pv = "") {
    SolveNews news;
    news.line.ply = depth;
    news.line.nodes = nodes;
    news.line.score = score;
    news.line.pv = pv;
    SendAppMessageWith(window, WM_QV_SOLVESTATE, news, kSolveThinking);
  }
  static void Statistics(SolveForMateWindow* window, std::uint32_t nodes) {
    SolveNews news;
    news.statistics.nodes = nodes;
    SendAppMessageWith(window, WM_QV_SOLVESTATE, news, kSolveStatistics);
  }
  // The room timer's work until done or the limit.
  static bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      DrainEngineAnswers(DispatchEngineOutput);
      PollMentorTasks();
      QCoreApplication::processEvents();
      QTest::qWait(5);
    }
    return true;
  }
  bool BoardHandlerRestored() const {
    return view_->EventHandler() == BoardHandlerSeen && view_->EventHandlerData() == 7;
  }

  std::unique_ptr<StandInMentor> mentor_;
  std::unique_ptr<BoardView> view_;
};

// Each deeper search says the depth before held no mate; the node count
// follows the statistics.
TEST_F(SolveForMateTest, SearchTextsFollowTheDepths) {
  GameRecord* game = NewGame(kPlainGame, kMateInTwo);
  QPointer<SolveForMateWindow> window = Open(game);
  ASSERT_TRUE(window);
  ASSERT_EQ(game->mentorTasks, kTaskMateSolving);
  EXPECT_TRUE(window->Pane()->isVisible());
  EXPECT_FALSE(window->MoveButton()->isEnabled());

  const struct {
    int depth;
    std::uint32_t nodes;
    const char* shown;
  } steps[] = {
      {1000, 120, "Searching mate in 1 moves... (nodes=120)"},
      {3000, 4100, "Mate in one not found.\nSearching mate in 2 moves... (nodes=4100)"},
      {5000, 90000,
       "Mate in one not found.\nMate in 2 not found.\nSearching mate in 3 moves... (nodes=90000)"},
      // Another line of the same depth adds nothing.
      {5000, 95000,
       "Mate in one not found.\nMate in 2 not found.\nSearching mate in 3 moves... (nodes=95000)"},
  };
  for (const auto& step : steps) {
    Thinking(window, step.depth, step.nodes);
    EXPECT_EQ(Shown(window), step.shown) << step.depth;
  }
  Statistics(window, 123456);
  EXPECT_EQ(Shown(window),
            "Mate in one not found.\nMate in 2 not found.\nSearching mate in 3 moves... "
            "(nodes=123456)");
}

// The mate the mentor found is announced and played by "Move", one move a
// press, into the game; the engines wait until the window closes.
TEST_F(SolveForMateTest, MoveStepsTheMateIntoTheGame) {
  GameRecord* game = NewGame(kPlainGame, kBeforeMateInTwo, {kTimeMovesInMinutes, 300000, 40, 0});
  Play(game, "Ka8");
  ASSERT_FALSE(IsClockPaused(*game));
  QPointer<SolveForMateWindow> window = Open(game);
  ASSERT_TRUE(window);
  EXPECT_TRUE(IsClockPaused(*game));
  EXPECT_NE(game->flags & kSolvingMate, 0u);

  game->mentor.lastLine.ply = 3003;
  game->mentor.lastLine.score = 9997;
  game->mentor.lastLine.pv = kMateLine;
  OnMentorSolveDone(game);
  Settle();
  EXPECT_EQ(Shown(window),
            "Mate in 2 found. Use the MOVE button to see the mate and append the moves to the "
            "move list.");
  ASSERT_TRUE(window->MoveButton()->isEnabled());
  EXPECT_EQ(game->mentorTasks & kTaskMateSolving, 0u);
  EXPECT_NE(game->flags & kSolvingMate, 0u);  // until the window closes

  for (int ply = 2; ply <= 4; ++ply) {
    window->MoveButton()->click();
    EXPECT_EQ(CurrentPly(game), ply);
    EXPECT_EQ(window->MoveButton()->isEnabled(), ply < 4) << ply;
  }
  MoveList replies;
  GenerateLegalMoves(game->board, replies, game->sideToMove);
  EXPECT_EQ(replies.count, 0);
  EXPECT_TRUE(IsInCheck(game->board, kBlack));
  window->MoveButton()->click();  // nothing more to play
  EXPECT_EQ(CurrentPly(game), 4);

  window->CancelButton()->click();
  Settle();
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(game->flags & kSolvingMate, 0u);
  EXPECT_TRUE(BoardHandlerRestored());
  EXPECT_EQ(ModalDepth(), 0);
}

// Without a mate score, or with a line that does not parse, no mate is found.
TEST_F(SolveForMateTest, NoMateFound) {
  const struct {
    int score;
    const char* pv;
  } cases[] = {{35, kMateLine}, {9997, "a1a2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pv);
    GameRecord* game = NewGame(kPlainGame, kMateInTwo);
    QPointer<SolveForMateWindow> window = Open(game);
    ASSERT_TRUE(window);
    game->mentor.lastLine.ply = 9009;
    game->mentor.lastLine.score = c.score;
    game->mentor.lastLine.pv = c.pv;
    OnMentorSolveDone(game);
    Settle();
    EXPECT_EQ(Shown(window), LoadText(609));
    EXPECT_FALSE(window->MoveButton()->isEnabled());
    EXPECT_EQ(game->mentorTasks, 0u);
    window->close();
    Settle();
    EXPECT_EQ(game->flags & kSolvingMate, 0u);
  }
}

// The clock stands while the window is open, unless it stood already or the
// game is online; the board only follows the game.
TEST_F(SolveForMateTest, ClockAndBoardWhileOpen) {
  const struct {
    const char* name;
    std::uint32_t flags;
    bool pausedBefore;
    bool pausedWhileOpen;
  } cases[] = {{"running", kPlainGame, false, true},
               {"already paused", kPlainGame, true, true},
               {"online", kPlainGame | kOnlineGame, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An online game is played in the online room, where stopping the
    // engines leaves the clock alone.
    PlayOptions().currentRoom = (c.flags & kOnlineGame) != 0 ? kRoomOnline : 1;
    GameRecord* game = NewGame(c.flags, kBeforeMateInTwo, {kTimeMovesInMinutes, 300000, 40, 0});
    Play(game, "Ka8");
    if (c.pausedBefore) PauseClock(*game);
    ASSERT_EQ(IsClockPaused(*game), c.pausedBefore);
    QPointer<SolveForMateWindow> window = Open(game);
    ASSERT_TRUE(window);
    EXPECT_EQ(IsClockPaused(*game), c.pausedWhileOpen);
    BoardEventHandler handler = view_->EventHandler();
    EXPECT_EQ(handler(nullptr, WM_QV_GAMECHANGED, GameEventCode(kEventMovePlayed), 0, 0), 0);
    for (std::uint32_t event : {kBoardLButtonDown, kBoardRButtonDown, kBoardMouseMove,
                                static_cast<std::uint32_t>(WM_QV_BOARDMOVE)})
      EXPECT_EQ(handler(nullptr, event, 0, 0, 0), 1) << event;
    window->close();
    Settle();
    EXPECT_EQ(IsClockPaused(*game), c.pausedBefore);
    EXPECT_TRUE(BoardHandlerRestored());
    DestroyAllGames();
  }
}

// A mentor that is not our engine only analyses: its first mate-scored line
// that plays out to mate is the solution, counted from the line; without one
// the window gives up after its limit.
TEST_F(SolveForMateTest, AnotherMentorsAnalysisGivesTheMate) {
  Personality p;
  FillDefaultPersonality(p);
  p.kind = kKindXboardEngine;
  SetFieldText(p.engineProgram, kFakeEngine);
  SetFieldText(p.engineArguments, (mentor_->Log().string() + " silent"));
  ASSERT_TRUE(WritePersonalityFile(PersonalityPath(PersonalitiesFolder(), "Outside"), p));
  WriteProfileString(UserIniPath(), "mentor", "personality", "Outside");

  GameRecord* game = NewGame(kPlainGame, kMateInTwo);
  QPointer<SolveForMateWindow> window = Open(game);
  ASSERT_TRUE(window);
  ASSERT_EQ(game->mentorTasks, kTaskMateSolving);
  ASSERT_FALSE(IsOwnEngine(&game->mentor));
  EXPECT_TRUE(window->OutsideMentorLimit()->isActive());
  EXPECT_EQ(window->OutsideMentorLimit()->interval(), kOutsideMentorMateLimitMs);
  EXPECT_TRUE(mentor_->Heard("analyze"));

  // Plain plies: depth 3 is a search of mate in 2.
  Thinking(window, 3, 500, 40, "h1h7 a8b8");
  EXPECT_EQ(Shown(window), "Mate in one not found.\nSearching mate in 2 moves... (nodes=500)");
  // Scored as a mate, but the line stops short of it.
  game->mentor.lastLine = ThinkingLine{"", 4, 9997, 0, 800, "c6b6 a8b8"};
  Thinking(window, 4, 800, 9997, "c6b6 a8b8");
  EXPECT_EQ(game->mentorTasks, kTaskMateSolving);
  game->mentor.lastLine = ThinkingLine{"", 5, 99997, 0, 900, kMateLine};
  Thinking(window, 5, 900, 99997, kMateLine);
  Settle();
  EXPECT_EQ(Shown(window),
            "Mate in 2 found. Use the MOVE button to see the mate and append the moves to the "
            "move list.");
  EXPECT_TRUE(window->MoveButton()->isEnabled());
  EXPECT_EQ(game->mentorTasks, 0u);
  EXPECT_FALSE(window->OutsideMentorLimit()->isActive());
  window->close();
  Settle();

  // No mate in time.
  window = Open(game);
  ASSERT_TRUE(window);
  window->OutsideMentorLimit()->start(1);
  ASSERT_TRUE(RunUntil([&] { return game->mentorTasks == 0; }, 5s));
  EXPECT_EQ(Shown(window), LoadText(609));
  EXPECT_EQ(game->flags & kSolvingMate, 0u);
}

// The real thing: stockfish through polyglot as the mentor finds the mate in
// two of Legal's trap, and "Move" plays it. (The game is reached by moves:
// polyglot takes no "edit" position.)
TEST_F(SolveForMateTest, StockfishThroughPolyglotFindsAMateInTwo) {
  const std::string polyglot = std::string(QV_GAMES_DIR) + "/polyglot";
  const std::string stockfish = std::string(QV_GAMES_DIR) + "/stockfish";
  for (const std::string& program : {polyglot, stockfish})
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << program << " is not installed";
  Personality p;
  FillDefaultPersonality(p);
  p.kind = kKindXboardEngine;
  p.pondering = 0;
  SetFieldText(p.engineProgram, polyglot);
  SetFieldText(p.engineArguments, "-noini -ec " + stockfish);
  ASSERT_TRUE(WritePersonalityFile(PersonalityPath(PersonalitiesFolder(), "Polyglot"), p));
  WriteProfileString(UserIniPath(), "mentor", "personality", "Polyglot");
  SetGameTickSource({});

  GameRecord* game = NewGame();
  Play(game, "e4 e5 Nf3 d6 Bc4 Bg4 Nc3 g6 Nxe5 Bxd1");
  QPointer<SolveForMateWindow> window = Open(game);
  ASSERT_TRUE(window);
  ASSERT_EQ(game->mentorTasks, kTaskMateSolving);
  ASSERT_TRUE(RunUntil([&] { return window->MoveButton()->isEnabled(); }, 20s)) << Shown(window);
  EXPECT_EQ(Shown(window),
            "Mate in 2 found. Use the MOVE button to see the mate and append the moves to the "
            "move list.");
  ASSERT_EQ(window->MateLine().size(), 3u);
  for (int i = 0; i < 3; ++i)
    window->MoveButton()->click();
  EXPECT_EQ(CurrentPly(game), 13);
  MoveList replies;
  GenerateLegalMoves(game->board, replies, game->sideToMove);
  EXPECT_EQ(replies.count, 0);
  EXPECT_TRUE(IsInCheck(game->board, game->sideToMove));
}

}  // namespace
}  // namespace qv::testing
