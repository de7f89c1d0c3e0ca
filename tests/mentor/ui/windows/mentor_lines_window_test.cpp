#include "mentor/ui/windows/mentor_lines_window.h"

#include <QSpinBox>
#include <QTreeWidget>

#include <unistd.h>
#include <filesystem>

#include "../../../game/game_fixture.h"
#include "../../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "board/panels/panel_hooks.h"
#include "chess/notation.h"
#include "game/engine/engine_answers.h"
#include "game/engine/mentor_services.h"
#include "game/engine/mentor_tasks.h"
#include "game/engine_answer.h"
#include "game/personality.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(MentorLinesCells, TimeDepthAndScoreTexts) {
  const struct {
    int centiseconds;
    const char* text;
  } times[] = {{5999, "0:59"}, {6000, "1:00"}, {359999, "59:59"}, {360000, "1:00:00"}};
  for (const auto& t : times)
    EXPECT_EQ(MentorTimeText(t.centiseconds), t.text) << t.centiseconds;

  const struct {
    int score;
    const char* text;
  } scores[] = {{-5, "-0.05"},    {-99, "-0.99"},      {-150, "-1.50"},     {0, "0.00"},
                {100, "1.00"},    {9099, "90.99"},     {9995, "Mate03"},    {-9995, "-Mate03"},
                {9999, "Mate01"}, {-9100, "-Mate450"}, {100003, "1000.03"}, {-12000, "-120.00"}};
  for (const auto& s : scores)
    EXPECT_EQ(MentorScoreText(s.score), s.text) << s.score;

  // An XBoard engine's mates read as ours.
  const struct {
    int score;
    int value;
  } values[] = {{100001, 9999},   {-100003, -9995}, {100450, 9101},
                {100451, 100451}, {100000, 100000}, {250, 250}};
  for (const auto& v : values)
    EXPECT_EQ(MentorScoreValue(v.score), v.value) << v.score;

  EXPECT_EQ(MentorDepthText(12008), "8/12");
  EXPECT_EQ(MentorDepthText(7), "7/0");
  EXPECT_EQ(MentorDepthText(20, true), "20");
}

MentorLineRow Line(int depth, int score, int from, int to, const std::string& moves = "m") {
  MentorLineRow row;
  row.depth = depth;
  row.score = score;
  row.firstMove.from = static_cast<std::uint8_t>(from);
  row.firstMove.to = static_cast<std::uint8_t>(to);
  row.cells[2] = MentorScoreText(score);
  row.cells[4] = moves;
  return row;
}

std::vector<int> Scores(const MentorLinesTable& table) {
  std::vector<int> scores;
  for (const MentorLineRow& row : table.Rows())
    scores.push_back(row.score);
  return scores;
}

TEST(MentorLinesTable, SeveralLinesAreOrderedByDepthThenScoreForTheSideToMove) {
  MentorLinesTable white;
  white.AddLine(Line(10, 20, 1, 2), 3, kWhite);
  white.AddLine(Line(10, 35, 3, 4), 3, kWhite);
  white.AddLine(Line(9, 50, 5, 6), 3, kWhite);
  EXPECT_EQ(Scores(white), (std::vector<int>{35, 20, 50}));
  white.AddLine(Line(8, 90, 7, 8), 3, kWhite);  // a fourth line is cut
  EXPECT_EQ(Scores(white), (std::vector<int>{35, 20, 50}));
  // A deeper line for a first move already listed replaces its row.
  white.AddLine(Line(11, 10, 5, 6), 3, kWhite);
  EXPECT_EQ(Scores(white), (std::vector<int>{10, 35, 20}));

  MentorLinesTable black;
  black.AddLine(Line(10, 20, 1, 2), 3, kBlack);
  black.AddLine(Line(10, 35, 3, 4), 3, kBlack);
  black.AddLine(Line(9, 50, 5, 6), 3, kBlack);
  EXPECT_EQ(Scores(black), (std::vector<int>{20, 35, 50}));
}

