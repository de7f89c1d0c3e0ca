#include "mentor/postgame/ui/player_statistics_window.h"

#include "../../../gui/qt_test_app.h"

#include <QTreeWidget>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../../../../tools/stats_files/seeded_statistics.h"
#include "chess/board.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

PostGameRecord Game(const std::string& opponent, int outcome, int side, std::uint32_t flags,
                    int rating, std::int64_t when) {
  PostGameRecord r;
  r.opponent = opponent;
  r.outcome = outcome;
  r.userSide = side;
  r.flags = flags;
  r.ratingAfter = rating;
  r.writtenAt = when;
  r.plies = 41;
  r.result = 1;
  return r;
}

// The colours of a picture, as a set.
std::set<QRgb> Colours(const QImage& image) {
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      colours.insert(image.pixel(x, y));
  return colours;
}

class StatisticsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = fs::temp_directory_path() /
            ("qv_stats_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ppts");
  }
  void TearDown() override {
    SetPlayerStatisticsDriver({});
    fs::remove(path_);
  }
  void WriteGames(const std::vector<PostGameRecord>& games) {
    std::ofstream out(path_, std::ios::binary);
    for (const PostGameRecord& r : games) {
      const auto bytes = EncodePostGameRecord(r);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
  }
  static std::vector<std::string> Column(QTreeWidget* list, int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      texts.push_back(list->topLevelItem(i)->text(column).toStdString());
    return texts;
  }
  fs::path path_;
};

TEST_F(StatisticsWindowTest, ChartsOfNoGamesOneGameAndOnlyZeroCounts) {
  const StatisticsColours c;
  const ChartMargins rating{40, 30, 64, 66}, bars{60, 70, 60, 50};
  // No rated game: the background only.
  EXPECT_EQ(Colours(DrawRatingChart({}, 0, -1, 300, 200, rating, c)), std::set<QRgb>{c.back.rgb()});
  // One rated game: a flat line, its rating written on the left.
  const PostGameRecord one = Game("Orlin", 1, kWhite, 0x30, 1512, 1);
  const QImage flat = DrawRatingChart({&one}, 0, 0, 300, 200, rating, c);
  EXPECT_GT(Colours(flat).size(), 1u);
  // Bars of no games at all, and of casual games only (no rated ones).
  const std::vector<PostGameRecord> none;
  EXPECT_FALSE(DrawResultsChart(none, 0, -1, 300, 200, bars, c).isNull());
  EXPECT_FALSE(DrawColourChart(none, 0, -1, 300, 200, bars, c).isNull());
  const std::vector<PostGameRecord> casual = {Game("Orlin", 1, kWhite, 0x100, 1500, 1)};
  const QImage results = DrawResultsChart(casual, 0, 0, 300, 200, bars, c);
  EXPECT_TRUE(Colours(results).count(c.win.rgb()));
  EXPECT_FALSE(Colours(results).count(c.loss.rgb()));
}

TEST_F(StatisticsWindowTest, PagesFiltersAndLists) {
  std::vector<PostGameRecord> games;
  for (int i = 0; i < 7; ++i)
    games.push_back(
        Game(i % 2 ? "Orlin" : "Pellam", i % 3, i % 2 ? kBlack : kWhite, 0x30, 1500 + i, 1000 + i));
  games.push_back(Game("Casual", 1, kWhite, 0x100, 1506, 2000));
  WriteGames(games);
  PlayerStatisticsDialog d(nullptr, path_.string());
  ASSERT_EQ(d.Records().size(), 8u);
  for (int page : {kPageRatingChart, kPageResults, kPageColours})
    for (int filter = kFilterAllGames; filter < kFilterCustom; ++filter)
      EXPECT_FALSE(d.Chart(page, filter).isNull()) << page << " " << filter;

  // The last 10 of 7 rated games are all 7, newest first.
  d.SelectPage(kPageGamesList);
  d.SelectFilter(kFilterLast10);
  ASSERT_EQ(d.GamesList()->topLevelItemCount(), 7);
  EXPECT_EQ(d.GamesList()->topLevelItem(0)->text(3), "1506");
  EXPECT_EQ(d.GamesList()->topLevelItem(0)->text(1), "Pellam(w)");
  // A custom range not updated yet keeps the rows; "0".."0" shows game 1.
  d.SelectFilter(kFilterCustom);
  EXPECT_EQ(d.GamesList()->topLevelItemCount(), 7);
  d.Update("0", "0");
  ASSERT_EQ(d.GamesList()->topLevelItemCount(), 1);
  EXPECT_EQ(d.GamesList()->topLevelItem(0)->text(3), "1500");
  // Sorting by rating: descending first, then ascending.
  d.SelectFilter(kFilterAllGames);
  d.SortGamesBy(kGamesRating);
  EXPECT_EQ(Column(d.GamesList(), 3).front(), "1506");
  d.SortGamesBy(kGamesRating);
  EXPECT_EQ(Column(d.GamesList(), 3).front(), "1500");

  // The openings' custom list before an update is empty.
  d.SelectPage(kPageOpenings);
  d.SelectFilter(kFilterCustom);
  EXPECT_EQ(d.OpeningsList()->topLevelItemCount(), 0);

  d.SelectPage(kPageOpponents);
  EXPECT_EQ(Column(d.OpponentsList(), 0), (std::vector<std::string>{"Casual", "Orlin", "Pellam"}));
  EXPECT_EQ(Column(d.OpponentsList(), 2), (std::vector<std::string>{"1", "3", "4"}));
}

TEST_F(StatisticsWindowTest, AnOpponentsGamesAreThoseOfExactlyThatName) {
  WriteGames({Game("Orlin", 1, kWhite, 0x30, 1510, 10), Game("ORLIN", 0, kBlack, 0x30, 1500, 20),
              Game("Orlin", 2, kBlack, 0x100, 1500, 30)});
  PlayerStatisticsDialog d(nullptr, path_.string());
  d.SelectPage(kPageOpponents);
  ASSERT_EQ(d.OpponentsList()->topLevelItemCount(), 1);
  EXPECT_EQ(d.OpponentsList()->topLevelItem(0)->text(1), "1/1/1");
  std::vector<std::string> results;
  SetPlayerStatisticsDriver([&](QDialog& dialog) {
    auto& opponent = static_cast<OpponentStatisticsDialog&>(dialog);
    results = Column(opponent.List(), 2);
    EXPECT_EQ(Column(opponent.List(), 1), (std::vector<std::string>{"21", "21"}));
    opponent.SortBy(0);  // the date again: oldest first now
    EXPECT_EQ(Column(opponent.List(), 2).front(), "1-0");
  });
  d.ShowOpponentStatistics(0);
  // Newest first: the draw, then the win; the "ORLIN" game is not listed.
  EXPECT_EQ(results, (std::vector<std::string>{"1/2-1/2", "1-0"}));
}

TEST_F(StatisticsWindowTest, AMissingFileGivesEmptyChartsAndLists) {
  PlayerStatisticsDialog d(nullptr, (path_.string() + ".missing"));
  EXPECT_TRUE(d.Records().empty());
  d.SelectPage(kPageGamesList);
  EXPECT_EQ(d.GamesList()->topLevelItemCount(), 0);
  d.SelectPage(kPageRatingChart);
  d.SelectFilter(kFilterCustom);
  d.Update("5", "9");  // no games: nothing to show
  EXPECT_EQ(d.OpponentsList()->topLevelItemCount(), 0);
}

}  // namespace
}  // namespace qv
