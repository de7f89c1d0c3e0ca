/*
 * Checks how a tournament moves from game to game: announcement, choice of pairing, adjournment
 * and resumption, adjudication, printed report. The session and the UI hooks are shared by the
 * whole process, so the fixture puts fresh ones in place around each test. Tests of the flow place
 * a tournament in that session by adopting it, loading a file or filling fields by hand, call the
 * session's functions, then read the outcome from the record, the resumed game or the saved file.
 * The announcement hook notes its text and answers no, so they see the steps up to a game's start.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "../../gui/qt_test_app.h"
#include "../tournament_test_support.h"
#include "board/board_view.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "gui/print/print_job.h"
#include "platform/app_messages.h"
#include "tournaments/tournament_file.h"
#include "tournaments/tournament_play.h"
#include "tournaments/ui/tournament_session.h"
#include "tournaments/ui/tournament_windows.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class TournamentFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's files; within
    // one process, TearDown empties the place for the next test.
    dir_ = fs::temp_directory_path() / ("qv_tourney_flow_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    TheTournamentSession() = TournamentSession{};
    TheTournamentUiHooks() = TournamentUiHooks{};
    // The hook captures this fixture, so TearDown has to replace the hooks before the fixture is
    // destroyed.
    TheTournamentUiHooks().announce = [this](const QString& names, bool resume) {
      announced_.push_back(names.toStdString() + (resume ? " (resume)" : ""));
      return announceAnswer_;
    };
  }
  void TearDown() override {
    TheTournamentSession() = TournamentSession{};
    TheTournamentUiHooks() = TournamentUiHooks{};
    fs::remove_all(dir_);
  }
  std::string Path(const char* name) { return (dir_ / name).string(); }
  // A reference into the shared session, not a copy: writing through it changes what the functions
  // under test see.
  Tournament& Current() { return TheTournamentSession().tournament; }

  fs::path dir_;
  std::vector<std::string> announced_;
  // False means the player cancels. No test changes it, so no announced game goes on to start.
  bool announceAnswer_ = false;
};

// The count shows 5, 4, 3, 2, 1 under the begin or resume text, then the
// window ends as run out; Cancel ends it at once.
TEST_F(TournamentFlowTest, AnnouncementCountsDownToTheStart) {
  // The test calls Tick itself instead of waiting for a timer. Five calls are made, with 5, 4, 3,
  // 2 and 1 on show; the result stays 0 through the first four and the fifth accepts the window.
  for (const bool resume : {false, true}) {
    AnnouncementWindow window(nullptr, "Ann", "Bob", resume);
    const auto* names = window.findChild<QLabel*>("announceNames");
    const auto* count = window.findChild<QLabel*>("announceCount");
    ASSERT_NE(names, nullptr);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(names->text(), "Ann vs Bob");
    const QString ready = resume ? "Ready to resume: " : "Ready to begin: ";
    for (int shown = 5; shown >= 1; --shown) {
      EXPECT_EQ(count->text(), ready + QString::number(shown));
      EXPECT_EQ(window.result(), 0);
      window.Tick();
    }
    EXPECT_EQ(window.result(), QDialog::Accepted);
  }
  AnnouncementWindow cancelled(nullptr, "Ann", "Bob", false);
  cancelled.findChild<QPushButton*>("cancel")->click();
  EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

TEST_F(TournamentFlowTest, AnnouncementHidesComputerEntrantsOnly) {
  ASSERT_TRUE(AdoptNewTournament(testing::Made(kRoundRobin, 3, 1, 1, 1), Path("h.QVT")));
  // Entrant 1 is the human one and keeps its name. Of the three pairings, the one between 2 and 3
  // must therefore read "Unknown vs Unknown".
  Current().record.hiddenOpponents = 1;
  for (int k = 0; k < Current().GamesTotal(); ++k) {
    const TournamentPairing& p = Current().pairings[static_cast<std::size_t>(k)];
    const std::string white = p.white == 1 ? "P1" : "Unknown";
    const std::string black = p.black == 1 ? "P1" : "Unknown";
    // Emptied on each pass so that entry 0 belongs to pairing k.
    announced_.clear();
    // The return value is the hook's answer, false here. Only the first pass asks for a
    // resumption, so both forms of the text are covered.
    EXPECT_FALSE(ShowAnnouncement(nullptr, k, k == 0));
    ASSERT_EQ(announced_.size(), 1u);
    EXPECT_EQ(announced_[0], white + " vs " + black + (k == 0 ? " (resume)" : ""));
  }
  // The index is one past the last pairing. The hook must not be reached: the single entry still
  // there is from the last pass of the loop.
  EXPECT_FALSE(ShowAnnouncement(nullptr, Current().GamesTotal(), false)) << "no such pairing";
  EXPECT_EQ(announced_.size(), 1u);
}

// Without auto play the schedule offers the next game; with it the
// announcement comes first, and cancelling it switches auto play off.
TEST_F(TournamentFlowTest, NextGameGoesThroughTheScheduleOrTheAnnouncement) {
  ASSERT_TRUE(AdoptNewTournament(testing::Made(kRoundRobin, 4, 1), Path("n.QVT")));
  // The result is written straight into the pairing, which leaves the count of games played alone;
  // the next line has to bring it into step.
  Current().pairings[0].result = kBlackResigned;  // the first game is decided
  Current().record.gamesPlayed = 1;
  StartNextTournamentGame();
  EXPECT_TRUE(announced_.empty());
  // The search itself supplies the expected index, so the test holds whatever order the pairings
  // are made in.
  const int next = FindNextPairing(Current()).pairing;
  EXPECT_EQ(TheTournamentSession().currentPairing, next);
  // Offering a game only selects its pairing; the record must not yet say that one is running.
  EXPECT_EQ(Current().record.gameInProgress, 0u);

  Current().record.autoPlay = 1;
  StartNextTournamentGame();
  ASSERT_EQ(announced_.size(), 1u);
  EXPECT_EQ(Current().record.autoPlay, 0u) << "cancelled";
  EXPECT_EQ(Current().record.gameInProgress, 0u);

  // Every game over: nothing more starts.
  Current().record.autoPlay = 1;
  // The cancelled announcement cleared auto play, hence setting it again above. The count alone
  // marks the tournament as over, as the pairings here are still undecided; the list staying at
  // one entry shows that nothing was announced.
  Current().record.gamesPlayed = Current().GamesTotal();
  StartNextTournamentGame();
  EXPECT_EQ(announced_.size(), 1u);
}

TEST_F(TournamentFlowTest, BoardFiltersLetThroughOnlyWhatTheModeAllows) {
  struct Case {
    std::uint32_t event;
    std::uintptr_t code;
    int idle, setup;
  };
  // The last two columns are the expected return values, idle filter first. A game change with
  // code 9, for instance, gives 1 from the idle filter and 0 from the setup filter, while code 11
  // gives 0 from both.
  const Case cases[] = {
      {kBoardMouseMove, 0, 0, 1},   {kBoardRButtonDown, 0, 0, 1},  {kBoardLButtonDown, 0, 1, 1},
      {kBoardLButtonUp, 0, 1, 1},   {WM_QV_BOARDMOVE, 0, 1, 1},    {WM_QV_GAMECHANGED, 0, 0, 0},
      {WM_QV_GAMECHANGED, 9, 1, 0}, {WM_QV_GAMECHANGED, 10, 1, 0}, {WM_QV_GAMECHANGED, 11, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TournamentIdleBoardFilter(nullptr, c.event, c.code, 0, 0), c.idle)
        << std::hex << c.event << " " << c.code;
    EXPECT_EQ(TournamentSetupBoardFilter(nullptr, c.event, c.code, 0, 0), c.setup)
        << std::hex << c.event << " " << c.code;
  }
}

TEST_F(TournamentFlowTest, AdjudicationWithoutAGameSaysSoAndDecidesNothing) {
  ASSERT_TRUE(AdoptNewTournament(testing::Made(kRoundRobin, 4, 1), Path("a.QVT")));
  std::vector<std::string> status;
  // The services are not reset by the fixture, so the old handler is kept and put back by hand.
  // The replacement refers to the local list and must be gone before that list is.
  auto previous = Services().ShowStatusText;
  Services().ShowStatusText = [&](int, const std::string& text) { status.push_back(text); };
  bool asked = false;
  // Records the question and answers yes in one expression, so a question wrongly asked would also
  // go on to decide a game and show up in the count below.
  TheTournamentUiHooks().confirm = [&](QWidget*, const QString&) { return asked = true; };
  for (const int command : {40214, 40215, 40216})
    AdjudicateTournamentGame(command);
  Services().ShowStatusText = previous;
  EXPECT_FALSE(asked);
  // One message for each of the three commands, in place of any question.
  EXPECT_EQ(status, std::vector<std::string>(3, "There is no game in progress"));
  EXPECT_EQ(Current().record.gamesPlayed, 0);
  EXPECT_FALSE(AdjudicationAvailable());
}

// The tournament room's menu greys what cannot act in each state of the
// tournament; the adjudication wants a running game, which no state here has.
TEST_F(TournamentFlowTest, MenuCommandsFollowTheTournamentsState) {
  enum State { kNone, kFresh, kPlaying, kAdjourned, kOver };
  // 40214, 40215 and 40216 are the adjudication commands and appear in no row below. Among the
  // others, 40093 is the one that tells a fresh or adjourned tournament from one that is playing
  // or over.
  const int commands[] = {40093, 40094, 40097, 40218, 40214, 40215, 40216, 40091, 40092, 40254};
  struct Row {
    State state;
    std::vector<int> ready;  // the commands above that can act
  };
  const Row rows[] = {
      {kNone, {40091, 40092, 40254}},
      {kFresh, {40093, 40094, 40097, 40218, 40091, 40092, 40254}},
      {kPlaying, {40094, 40097, 40218, 40091, 40092, 40254}},
      {kAdjourned, {40093, 40094, 40097, 40218, 40091, 40092, 40254}},
      {kOver, {40094, 40097, 40218, 40091, 40092, 40254}},
  };
  for (const Row& row : rows) {
    // Each row starts from an empty session, so a flag set for one state cannot leak into the
    // next. For kNone this is the whole setup.
    TheTournamentSession() = TournamentSession{};
    if (row.state != kNone) {
      ASSERT_TRUE(AdoptNewTournament(testing::Made(kRoundRobin, 4, 1), Path("m.QVT")));
    }
    // Bound after the adoption above, which fills the session's tournament. Each state then
    // differs from a fresh one by a single field.
    TournamentRecord& r = Current().record;
    if (row.state == kPlaying) r.gameInProgress = 1;
    if (row.state == kAdjourned) r.adjourned = 1;
    if (row.state == kOver) r.gamesPlayed = Current().GamesTotal();
    for (const int command : commands) {
      const bool expected =
          std::find(row.ready.begin(), row.ready.end(), command) != row.ready.end();
      EXPECT_EQ(TournamentCommandReady(command), expected)
          << "state " << row.state << " command " << command;
    }
  }
}

// A game adjourned at its fourth ply, stored with the tournament, with the
// time each move took.
GameRecord* AdjournedGame(const Tournament& t, int pairing) {
  // The index must be valid and both entrants must exist in the tournament, since the lookups
  // below are dereferenced unchecked.
  const TournamentPairing& p = t.pairings[static_cast<std::size_t>(pairing)];
  EngineSlot white, black;
  white.name = FindTournamentPlayer(t, p.white)->Name();
  black.name = FindTournamentPlayer(t, p.black)->Name();
  white.kind = black.kind = kEnginePlayer;
  white.role = kRoleWhite;
  black.role = kRoleBlack;
  white.timeControl = black.timeControl = {4, 600000, 0, 0};
  GameRecord* game = CreateGame(kTournamentGame | kBindingClock, nullptr, &white, &black, nullptr,
                                nullptr, nullptr, kWhite, 1, 0);
  // Times rise by 1000 a move: e4 1000, e5 2000, Nf3 3000, Nc6 4000. Each value thus identifies
  // its ply when the game is read back.
  std::uint32_t spent = 1000;
  for (const char* text : {"e4", "e5", "Nf3", "Nc6"}) {
    MoveRecord move;
    // The text is read against the game's present board and side to move, so each move has to be
    // added before the next is parsed. EXPECT is used because ASSERT cannot stand in a function
    // that returns a value.
    EXPECT_TRUE(LegalMoveFromText(move, text, game->board, game->sideToMove)) << text;
    move.time = spent;
    spent += 1000;
    EXPECT_NE(AddMove(game, &move), nullptr) << text;
  }
  // The caller owns the game and releases it with DestroyGame.
  return game;
}

// Loads into a throwaway tournament and a probe game, so the session under test is not disturbed.
// Loading returns 0 on success; a refused file gives false, just like one without a game.
bool FileHoldsAGame(const std::string& path) {
  Tournament t;
  bool hasGame = false;
  int ply = 0;
  GameRecord* probe = CreateGame(kTournamentGame, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, kWhite, 1, 0);
  const int refused = LoadTournamentFile(path, t, probe, hasGame, ply);
  DestroyGame(probe);
  return refused == 0 && hasGame;
}

// A file that holds an adjourned game brings it back at its move: that
// pairing waits to be resumed before any other, saves keep its game in the
// file, and deciding it lets the game go.
TEST_F(TournamentFlowTest, AdjournedGameComesBackAtItsMove) {
  Tournament made = testing::Made(kRoundRobin, 4, 1);
  // Pairing 2 is chosen, not 0, so that resuming it first cannot be mistaken for plain schedule
  // order.
  GameRecord* game = AdjournedGame(made, 2);
  ASSERT_EQ(SaveTournamentFile(Path("adj.QVT"), made, 2, game), 0);
  // The file now carries the moves, so what is found after loading cannot come from this object.
  DestroyGame(game);

  ASSERT_TRUE(LoadTournamentPath(Path("adj.QVT")));
  TournamentSession& s = TheTournamentSession();
  EXPECT_EQ(Current().record.resumePending, 1u);
  EXPECT_EQ(PendingPairing(), 2);
  EXPECT_EQ(FindNextPairing(Current()).pairing, 2);
  ASSERT_NE(s.resumeGame, nullptr);
  // Four plies were played, so the cursor stands after Nc6 with White to move.
  EXPECT_EQ(TreeCursorPly(s.resumeGame->tree), 4);
  EXPECT_EQ(s.resumeGame->sideToMove, kWhite);
  EXPECT_EQ(s.resumeGame->result, 0);
  EXPECT_EQ(MoveAt(s.resumeGame.get(), 4)->time, 4000u);
  // Four entrants give six pairings; while the adjourned game waits, the other five are closed.
  for (int k = 0; k < Current().GamesTotal(); ++k)
    EXPECT_EQ(IsPlayablePairing(k), k == 2) << k;

  // Another result saved meanwhile keeps the adjourned game in the file.
  ASSERT_TRUE(SaveCurrentTournament());
  EXPECT_TRUE(FileHoldsAGame(Path("adj.QVT")));

  // The resumption announced and cancelled: still pending, offered again.
  StartNextTournamentGame();
  ASSERT_EQ(announced_.size(), 1u);
  EXPECT_NE(announced_[0].find("(resume)"), std::string::npos);
  EXPECT_EQ(Current().record.resumePending, 1u);
  EXPECT_EQ(PendingPairing(), 2);

  // Decided at once, the game goes from memory and file.
  ASSERT_TRUE(QuickResult(2));
  EXPECT_EQ(s.resumeGame, nullptr);
  // -1 means that no pairing waits to be resumed, which opens pairing 0 again below.
  EXPECT_EQ(PendingPairing(), -1);
  EXPECT_EQ(Current().record.gamesPlayed, 1);
  EXPECT_FALSE(FileHoldsAGame(Path("adj.QVT")));
  EXPECT_TRUE(IsPlayablePairing(0));
}

// "Continue" after an adjournment reads the file again: the adjourned game is
// announced as resumed; the pre-defined tournament stays the running one.
TEST_F(TournamentFlowTest, ContinueAfterAnAdjournmentResumesFromTheFile) {
  Tournament made = testing::Made(kRoundRobin, 4, 1);
  GameRecord* game = AdjournedGame(made, 1);
  ASSERT_EQ(SaveTournamentFile(Path("cont.QVT"), made, 1, game), 0);
  DestroyGame(game);
  TournamentSession& s = TheTournamentSession();
  // The session is filled by hand to look as it does after an adjournment. No resume game is set,
  // so the one found later must have been read from the file at this path.
  s.tournament = made;
  s.tournament.record.active = 1;
  s.tournament.record.adjourned = 1;
  s.path = Path("cont.QVT");
  s.currentPairing = 1;
  s.currentPreset = 3;
  EXPECT_EQ(PendingPairing(), 1);
  EXPECT_FALSE(IsPlayablePairing(0)) << "the adjourned game first";

  // Continuing reports success although the announcement is cancelled: the game has been brought
  // back and stays pending.
  EXPECT_TRUE(ContinueTournament());
  ASSERT_EQ(announced_.size(), 1u);
  EXPECT_NE(announced_[0].find("(resume)"), std::string::npos);
  // The adjourned flag gives way to the pending resumption, so pairing 1 is reported as waiting
  // both before and after the reload.
  EXPECT_EQ(Current().record.adjourned, 0u);
  EXPECT_EQ(PendingPairing(), 1);
  EXPECT_EQ(s.currentPreset, 3);
  ASSERT_NE(s.resumeGame, nullptr);
  EXPECT_EQ(TreeCursorPly(s.resumeGame->tree), 4);

  // A file whose pairing in progress has no game plays it afresh.
  Tournament bare = made;
  bare.pairings[1].result = 0;
  // Index -1 and a null game store the tournament alone. Pairing 1, saved with result 0, then
  // comes back as -2 with nothing to resume.
  ASSERT_EQ(SaveTournamentFile(Path("bare.QVT"), bare, -1, nullptr), 0);
  ASSERT_TRUE(LoadTournamentPath(Path("bare.QVT")));
  EXPECT_EQ(Current().record.resumePending, 0u);
  EXPECT_EQ(Current().pairings[1].result, -2);
  EXPECT_EQ(s.resumeGame, nullptr);
}

// The printed report goes through the print layer; a PDF file stands in for
// the printer and pdftotext reads it back.
TEST_F(TournamentFlowTest, PrintedReportReadsBackFromThePdf) {
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftotext";
  ASSERT_TRUE(AdoptNewTournament(testing::Made(kRoundRobin, 4, 1), Path("Spring Open.QVT")));
  RecordTournamentResult(Current(), 0, kBlackResigned);
  const std::string pdf = Path("report.pdf");
  // This setting lives outside the fixture. It is put back right after printing, before an
  // assertion can end the test early.
  SetPrintOutputFile(pdf);
  PrintTournamentReport();
  SetPrintOutputFile("");
  ASSERT_TRUE(fs::exists(pdf));
  std::string text;
  // The quotes keep the path one shell argument and the final dash sends the text to standard
  // output. If the pipe cannot be opened the text stays empty and the searches below fail.
  if (FILE* pipe = ::popen(("pdftotext -layout '" + pdf + "' -").c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      text.append(buffer, n);
    ::pclose(pipe);
  }
  // Each string is sought on its own, so the spacing of the report's columns is left free.
  for (const char* expected :
       {"Tournament Results", "Spring Open.QVT", "Game Summary", "OPS", "P1", "P4", "vs"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in:\n" << text;
}

}  // namespace
}  // namespace qv
