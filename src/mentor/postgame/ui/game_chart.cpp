/*
 * Draws a game's move evaluations as a line chart and names the move under the mouse. The dialog
 * copies the list out of the game record and hands it to the plot. Each resize lays out the points
 * and markers afresh and renders them into a cached picture, which painting then only copies.
 * Mouse moves test the same markers, and a changed text goes by signal to the label below the
 * chart.
 */
#include "mentor/postgame/ui/game_chart.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "game/game_record.h"
#include "gui/skin/gui_skin.h"
#include "gui/skin/skin_files.h"
#include "platform/qt/modality.h"

namespace qv {

namespace {

constexpr int kPlotId = 5577;
constexpr int kPlotWidth = 520;
constexpr int kPlotHeight = 300;

// The move number of an entry: its ply when the mentor gave one, else its
// place in the list.
int MoveNumberOf(const MoveEvaluation& entry, std::size_t index) {
  // Two plies make one move: plies 7 and 8 both give 4. Without a ply, index 0 counts as ply 1 and
  // so gives move 1.
  const int ply = entry.ply > 0 ? entry.ply : static_cast<int>(index) + 1;
  return (ply + 1) / 2;
}

}  // namespace

GameChartLayout LayOutGameChart(std::span<const MoveEvaluation> list, int width, int height) {
  GameChartLayout layout;
  // Starting both at 0 keeps low <= 0 <= high, so the zero axis lies inside the plot even when one
  // side leads throughout.
  long long low = 0, high = 0;
  for (const MoveEvaluation& entry : list) {
    low = std::min<long long>(low, entry.score);
    high = std::max<long long>(high, entry.score);
  }
  // All scores 0: a range of 1 keeps the plot a flat line on the zero axis.
  const long long range = std::max<long long>(1, std::llabs(high) + std::llabs(low));
  layout.scale =
      static_cast<double>(height - 2 * kChartMarginY - kChartInner) / static_cast<double>(range);
  // The axis sits below the top by the share of the highest score. With scores from -100 to 200
  // the range is 300, and two thirds of the plot height lie above the axis.
  layout.zeroY =
      static_cast<double>(std::llabs(high)) * layout.scale + kChartMarginY + kChartInner / 2.0;
  // Returning here avoids a division by zero below; scale and zeroY are already set, so the axes
  // can still be drawn.
  if (list.empty()) return layout;
  layout.step = static_cast<double>(width - 2 * kChartMarginX - kChartInner) /
                static_cast<double>(list.size());
  double x = kChartMarginX + kChartInner / 2.0;
  for (const MoveEvaluation& entry : list) {
    // Stepping before placing puts the first point one step right of the start, and the last
    // exactly on the plot's right inner edge.
    x += layout.step;
    const QPointF point(x, layout.zeroY - entry.score * layout.scale);
    layout.points.push_back(point);
    layout.markers.emplace_back(point.x() - 4, point.y() - 4, 8, 8);
  }
  return layout;
}

QString ChartHoverText(std::span<const MoveEvaluation> list, const GameChartLayout& layout,
                       const QPointF& point) {
  // Markers share the list's indices. Where two overlap, the earlier entry answers.
  for (std::size_t i = 0; i < layout.markers.size() && i < list.size(); ++i) {
    if (!layout.markers[i].contains(point)) continue;
    const MoveEvaluation& entry = list[i];
    return QStringLiteral("%1 Move:%2 Score:%3")
        .arg(entry.colour == kWhite ? "White" : "Black")
        .arg(MoveNumberOf(entry, i))
        .arg(entry.score);
  }
  return QString::fromUtf8(kChartHelpText);
}

GameChartPlot::GameChartPlot(std::vector<MoveEvaluation> list, QWidget* parent)
    : QWidget(parent), list_(std::move(list)) {
  setObjectName(QString::number(kPlotId));
  // Without tracking, Qt sends move events only while a button is held down.
  setMouseTracking(true);
  setMinimumSize(kPlotWidth, kPlotHeight);
}

void GameChartPlot::resizeEvent(QResizeEvent*) {
  Draw();
}

void GameChartPlot::Draw() {
  // Two pixels less than the widget leave a one-pixel frame; the minimum of 1 keeps the image
  // valid at tiny sizes.
  const int w = std::max(1, width() - 2), h = std::max(1, height() - 2);
  // Laid out before the skin is checked, so hovering works even when there is no skin to draw
  // with.
  layout_ = LayOutGameChart(list_, w, h);
  std::shared_ptr<const SkinSet> skin = CurrentSkin();
  picture_ = QImage(w, h, QImage::Format_RGB32);
  if (!skin) {
    picture_.fill(palette().color(QPalette::Base));
    return;
  }
  const PanelColors& colours = skin->windows.panel;
  picture_.fill(ToQColor(colours.chartBack));
  QPainter p(&picture_);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor axis = ToQColor(colours.chartAxis);
  const double y0 = layout_.zeroY;
  p.setPen(axis);
  p.drawLine(QPointF(kChartMarginX, y0), QPointF(w - kChartMarginX, y0));
  p.drawLine(QPointF(kChartMarginX, h - kChartMarginY - kChartInner / 2.0),
             QPointF(kChartMarginX, kChartMarginY));
  p.setBrush(axis);
  p.drawPolygon(QPolygonF(
      {QPointF(w - kChartMarginX, y0), QPointF(w - 23, y0 - 4), QPointF(w - 23, y0 + 4)}));
  p.drawPolygon(
      QPolygonF({QPointF(kChartMarginX, kChartMarginY), QPointF(11, 28), QPointF(19, 28)}));
  p.drawText(QPointF(3, 3 + p.fontMetrics().ascent()), QStringLiteral("Score"));
  p.drawText(QPointF(w - 50, y0 + 5 + p.fontMetrics().ascent()), QStringLiteral("Moves"));

  // One polyline per side from the origin, in the side's colour.
  for (const int side : {kWhite, kBlack}) {
    const QColor colour = ToQColor(side == kWhite ? colours.chartWhite : colours.chartBlack);
    QPolygonF line;
    line << QPointF(kChartMarginX, y0);
    // Skipping the other side's entries keeps each point at its place in the whole list, so the
    // two lines interleave along the axis.
    for (std::size_t i = 0; i < list_.size(); ++i)
      if (list_[i].colour == side) line << layout_.points[i];
    p.setPen(QPen(colour, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(line);
  }
  // Drawn after both lines so that the squares lie on top of them.
  for (std::size_t i = 0; i < list_.size(); ++i) {
    const QColor colour =
        ToQColor(list_[i].colour == kWhite ? colours.chartWhite : colours.chartBlack);
    // The other side's colour rims the marker so that both read on any ground.
    const QColor rim =
        ToQColor(list_[i].colour == kWhite ? colours.chartBlack : colours.chartWhite);
    p.setPen(QPen(rim, 1));
    p.setBrush(colour);
    p.drawRect(layout_.markers[i]);
  }
}

void GameChartPlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Mid));
  if (!picture_.isNull()) p.drawImage(QPoint(1, 1), picture_);
}

