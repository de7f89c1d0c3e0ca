// Queries over names and numbers, the pattern filters, the key and position
// searches and the site list, on the twelve-game database.
#include "database/engine/query.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "search_fixture.h"

namespace qv::db {
namespace {

using testing::TempFolder;

struct Cell {
  std::uint32_t field;
  std::uint32_t op;
  const char* text;
};

class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = folder_.Path() / "twelve.dbg";
    testing::WriteGames(main_, testing::TwelveGames());
    ASSERT_TRUE(db_.Open(main_, true));
  }

  std::set<std::uint32_t> Run(const QueryRecord& query, const PatternSelection& patterns = {}) {
    std::set<std::uint32_t> found;
    std::vector<std::pair<bool, std::uint32_t>> calls;
    EXPECT_TRUE(DbRunSearch(db_, query, patterns,
                            [&](bool matched, std::uint32_t game, std::uint32_t total) {
                              EXPECT_EQ(total, 12u);
                              if (matched) found.insert(game);
                              calls.emplace_back(matched, game);
                              return true;
                            }));
    // Every search ends with its final call.
    EXPECT_EQ(calls.empty() ? std::make_pair(true, 0u) : calls.back(), std::make_pair(false, 12u));
    return found;
  }

  // rows: each inner list is one row of cells.
  std::set<std::uint32_t> Query(const std::vector<std::vector<Cell>>& rows,
                                bool includeDeleted = false) {
    QueryRecord query;
    query.type = kQueryNames;
    query.includeDeleted = includeDeleted ? 1 : 0;
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t c = 0; c < rows[r].size(); ++c) {
        QueryCell& cell = query.cells[r][c];
        cell.field = rows[r][c].field;
        cell.op = rows[r][c].op;
        cell.SetText(rows[r][c].text);
      }
    return Run(query);
  }

  TempFolder folder_;
  std::filesystem::path main_;
  Database db_;
};

