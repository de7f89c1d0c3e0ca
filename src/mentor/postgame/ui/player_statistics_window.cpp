/*
 * Shows a user's recorded games as three pictures and three lists in one dialog, with a second
 * dialog for the games against one opponent. LoadStatistics reads the file, draws the pictures of
 * the fixed filters ahead and builds the tallies. After that a chosen page goes through SelectPage
 * to SelectFilter, which shows a ready picture or refills a list. The Custom filter gets its
 * picture or counts when Update accepts a range. rated_ and the opponent dialog's rows_ point into
 * records_, so records_ must stay unchanged while they are in use.
 */
#include "mentor/postgame/ui/player_statistics_window.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "app/app_state.h"
#include "app/text_table.h"
#include "app/users.h"
#include "board/board_set_chooser.h"
#include "game/game_result.h"
#include "gui/skin/gui_skin.h"
#include "gui/skin/skin_files.h"
#include "gui/skin/skin_style.h"
#include "mentor/postgame/postgame_services.h"
#include "platform/gui_thread.h"
#include "platform/qt/modality.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

constexpr int kChartWidth = 600;
constexpr int kChartHeight = 400;
constexpr ChartMargins kRatingMargins{40, 30, 64, 66};
constexpr ChartMargins kResultsMargins{60, 70, 60, 50};
constexpr ChartMargins kColourMargins{60, 60, 60, 60};
// Both radio tables are indexed by the filter number, which is also the index into radios_ and the
// last part of a picture's place in charts_. An entry moved here would put a text on the wrong
// filter.
constexpr int kRadioIds[kStatisticsFilterCount] = {5584, 5585, 5586, 5587, 5588, 5595};
constexpr const char* kRadioTexts[kStatisticsFilterCount] = {" All games",      " Last 500 games",
                                                             " Last 100 games", " Last 50 games",
                                                             " Last 10 games",  " Custom"};

// Holds the function that is handed a dialog in place of a modal run. It is empty until
// SetPlayerStatisticsDriver fills it, and the two places that open a dialog test it first.
std::function<void(QDialog&)>& Driver() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::function<void(QDialog&)> driver;
  return driver;
}

QString Text(int id) {
  return QString::fromStdString(LoadText(id));
}

// Builds a list whose object name is the control number. Qt's own sorting stays off: the header
// only reports clicks and shows an arrow, and the dialogs sort their rows before they fill the
// list. Row numbers therefore match the order in which the items were added.
QTreeWidget* MakeList(QWidget* parent, int id,
                      const std::vector<std::pair<QString, int>>& columns) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(QString::number(id));
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setColumnCount(static_cast<int>(columns.size()));
  QStringList headers;
  for (const auto& [text, width] : columns)
    headers << text;
  list->setHeaderLabels(headers);
  for (int i = 0; i < static_cast<int>(columns.size()); ++i)
    list->setColumnWidth(i, columns[static_cast<size_t>(i)].second);
  list->header()->setSectionsClickable(true);
  list->header()->setSortIndicatorShown(true);
  return list;
}