void GameChartPlot::mouseMoveEvent(QMouseEvent* event) {
  // The picture is painted at (1, 1), so the mouse position is shifted back into its coordinates.
  const QString text = ChartHoverText(list_, layout_, event->position() - QPointF(1, 1));
  if (text == hover_) return;
  hover_ = text;
  Q_EMIT hoverTextChanged(text);
}

GameChartDialog::GameChartDialog(GameRecord* game, QWidget* owner) : QDialog(owner) {
  setObjectName("239");
  setWindowTitle("Game Chart");
  std::vector<MoveEvaluation> list;
  // A missing game or list leaves the chart empty, with axes only.
  if (game != nullptr && game->pgaList != nullptr) list = *game->pgaList;
  auto* layout = new QVBoxLayout(this);
  plot_ = new GameChartPlot(std::move(list), this);
  layout->addWidget(plot_, 1);
  line_ = new QLabel(QString::fromUtf8(kChartHelpText), this);
  line_->setObjectName("-1");
  layout->addWidget(line_);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName("2");
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(close);
  layout->addLayout(row);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(plot_, &GameChartPlot::hoverTextChanged, line_, &QLabel::setText);
}

void ShowGameChart(GameRecord* game, QWidget* owner) {
  GameChartDialog dialog(game, owner);
  RunModalDialog(&dialog, false);
}

}  // namespace qv