TEST_F(QueryTest, CellsMatchTheGamesTheirFieldAndOperatorName) {
  struct Case {
    const char* what;
    std::vector<std::vector<Cell>> rows;
    std::set<std::uint32_t> games;
  };
  const Case cases[] = {
      {"White equal ignores case", {{{15, 1, "carlsen, magnus"}}}, {1, 7}},
      {"Black equal, capitals", {{{16, 1, "CARLSEN, MAGNUS"}}}, {2, 11}},
      {"contains is case-sensitive", {{{1, 5, "Carlsen"}}}, {1, 2, 7, 11}},
      {"a lower-case part misses both Carlsens", {{{1, 5, "carlsen"}}}, {}},
      {"begins with ignores case", {{{1, 3, "carlsen"}}}, {1, 2, 3, 7, 9, 11}},
      {"does not contain keeps case", {{{15, 6, "a"}}}, {3, 5, 9}},
      {"rating of either at least 2500", {{{3, 4, "2500"}}}, {1, 2, 4, 5, 7, 8, 10, 11}},
      {"White rating below 2500", {{{19, 3, "2500"}}}, {3, 5, 6, 9, 11}},
      {"empty rating finds the unrated", {{{19, 1, ""}}}, {3, 6, 11}},
      {"!1-0: draws, Black's wins, unknown", {{{6, 1, "!1-0"}}}, {2, 3, 5, 6, 7, 9, 10, 11}},
      {"1/2: the draws", {{{6, 1, "1/2"}}}, {2, 6, 10}},
      {"=: unknown results", {{{6, 1, "="}}}, {5}},
      {"at least ten moves", {{{7, 4, "10"}}}, {6, 7}},
      {"game number", {{{12, 1, "5"}}}, {5}},
      {"round below 10 by number", {{{10, 3, "10"}}}, {1, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"date by its year", {{{11, 1, "2019"}}}, {7, 8, 10}},
      {"ECO begins with", {{{5, 3, "c4"}}}, {1, 2, 5, 10, 11}},
      {"site equal ignores case", {{{9, 1, "budapest"}}}, {4, 5}},
      {"site contains keeps case", {{{9, 5, "budapest"}}}, {5}},
      {"event", {{{8, 1, "norway chess"}}}, {7, 8, 10}},
      {"White's country", {{{17, 1, "nor"}}}, {1, 3, 7}},
      {"either's title", {{{4, 1, "fm"}}}, {4, 5, 6, 8, 9}},
      {"rows must all hold", {{{15, 1, "Carlsen, Magnus"}}, {{6, 1, "1-0"}}}, {1}},
      {"cells of a row are alternatives",
       {{{15, 1, "Anand, Viswanathan"}, {16, 1, "Anand, Viswanathan"}}},
       {1, 2, 8, 10}},
      {"a player nobody is", {{{1, 1, "Nobody"}}}, {}},
      {"only empty cells", {}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Query(c.rows), c.games) << c.what;
}

TEST_F(QueryTest, DeletedGamesTakePartOnlyWhenAsked) {
  EXPECT_EQ(Query({{{15, 1, "Carlsen, Magnus"}}}), (std::set<std::uint32_t>{1, 7}));
  EXPECT_EQ(Query({{{15, 1, "Carlsen, Magnus"}}}, true), (std::set<std::uint32_t>{1, 7, 12}));
}

TEST_F(QueryTest, QueryUsesCountsEveryPlayerFieldAsPlayers) {
  QueryRecord query;
  query.cells[2][1] = QueryCell{21, 1, {}};
  EXPECT_TRUE(DbQueryUses(query, kFieldPlayer));
  EXPECT_FALSE(DbQueryUses(query, kFieldTitle));
  query.cells[2][1].op = 0;  // an empty cell uses nothing
  EXPECT_FALSE(DbQueryUses(query, kFieldPlayer));
}

TEST_F(QueryTest, PatternFiltersSelectByTheirClasses) {
  QueryRecord query;
  query.cells[0][0] = QueryCell{kFieldPatterns, 1, {}};
  struct Case {
    const char* what;
    int filter;
    int cls;
    std::set<std::uint32_t> games;
  };
  const Case cases[] = {
      // Class 2 of "Most impressive moves": a longest capture run of 1 or 2.
      {"capture runs of one or two", kPatternImpressive, 2, {3, 4, 6, 8, 9}},
      {"capture runs of three or four", kPatternImpressive, 3, {1, 10}},
      {"drawn by stalemate", kPatternHuntedDraws, 1, {6}},
      {"no capture, under seven moves", kPatternSubtle, 1, {2, 5, 11}},
      {"no capture, ten moves", kPatternSubtle, 2, {7}},
      {"fastest, under 16 moves", kPatternFastest, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"fastest, 16 moves or more", kPatternFastest, 2, {}},
  };
  for (const Case& c : cases) {
    PatternSelection patterns;
    patterns.classes[c.filter] = c.cls;
    EXPECT_EQ(Run(query, patterns), c.games) << c.what;
  }
}

TEST(PatternCounts, CountChecksCapturesPromotionsAndPassedPawns) {
  struct Case {
    const char* moves;
    GamePatternCounts counts;  // moves, checks, longest run, captures, promotions, passed
  };
  const Case cases[] = {
      {testing::kQuietOpening, {2, 0, 0, 0, 0, 0}},
      {testing::kThreeCaptures, {5, 0, 3, 3, 0, 0}},
      // Qxd7+ puts Black in check before 6...Kf7.
      {testing::kStalemate, {10, 1, 1, 6, 0, 0}},
      // bxa5, axb6 in passing, bxa8=R: the a2-pawn is passed once Black's
      // a- and b-pawns are gone, the b7-pawn beside it (2); b7-b5 beside
      // White's a5-pawn does not count while it can be taken in passing.
      {"b2b4 a7a5 b4a5 b7b5 a5b6 h7h6 b6b7 h6h5 b7a8r", {5, 0, 1, 3, 1, 2}},
  };
  for (const Case& c : cases) {
    const GamePatternCounts got = DbPatternCounts(testing::MoveWords(c.moves));
    EXPECT_EQ(got.moves, c.counts.moves) << c.moves;
    EXPECT_EQ(got.checks, c.counts.checks) << c.moves;
    EXPECT_EQ(got.longestCaptureRun, c.counts.longestCaptureRun) << c.moves;
    EXPECT_EQ(got.captures, c.counts.captures) << c.moves;
    EXPECT_EQ(got.promotions, c.counts.promotions) << c.moves;
    EXPECT_EQ(got.mostPassedPawns, c.counts.mostPassedPawns) << c.moves;
  }
}

TEST_F(QueryTest, PositionSearchComparesSquaresAndSideAtEveryPly) {
  // After 1.e4 e5 2.Nf3 Nc6: the last position of the quiet games, a passing
  // one of the three-capture games.
  QueryRecord query;
  query.type = kQueryPosition;
  query.position = InitialPositionRecord();
  for (std::uint16_t word : testing::MoveWords(testing::kQuietOpening)) {
    query.position.squares[MoveTo(word)] = query.position.squares[MoveFrom(word)];
    query.position.squares[MoveFrom(word)] = kEmpty;
  }
  query.position.side = 1;
  EXPECT_EQ(Run(query), (std::set<std::uint32_t>{1, 2, 5, 10, 11}));
  query.position.side = 0;
  EXPECT_EQ(Run(query), (std::set<std::uint32_t>{}));
  // The start position is the first ply of every game.
  query.position = InitialPositionRecord();
  EXPECT_EQ(Run(query).size(), 11u);
}

TEST_F(QueryTest, KeySearchTakesTheGamesOfExactlyThatNode) {
  QueryRecord query;
  query.type = kQueryKey;
  query.keyNode = 5;
  EXPECT_EQ(Run(query), (std::set<std::uint32_t>{1, 10}));
  query.keyNode = 6;
  EXPECT_EQ(Run(query), (std::set<std::uint32_t>{2}));
}

// The pass takes every game that stands on the position, whatever its key
// node, once, with the move it played there the first time.
TEST_F(QueryTest, StatisticsPassHandsOverTheMovePlayedFromThePosition) {
  auto pass = [&](const PositionRecord& position) {
    QueryRecord query;
    query.type = kQueryMoveStatistics;
    query.position = position;
    std::vector<std::pair<std::uint32_t, StatisticsGame>> taken;
    bool ended = false;
    EXPECT_TRUE(DbSearchMoveStatistics(
        db_, query, [&](const StatisticsGame* g, std::uint32_t n, std::uint32_t total) {
          if (g == nullptr) {
            ended = n == total;
            return false;
          }
          taken.emplace_back(n, *g);
          return true;
        }));
    EXPECT_TRUE(ended);
    return taken;
  };
  PositionRecord quiet = InitialPositionRecord();
  for (std::uint16_t word : testing::MoveWords(testing::kQuietOpening)) {
    quiet.squares[MoveTo(word)] = quiet.squares[MoveFrom(word)];
    quiet.squares[MoveFrom(word)] = kEmpty;
  }
  // Games 1 and 10 go on with 4.d4; 2, 5 and 11 end there (no move).
  const auto after = pass(quiet);
  const std::uint16_t d4 = testing::MoveWords("d2d4")[0];
  std::vector<std::uint32_t> games;
  for (const auto& [n, g] : after) {
    games.push_back(n);
    EXPECT_EQ(g.nextMove, n == 1 || n == 10 ? d4 : 0) << n;
  }
  EXPECT_EQ(games, (std::vector<std::uint32_t>{1, 2, 5, 10, 11}));
  EXPECT_EQ(after[0].second.whiteRating, 2850);
  EXPECT_EQ(after[0].second.blackRating, 2750);
  EXPECT_EQ(after[0].second.resultCode, kResultWhiteWon);
  EXPECT_EQ(after[1].second.resultCode, kResultDraw);
  // Black to move there: no game.
  quiet.side = 0;
  EXPECT_TRUE(pass(quiet).empty());

  // Every game stands on the start; the knight dance comes back to it four
  // times and counts once, with its first move.
  const auto start = pass(InitialPositionRecord());
  ASSERT_EQ(start.size(), 11u);
  EXPECT_EQ(start[6].first, 7u);
  EXPECT_EQ(start[6].second.nextMove, testing::MoveWords("g1f3")[0]);
}

TEST_F(QueryTest, AnAbortedSearchMakesNoFinalCall) {
  std::atomic<bool> abort{false};
  QueryRecord query;
  query.type = kQueryKey;
  std::vector<std::uint32_t> seen;
  DbRunSearch(
      db_, query, {},
      [&](bool, std::uint32_t game, std::uint32_t) {
        seen.push_back(game);
        if (game == 3) abort = true;
        return true;
      },
      &abort);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST_F(QueryTest, SiteListStartsWithTheStarAndSortsIgnoringCase) {
  std::vector<std::string> rows;
  ASSERT_TRUE(DbSiteList(db_, rows));
  EXPECT_EQ(rows, (std::vector<std::string>{"*", "Budapest", "budapest", "Dubai", "London", "Oslo",
                                            "Stavanger"}));
  Database closed;
  EXPECT_FALSE(DbSiteList(closed, rows));
}

}  // namespace
}  // namespace qv::db
