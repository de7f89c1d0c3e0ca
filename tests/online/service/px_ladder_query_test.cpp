// The ladder query module against a fake module link and a hand-turned
// clock: queries held until the join and sent lowest id first, a failed
// join or a lost module reported per query, the idle leave, the table's
// parse results and the field access codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/service/px_frame.h"
#include "online/service/px_ladder_query.h"

namespace qv {
namespace ladder_query_test {

// Drives PxLadderQuery through a fake port: the send callback records each query's id and returns
// a rising tag, and the tests feed tables back under those tags through HandleAnswer. Finished
// queries land in done as "status error id" strings. That list is shared by the tests, so the
// fixture clears it each time. Nothing is sent until JoinAnswer(true), so most tests submit, call
// Joined and only then answer.
std::vector<std::string> done;

void OnDone(int status, int error, int id) {
  done.push_back(std::to_string(status) + " " + std::to_string(error) + " " + std::to_string(id));
}

PxList Row(std::initializer_list<const char*> values) {
  PxList row;
  for (const char* v : values)
    row.AddString(v);
  return row;
}

// [1, [id, word, columns, rows]]
PxList Table(int id, std::initializer_list<const char*> columns, std::initializer_list<PxList> rows,
             int format = 1) {
  PxList cols;
  for (const char* c : columns) {
    PxList column;
    column.AddString(c);
    // The cells travel as text, numbers too; GetNumber converts them when a field is read.
    column.AddString("string");
    cols.AddList(column);
  }
  PxList rowList;
  for (const PxList& r : rows)
    rowList.AddList(r);
  PxList inner;
  inner.AddInt(id);
  inner.AddInt(0);
  inner.AddList(cols);
  inner.AddList(rowList);
  PxList result;
  result.AddInt(format);
  result.AddList(inner);
  return result;
}

// The module envelope [38, [1281, result, tag]].
std::unique_ptr<PxMessage> Answer(const PxList& result, int tag) {
  PxList inner;
  inner.AddInt(kPxLadderRequest);
  inner.AddList(result);
  inner.AddInt(tag);
  PxList body;
  body.AddInt(kPxSuccess);
  body.AddList(inner);
  return std::make_unique<PxMessage>(kPxModuleMessage, body, 1);
}

// Stands in for the module link, with counters for joins and leaves and a clock that moves only
// when a test changes now.
class LadderQueryTest : public ::testing::Test {
 protected:
  LadderQueryTest()
      : query(PxLadderPort{[this](const PxList& body) {
                             // The query's id is the first element of the list at index 1 of the
                             // request.
                             const PxList* inner = body.GetList(1);
                             std::int32_t id = 0;
                             inner->GetInt(0, id);
                             sentIds.push_back(id);
                             // Incremented before it is returned, so the first query sent gets tag
                             // 101 and, with ids sent in order, id n gets tag 100 + n.
                             return ++tag;
                           },
                           [this] { ++joins; }, [this] { ++leaves; }, [] { return true; },
                           [this] { return now; }}) {
    done.clear();
    query.SetCallback(OnDone);
    query.CreateQuery("chess-ladder", 0, 1);
  }
  // Returns the total sent since the fixture was built, not just what this join released.
  int Joined() {
    query.JoinAnswer(true);
    query.Poll();
    return static_cast<int>(sentIds.size());
  }

