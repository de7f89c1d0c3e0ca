// The game list's column table: repair of a table read from a file, the
// "Columns" text both ways, the Column Setup choices and the status images.
#include "database/ui/game_list_columns.h"

#include <gtest/gtest.h>

#include <climits>

namespace qv {
namespace {

// These tests feed column tables and their text form to the functions that repair, read, write and
// choose columns. A column has a place in the table and a separate display order, and the two can
// differ, so many checks look at both. Reading a text only takes in numbers; NormaliseColumns then
// puts the status column first and mends orders, widths, formats and names. The helpers below
// build a table from bare numbers and turn it into the ids as shown.
struct Row {
  int id, format, width, order;
};

DbColumnTable Table(std::initializer_list<Row> rows) {
  DbColumnTable table;
  // The name is left empty, so any name seen after a repair was filled in by NormaliseColumns.
  for (const Row& r : rows)
    table.push_back(DbColumn{r.id, "", r.format, r.width, r.order});
  return table;
}

// The ids as shown, by display order.
std::vector<int> ShownIds(const DbColumnTable& table) {
  // A place that no column takes stays -1, so a gap or a doubled order shows up in the comparison.
  std::vector<int> ids(table.size(), -1);
  for (const DbColumn& column : table) {
    EXPECT_GE(column.order, 0);
    EXPECT_LT(column.order, static_cast<int>(table.size()));
    // EXPECT does not stop the test, so a wrong order must be kept from writing outside the
    // vector.
    if (column.order >= 0 && column.order < static_cast<int>(table.size()))
      ids[static_cast<std::size_t>(column.order)] = column.id;
  }
  return ids;
}

TEST(GameListColumns, NormaliseRepairsWhatAFileCanHold) {
  struct Case {
    const char* what;
    DbColumnTable in;
    std::vector<int> ids;    // by row, afterwards
    std::vector<int> shown;  // by display order
  };
  // In the fourth case row 0 (id 15) becomes the status column and 15 is added as the last row. Id
  // 9 was shown first and now follows the status, then 6, then 15, which gives 21, 9, 6, 15.
  const Case cases[] = {
      {"no status column: the first row gives way and is shown last",
       Table({{15, 0, 43, 0}, {5, 0, 125, 1}, {6, 0, 125, 2}}),
       {21, 5, 6, 15},
       {21, 5, 6, 15}},
      {"orders 0 2 2 are renumbered by row",
       Table({{21, 0, 12, 0}, {5, 0, 125, 2}, {6, 0, 125, 2}}),
       {21, 5, 6},
       {21, 5, 6}},
      {"an unknown id becomes the status column and moves to the front",
       Table({{5, 0, 125, 0}, {77, 0, 50, 1}, {6, 0, 125, 2}}),
       {21, 5, 6},
       {21, 5, 6}},
      {"the status column takes the first place from the row shown first",
       Table({{15, 0, 43, 1}, {6, 0, 125, 2}, {9, 2, 64, 0}}),
       {21, 6, 9, 15},
       {21, 9, 6, 15}},
      {"an order past the table spoils the count",
       Table({{21, 0, 12, 0}, {5, 0, 125, 40}}),
       {21, 5},
       {21, 5}},
  };
  for (const Case& c : cases) {
    DbColumnTable table = c.in;
    NormaliseColumns(table);
    std::vector<int> ids;
    for (const DbColumn& column : table)
      ids.push_back(column.id);
    // The ids by row and by display order are compared separately, because a repair can get one
    // right and the other wrong.
    EXPECT_EQ(ids, c.ids) << c.what;
    EXPECT_EQ(ShownIds(table), c.shown) << c.what;
    EXPECT_EQ(table.front().text, "Status") << c.what;
  }
}

TEST(GameListColumns, NormaliseMendsWidthsFormatsAndTexts) {
  DbColumnTable table =
      Table({{21, 0, 12, 0}, {5, 7, 0, 1}, {16, -1, -5, 2}, {6, 0, 2147483647, 3}});
  NormaliseColumns(table);
  // Widths of 0 and -5 both become 10, and the largest int is cut to kMaxColumnWidth. The formats
  // 7 and -1 both become centred.
  EXPECT_EQ(table[1].width, 10);
  EXPECT_EQ(table[1].format, kColumnCentred);
  EXPECT_EQ(table[2].width, 10);
  EXPECT_EQ(table[2].format, kColumnCentred);
  EXPECT_EQ(table[1].text, "White");
  EXPECT_EQ(table[2].text, "Result");
  EXPECT_EQ(table[3].width, kMaxColumnWidth);
}

TEST(GameListColumns, NumbersPastAnIntAreHeldToItsRange) {
  DbColumnTable table;
  // Reading "21x" stops at the letter and gives 21. The huge numbers are held at the ends of int,
  // and the width stays there because reading does not repair the table.
  ASSERT_EQ(ReadColumnsSettingText("21x 0 99999999999999999999 -99999999999999999999", table), 1);
  EXPECT_EQ(table[0].id, 21);
  EXPECT_EQ(table[0].width, INT_MAX);
  EXPECT_EQ(table[0].order, INT_MIN);
}

TEST(GameListColumns, AFullTableWithoutStatusLosesItsFirstRow) {
  DbColumnTable table;
  for (int i = 0; i < kMaxColumnRows; ++i)
    table.push_back(DbColumn{5, "", 0, 50, i});
  NormaliseColumns(table);
  // There is no room to add the displaced row at the end, so it is lost and the size stays the
  // same.
  ASSERT_EQ(table.size(), static_cast<std::size_t>(kMaxColumnRows));
  EXPECT_EQ(table[0].id, kStatusColumnId);
  EXPECT_EQ(table[0].width, 12);
  EXPECT_EQ(table[0].order, 0);
}

TEST(GameListColumns, TheDefaultTableStartsWithTheStatusAndIsNamed) {
  const DbColumnTable table = DefaultColumns();
  ASSERT_EQ(table.size(), 8u);
  EXPECT_EQ(table[0].id, kStatusColumnId);
  EXPECT_EQ(table[2].text, "White");
  // Every column is four numbers: "15 0 43 1" is id 15, format 0, width 43 and order 1. A blank
  // follows each number, the last one too.
  EXPECT_EQ(ColumnsSettingText(table),
            "21 0 12 0 15 0 43 1 5 0 125 2 9 2 74 3 6 0 125 4 10 2 64 5 16 2 54 6 1 0 86 7 ");
}

TEST(GameListColumns, TheColumnsTextReadsCompleteGroupsOnly) {
  struct Case {
    std::string text;
    int rows;
  };
  std::string forty;
  for (int i = 0; i < 40; ++i)
    forty += "5 0 60 " + std::to_string(i) + " ";
  // In the first text seven numbers make one full group, and the three left over are ignored.
  const Case cases[] = {
      {"21 0 12 0 15 0 43", 1}, {"21 0 12 0 15 0 43 1 ", 2},        {"  21   0 12 0 ", 1},
      {forty, kMaxColumnRows},  {"21 0 12 0 0 0 0 0 15 0 43 1", 1},  // an id of 0 ends the table
  };
  for (const Case& c : cases) {
    // The table starts with the eight default columns, so the size check shows that they are
    // replaced and not added to.
    DbColumnTable table = DefaultColumns();
    EXPECT_EQ(ReadColumnsSettingText(c.text, table), c.rows) << c.text;
    EXPECT_EQ(table.size(), static_cast<std::size_t>(c.rows)) << c.text;
    // The long text holds no status column, and reading does not put one in, so its first id stays
    // 5.
    EXPECT_EQ(table[0].id, c.rows == kMaxColumnRows ? 5 : 21) << c.text;
  }
  DbColumnTable kept = DefaultColumns();
  // When no row is read, the caller's table is left as it was.
  EXPECT_EQ(ReadColumnsSettingText("", kept), 0);
  EXPECT_EQ(kept, DefaultColumns());
}

TEST(GameListColumns, TheColumnsTextRoundTrips) {
  // The second and third rows are shown in reverse, so the text must carry the order and not just
  // the rows.
  DbColumnTable table = Table({{21, 0, 12, 0}, {102, 0, 270, 2}, {9, 2, 64, 1}});
  NormaliseColumns(table);
  DbColumnTable read = DefaultColumns();
  ReadColumnsSettingText(ColumnsSettingText(table), read);
  // The text holds only the four numbers, so the table read from it is normalised before it is
  // compared with one that was.
  NormaliseColumns(read);
  EXPECT_EQ(read, table);
}

TEST(GameListColumns, ColumnSetupNeverOffersTheStatusAndPutsItBackFirst) {
  const DbColumnTable table = DefaultColumns();
  const std::vector<int> selected = SelectedColumns(table);
  // ECO, White, White rating, Black, Black rating, Result, Event by display order.
  EXPECT_EQ(selected, (std::vector<int>{0, 1, 17, 2, 18, 3, 5}));
  const std::vector<int> available = AvailableColumns(table);
  // Each catalogue entry is in exactly one of the two lists, and the status column is in neither.
  EXPECT_EQ(available.size() + selected.size(), static_cast<std::size_t>(kColumnCatalogueSize));
  // The selection gives the display order: entry 2 (id 6) comes before entry 1 (id 5), both behind
  // the status column.
  const DbColumnTable made = ColumnsFromSelection({2, 1});
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[0].id, kStatusColumnId);
  EXPECT_EQ(made[0].width, 20);
  EXPECT_EQ(made[0].format, kColumnCentred);
  EXPECT_EQ(made[1].id, 6);
  EXPECT_EQ(made[1].order, 1);
  EXPECT_EQ(made[2].id, 5);
  EXPECT_EQ(made[2].order, 2);
  std::vector<int> all;
  for (int i = 0; i < 40; ++i)
    all.push_back(i % kColumnCatalogueSize);
  // Of 40 chosen entries only as many are taken as fit in a table of 31 rows.
  EXPECT_EQ(ColumnsFromSelection(all).size(), 31u);
}

TEST(GameListColumns, MovingEntriesKeepsListOrder) {
  std::vector<int> from = {4, 7, 9, 12};
  std::vector<int> to = {1};
  // The flags go with the entries by position: 4 and 9 leave and are added behind the 1, while 7
  // and 12 close up.
  MoveColumnEntries(from, to, {true, false, true, false});
  EXPECT_EQ(from, (std::vector<int>{7, 12}));
  EXPECT_EQ(to, (std::vector<int>{1, 4, 9}));
}

TEST(GameListColumns, TheStatusTextPicksTheImage) {
  // D wins over every other letter and gives 6. Without it P gives 9, even beside A or V; then A
  // or V gives 8, and anything else here gives 2.
  const std::pair<const char*, int> cases[] = {{"", 2},   {"C", 2},  {"D", 6}, {"PD", 6},
                                               {"P", 9},  {"AP", 9}, {"A", 8}, {"V", 8},
                                               {"DV", 6}, {"AV", 8}, {"PV", 9}};
  for (const auto& [status, image] : cases)
    EXPECT_EQ(StatusImageIndex(status), image) << status;
}

}  // namespace
}  // namespace qv