// Moves the arrow to the order the dialog has already applied to its rows; it sorts nothing
// itself.
void ShowSortArrow(QTreeWidget* list, int column, bool ascending) {
  list->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// The bar of one count: the box, its label and count below, its share above.
void DrawBar(QPainter& p, int left, int bottom, int height, int width, int count, int total,
             const QString& label, const QColor& textColour) {
  // The box uses the pen and brush the caller has set. The pen is then changed for the texts and
  // not put back, so a caller must set its border pen again before the next bar.
  p.drawRect(left, bottom - height, width, height);
  p.setPen(textColour);
  const QFontMetrics metrics = p.fontMetrics();
  const int c = left + width / 2;
  const int line = metrics.height();
  const auto centred = [&](int y, const QString& text) {
    p.drawText(QRect(c - 60, y, 120, line), Qt::AlignHCenter | Qt::AlignTop, text);
  };
  centred(bottom + 5, label);
  centred(bottom + 5 + line, QString::number(count));
  // With no games the share stays at this text, which avoids a division by zero. Otherwise 1 of 3
  // games gives 33.33%.
  char share[32] = "0.0%";
  if (total > 0) std::snprintf(share, sizeof share, "%2.02f%%", count * 100.0 / total);
  centred(bottom - height - line, share);
}

QImage Background(int w, int h, const StatisticsColours& c) {
  // A size below one pixel would give a null image that cannot be painted on. The fill is needed
  // because a new QImage holds undefined pixels.
  QImage image(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  image.fill(c.back);
  return image;
}

void Arrowhead(QPainter& p, QPointF a, QPointF b, QPointF tip) {
  const QPointF points[3] = {a, b, tip};
  p.drawPolygon(points, 3);
}

}  // namespace

// Copies the statistics colours of the current skin. The shared pointer keeps the skin alive
// during the copy, and without a skin the defaults of StatisticsColours are returned.
StatisticsColours CurrentStatisticsColours() {
  StatisticsColours c;
  std::shared_ptr<const SkinSet> skin = CurrentSkin();
  if (!skin) return c;
  const PanelColors& s = skin->windows.panel;
  c.text1 = ToQColor(s.statsText1);
  c.text2 = ToQColor(s.statsText2);
  c.barBorder = ToQColor(s.statsBarBorder);
  c.back = ToQColor(s.statsBack);
  c.win = ToQColor(s.statsWin);
  c.draw = ToQColor(s.statsDraw);
  c.loss = ToQColor(s.statsLoss);
  return c;
}

// Plots the rating after each game from first to last, both counted from 0 and both included. The
// range may reach past the list: it is cut to the list before anything is read, and a range with
// nothing left gives the plain background.
QImage DrawRatingChart(const std::vector<const PostGameRecord*>& rated, int first, int last, int w,
                       int h, ChartMargins m, const StatisticsColours& c) {
  QImage image = Background(w, h, c);
  const int count = static_cast<int>(rated.size());
  if (count == 0) return image;
  // One game has no span: it gets the whole width.
  const int span = last - first;
  // The games sit at the ends of the spans, so 50 games have 49 spans: an inner width of 490
  // pixels gives 10 per game and puts the last game on the right margin. The division drops the
  // remainder, which keeps the ticks on whole pixels.
  const int perGame = span > 0 ? (w - m.left - m.right) / span : (w - m.left - m.right);
  first = std::max(first, 0);
  last = std::min(last, count - 1);
  if (last < first) return image;
  QPainter p(&image);
  p.setPen(c.text1);
  p.setBrush(c.text1);
  const int axisY = h - m.bottom;
  p.drawLine(m.left, axisY, w - 30, axisY);
  Arrowhead(p, QPointF(w - 30, axisY - 4), QPointF(w - 30, axisY + 4), QPointF(w - 20, axisY));
  p.drawLine(m.left, 30, m.left, axisY);
  Arrowhead(p, QPointF(m.left - 4, 30), QPointF(m.left + 4, 30), QPointF(m.left, 20));
  p.setBrush(Qt::NoBrush);

  const QFontMetrics metrics = p.fontMetrics();
  // One digit more than the last index has, so that the labels keep a distance and the number
  // still fits when index 99 is shown as game 100.
  const QString widest = QString(QString::number(last).size() + 1, '9');
  const int step = RatingLabelStep(perGame, metrics.horizontalAdvance(widest));
  // Finds the first multiple of step to label, in game numbers that count from 1. With step 10 and
  // first 44, which is game 45, it is 50, five games right of the axis. With first 49 the formula
  // gives 60, and the next line takes it back to 50, which belongs on the axis itself.
  int g = ((first + 1) / step + 1) * step;
  if (first != 0 && first < g - step) g -= step;
  int x = m.left + (g - first - 1) * perGame;
  // A single game has no distance between ticks, so the loop is left out for it.
  if (first != last) {
    while (x <= w - m.right && g <= last + 1) {
      p.drawLine(x, axisY - 2, x, axisY + 3);
      const QString label = QString::number(g);
      const int tw = metrics.horizontalAdvance(label);
      p.drawText(x - tw / 2, axisY + 3 + metrics.ascent(), label);
      x += step * perGame;
      g += step;
    }
  }
  // Game 1 gets its label here because the loop starts at a later multiple: at 2 for step 1, at 5
  // for step 5.
  if (first == 0) p.drawText(m.left, axisY + 3 + metrics.ascent(), "1");
  p.drawText(m.left, 3 + metrics.ascent(), Text(65));
  p.drawText(w - 27, axisY + 5 + metrics.ascent(), Text(76));

  int lowest = rated[static_cast<size_t>(first)]->ratingAfter;
  int highest = lowest;
  for (int i = first; i <= last; ++i) {
    lowest = std::min(lowest, rated[static_cast<size_t>(i)]->ratingAfter);
    highest = std::max(highest, rated[static_cast<size_t>(i)]->ratingAfter);
  }
  const auto rightAligned = [&](int y, int value) {
    const QString text = QString::number(value);
    p.drawText(m.left - 2 - metrics.horizontalAdvance(text), y + metrics.ascent(), text);
  };
  // Equal ratings, or a single game, would make the scale divide by zero, so they are drawn as one
  // level line with one number.
  if (highest > lowest) {
    // The lowest rating lies 10 pixels above the axis and the highest at the top margin. With 270
    // pixels between the margins and ratings from 1200 to 1400 the scale is 260 / 200 = 1.3, so
    // 1300 lies 130 pixels above the lower dashed line.
    const double scale = static_cast<double>(h - m.bottom - m.top - 10) / (highest - lowest);
    const int minY = h - m.bottom - 10;
    const int maxY = static_cast<int>(minY - (highest - lowest) * scale);
    QPen dashed(c.text1, 1, Qt::DashLine);
    p.setPen(dashed);
    p.drawLine(m.left, minY, w - 30, minY);
    p.drawLine(m.left, maxY, w - 30, maxY);
    p.setPen(c.text1);
    rightAligned(minY - 8, lowest);
    rightAligned(maxY - 8, highest);
    QPolygonF line;
    for (int i = first; i <= last; ++i)
      line << QPointF(m.left + (i - first) * perGame,
                      minY - (rated[static_cast<size_t>(i)]->ratingAfter - lowest) * scale);
    p.setPen(QPen(c.text1, 2));
    p.drawPolyline(line);
  } else {
    const int y = m.bottom + (h - m.bottom - m.top) / 2;
    p.setPen(QPen(c.text1, 2));
    p.drawLine(m.left, y, w - 30, y);
    p.setPen(c.text1);
    rightAligned(y - metrics.ascent() / 2, lowest);
  }
  return image;
}

// Counts the results of the range in two groups, casual games on the left and rated games on the
// right, and draws three bars for each. Both groups share one scale, so their heights can be
// compared, while the percentages refer to the group's own total.
QImage DrawResultsChart(const std::vector<PostGameRecord>& records, int first, int last, int w,
                        int h, ChartMargins m, const StatisticsColours& c) {
  QImage image = Background(w, h, c);
  // Wins, draws, losses of unrated and of rated games.
  int counts[2][3] = {};
  last = std::min(last, static_cast<int>(records.size()) - 1);
  for (int i = std::max(first, 0); i <= last; ++i) {
    const PostGameRecord& r = records[static_cast<size_t>(i)];
    // The casual flag is tested first and decides alone. A game that is neither casual nor rated
    // gets -1 and is left out of both groups.
    const int group = (r.flags & kCasualGameFlag) != 0 ? 0 : (IsRatedRecord(r) ? 1 : -1);
    if (group < 0) continue;
    // Outcome 1 is a win and 2 a draw; any other value counts as a loss.
    const int slot = r.outcome == 1 ? 0 : (r.outcome == 2 ? 1 : 2);
    ++counts[group][slot];
  }
  int largest = 0;
  for (const auto& group : counts)
    for (int n : group)
      largest = std::max(largest, n);
  // The largest count fills the height between the margins: with 280 pixels and a largest count of
  // 8, one game is 35 pixels high and 2 games are 70. Without games the scale stays 0 and the bars
  // are flat.
  const double scale = largest > 0 ? static_cast<double>(h - m.bottom - m.top) / largest : 0.0;
  QPainter p(&image);
  p.setPen(c.barBorder);
  // Each half holds three bars of 50 pixels with a gap on either side. An inner width of 480 gives
  // (240 - 150) / 2 = 45, so the groups start 45 and 3 * 45 + 150 = 285 pixels from the left
  // margin.
  const int gap = ((w - m.left - m.right) / 2 - 150) / 2;
  const QColor fills[3] = {c.win, c.draw, c.loss};
  // In the order of the slots: win, draw, loss. The text numbers therefore do not ascend.
  const int labels[3] = {582, 584, 583};
  for (int group = 0; group < 2; ++group) {
    const int total = counts[group][0] + counts[group][1] + counts[group][2];
    int x = group == 0 ? m.left + gap : m.left + 3 * gap + 150;
    for (int k = 0; k < 3; ++k) {
      p.setBrush(fills[k]);
      p.setPen(c.barBorder);
      DrawBar(p, x, h - m.bottom, static_cast<int>(counts[group][k] * scale), 50, counts[group][k],
              total, Text(labels[k]), c.text1);
      x += 50;
    }
  }
  p.setPen(c.text1);
  const QFontMetrics metrics = p.fontMetrics();
  // A quarter of the inner width from either margin is the middle of that half, where the group's
  // title is centred.
  const int quarter = (w - m.left - m.right) / 4;
  const int y = h - (m.bottom - metrics.height()) / 2;
  const auto title = [&](int centre, int id) {
    const QString text = Text(id);
    p.drawText(centre - metrics.horizontalAdvance(text) / 2, y, text);
  };
  title(m.left + quarter, 59947);
  title(w - m.right - quarter, 573);
  return image;
}

// Counts the results by the side the user played and draws a white and a black bar for wins, draws
// and losses. Unlike the results chart it takes each game of the range, rated or not, and the six
// percentages share the total of all those games.
QImage DrawColourChart(const std::vector<PostGameRecord>& records, int first, int last, int w,
                       int h, ChartMargins m, const StatisticsColours& c) {
  QImage image = Background(w, h, c);
  int counts[3][2] = {};  // wins, draws, losses; White, Black
  int games = 0;
  last = std::min(last, static_cast<int>(records.size()) - 1);
  for (int i = std::max(first, 0); i <= last; ++i) {
    const PostGameRecord& r = records[static_cast<size_t>(i)];
    const int slot = r.outcome == 1 ? 0 : (r.outcome == 2 ? 1 : 2);
    ++counts[slot][r.userSide == kBlack ? 1 : 0];
    ++games;
  }
  int largest = 0;
  for (const auto& group : counts)
    largest = std::max({largest, group[0], group[1]});
  const double scale = largest > 0 ? static_cast<double>(h - m.bottom - m.top) / largest : 0.0;
  QPainter p(&image);
  // Three pairs of 60-pixel bars take 360 pixels and leave four equal gaps. An inner width of 480
  // gives gaps of 30, so the pairs start 30, 180 and 330 pixels from the left margin.
  const int gap = (w - m.left - m.right - 360) / 4;
  const int labels[3] = {582, 584, 583};
  int x = m.left + gap;
  for (int k = 0; k < 3; ++k) {
    for (int colour = 0; colour < 2; ++colour) {
      p.setBrush(colour == 0 ? Qt::white : Qt::black);
      // The outline and the texts swap their two colours between the white and the black bar.
      p.setPen(colour == 0 ? c.text2 : c.text1);
      const int n = counts[k][colour];
      p.save();
      DrawBar(p, x + 60 * colour, h - m.bottom, static_cast<int>(n * scale), 60, n, games,
              Text(labels[k]), colour == 0 ? c.text1 : c.text2);
      p.restore();
    }
    x += 120 + gap;
  }
  return image;
}

// --- the dialog ---

PlayerStatisticsDialog::PlayerStatisticsDialog(QWidget* owner, const std::string& path)
    : QDialog(owner), colours_(CurrentStatisticsColours()) {
  setObjectName("240");
  setWindowTitle("Player Statistics");
  auto* layout = new QHBoxLayout(this);
  tree_ = new QTreeWidget(this);
  tree_->setObjectName("5583");
  tree_->setHeaderHidden(true);
  tree_->setFrameShape(QFrame::StyledPanel);
  tree_->setFixedWidth(170);
  layout->addWidget(tree_);
  // The second number of an item is the page it opens. Group rows are inserted with 0, which the
  // handler of currentItemChanged ignores, so a click on a heading leaves the page as it is.
  const struct {
    int group;
    std::vector<std::pair<int, int>> items;  // text, page
  } kGroups[] = {{59875, {{59876, kPageRatingChart}, {59910, kPageGamesList}}},
                 {59878, {{59879, kPageResults}, {59880, kPageColours}, {59882, kPageOpenings}}},
                 {59886, {{59887, kPageOpponents}}}};
  QTreeWidgetItem* chartItem = nullptr;
  for (const auto& g : kGroups) {
    QTreeWidgetItem* group = TreeInsertItem(tree_, LoadText(g.group), nullptr, nullptr, 0);
    for (const auto& [text, page] : g.items) {
      QTreeWidgetItem* item = TreeInsertItem(tree_, LoadText(text), nullptr, group, page);
      if (page == kPageRatingChart) chartItem = item;
    }
    group->setExpanded(true);
  }

  auto* right = new QVBoxLayout;
  layout->addLayout(right);
  auto* area = new QWidget(this);
  area->setFixedSize(kChartWidth, kChartHeight);
  right->addWidget(area);
  chart_ = new QLabel(area);
  chart_->setObjectName("5577");
  chart_->setGeometry(0, 0, kChartWidth, kChartHeight);
  chart_->setFrameShape(QFrame::Box);
  chart_->setAlignment(Qt::AlignCenter);
  // The box frame takes one pixel on each side, so pictures of 598 x 398 fill the label exactly.
  chartSize_ = QSize(kChartWidth - 2, kChartHeight - 2);
  games_ =
      MakeList(area, 5593, {{Text(10109), 120}, {"VS", 211}, {Text(10111), 78}, {Text(65), 100}});
  openings_ = MakeList(area, 5594, {{"Counter", 74}, {"Name", 344}, {"Frequency", 90}});
  opponents_ = MakeList(
      area, 5596, {{"Name", 228}, {"W/D/L", 54}, {"Total Games", 104}, {"Last game date", 121}});
  for (QTreeWidget* list : {games_, openings_, opponents_}) {
    list->setGeometry(0, 0, kChartWidth, kChartHeight);
    list->hide();
  }
  auto* radios = new QGridLayout;
  right->addLayout(radios);
  for (int i = 0; i < kStatisticsFilterCount; ++i) {
    radios_[static_cast<size_t>(i)] = new QRadioButton(kRadioTexts[i], this);
    radios_[static_cast<size_t>(i)]->setObjectName(QString::number(kRadioIds[i]));
    radios->addWidget(radios_[static_cast<size_t>(i)], i / 3, i % 3);
    // clicked is sent for the user's clicks and not for setChecked, so SelectFilter can set the
    // button without being called again.
    connect(radios_[static_cast<size_t>(i)], &QRadioButton::clicked, this,
            [this, i] { SelectFilter(i); });
  }
  customControls_ = new QWidget(this);
  auto* custom = new QHBoxLayout(customControls_);
  custom->addWidget(new QLabel("First game:", customControls_));
  firstEdit_ = new QLineEdit(customControls_);
  firstEdit_->setObjectName("5590");
  firstEdit_->setMaxLength(8);
  custom->addWidget(firstEdit_);
  custom->addWidget(new QLabel("Last game:", customControls_));
  lastEdit_ = new QLineEdit(customControls_);
  lastEdit_->setObjectName("5591");
  lastEdit_->setMaxLength(8);
  custom->addWidget(lastEdit_);
  auto* update = new QPushButton("&Update", customControls_);
  update->setObjectName("5592");
  custom->addWidget(update);
  right->addWidget(customControls_);
  customControls_->hide();
  auto* close = new QPushButton(Text(63), this);
  close->setObjectName("2");
  right->addWidget(close, 0, Qt::AlignRight);

  connect(update, &QPushButton::clicked, this,
          [this] { Update(firstEdit_->text().toStdString(), lastEdit_->text().toStdString()); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    const int page = item != nullptr ? item->data(0, Qt::UserRole).toInt() : 0;
    if (page > 0) SelectPage(page);
  });
  connect(games_->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortGamesBy(c); });
  connect(openings_->header(), &QHeaderView::sectionClicked, this,
          [this](int c) { SortOpeningsBy(c); });
  connect(opponents_->header(), &QHeaderView::sectionClicked, this,
          [this](int c) { SortOpponentsBy(c); });
  // The row of the item serves as an index into opponentRows_. This holds because
  // FillOpponentsList adds the items in that order and the tree does not sort them.
  connect(opponents_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    ShowOpponentStatistics(opponents_->indexOfTopLevelItem(item));
  });

  // Must come before a page is chosen, since SelectPage shows the pictures and tallies made here.
  LoadStatistics(path);
  if (chartItem != nullptr) tree_->setCurrentItem(chartItem);
  // Choosing the tree item already leads here through its signal. The direct call makes sure that
  // the first page is set up even when no such signal comes.
  SelectPage(kPageRatingChart);
}

