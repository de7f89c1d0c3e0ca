// The Current Situation Report: its advice page lists every legal move with
// the coach's word on it, a double click plays one move per refresh, the
// database page says why it has nothing, and a tablebase value becomes a
// note at the end of the line.
#include "mentor/ui/coach/coach_report.h"

#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "../../../game/game_fixture.h"
#include "../../../gui/qt_test_app.h"
#include "mentor/commentary/explanations.h"

namespace qv {
namespace {

class CoachReportTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    report_.show();
  }

  // Reports the game as a new game does.
  void Report(GameRecord* game) { report_.OnGameEvent(kEventGameReplaced, game); }

  // A double click on the advice line of a move given as "e2e4".
  void DoubleClick(const char* move) {
    const int index = FindMoveByText(move);
    ASSERT_GE(index, 0) << move;
    QListWidget* list = report_.AdviceList();
    QListWidgetItem* item = list->item(index);
    ASSERT_NE(item, nullptr);
    list->scrollToItem(item);
    // As the system delivers a double click: a click, then the second press.
    const QPoint at = list->visualItemRect(item).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }

  CoachReport report_{nullptr};
};

TEST_F(CoachReportTest, EveryLegalMoveGetsItsLine) {
  GameRecord* game = NewGame();
  Report(game);
  ASSERT_TRUE(report_.Computed());
  EXPECT_EQ(report_.LegalMoveCount(), 20);
  ASSERT_EQ(report_.AdviceList()->count(), 20);
  for (int i = 0; i < 20; ++i) {
    const QString line = report_.AdviceList()->item(i)->text();
    EXPECT_TRUE(line.startsWith(' ')) << line.toStdString();
    EXPECT_TRUE(line.contains('\t')) << line.toStdString();
  }
}

TEST_F(CoachReportTest, APositionWithoutLegalMovesLeavesBothPagesEmpty) {
  for (const char* fen : {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",     // stalemate
                          "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"}) {  // mate
    GameRecord* game = NewGame(kPlainGame, fen);
    Report(game);
    EXPECT_TRUE(report_.Computed()) << fen;
    EXPECT_EQ(report_.LegalMoveCount(), 0) << fen;
    EXPECT_EQ(report_.AdviceList()->count(), 0) << fen;
    report_.SelectPage(1);
    EXPECT_EQ(report_.DatabaseList()->topLevelItemCount(), 0) << fen;
    EXPECT_EQ(report_.PlayReportMove(0), 0) << fen;
    report_.SelectPage(0);
  }
}

TEST_F(CoachReportTest, AMoveIsPlayedOncePerRefreshAndASecondDoubleClickBeeps) {
  GameRecord* game = NewGame();
  Report(game);
  DoubleClick("e2e4");
  EXPECT_EQ(CurrentPly(game), 1);
  EXPECT_EQ(report_.Beeps(), 0);
  // The report has not heard of the move yet: its lines are those of the
  // position before it, and nothing more is played from them.
  DoubleClick("d2d4");
  EXPECT_EQ(CurrentPly(game), 1);
  EXPECT_EQ(report_.Beeps(), 1);

  // The move's event refreshes the report: Black's moves, playable once.
  report_.OnGameEvent(kEventMovePlayed, game);
  EXPECT_EQ(report_.LegalMoveCount(), 20);
  DoubleClick("e7e5");
  EXPECT_EQ(CurrentPly(game), 2);
  EXPECT_EQ(report_.Beeps(), 1);
}

TEST_F(CoachReportTest, RefusedMovesBeep) {
  GameRecord* game = NewGame();
  Report(game);
  EXPECT_EQ(report_.PlayReportMove(0xFFFF), -1);  // asks nothing
  EXPECT_EQ(report_.Beeps(), 0);
  for (int index : {-1, 20, 1000}) {
    EXPECT_EQ(report_.PlayReportMove(index), 0) << index;
  }
  // With the computer to move, and in a finished game.
  game->white.kind = kEnginePlayer;
  EXPECT_EQ(report_.PlayReportMove(0), 0);
  game->white.kind = kHumanPlayer;
  game->result = kWhiteResigned;
  EXPECT_EQ(report_.PlayReportMove(0), 0);
  EXPECT_EQ(report_.Beeps(), 5);
  EXPECT_EQ(CurrentPly(game), 0);
}

TEST_F(CoachReportTest, TheReportIsComputedOnlyWhileShownAndNotForScriptedGames) {
  GameRecord* game = NewGame();
  report_.hide();
  Report(game);
  EXPECT_FALSE(report_.Computed());
  EXPECT_EQ(report_.AdviceList()->count(), 0);
  report_.show();
  EXPECT_TRUE(report_.Computed());
  EXPECT_EQ(report_.AdviceList()->count(), 20);

  // Between the two events of a jump the report stays as it is.
  report_.OnGameEvent(kEventJumpBegins, game);
  report_.OnGameEvent(kEventMovePlayed, game);
  EXPECT_EQ(report_.AdviceList()->count(), 20);
  EXPECT_TRUE(report_.Computed());

  for (std::uint32_t flag : {kScriptedGame, kDrillGame, kCurriculumDrillGame, kLessonPlayerGame}) {
    game->flags = kPlainGame | flag;
    report_.OnGameEvent(kEventJumpEnded, game);
    EXPECT_FALSE(report_.Computed()) << flag;
    EXPECT_EQ(report_.AdviceList()->count(), 0) << flag;
  }
}

TEST_F(CoachReportTest, TheDatabasePageSaysThatNoDatabaseIsOpenAndAsksOncePerRefresh) {
  GameRecord* game = NewGame();
  Report(game);
  EXPECT_EQ(report_.DatabaseList()->topLevelItemCount(), 0);  // not asked while hidden
  report_.Tabs()->setCurrentIndex(1);
  QTreeWidget* list = report_.DatabaseList();
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_EQ(list->topLevelItem(0)->text(0), "");
  EXPECT_EQ(list->topLevelItem(0)->text(1), "No database is open.");
  // Its row plays nothing.
  Q_EMIT list->itemActivated(list->topLevelItem(0), 0);
  EXPECT_EQ(CurrentPly(game), 0);
  report_.Tabs()->setCurrentIndex(0);
  report_.Tabs()->setCurrentIndex(1);
  EXPECT_EQ(list->topLevelItemCount(), 1);
}

TEST(TablebaseNote, CountsTheMatesMovesFromTheMoveListed) {
  const struct {
    int value;
    int mover;
    const char* note;
  } kCases[] = {
      {0, kWhite, "Game is Drawn"},
      {0, kBlack, "Game is Drawn"},
      // The side to move after the move, the mover's opponent, mates.
      {9999, kWhite, "Black Mates in 1"},
      {9997, kBlack, "White Mates in 2"},
      // The side to move after the move is mated: the mover's own mate,
      // counted with the move listed.
      {-9998, kWhite, "White Mates in 2"},
      {-9998, kBlack, "Black Mates in 2"},
      {-9996, kBlack, "Black Mates in 3"},
      {-9100, kWhite, "White Mates in 451"},
      // Values that are neither a draw nor a mate say nothing.
      {9099, kWhite, ""},
      {-9099, kBlack, ""},
      {10000, kWhite, ""},
      {125, kBlack, ""},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(TablebaseNote(c.value, c.mover), c.note) << c.value << " " << c.mover;
}

}  // namespace
}  // namespace qv