TEST(MentorLinesTable, TheBestLineComparesScoresSoMatesOutrankPawns) {
  MentorLinesTable white;
  EXPECT_TRUE(white.AddLine(Line(5, 300, 1, 2, "a"), 3, kWhite));
  EXPECT_TRUE(white.AddLine(Line(5, 9995, 3, 4, "mate"), 3, kWhite));
  EXPECT_FALSE(white.AddLine(Line(6, 800, 5, 6, "b"), 3, kWhite));
  EXPECT_EQ(white.Best()->cells[4], "mate");
  // A shorter mate is better still.
  EXPECT_TRUE(white.AddLine(Line(6, 9999, 7, 8, "mate1"), 3, kWhite));

  MentorLinesTable black;
  black.AddLine(Line(5, -300, 1, 2, "a"), 2, kBlack);
  black.AddLine(Line(5, -9995, 3, 4, "mated"), 2, kBlack);
  black.AddLine(Line(5, -5, 5, 6, "b"), 2, kBlack);
  EXPECT_EQ(black.Best()->cells[4], "mated");
  // Being mated is the worst line for the side to move.
  MentorLinesTable losing;
  losing.AddLine(Line(5, 9995, 1, 2, "mated"), 2, kBlack);
  losing.AddLine(Line(5, 200, 3, 4, "holds"), 2, kBlack);
  EXPECT_EQ(losing.Best()->cells[4], "holds");
  losing.Clear();
  EXPECT_FALSE(losing.Best().has_value());
}

TEST(MentorLinesTable, OneLineKeepsALogWithSeparatorsBetweenMoves) {
  MentorLinesTable table;
  table.SetPageRows(4);
  EXPECT_TRUE(table.AddSeparator());
  EXPECT_FALSE(table.AddSeparator());  // never two in a row
  table.AddLine(Line(5, 10, 1, 2), 1, kWhite);
  table.AddLine(Line(6, 20, 1, 2), 1, kWhite);  // the same first move: replaced
  table.AddLine(Line(6, 30, 3, 4), 1, kWhite);
  ASSERT_EQ(table.Rows().size(), 3u);
  EXPECT_TRUE(table.Rows()[0].separator);
  EXPECT_EQ(Scores(table), (std::vector<int>{0, 20, 30}));  // in arrival order
  table.AddLine(Line(7, 40, 5, 6), 1, kWhite);
  // A full page gives way at the top before the separator.
  EXPECT_TRUE(table.AddSeparator());
  ASSERT_EQ(table.Rows().size(), 4u);
  EXPECT_EQ(table.Rows().back().cells[4], "----");
  EXPECT_EQ(table.Rows().front().score, 20);
  for (int i = 0; i < 3; ++i) {
    table.AddLine(Line(8, i, 10 + i, 20 + i), 1, kWhite);
    table.AddSeparator();
  }
  EXPECT_LE(table.Rows().size(), 4u);

  // Without a line count the list keeps at most a page of lines.
  MentorLinesTable log;
  log.SetPageRows(3);
  for (int i = 0; i < 5; ++i)
    log.AddLine(Line(5, i, 1, 2), 0, kWhite);
  EXPECT_EQ(Scores(log), (std::vector<int>{2, 3, 4}));
}

TEST(MentorLinesCopy, LongMovesGoOnUnderTheMovesColumn) {
  MentorLineRow row;
  const std::string cells[5] = {"0:05", "8/12", "0.25", "1234", ""};
  for (int c = 0; c < 4; ++c)
    row.cells[c] = cells[c];
  // 80 characters: blanks at 34 and 69 are the first from the 31st character on.
  row.cells[4] = std::string(34, 'a') + " " + std::string(34, 'b') + " " + std::string(10, 'c');
  MentorLineRow wide = row;
  wide.cells[3] = "123456789";
  wide.cells[4] = "1. e4 e5";
  const std::string text = MentorLinesCopyText({row, wide});
  EXPECT_EQ(text,
            "Time\tDepth\tScore\tPositions\tMoves\r\n"
            "0:05\t8/12\t0.25\t1234\t\t" +
                std::string(34, 'a') + "\r\n\t\t\t\t\t" + std::string(34, 'b') + "\r\n\t\t\t\t\t" +
                std::string(10, 'c') +
                "\r\n"
                "0:05\t8/12\t0.25\t123456789\t1. e4 e5\r\n");
  // A piece without a blank from its 31st character on ends the cell whole.
  row.cells[4] = std::string(20, 'x') + " " + std::string(40, 'y');
  EXPECT_NE(MentorLinesCopyText({row}).find(row.cells[4] + "\r\n"), std::string::npos);

  // Fifty rows of long lines do not fit a fixed 40,960-byte block: nothing is lost.
  std::vector<MentorLineRow> rows(50, row);
  for (MentorLineRow& r : rows) {
    r.cells[4].clear();
    for (int i = 0; i < 100; ++i)
      r.cells[4] += "Nf3xe5+ ";
  }
  rows.back().cells[4] += "last";
  const std::string big = MentorLinesCopyText(rows);
  EXPECT_GT(big.size(), 40960u);
  EXPECT_EQ(big.substr(big.size() - 6), "last\r\n");
}

class MentorLinesWindowTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    dir_ = fs::temp_directory_path() / ("qv_mentor_lines_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    ASSERT_EQ(CreateAppState(dir_.string()), 1);
    SetMaxBestLinesSetting(3);
    GamePanelHooks().slotShown = [this](int slot) { return slot == kMentorLinesSlot && shown_; };
    game_ = NewGame();
    window_ = std::make_unique<MentorLinesWindow>();
    window_->resize(520, 300);
  }
  void TearDown() override {
    window_.reset();
    // A stand-in personality is not the game's to free.
    if (game_->mentor.personality == &ownEngine_) game_->mentor.personality = nullptr;
    GamePanelHooks() = PanelHooks{};
    GameFixture::TearDown();
    FreeAppState();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void SendLine(int depth, int score, const std::string& pv) {
    game_->mentor.lastLine = ThinkingLine{"", depth, score, 250, 5000, pv};
    window_->AddMentorLine();
  }
  std::vector<std::string> MovesColumn() const {
    std::vector<std::string> moves;
    for (const MentorLineRow& row : window_->Table().Rows())
      moves.push_back(row.cells[4]);
    return moves;
  }

  fs::path dir_;
  Personality ownEngine_;
  bool shown_ = true;
  GameRecord* game_ = nullptr;
  std::unique_ptr<MentorLinesWindow> window_;
};

TEST_F(MentorLinesWindowTest, TheMentorsLinesBecomeRowsReadFromTheGamesPosition) {
  game_->notationStyle = kStyleAlgebraic;
  SetNotationStyle(kStyleAlgebraic, false);
  Play(game_, "e4");
  SendLine(10, -20, "e7e5 g1f3 b8c6");
  SendLine(10, -35, "c7c5 g1f3");
  SendLine(10, 15, "a7a6");
  SendLine(9, -80, "Qd8h4");  // not legal here: nothing reads, nothing is listed
  ASSERT_EQ(window_->Table().Rows().size(), 3u);
  // Black to move: the lower score first; the moves numbered on from the game.
  EXPECT_EQ(MovesColumn(),
            (std::vector<std::string>{"1...c5 2.Nf3", "1...e5 2.Nf3 Nc6", "1...a6"}));
  const MentorLineRow& top = window_->Table().Rows().front();
  EXPECT_EQ(top.cells[0], "0:02");
  EXPECT_EQ(top.cells[1], "10/0");
  EXPECT_EQ(top.cells[2], "-0.35");
  EXPECT_EQ(top.cells[3], "5000");
  EXPECT_EQ(window_->LinesList()->topLevelItemCount(), 3);
  EXPECT_EQ(window_->LinesList()->topLevelItem(0)->text(4).toStdString(), "1...c5 2.Nf3");
  EXPECT_EQ(window_->BestLineText(), "1...c5 2.Nf3");

  // A move clears the list; a hidden or frozen window takes no lines.
  window_->OnGameEvent(kEventMovePlayed);
  EXPECT_TRUE(window_->Table().Rows().empty());
  window_->OnGameEvent(kEventJumpBegins);
  SendLine(10, 0, "e7e5");
  EXPECT_TRUE(window_->Table().Rows().empty());
  window_->OnGameEvent(kEventJumpEnded);
  SendLine(10, 0, "e7e5");
  EXPECT_EQ(window_->Table().Rows().size(), 1u);
  shown_ = false;
  SendLine(11, 0, "d7d5");
  EXPECT_EQ(window_->Table().Rows().size(), 1u);
}