// Pictures lie page by page with one place per filter, by the same formula as in DrawCharts: with
// six filters, page 2 and filter 3 give place 15. The remainder keeps the index inside charts_.
const QImage& PlayerStatisticsDialog::Chart(int page, int filter) const {
  return charts_[static_cast<size_t>(page * kStatisticsFilterCount + filter) % charts_.size()];
}

// Replaces all data of the dialog and resets the sort orders. rated_ must be rebuilt after
// records_ is assigned, because its pointers lead into the old records until then.
void PlayerStatisticsDialog::LoadStatistics(const std::string& path) {
  records_ = LoadStatisticsFile(path);
  gamesColumn_ = kGamesDate;
  gamesAscending_ = false;
  openingsColumn_ = 0;
  openingsAscending_ = false;
  opponentsColumn_ = kOpponentName;
  opponentsAscending_ = true;
  rated_.clear();
  for (const PostGameRecord& r : records_)
    if (IsRatedRecord(r)) rated_.push_back(&r);
  const int all = static_cast<int>(records_.size());
  const int rated = static_cast<int>(rated_.size());
  // The pictures of the fixed filters are drawn ahead; the custom one waits for Update. The ranges
  // are taken from two counts, so the last 50 games are 50 rated games in the rating chart but 50
  // games of any kind in the other two.
  for (int filter = kFilterAllGames; filter < kFilterCustom; ++filter)
    DrawCharts(filter, FilterRange(filter, all), FilterRange(filter, rated));
  const PostGameServices& book = ThePostGameServices();
  // The services may not be installed, in which case the hook is empty and the book counts as
  // having no openings.
  const int bookCount = book.bookOpeningCount ? book.bookOpeningCount() : 0;
  tallies_ = BuildOpeningTallies(records_, bookCount, book.bookOpeningName, custom_);
  opponentRows_ = BuildOpponentList(records_);
  // Shows the arrow at the name column, ascending, without sorting first, so it relies on
  // BuildOpponentList to deliver the rows in that order.
  FillOpponentsList();
}

