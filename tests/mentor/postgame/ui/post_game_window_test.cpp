// The Post Game Analysis window and its game chart.
#include "mentor/postgame/ui/post_game_window.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "../../../gui/qt_test_app.h"
#include "../postgame_fixture.h"
#include "mentor/postgame/ui/game_chart.h"

namespace qv::testing {
namespace {

std::vector<MoveEvaluation> Scores(std::initializer_list<int> scores) {
  std::vector<MoveEvaluation> list;
  int ply = 0;
  for (const int s : scores) {
    ++ply;
    list.push_back({ply, ply % 2 == 1 ? kWhite : kBlack, s});
  }
  return list;
}

constexpr int kWidth = 400, kHeight = 248;  // 200 pixels of scores between the margins
constexpr double kTop = kChartMarginY + kChartInner / 2.0;
constexpr double kBottom = kHeight - kChartMarginY - kChartInner / 2.0;

TEST(GameChart, ZeroLineSitsWhereTheScoresLeaveRoom) {
  const struct {
    const char* what;
    std::vector<MoveEvaluation> list;
    double zeroY;
  } cases[] = {
      {"all at or above 0", Scores({0, 300, 50, 100}), kBottom},
      {"all at or below 0", Scores({-10, -300, 0}), kTop},
      {"all 0: a flat line", Scores({0, 0, 0}), kTop},
      {"both ways", Scores({150, -50}), kTop + 150},  // 200 pixels for 200 centipawns
      {"no scores", {}, kTop},
  };
  for (const auto& c : cases) {
    const GameChartLayout layout = LayOutGameChart(c.list, kWidth, kHeight);
    EXPECT_DOUBLE_EQ(layout.zeroY, c.zeroY) << c.what;
    ASSERT_EQ(layout.points.size(), c.list.size()) << c.what;
    for (std::size_t i = 0; i < c.list.size(); ++i) {
      const double y = layout.points[i].y();
      EXPECT_GE(y, kTop - 1e-9) << c.what;
      EXPECT_LE(y, kBottom + 1e-9) << c.what;
      EXPECT_DOUBLE_EQ(y, c.zeroY - c.list[i].score * layout.scale) << c.what;
    }
  }
  // All 0: every point lies on the zero line.
  for (const QPointF& p : LayOutGameChart(Scores({0, 0}), kWidth, kHeight).points)
    EXPECT_DOUBLE_EQ(p.y(), kTop);
}

TEST(GameChart, OneScoreTakesTheWholeWidthAsOneStep) {
  const GameChartLayout layout = LayOutGameChart(Scores({40}), kWidth, kHeight);
  EXPECT_DOUBLE_EQ(layout.step, kWidth - 2 * kChartMarginX - kChartInner);
  EXPECT_DOUBLE_EQ(layout.points[0].x(), kWidth - kChartMarginX - kChartInner / 2.0);
  EXPECT_EQ(layout.markers[0], QRectF(layout.points[0] - QPointF(4, 4), QSizeF(8, 8)));
}

TEST(GameChart, HoverReadsTheMarkerUnderTheMouse) {
  const auto list = Scores({10, -20, 30, 0});
  const GameChartLayout layout = LayOutGameChart(list, kWidth, kHeight);
  EXPECT_EQ(ChartHoverText(list, layout, layout.points[1] + QPointF(3, -3)).toStdString(),
            "Black Move:1 Score:-20");
  EXPECT_EQ(ChartHoverText(list, layout, layout.points[2]).toStdString(), "White Move:2 Score:30");
  // Along the zero line between two markers: the help text, not a stale value.
  const QPointF between((layout.points[2].x() + layout.points[3].x()) / 2, layout.zeroY);
  EXPECT_EQ(ChartHoverText(list, layout, between).toStdString(), kChartHelpText);
}

TEST(GameChart, TheLineUnderThePlotFollowsTheMouse) {
  GameRecord game;
  game.pgaList = std::make_unique<std::vector<MoveEvaluation>>(Scores({10, -20, 30}));
  GameChartDialog dialog(&game, nullptr);
  dialog.resize(600, 400);
  dialog.show();
  QApplication::processEvents();
  GameChartPlot* plot = dialog.Plot();
  const QPointF onMarker = plot->Layout().points[2] + QPointF(1, 1);
  QMouseEvent move(QEvent::MouseMove, onMarker, plot->mapToGlobal(onMarker), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(plot, &move);
  EXPECT_EQ(dialog.HoverLine()->text().toStdString(), "White Move:2 Score:30");
  const QPointF away(2, 2);
  QMouseEvent leave(QEvent::MouseMove, away, plot->mapToGlobal(away), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(plot, &leave);
  EXPECT_EQ(dialog.HoverLine()->text().toStdString(), kChartHelpText);
  EXPECT_EQ(plot->Picture().size(), plot->size() - QSize(2, 2));
}

using PostGameWindowTest = PostGameFixture;

TEST_F(PostGameWindowTest, OneWindowWithTheReportAndItsButtons) {
  GameRecord* game = UserGame("Alice", "Pellam");
  game->black.rating = 1300;
  *game->pgaList = Scores({20, 10, 300, 310, 500, 480});
  game->result = kBlackCheckmated;
  UserRecord user = User("Alice", 1290);
  std::string suggestion = "stale";

  // A room without candidates: no suggestion, so no button to play it.
  PostGameAnalysisWindow* first =
      ShowPostGameAnalysis(game, &user, 1, 0, suggestion, false, std::string());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(suggestion, "");
  EXPECT_FALSE(first->PlayButton()->isEnabled());
  EXPECT_TRUE(first->Report()->isReadOnly());
  const std::string text = first->Report()->toPlainText().toStdString();
  EXPECT_EQ(text.rfind("White wins!\n", 0), 0u) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos);

  // A draw suggests the same opponent again; the window replaces the first.
  game->result = kDrawRepetition;
  PostGameAnalysisWindow* second =
      ShowPostGameAnalysis(game, &user, 2, 0, suggestion, false, std::string());
  ASSERT_NE(second, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(suggestion, "Pellam");
  EXPECT_TRUE(second->PlayButton()->isEnabled());
  EXPECT_EQ(PostGameAnalysisWindowNow(), second);
  EXPECT_EQ(QApplication::topLevelWidgets().count(first), 0);

  ClosePostGameAnalysis();
  QApplication::processEvents();
  EXPECT_EQ(PostGameAnalysisWindowNow(), nullptr);
}

TEST_F(PostGameWindowTest, NoWindowForAGameWithoutScores) {
  GameRecord* game = UserGame("Alice", "Pellam");
  UserRecord user = User("Alice", 1290);
  std::string suggestion;
  EXPECT_EQ(ShowPostGameAnalysis(game, &user, 1, 0, suggestion, false, std::string()), nullptr);
  EXPECT_EQ(PostGameAnalysisWindowNow(), nullptr);
}

}  // namespace
}  // namespace qv::testing
