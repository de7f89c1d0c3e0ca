// The Player Statistics window (File > Player Statistics): the user's rating
// over the rated games, the results of rated and unrated games, the results
// by colour, and the lists of games, openings and opponents, each for all
// games, the last 500, 100, 50 or 10 games or a range the user types. The
// charts are drawn once per filter when the file is loaded.
#pragma once

#include <QColor>
#include <QDialog>
#include <QImage>

#include <array>
#include <string>
#include <vector>

#include "mentor/postgame/player_statistics.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;
class QWidget;

namespace qv {

// The colours of the charts (the skin's "player_stats_*" colours).
struct StatisticsColours {
  QColor text1 = Qt::black, text2 = Qt::darkGray, barBorder = Qt::black, back = Qt::white,
         win = Qt::green, draw = Qt::yellow, loss = Qt::red;
};
StatisticsColours CurrentStatisticsColours();

struct ChartMargins {
  int left, bottom, right, top;
};
// The three charts over records first..last, drawn into a picture of w x h.
// The rating chart takes the rated records; the other two all records.
QImage DrawRatingChart(const std::vector<const PostGameRecord*>& rated, int first, int last, int w,
                       int h, ChartMargins m, const StatisticsColours& c);
QImage DrawResultsChart(const std::vector<PostGameRecord>& records, int first, int last, int w,
                        int h, ChartMargins m, const StatisticsColours& c);
QImage DrawColourChart(const std::vector<PostGameRecord>& records, int first, int last, int w,
                       int h, ChartMargins m, const StatisticsColours& c);

// The pages of the tree.
enum StatisticsPage : int {
  kPageRatingChart = 1,
  kPageGamesList = 2,
  kPageResults = 3,
  kPageColours = 4,
  kPageOpenings = 5,
  kPageOpponents = 6,
};

class PlayerStatisticsDialog : public QDialog {
  Q_OBJECT

 public:
  // Reads the statistics file at path (nothing when it is missing).
  PlayerStatisticsDialog(QWidget* owner, const std::string& path);

  int Page() const { return page_; }
  int Filter() const { return filter_; }
  const std::vector<PostGameRecord>& Records() const { return records_; }
  const QImage& Chart(int page, int filter) const;
  QTreeWidget* GamesList() const { return games_; }
  QTreeWidget* OpeningsList() const { return openings_; }
  QTreeWidget* OpponentsList() const { return opponents_; }

  void SelectPage(int page);
  void SelectFilter(int filter);
  // "&Update" with the two edits' texts.
  void Update(const std::string& first, const std::string& last);
  // A click on a list's column header.
  void SortGamesBy(int column);
  void SortOpeningsBy(int column);
  void SortOpponentsBy(int column);
  // The Opponent Statistics dialog of an opponents row (modal unless a test
  // driver is set).
  void ShowOpponentStatistics(int row);

 private:
  void LoadStatistics(const std::string& path);
  void DrawCharts(int filter, RecordRange allRange, RecordRange ratedRange);
  void RefreshGamesList();
  void RefreshOpeningsList();
  void FillOpponentsList();
  void ShowChart();

  std::vector<PostGameRecord> records_;
  std::vector<const PostGameRecord*> rated_;
  std::vector<OpeningTally> tallies_;
  std::vector<OpponentTally> opponentRows_;
  std::array<QImage, 7 * kStatisticsFilterCount> charts_;
  int page_ = kPageRatingChart;
  int filter_ = kFilterAllGames;
  RecordRange custom_;
  int gamesColumn_ = kGamesDate;
  bool gamesAscending_ = false;
  int openingsColumn_ = 0;
  bool openingsAscending_ = false;
  int opponentsColumn_ = kOpponentName;
  bool opponentsAscending_ = true;
  StatisticsColours colours_;
  QSize chartSize_;

  QTreeWidget* tree_ = nullptr;
  QLabel* chart_ = nullptr;
  std::array<QRadioButton*, kStatisticsFilterCount> radios_{};
  QLineEdit* firstEdit_ = nullptr;
  QLineEdit* lastEdit_ = nullptr;
  QWidget* customControls_ = nullptr;
  QTreeWidget* games_ = nullptr;
  QTreeWidget* openings_ = nullptr;
  QTreeWidget* opponents_ = nullptr;
};

// The dialog of one opponent's games: the records with exactly that name.
class OpponentStatisticsDialog : public QDialog {
  Q_OBJECT

 public:
  OpponentStatisticsDialog(QWidget* owner, const std::vector<PostGameRecord>& records,
                           const std::string& name, int& sortColumn, bool& ascending);
  QTreeWidget* List() const { return list_; }
  void SortBy(int column);

 private:
  void Fill();
  std::vector<const PostGameRecord*> rows_;
  int& column_;
  bool& ascending_;
  QTreeWidget* list_ = nullptr;
};

// File > Player Statistics: the current user's file, modally.
void ShowPlayerStatistics();
// Tests: called with the open dialog instead of running it.
void SetPlayerStatisticsDriver(std::function<void(QDialog&)> driver);

}  // namespace qv