// Draws the three pictures of one filter. ratedRange counts positions in rated_, allRange
// positions in records_; the two must not be swapped.
void PlayerStatisticsDialog::DrawCharts(int filter, RecordRange allRange, RecordRange ratedRange) {
  const int w = chartSize_.width(), h = chartSize_.height();
  const auto at = [filter](int page) {
    return static_cast<size_t>(page * kStatisticsFilterCount + filter);
  };
  charts_[at(kPageRatingChart)] =
      DrawRatingChart(rated_, ratedRange.first, ratedRange.last, w, h, kRatingMargins, colours_);
  charts_[at(kPageResults)] =
      DrawResultsChart(records_, allRange.first, allRange.last, w, h, kResultsMargins, colours_);
  charts_[at(kPageColours)] =
      DrawColourChart(records_, allRange.first, allRange.last, w, h, kColourMargins, colours_);
}

// Shows the widget of the page and goes back to the filter for all games. The opponents page has
// no filter, so its radio buttons are hidden.
void PlayerStatisticsDialog::SelectPage(int page) {
  page_ = page;
  const bool chartPage = page == kPageRatingChart || page == kPageResults || page == kPageColours;
  chart_->setVisible(chartPage);
  games_->setVisible(page == kPageGamesList);
  openings_->setVisible(page == kPageOpenings);
  opponents_->setVisible(page == kPageOpponents);
  for (QRadioButton* radio : radios_)
    radio->setVisible(page != kPageOpponents);
  radios_[kFilterAllGames]->setChecked(true);
  filter_ = kFilterAllGames;
  // An end before the start marks the range as empty, so a list page forgets the custom range of
  // an earlier visit. A custom picture, by contrast, stays in charts_ and is shown again when
  // Custom is chosen on a chart page.
  if (page == kPageGamesList || page == kPageOpenings) custom_ = {0, -1};
  SelectFilter(kFilterAllGames);
}