  std::vector<int> sentIds;
  int tag = 100;
  int joins = 0;
  int leaves = 0;
  long long now = 1000;
  // Declared last, so the members its port callbacks use are built before it and destroyed after
  // it.
  PxLadderQuery query;
};

TEST_F(LadderQueryTest, QueriesBeforeTheJoinGoOutLowestIdFirst) {
  EXPECT_EQ(query.Submit(), 1);
  EXPECT_EQ(query.Submit(), 2);
  EXPECT_EQ(query.Submit(), 3);
  // Three waiting queries share one join request.
  EXPECT_EQ(joins, 1);
  EXPECT_TRUE(sentIds.empty());
  EXPECT_EQ(Joined(), 3);
  EXPECT_EQ(sentIds, (std::vector<int>{1, 2, 3}));
  // Once joined, a query goes at once.
  EXPECT_EQ(query.Submit(), 4);
  EXPECT_EQ(sentIds.back(), 4);
}

TEST_F(LadderQueryTest, AFailedJoinOrALostModuleReportsEveryQuery) {
  query.Submit();
  query.Submit();
  query.JoinAnswer(false);
  // Each held query gets its own report, status 39 with error 55, in id order.
  EXPECT_EQ(done, (std::vector<std::string>{"39 55 1", "39 55 2"}));
  EXPECT_EQ(query.State(), 1);
  query.Submit();
  EXPECT_EQ(joins, 2);  // asks again
  Joined();
  query.Submit();
  // Clears the two reports of the failed join, so that only those of the lost module are compared.
  // Query 3 waited for the join and query 4 went out at once; both are sent but unanswered, and
  // both are reported.
  done.clear();
  query.ModuleGone();
  EXPECT_EQ(done, (std::vector<std::string>{"39 55 3", "39 55 4"}));
}

TEST_F(LadderQueryTest, TheModuleIsLeftAfterMoreThan120IdleSeconds) {
  query.Submit();
  Joined();
  // The clock goes from 1000 to exactly the limit, which still keeps the module; one second more
  // makes Poll leave it.
  now += kPxLadderIdleSeconds;
  query.Poll();
  EXPECT_EQ(leaves, 0);
  now += 1;
  query.Poll();
  EXPECT_EQ(leaves, 1);
  EXPECT_EQ(query.State(), 1);
}

// HandleAnswer returns true when the tag belongs to a waiting query, even if the table is bad; the
// verdict on the table is in done.
TEST_F(LadderQueryTest, TablesAreParsedOrReportedAsFailures) {
  for (int i = 0; i < 5; ++i)
    query.Submit();
  Joined();
  // One value of 129 characters is too long and fails the whole table of query 5.
  const std::string longValue(129, 'x');
  // Tags 101..105 answer ids 1..5.
  EXPECT_TRUE(query.HandleAnswer(
      *Answer(Table(1, {"ALIAS", "RATING"}, {Row({"ada", "1500"}), Row({"bob", "-7"})}), 101)));
  // Two columns with the same name fail the table.
  EXPECT_TRUE(query.HandleAnswer(*Answer(Table(2, {"A", "A"}, {}), 102)));
  // The row has one value for two columns.
  EXPECT_TRUE(query.HandleAnswer(*Answer(Table(3, {"A", "B"}, {Row({"x"})}), 103)));
  EXPECT_TRUE(query.HandleAnswer(*Answer(Table(4, {"A"}, {}, 2), 104)));
  EXPECT_TRUE(query.HandleAnswer(*Answer(Table(5, {"A"}, {Row({longValue.c_str()})}), 105)));
  // An unknown tag, and one answered already, are dropped without a call.
  EXPECT_FALSE(query.HandleAnswer(*Answer(Table(1, {"A"}, {}), 999)));
  EXPECT_FALSE(query.HandleAnswer(*Answer(Table(1, {"A"}, {}), 101)));
  // Only query 1 succeeds. The repeated column, the short row and the long value report error 0,
  // while format 2 reports 63.
  EXPECT_EQ(done, (std::vector<std::string>{"38 0 1", "39 0 2", "39 0 3", "39 63 4", "39 0 5"}));
  // Just [1], a good format number with no table list behind it, which gives error 64.
  PxList missing;
  missing.AddInt(1);
  query.Submit();  // id 6, tag 106
  EXPECT_TRUE(query.HandleAnswer(*Answer(missing, 106)));
  EXPECT_EQ(done.back(), "39 64 6");
}

TEST_F(LadderQueryTest, RowsAreWalkedAndFieldsReadWithTheirCodes) {
  query.Submit();
  Joined();
  ASSERT_TRUE(query.HandleAnswer(*Answer(
      Table(1, {"ALIAS", "RATING"},
            {Row({"ada", "1500"}), Row({"bob", "-7"}), Row({"cy", "9x"}), Row({"dee", ""})}),
      101)));
  int rows = 0;
  ASSERT_TRUE(query.RowCount(1, rows));
  EXPECT_EQ(rows, 4);
  // No query 2 was submitted, so there is no table to count.
  EXPECT_FALSE(query.RowCount(2, rows));
  struct Case {
    int row;
    const char* column;
    int code;
    std::int32_t value;
  };
  // The whole text must be a number: "-7" is read, but "9x" and an empty text are refused.
  const Case cases[] = {
      {0, "RATING", kPxLadderFieldOk, 1500}, {1, "RATING", kPxLadderFieldOk, -7},
      {2, "RATING", kPxLadderNotANumber, 0}, {3, "RATING", kPxLadderNotANumber, 0},
      {0, "WON", kPxLadderNoColumn, 0},
  };
  for (const Case& c : cases) {
    // GetNumber reads from the current row, so each case seeks its own row first.
    ASSERT_TRUE(query.SeekRow(1, c.row));
    std::int32_t value = 0;
    EXPECT_EQ(query.GetNumber(1, c.column, value), c.code) << c.row << c.column;
    if (c.code == kPxLadderFieldOk) {
      EXPECT_EQ(value, c.value);
    }
  }
  // Four rows make 0 to 3 the valid positions.
  EXPECT_FALSE(query.SeekRow(1, 4));
  ASSERT_TRUE(query.SeekRow(1, 3));
  EXPECT_TRUE(query.NextRow(1));   // onto past the end
  EXPECT_FALSE(query.NextRow(1));  // no further
  // One more than the longest value, for the closing zero.
  char text[kPxLadderValueLength + 1];
  // NextRow moved past row 3, so there is no current row until the next SeekRow.
  EXPECT_EQ(query.GetText(1, "ALIAS", text), kPxLadderNoRow);
  ASSERT_TRUE(query.SeekRow(1, 1));
  EXPECT_EQ(query.GetText(1, "ALIAS", text), kPxLadderFieldOk);
  EXPECT_STREQ(text, "bob");
  query.Stop();
  // Stop discards the finished tables as well.
  EXPECT_FALSE(query.RowCount(1, rows));
}

TEST_F(LadderQueryTest, TheRequestCarriesItsFilterByKind) {
  const char* names[] = {"ada", "bob"};
  EXPECT_FALSE(query.SetNames(names, 0, false, false));
  ASSERT_TRUE(query.SetNames(names, 2, true, false));
  PxList sentBody;
  // Keeps the whole request body, where the fixture's port keeps only the id. The join is answered
  // before Submit, so the request is already in sentBody when Submit returns.
  PxLadderQuery capture(PxLadderPort{[&](const PxList& body) {
                                       sentBody = body;
                                       return 1;
                                     },
                                     nullptr, nullptr, nullptr, nullptr});
  capture.CreateQuery("chess-ladder", 0, 1);
  ASSERT_TRUE(capture.SetNames(names, 2, true, false));
  capture.JoinAnswer(true);
  ASSERT_EQ(capture.Submit(), 1);
  const PxList* inner = sentBody.GetList(1);
  ASSERT_TRUE(inner);
  // The filter is [kind, details]; for kind 4 the details are the names in the order given.
  const PxList* filter = inner->GetList(4);
  std::int32_t kind = 0;
  std::string second;
  ASSERT_TRUE(filter && filter->GetInt(0, kind) && filter->GetList(1));
  EXPECT_EQ(kind, 4);
  EXPECT_TRUE(filter->GetList(1)->GetStdString(1, second));
  EXPECT_EQ(second, "bob");
  // A fresh query is kind 3 from 0, ten rows.
  capture.CreateQuery("chess-ladder", 0, 1);
  capture.Submit();
  filter = sentBody.GetList(1)->GetList(4);
  // Starts at -1 so that the expected 0 can only come from the message.
  std::int32_t start = -1, count = 0;
  ASSERT_TRUE(filter->GetInt(0, kind) && filter->GetList(1)->GetInt(0, start) &&
              filter->GetList(1)->GetInt(1, count));
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(count, 10);
}

}  // namespace ladder_query_test
}  // namespace qv