TEST_F(MentorLinesWindowTest, WithOneLineEachMoveAddsASeparator) {
  SetMaxBestLinesSetting(1);
  SendLine(8, 20, "e2e4");
  SendLine(8, 25, "d2d4");
  Play(game_, "e4");
  window_->OnGameEvent(kEventMovePlayed);
  window_->OnGameEvent(kEventMoveForward);  // right after a separator: none more
  SendLine(9, -20, "e7e5");
  window_->OnGameEvent(kEventUserMovePlayed);
  std::vector<bool> separators;
  for (const MentorLineRow& row : window_->Table().Rows())
    separators.push_back(row.separator);
  EXPECT_EQ(separators, (std::vector<bool>{false, false, true, false, true}));
  EXPECT_EQ(window_->LinesList()->topLevelItem(4)->text(2).toStdString(), "----");
}

TEST_F(MentorLinesWindowTest, TheStatisticsRowFollowsTheMentorsEngine) {
  game_->mentor.lastStats = EngineStats{6100, 99, 12008, 12, 30, "e2e4 null d7d5"};
  window_->UpdateMentorStats();
  // Another engine's depth and current move are shown as they came.
  EXPECT_EQ(window_->StatsCell(0), "1:01");
  EXPECT_EQ(window_->StatsCell(1), "12008");
  EXPECT_EQ(window_->StatsCell(2), "99");
  EXPECT_EQ(window_->StatsCell(3), "12");
  EXPECT_EQ(window_->StatsCell(4), "30");
  EXPECT_EQ(window_->StatsCell(5), "e2e4 null d7d5");

  game_->mentor.personality = &ownEngine_;
  game_->mentor.kind = kEnginePlayer;
  SetNotationStyle(kStyleAlgebraic, false);
  window_->UpdateMentorStats();
  EXPECT_EQ(window_->StatsCell(1), "8/12");
  EXPECT_EQ(window_->StatsCell(5), "1.e4");  // cut before its "null"
  game_->mentor.lastStats.moveText = "zz9";
  window_->UpdateMentorStats();
  EXPECT_EQ(window_->StatsCell(5), "----");
  // A record without time leaves the row as it is.
  game_->mentor.lastStats = EngineStats{};
  window_->UpdateMentorStats();
  EXPECT_EQ(window_->StatsCell(5), "----");
  window_->ClearMentorLines();
  EXPECT_EQ(window_->StatsCell(0), "");
}

TEST_F(MentorLinesWindowTest, ARowPlaysItsFirstMoveOnlyForThePlayerToMove) {
  SendLine(10, 30, "e2e4 e7e5");
  SendLine(10, 40, "d2d4 d7d5");
  // White's side is the engine's: a row does nothing.
  game_->white.kind = kEnginePlayer;
  window_->ActivateRow(0);
  EXPECT_EQ(CurrentPly(game_), 0);
  game_->white.kind = kHumanPlayer;
  window_->ActivateRow(0);
  ASSERT_EQ(CurrentPly(game_), 1);
  EXPECT_EQ(SquareName(CurrentMove(game_)->to), "d4");  // the better line's move

  // The best line's text plays whoever is to move, if the move is legal.
  window_->ClearMentorLines();
  game_->mentor.lastLine = ThinkingLine{"", 9, -30, 100, 10, "g8f6"};
  window_->AddMentorLine();
  game_->black.kind = kEnginePlayer;
  window_->PlayBestLine();
  EXPECT_EQ(CurrentPly(game_), 2);
  window_->PlayBestLine();  // g8-f6 again: not legal now
  EXPECT_EQ(CurrentPly(game_), 2);
}