// Takes over the filter and brings the visible page up to date; the default case serves the three
// chart pages. Lists are built anew each time, while charts are only fetched.
void PlayerStatisticsDialog::SelectFilter(int filter) {
  filter_ = filter;
  radios_[static_cast<size_t>(filter)]->setChecked(true);
  customControls_->setVisible(filter == kFilterCustom && page_ != kPageOpponents);
  switch (page_) {
    case kPageGamesList:
      RefreshGamesList();
      break;
    case kPageOpenings:
      RefreshOpeningsList();
      break;
    case kPageOpponents:
      break;
    default:
      ShowChart();
  }
}

void PlayerStatisticsDialog::ShowChart() {
  const QImage& image = Chart(page_, filter_);
  // The custom picture is null until a range has been accepted, and the label is then blank.
  chart_->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

// Applies the two numbers typed for the Custom filter. They refer to rated games on the rating
// chart and the games list, and to all games elsewhere, so the upper limit n depends on the page.
// A refused range leaves custom_ and the page unchanged.
void PlayerStatisticsDialog::Update(const std::string& firstText, const std::string& lastText) {
  const bool ratedPage = page_ == kPageRatingChart || page_ == kPageGamesList;
  const int n = static_cast<int>(ratedPage ? rated_.size() : records_.size());
  std::string first = firstText, last = lastText;
  RecordRange range;
  const bool taken = ReadCustomRange(first, last, n, range);
  // Written back before the result is tested, because ReadCustomRange takes both texts by
  // reference and may change them even when it refuses.
  firstEdit_->setText(QString::fromStdString(first));
  lastEdit_->setText(QString::fromStdString(last));
  if (!taken) return;
  custom_ = range;
  switch (page_) {
    case kPageRatingChart:
    case kPageResults:
    case kPageColours:
      // One range serves all three pictures, although it was checked against the count of the
      // current page. The drawing functions cut it to their own list: games 50 to 60 of a list
      // with only 20 rated ones leave the rating chart empty.
      DrawCharts(kFilterCustom, range, range);
      ShowChart();
      break;
    case kPageGamesList:
      RefreshGamesList();
      break;
    case kPageOpenings:
      // The recount must come first, because the refresh reads the custom counts from tallies_.
      RecountOpenings(tallies_, records_, custom_);
      RefreshOpeningsList();
      break;
    default:
      break;
  }
}

// Fills the list with the rated games of the current filter. The sorting works on a separate list
// of pointers, so rated_ keeps its order, on which the ranges and the rating chart depend.
void PlayerStatisticsDialog::RefreshGamesList() {
  const int n = static_cast<int>(rated_.size());
  const RecordRange range = FilterRange(filter_, n, custom_);
  // A custom range not set yet leaves the list as it was.
  if (filter_ == kFilterCustom && range.Empty()) return;
  std::vector<const PostGameRecord*> rows;
  for (int i = std::max(range.first, 0); i <= std::min(range.last, n - 1); ++i)
    rows.push_back(rated_[static_cast<size_t>(i)]);
  SortGames(rows, gamesColumn_, gamesAscending_);
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const PostGameRecord* r : rows)
    items << new QTreeWidgetItem(
        QStringList{QString::fromStdString(StatisticsDateText(r->writtenAt)),
                    QString::fromStdString(VersusText(*r)), QString::fromStdString(ResultText(*r)),
                    QString::number(r->ratingAfter)});
  // Clearing deletes the old items, and the tree then owns the new ones.
  games_->clear();
  games_->addTopLevelItems(items);
  ShowSortArrow(games_, gamesColumn_, gamesAscending_);
}

