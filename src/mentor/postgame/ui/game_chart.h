// The Game Chart (dialog 239): the mentor's score after every move of the
// game as two polylines, White's and Black's, over a zero line, with a marker
// on every score; the line under the plot reads the score under the mouse.
// Colours come from the skin's chart colours; without a skin the plot stays
// empty.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <span>
#include <vector>

#include "game/game_record.h"

class QLabel;

namespace qv {

// The plot's layout in a picture of width x height pixels.
struct GameChartLayout {
  double zeroY = 0;  // the zero line
  double scale = 0;  // pixels per centipawn
  double step = 0;   // pixels per score
  std::vector<QPointF> points;
  std::vector<QRectF> markers;  // 8 x 8 around each point, in list order
};
inline constexpr int kChartMarginX = 15;
inline constexpr int kChartMarginY = 20;
inline constexpr int kChartInner = 8;

GameChartLayout LayOutGameChart(std::span<const MoveEvaluation> list, int width, int height);

// The line under the plot for a point of the picture: the score of the first
// marker that holds it, else the help text.
QString ChartHoverText(std::span<const MoveEvaluation> list, const GameChartLayout& layout,
                       const QPointF& point);
inline constexpr const char* kChartHelpText =
    "Move the mouse over the graphic's vertices to read the numerical values.";

// Control 5577: the picture, drawn once, and the hover.
class GameChartPlot : public QWidget {
  Q_OBJECT

 public:
  GameChartPlot(std::vector<MoveEvaluation> list, QWidget* parent);
  const QImage& Picture() const { return picture_; }
  const GameChartLayout& Layout() const { return layout_; }

 Q_SIGNALS:
  void hoverTextChanged(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void Draw();

  std::vector<MoveEvaluation> list_;
  QImage picture_;
  GameChartLayout layout_;
  QString hover_;
};

class GameChartDialog : public QDialog {
  Q_OBJECT

 public:
  GameChartDialog(GameRecord* game, QWidget* owner);
  GameChartPlot* Plot() const { return plot_; }
  QLabel* HoverLine() const { return line_; }

 private:
  GameChartPlot* plot_ = nullptr;
  QLabel* line_ = nullptr;
};

// Runs the chart of the game modally.
void ShowGameChart(GameRecord* game, QWidget* owner);

}  // namespace qv
