#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>

#include "../../gui/qt_test_app.h"
#include "../tournament_test_support.h"
#include "board/board_view.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "gui/print/print_job.h"
#include "platform/app_messages.h"
#include "tournaments/tournament_play.h"
#include "tournaments/ui/tournament_session.h"
#include "tournaments/ui/tournament_windows.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class TournamentFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qv_tourney_flow_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    TheTournamentSession() = TournamentSession{};
    TheTournamentUiHooks() = TournamentUiHooks{};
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
  Tournament& Current() { return TheTournamentSession().tournament; }

  fs::path dir_;
  std::vector<std::string> announced_;
  bool announceAnswer_ = false;
};

// The count shows 5, 4, 3, 2, 1 under the begin or resume text, then the
// window ends as run out; Cancel ends it at once.
TEST_F(TournamentFlowTest, AnnouncementCountsDownToTheStart) {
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
  Current().record.hiddenOpponents = 1;
  for (int k = 0; k < Current().GamesTotal(); ++k) {
    const TournamentPairing& p = Current().pairings[static_cast<std::size_t>(k)];
    const std::string white = p.white == 1 ? "P1" : "Unknown";
    const std::string black = p.black == 1 ? "P1" : "Unknown";
    announced_.clear();
    EXPECT_FALSE(ShowAnnouncement(nullptr, k, k == 0));
    ASSERT_EQ(announced_.size(), 1u);
    EXPECT_EQ(announced_[0], white + " vs " + black + (k == 0 ? " (resume)" : ""));
  }
  EXPECT_FALSE(ShowAnnouncement(nullptr, Current().GamesTotal(), false)) << "no such pairing";
  EXPECT_EQ(announced_.size(), 1u);
}

// Without auto play the schedule offers the next game; with it the
// announcement comes first, and cancelling it switches auto play off.
TEST_F(TournamentFlowTest, NextGameGoesThroughTheScheduleOrTheAnnouncement) {
  ASSERT_TRUE(AdoptNewTournament(testing::Made(kRoundRobin, 4, 1), Path("n.QVT")));
  Current().pairings[0].result = kBlackResigned;  // the first game is decided
  Current().record.gamesPlayed = 1;
  StartNextTournamentGame();
  EXPECT_TRUE(announced_.empty());
  const int next = FindNextPairing(Current()).pairing;
  EXPECT_EQ(TheTournamentSession().currentPairing, next);
  EXPECT_EQ(Current().record.gameInProgress, 0u);

  Current().record.autoPlay = 1;
  StartNextTournamentGame();
  ASSERT_EQ(announced_.size(), 1u);
  EXPECT_EQ(Current().record.autoPlay, 0u) << "cancelled";
  EXPECT_EQ(Current().record.gameInProgress, 0u);

  // Every game over: nothing more starts.
  Current().record.autoPlay = 1;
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
  auto previous = Services().ShowStatusText;
  Services().ShowStatusText = [&](int, const std::string& text) { status.push_back(text); };
  bool asked = false;
  TheTournamentUiHooks().confirm = [&](QWidget*, const QString&) { return asked = true; };
  for (const int command : {40214, 40215, 40216})
    AdjudicateTournamentGame(command);
  Services().ShowStatusText = previous;
  EXPECT_FALSE(asked);
  EXPECT_EQ(status, std::vector<std::string>(3, "There is no game in progress"));
  EXPECT_EQ(Current().record.gamesPlayed, 0);
  EXPECT_FALSE(AdjudicationAvailable());
}

// The printed report goes through the print layer; a PDF file stands in for
// the printer and pdftotext reads it back.
TEST_F(TournamentFlowTest, PrintedReportReadsBackFromThePdf) {
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftotext";
  ASSERT_TRUE(AdoptNewTournament(testing::Made(kRoundRobin, 4, 1), Path("Spring Open.QVT")));
  RecordTournamentResult(Current(), 0, kBlackResigned);
  const std::string pdf = Path("report.pdf");
  SetPrintOutputFile(pdf);
  PrintTournamentReport();
  SetPrintOutputFile("");
  ASSERT_TRUE(fs::exists(pdf));
  std::string text;
  if (FILE* pipe = ::popen(("pdftotext -layout '" + pdf + "' -").c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      text.append(buffer, n);
    ::pclose(pipe);
  }
  for (const char* expected :
       {"Tournament Results", "Spring Open.QVT", "Game Summary", "OPS", "P1", "P4", "vs"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in:\n" << text;
}

}  // namespace
}  // namespace qv