TEST_F(MentorLinesWindowTest, TheLineCountAndTheCopy) {
  window_->LineCountBox()->setValue(5);
  EXPECT_EQ(MaxBestLinesSetting(), 5);
  SendLine(10, 30, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5");
  window_->LineCountBox()->setValue(2);
  EXPECT_TRUE(window_->Table().Rows().empty());  // a new count starts afresh
  EXPECT_EQ(MaxBestLinesSetting(), 2);
  SendLine(10, 30, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 f1e1 b7b5");
  const std::string text = window_->CopyContents();
  EXPECT_EQ(text, MentorLinesCopyText(window_->Table().Rows()));
  EXPECT_NE(text.find("\r\n\t\t\t\t\t"), std::string::npos);
  EXPECT_EQ(SendAppMessage(window_.get(), WM_QV_COPYMENTORLINES, 2, 0), 0);

  EXPECT_EQ(SendAppMessage(window_.get(), WM_QV_LAYOUT, 1, 0), 0);
  EXPECT_TRUE(window_->Compact());
  EXPECT_FALSE(window_->BestLineText().empty());
  SendAppMessage(window_.get(), WM_QV_LAYOUT, 0, 0);
  EXPECT_FALSE(window_->Compact());
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A real outside mentor: stockfish through polyglot in "analyze" sends its
// lines, with XBoard mate scores, straight into the window.
TEST_F(MentorLinesWindowTest, StockfishThroughPolyglotFeedsTheLines) {
  const std::string polyglot = std::string(QV_GAMES_DIR) + "/polyglot";
  const std::string stockfish = std::string(QV_GAMES_DIR) + "/stockfish";
  for (const std::string& program : {polyglot, stockfish})
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << program << " is not installed";
  ASSERT_TRUE(CreateEngineAnswerQueue());
  TheEngineServices() = EngineServices{};
  testing::AllowImportedEngines();
  fs::create_directories(dir_ / "Data" / "Personalities");
  Personality p;
  FillDefaultPersonality(p);
  p.kind = kKindXboardEngine;
  p.pondering = 0;
  SetFieldText(p.engineProgram, polyglot);
  SetFieldText(p.engineArguments, "-noini -ec " + stockfish);
  ASSERT_TRUE(
      WritePersonalityFile((dir_ / "Data" / "Personalities" / "PeerMentor.QVP").string(), p));
  WriteProfileString(UserIniPath(), "mentor", "personality", "PeerMentor");
  MentorServices& mentor = TheMentorServices();
  mentor = MentorServices{};
  mentor.clearMentorLines = [this](GameRecord*) { window_->ClearMentorLines(); };
  mentor.addMentorLine = [this](GameRecord*) { window_->AddMentorLine(); };
  mentor.updateMentorStats = [this](GameRecord*) { window_->UpdateMentorStats(); };
  SetNotationStyle(kStyleAlgebraic, false);
  // White mates at once with Qxf7; every other line is far worse.
  GameRecord* game = game_;
  Play(game, "e4 e5 Bc4 Nc6 Qh5 Nf6");
  // Shown, the window puts the mentor to work; a new count restarts it.
  window_->show();
  ASSERT_TRUE(window_->LinesOn());
  window_->LineCountBox()->setValue(2);
  window_->LineCountBox()->setValue(3);
  EXPECT_EQ(game->mentorTaskCount, 1);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto mateShown = [&] {
    return window_->Table().Best() && window_->Table().Best()->cells[2] == "Mate01";
  };
  while (!mateShown() && std::chrono::steady_clock::now() < end) {
    DrainEngineAnswers(DispatchEngineOutput);
    PollMentorTasks();
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Hidden, it lets the mentor go.
  window_->hide();
  EXPECT_FALSE(window_->LinesOn());
  EXPECT_EQ(game->mentorTasks, 0u);
  EXPECT_EQ(game->mentor.connection, nullptr);
  ASSERT_TRUE(mateShown()) << window_->Table().Rows().size() << " rows; last line '"
                           << game->mentor.lastLine.pv << "' " << game->mentor.lastLine.score;
  EXPECT_NE(window_->BestLineText().find("Qxf7"), std::string::npos) << window_->BestLineText();
  ASSERT_FALSE(window_->Table().Rows().empty());
  EXPECT_EQ(window_->Table().Rows().front().cells[2], "Mate01");  // the deepest line is the mate
  for (const MentorLineRow& row : window_->Table().Rows()) {
    MoveRecord move = row.firstMove;
    CompleteMoveFlags(game->board, game->sideToMove, &move, 1);
    EXPECT_NE(move.flags, kMoveNotFound) << row.cells[4];
    EXPECT_EQ(row.cells[4].rfind("4.", 0), 0u) << row.cells[4];
  }
  mentor = MentorServices{};
  TheEngineServices() = EngineServices{};
  DestroyEngineAnswerQueue();
}

}  // namespace
}  // namespace qv