void PlayerStatisticsDialog::RefreshOpeningsList() {
  const int n = static_cast<int>(records_.size());
  // The custom counts in tallies_ may still come from a range of an earlier visit, so an unset
  // range empties the list instead of showing them.
  if (filter_ == kFilterCustom && custom_.Empty()) {
    openings_->clear();
    return;
  }
  RecordRange range = FilterRange(filter_, n, custom_);
  // Cut to the games that exist before the size is taken, since that size is the base of the
  // percentages.
  range.last = std::min(range.last, n - 1);
  const int games = range.Size();
  std::vector<const OpeningTally*> rows;
  for (const OpeningTally& t : tallies_)
    if (t.counts[static_cast<size_t>(filter_)] > 0) rows.push_back(&t);
  const size_t f = static_cast<size_t>(filter_);
  // Column 1 sorts by name without regard to case. The other two both sort by count, which gives
  // the same order as the percentage because all rows share one base. Equal rows compare false in
  // either direction, as the sort requires, and keep their order from tallies_.
  std::stable_sort(rows.begin(), rows.end(), [&](const OpeningTally* a, const OpeningTally* b) {
    int order = 0;
    if (openingsColumn_ == 1) {
      order = QString::compare(QString::fromStdString(a->name), QString::fromStdString(b->name),
                               Qt::CaseInsensitive);
    } else {
      order = a->counts[f] - b->counts[f];
    }
    return openingsAscending_ ? order < 0 : order > 0;
  });
  QList<QTreeWidgetItem*> items;
  for (const OpeningTally* t : rows)
    items << new QTreeWidgetItem(
        QStringList{QString::number(t->counts[f]), QString::fromStdString(t->name),
                    QString::fromStdString(PercentText(t->counts[f], games))});
  openings_->clear();
  openings_->addTopLevelItems(items);
  ShowSortArrow(openings_, openingsColumn_, openingsAscending_);
}

