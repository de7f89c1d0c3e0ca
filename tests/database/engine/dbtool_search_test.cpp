// dbtool's searches, sorting and move statistics from the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "test_database.h"

namespace qv::db {
namespace {

using test::Dbtool;
using test::ToolRun;

// The first column of every line.
std::string FirstColumn(const std::string& out) {
  std::istringstream in(out);
  std::string line, column, all;
  while (std::getline(in, line))
    all += line.substr(0, line.find('\t')) + " ";
  return all;
}

class DbtoolSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The five sample games: Adler wins games 1 and 5 with 1.e4 e5 2.Nf3 and
    // leaves the test key there; 1.d4 and 1.f3 leave it at the root.
    db_ = (folder_ / "games.dbg").string();
    const std::string pgn = (folder_ / "in.pgn").string();
    std::ofstream out(pgn, std::ios::binary);
    for (const std::string& game : test::SampleGames())
      out << game << "\n";
    out.close();
    const std::string keyTemplate = test::WriteTestKeyTemplate(folder_.Path()).string();
    ASSERT_EQ(Dbtool("create " + db_ + " " + keyTemplate).code, 0);
    ASSERT_EQ(Dbtool("import " + db_ + " " + pgn).code, 0);
  }

  test::TempFolder folder_;
  std::string db_;
};

TEST_F(DbtoolSearch, QueriesAndPositionsPrintTheGamesThenTheirNumber) {
  const struct {
    std::string arguments;
    int code;
    std::string out;
  } steps[] = {
      {"query " + db_ + " 15:1:'adler, jan'", 0,
       "1\tAdler, Jan - Berger, Eva\t1-0\n5\tAdler, Jan - Cole, Tim\t1-0\n2\n"},
      {"query " + db_ + " --count 15:1:'adler, jan' + 16:1:'adler, jan'", 0, "3\n"},
      {"query " + db_ + " --count 1:5:Cole 6:1:'!1-0'", 0, "2\n"},
      {"query " + db_ + " 15:9:x", 2, "dbtool: bad cell \"15:9:x\" (field:operator:text)\n"},
      {"position " + db_ +
           " --count 'rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2'",
       0, "2\n"},
      {"position " + db_ + " 'rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 1 2'", 0,
       "0\n"},
      {"position " + db_ + " nonsense", 2, "dbtool: not a position: \"nonsense\"\n"},
  };
  for (const auto& step : steps) {
    const ToolRun run = Dbtool(step.arguments);
    EXPECT_EQ(run.code, step.code) << step.arguments;
    EXPECT_EQ(run.out, step.out) << step.arguments;
  }
}

TEST_F(DbtoolSearch, SortWaitsForTheIndexes) {
  const ToolRun refused = Dbtool("sort " + db_ + " 3");
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.out, "dbtool: the sort indexes were never built (dbtool index)\n");
  EXPECT_EQ(Dbtool("index " + db_).out, "sort indexes built\n");
  // Rounds 3, 4, 1, none, 2.
  const ToolRun rounds = Dbtool("sort " + db_ + " 3");
  EXPECT_EQ(rounds.code, 0) << rounds.out;
  EXPECT_EQ(FirstColumn(rounds.out), "4 3 5 1 2 ");
  EXPECT_EQ(FirstColumn(Dbtool("sort " + db_ + " 3 down").out), "2 1 5 3 4 ");
  EXPECT_EQ(Dbtool("sort " + db_ + " 13").code, 1);
}

TEST_F(DbtoolSearch, StatsCountTheGamesThatPlayedEachMove) {
  const std::string header = "move\tsource\tgames\twhite\tdraws\tblack\tavg-white\tavg-black\n";
  const ToolRun start = Dbtool("stats " + db_);
  EXPECT_EQ(start.code, 0);
  EXPECT_EQ(start.out, header +
                           "e2e4\tgames\t2\t2\t0\t0\t2400\t2200\n"
                           "d2d4\tgames\t1\t0\t1\t0\t0\t0\n"
                           "f2f3\tgames\t1\t0\t0\t1\t2000\t0\n");
  const ToolRun deep = Dbtool("stats " + db_ + " e4 e5 Nf3");
  EXPECT_EQ(deep.out, header +
                          "b8c6\tgames\t1\t1\t0\t0\t2400\t2200\n"
                          "d7d6\tgames\t1\t1\t0\t0\t0\t0\n");
  const ToolRun illegal = Dbtool("stats " + db_ + " e4 e4");
  EXPECT_EQ(illegal.code, 2);
  EXPECT_EQ(illegal.out, "dbtool: \"e4\" is no legal move here\n");
}

}  // namespace
}  // namespace qv::db