// Writes opponentRows_ as it stands, so SortOpponentsBy has to sort before it calls this.
void PlayerStatisticsDialog::FillOpponentsList() {
  QList<QTreeWidgetItem*> items;
  for (const OpponentTally& t : opponentRows_)
    items << new QTreeWidgetItem(QStringList{
        QString::fromStdString(t.name), QString("%1/%2/%3").arg(t.wins).arg(t.draws).arg(t.losses),
        QString::number(t.games), QString::fromStdString(StatisticsDateText(t.lastTime))});
  opponents_->clear();
  opponents_->addTopLevelItems(items);
  ShowSortArrow(opponents_, opponentsColumn_, opponentsAscending_);
}

// A click on the sort column turns its order; another column sorts descending.
static void ToggleSort(int clicked, int& column, bool& ascending) {
  if (clicked == column) {
    ascending = !ascending;
  } else {
    column = clicked;
    ascending = false;
  }
}

void PlayerStatisticsDialog::SortGamesBy(int column) {
  ToggleSort(column, gamesColumn_, gamesAscending_);
  RefreshGamesList();
}

void PlayerStatisticsDialog::SortOpeningsBy(int column) {
  ToggleSort(column, openingsColumn_, openingsAscending_);
  RefreshOpeningsList();
}

void PlayerStatisticsDialog::SortOpponentsBy(int column) {
  // The column with wins, draws and losses has no order of its own; a click on it leaves the rows
  // and the stored sort state alone.
  if (column == kOpponentScore) return;
  ToggleSort(column, opponentsColumn_, opponentsAscending_);
  SortOpponents(opponentRows_, opponentsColumn_, opponentsAscending_);
  FillOpponentsList();
}

// Opens the games against the opponent in this row and returns when that dialog is done. The test
// also covers -1, which indexOfTopLevelItem gives for an item that is not in the list.
void PlayerStatisticsDialog::ShowOpponentStatistics(int row) {
  if (row < 0 || row >= static_cast<int>(opponentRows_.size())) return;
  OpponentStatisticsDialog dialog(this, records_, opponentRows_[static_cast<size_t>(row)].name,
                                  opponentsColumn_, opponentsAscending_);
  if (Driver())
    Driver()(dialog);
  else
    RunModalDialog(&dialog, false);
}

// Collects pointers to the games whose opponent has exactly this name. The records must outlive
// the dialog, which holds here because the caller owns both.
OpponentStatisticsDialog::OpponentStatisticsDialog(QWidget* owner,
                                                   const std::vector<PostGameRecord>& records,
                                                   const std::string& name, int& sortColumn,
                                                   bool& ascending)
    : QDialog(owner), column_(sortColumn), ascending_(ascending) {
  setObjectName("243");
  setWindowTitle("Opponent Statistics");
  for (const PostGameRecord& r : records)
    if (r.opponent == name) rows_.push_back(&r);
  auto* layout = new QVBoxLayout(this);
  list_ =
      MakeList(this, 5600, {{"Date", 118}, {"Move count", 93}, {"Result", 65}, {"Details", 179}});
  list_->setMinimumSize(480, 300);
  layout->addWidget(list_);
  auto* close = new QPushButton(Text(63), this);
  close->setObjectName("2");
  layout->addWidget(close, 0, Qt::AlignRight);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortBy(c); });
  // Newest first.
  column_ = 0;
  ascending_ = false;
  Fill();
}

void OpponentStatisticsDialog::SortBy(int column) {
  ToggleSort(column, column_, ascending_);
  Fill();
}

// Sorts rows_ in place and rebuilds the list. Since the sort is stable, rows that are equal in the
// new column keep the order of the sort before: by date first and then by result leaves equal
// results in date order.
void OpponentStatisticsDialog::Fill() {
  const auto key = [this](const PostGameRecord* a, const PostGameRecord* b) -> long long {
    switch (column_) {
      case 1:
        return a->plies - b->plies;
      case 2:
        return OutcomeOrder(a->outcome) - OutcomeOrder(b->outcome);
      case 3:
        // Widened before the subtraction, so that two distant result values cannot overflow an
        // int.
        return static_cast<long long>(a->result) - b->result;
      default:
        return a->writtenAt - b->writtenAt;
    }
  };
  std::stable_sort(rows_.begin(), rows_.end(),
                   [&](const PostGameRecord* a, const PostGameRecord* b) {
                     const long long order = key(a, b);
                     return ascending_ ? order < 0 : order > 0;
                   });
  list_->clear();
  for (const PostGameRecord* r : rows_) {
    const char* details = GameResultText(r->result);
    // Plies are turned into full moves, rounded up: 41 plies are 21 moves. The sort uses the plies
    // themselves, so 39 and 40 plies both read 20 but still have a fixed order. A result without a
    // text leaves its cell empty.
    list_->addTopLevelItem(new QTreeWidgetItem(
        QStringList{QString::fromStdString(StatisticsDateText(r->writtenAt)),
                    QString::number((r->plies + 1) / 2), QString::fromStdString(ResultText(*r)),
                    details != nullptr ? QString::fromUtf8(details) : QString()}));
  }
  ShowSortArrow(list_, column_, ascending_);
}

// The driver receives both the statistics and the opponent dialog instead of a modal run, and the
// dialog is destroyed soon after it returns. An empty function brings the modal run back.
void SetPlayerStatisticsDriver(std::function<void(QDialog&)> driver) {
  Driver() = std::move(driver);
}

// Opens the statistics of the current user over the main window; without a current user the dialog
// is still shown.
void ShowPlayerStatistics() {
  const UserRecord* user = CurrentUserRecord();
  const std::string path = user != nullptr ? PostGameFilePath(FixedText(user->name)) : "";
  PlayerStatisticsDialog dialog(WindowBySlot(kMainFrameSlot), path);
  if (Driver())
    Driver()(dialog);
  else
    RunModalDialog(&dialog, true);
}

}  // namespace qv
