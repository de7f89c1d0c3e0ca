/*
 * Checks the database query from typed text up to the finished search. The plain tests call the
 * parser functions directly: typed values become the cells of a QueryRecord, each with a field, an
 * operator and a bare text, where operator 0 marks a cell as unused. The DataQueryPageTest cases
 * then drive the real widgets with clicks and menu events, and hooks record what a search would
 * have been given. The improved-query levels and the operator menu chooser live outside the page,
 * so the fixture resets them around each test.
 */
#include "database/ui/data_query_page.h"

#include "../../gui/qt_test_app.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/ui/query_parser.h"

namespace qv {
namespace {

using db::QueryCell;
using db::QueryRecord;

// Operator codes mean different things per kind of field: 4 stands for "!" on a text field but for
// ">=" on a date, so a code can only be read together with its field.
struct ParseCase {
  int field;
  const char* typed;
  int op;
  const char* value;
};

// The whole leading run of operator characters is cut off, spaces within it included, and the run
// as a whole picks the code: "< >x" leaves "x". Without a prefix a text field takes 3, while
// number and result fields take 1. Empty input gives 0, an unused cell, but a bare operator such
// as "*" still gives its code with an empty value.
TEST(QueryPrefix, EachFieldKindParsesItsOperators) {
  const ParseCase kCases[] = {
      // Text fields.
      {db::kFieldPlayer, "=Smith", 1, "Smith"},
      {db::kFieldPlayer, "Smith", 3, "Smith"},
      {db::kFieldPlayer, "!*abc", 6, "abc"},
      {db::kFieldPlayer, "*=abc", 1, "abc"},
      {db::kFieldPlayer, "*abc", 5, "abc"},
      {db::kFieldPlayer, "!abc", 4, "abc"},
      {db::kFieldPlayer, "!=abc", 2, "abc"},
      {db::kFieldPlayer, "", 0, ""},
      {db::kFieldPlayer, "*", 5, ""},
      {db::kFieldNone, "< >x", 3, "x"},
      {db::kFieldEvent, "a*b", 3, "a*b"},  // only a leading run is a prefix
      // Number fields, the date among them.
      {db::kFieldDate, ">=1990", 4, "1990"},
      {db::kFieldDate, "<=1990", 5, "1990"},
      {db::kFieldDate, "!1990", 2, "1990"},
      {db::kFieldDate, "!=1990", 2, "1990"},
      {db::kFieldDate, "1990", 1, "1990"},
      {db::kFieldWhiteRating, "=<x", 3, "x"},
      {db::kFieldWhiteRating, ">2400", 6, "2400"},
      {db::kFieldMoves, "<40", 3, "40"},
      {db::kFieldGameNumber, "", 0, ""},
      {db::kFieldRound, "=", 1, ""},
      // The result.
      {db::kFieldResult, "1-0", 1, "1-0"},
      {db::kFieldResult, "!1/2", 2, "1/2"},
      {db::kFieldResult, "!=", 2, ""},
      {db::kFieldResult, "=", 1, ""},
      {db::kFieldResult, "<>0-1", 1, "0-1"},
  };
  for (const ParseCase& c : kCases) {
    // The parser strips the prefix from this string in place, so each case needs its own copy, and
    // the value is compared only after the call.
    std::string value = c.typed;
    EXPECT_EQ(db::ParseFieldOperator(c.field, value), c.op) << c.field << " " << c.typed;
    EXPECT_EQ(value, c.value) << c.field << " " << c.typed;
  }
}

void ExpectCell(const QueryCell& cell, int field, int op, const char* text) {
  EXPECT_EQ(cell.field, static_cast<std::uint32_t>(field));
  EXPECT_EQ(cell.op, static_cast<std::uint32_t>(op));
  EXPECT_EQ(cell.Text(), text);
}

// Counts by operator alone, because a cell may carry a field and still be unused. Compared after a
// rebuild, the total also reveals conditions left over from the query before.
int UsedCells(const QueryRecord& record) {
  int used = 0;
  for (const auto& row : record.cells) {
    for (const QueryCell& cell : row)
      used += cell.op != 0 ? 1 : 0;
  }
  return used;
}

TEST(BasicQuery, WhoPlayingWhenWhereFillTheCells) {
  QueryRecord record;
  // The four inputs are who, playing, when and where. Playing 1 asks for the white player, 2 for
  // the black one and 0 for either. The last argument chooses between parsing the prefixes, as a
  // search needs, and storing the text as typed.
  db::BuildBasicQuery(record, {"=Smith", 1, "", ""}, true);
  ExpectCell(record.cells[0][0], db::kFieldWhitePlayer, db::kOpEqual, "Smith");
  EXPECT_EQ(UsedCells(record), 1);

  // A range takes both date cells, so "Where" moves on to row 1.
  db::BuildBasicQuery(record, {"Carl", 2, "1990-1995", "*"}, true);
  ExpectCell(record.cells[0][0], db::kFieldBlackPlayer, 3, "Carl");
  ExpectCell(record.cells[0][1], db::kFieldDate, 4, "1990");
  ExpectCell(record.cells[0][2], db::kFieldDate, 5, "1995");
  // "*" is an operator with nothing after it, so it fills a cell with operator 5 and empty text,
  // and that cell counts among the four.
  ExpectCell(record.cells[1][0], db::kFieldSite, 5, "");
  EXPECT_EQ(UsedCells(record), 4);

  const struct {
    const char* when;
    int op;
  } kDates[] = {{">=1990", 4}, {"<=1990", 5}, {"!1990", 2}};
  for (const auto& d : kDates) {
    db::BuildBasicQuery(record, {"", 0, d.when, "Oslo"}, true);
    // The empty "Who" left row 0 with the date and the site only.
    EXPECT_EQ(record.cells[0][0].op, 0u) << d.when;
    ExpectCell(record.cells[0][1], db::kFieldDate, d.op, "1990");
    ExpectCell(record.cells[0][2], db::kFieldSite, 3, "Oslo");
    // The record came in with the four cells of the range query, one of them in row 1. A count of
    // 2 shows that building starts from cleared cells.
    EXPECT_EQ(UsedCells(record), 2);
  }
}

TEST(BasicQuery, SavingKeepsTheTypedPrefixes) {
  QueryRecord record;
  // With parsing off each text goes into its cell unchanged under operator 1, so ">=1990" is not
  // turned into operator 4 and can be shown again exactly as it was typed.
  db::BuildBasicQuery(record, {"!=Smith", 0, ">=1990", "Oslo"}, false);
  ExpectCell(record.cells[0][0], db::kFieldPlayer, 1, "!=Smith");
  ExpectCell(record.cells[0][1], db::kFieldDate, 1, ">=1990");
  ExpectCell(record.cells[0][2], db::kFieldSite, 1, "Oslo");
  // Loaded back on the Advanced page, row 0 shows under its last field.
  db::AdvancedQueryInput shown = db::AdvancedInputFromRecord(record);
  EXPECT_EQ(shown.fields[0], db::kFieldSite);
  // Values keep their column on the way back: the date text sat in cell 1 and shows in box 1,
  // although the row's single selector now names the site.
  EXPECT_EQ(shown.values[0][1], ">=1990");
}

TEST(AdvancedQuery, UnusedRowsAreCompactedAway) {
  db::AdvancedQueryInput input;
  input.fields = {db::kFieldWhitePlayer, db::kFieldBlackPlayer, db::kFieldWhiteRating,
                  db::kFieldDate,        db::kFieldSite,        db::kFieldCountry};
  input.values[0] = {"Anand", "", ""};
  // Row 1 has no values, so input row 2 lands in record row 1. Only rows move up: the two ratings
  // stay in columns 1 and 2, and the empty column 0 is not closed.
  input.values[2] = {"", ">=2500", "<2700"};
  QueryRecord record;
  // This flag is set before the build, which must clear the cells without touching it.
  record.includeDeleted = 1;
  db::BuildAdvancedQuery(record, input, true);
  ExpectCell(record.cells[0][0], db::kFieldWhitePlayer, 3, "Anand");
  EXPECT_EQ(record.cells[0][1].op, 0u);
  ExpectCell(record.cells[1][1], db::kFieldWhiteRating, 4, "2500");
  ExpectCell(record.cells[1][2], db::kFieldWhiteRating, 3, "2700");
  for (int row = 2; row < db::kQueryRows; ++row) {
    for (const QueryCell& cell : record.cells[row])
      EXPECT_EQ(cell.op, 0u) << row;
  }
  EXPECT_EQ(record.includeDeleted, 1u);

  // A row of "<empty>" whose values are filled still searches (field 0,
  // text operators); only a row of empty values is dropped.
  input = {};
  // The last row is the only one filled, so it moves up to record row 0. Its text has no prefix
  // and takes operator 3.
  input.values[5] = {"x", "", ""};
  db::BuildAdvancedQuery(record, input, true);
  ExpectCell(record.cells[0][0], db::kFieldNone, 3, "x");
  EXPECT_EQ(UsedCells(record), 1);
}

TEST(AdvancedQuery, LoadingShowsTheLastFieldOfEachRow) {
  QueryRecord record;
  // No operator is set on these cells: the selector follows the field alone. In row 0 cell 2 comes
  // after cell 0, so the site wins over the event.
  record.cells[0][0].field = db::kFieldEvent;
  record.cells[0][2].field = db::kFieldSite;
  // A field without a selector entry falls back to the empty entry, but the text of its cell is
  // still loaded.
  record.cells[1][1].field = 99;  // no selector entry
  record.cells[1][1].SetText("kept");
  db::AdvancedQueryInput shown = db::AdvancedInputFromRecord(record);
  EXPECT_EQ(shown.fields[0], db::kFieldSite);
  EXPECT_EQ(shown.fields[1], db::kFieldNone);
  EXPECT_EQ(shown.values[1][1], "kept");
  EXPECT_EQ(shown.fields[2], db::kFieldNone);
}

TEST(ImprovedQuery, RowZeroAsksForTheCategories) {
  db::AdvancedQueryInput input;
  input.fields.fill(db::kFieldPlayer);
  input.values[0] = {"a", "b", "c"};
  input.values[4] = {"d", "", ""};
  QueryRecord record;
  db::BuildAdvancedQuery(record, input, true);
  // Works on a record that the advanced build has already filled. Row 0 is turned over to the
  // patterns field with only its first cell in use, which keeps the text "a". The "d" from input
  // row 4, moved up to row 1 by the first build, is dropped.
  db::BuildImprovedQuery(record);
  ExpectCell(record.cells[0][0], db::kFieldPatterns, 5, "a");
  EXPECT_EQ(record.cells[0][1].field, static_cast<std::uint32_t>(db::kFieldPatterns));
  EXPECT_EQ(UsedCells(record), 1);
}

TEST(OperatorMenu, TablesFollowTheFieldAndFillTheBareValue) {
  // An empty rating box gets 2200 as a sample value so that the menu has a number to show. Typed
  // text loses its operator and the space after it.
  EXPECT_EQ(db::OperatorMenuBareValue("", db::kFieldWhiteRating), "2200");
  EXPECT_EQ(db::OperatorMenuBareValue(">= 2450", db::kFieldWhiteRating), "2450");
  EXPECT_EQ(db::OperatorMenuBareValue("", db::kFieldNone), "");
  EXPECT_EQ(db::OperatorTableForField(db::kFieldDate), db::OperatorTable::kDate);
  EXPECT_EQ(db::OperatorTableForField(db::kFieldResult), db::OperatorTable::kResult);
  EXPECT_EQ(db::OperatorTableForField(db::kFieldGameNumber), db::OperatorTable::kNumber);
  EXPECT_EQ(db::OperatorTableForField(db::kFieldEco), db::OperatorTable::kText);
  EXPECT_EQ(db::OperatorTableForField(db::kFieldNone), db::OperatorTable::kNone);

  std::vector<db::OperatorMenuItem> text = db::OperatorMenuItems(db::OperatorTable::kText, "Li");
  ASSERT_EQ(text.size(), 6u);
  // A label is the text to insert, then a tab, then its explanation.
  EXPECT_EQ(text[5].label, "!*Li\t(does not contain Li)");
  EXPECT_EQ(db::OperatorMenuItems(db::OperatorTable::kResult, "x").size(), 8u);
  // An id of no item takes the first.
  EXPECT_EQ(db::OperatorMenuInsert(db::OperatorTable::kText, 1009, "Li"), "Li");
  // The operator comes back alone here, without the "x" that was passed as the bare value.
  EXPECT_EQ(db::OperatorMenuInsert(db::OperatorTable::kResult, 1007, "x"), "!=");
  EXPECT_EQ(db::OperatorMenuInsert(db::OperatorTable::kNone, 1000, "x"), "");
}

// A button id stands for a category and a position, and pressing it sets that category's level to
// the position, with 0 as off. Each step below goes on from the levels the step before it left.
TEST(ImprovedLevels, ButtonsSetLevelsAndExcludeCategories) {
  db::ImprovedLevels levels{};
  db::ApplyImprovedButton(levels, db::ImprovedButtonId(0, 4));
  db::ApplyImprovedButton(levels, db::ImprovedButtonId(5, 2));
  EXPECT_EQ(levels, (db::ImprovedLevels{4, 0, 0, 0, 0, 2, 0}));
  // "Hunted draws" and "Fastest games" exclude each other.
  db::ApplyImprovedButton(levels, db::ImprovedButtonId(6, 1));
  // Category 6 clears category 0 but leaves category 5 at 2, so the exclusion holds for that pair
  // and not for the whole row.
  EXPECT_EQ(levels, (db::ImprovedLevels{0, 0, 0, 0, 0, 2, 1}));
  // "Most subtle games" stands alone, and any other category ends it.
  db::ApplyImprovedButton(levels, db::ImprovedButtonId(3, 3));
  EXPECT_EQ(levels, (db::ImprovedLevels{0, 0, 0, 3, 0, 0, 0}));
  db::ApplyImprovedButton(levels, db::ImprovedButtonId(5, 5));
  EXPECT_EQ(levels, (db::ImprovedLevels{0, 0, 0, 0, 0, 5, 0}));
  // The switch turns its category off; an id of no button still ends
  // "Most subtle games".
  db::ApplyImprovedButton(levels, db::ImprovedButtonId(5, 0));
  EXPECT_EQ(levels, (db::ImprovedLevels{}));
  // Set directly, so that the next call meets category 3 switched on without any button having
  // been pressed.
  levels[3] = 2;
  db::ApplyImprovedButton(levels, db::ImprovedButtonId(0, 0) + 1);
  EXPECT_EQ(levels, (db::ImprovedLevels{}));
  int category = 0;
  int position = 0;
  // The levels hold seven categories, 0 to 6, so 7 is the first one past the end.
  EXPECT_FALSE(db::ImprovedButtonPlace(db::ImprovedButtonId(7, 0), category, position));
  EXPECT_FALSE(db::ImprovedButtonPlace(db::kImprovedFirstButton - 5, category, position));
}

// ---------------------------------------------------------------------------
// The page

class DataQueryPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The levels are shared by the whole process and outlive the page, so those left by an earlier
    // test must go before this page is shown.
    ImprovedQueryLevels().fill(0);
    page.resize(700, 420);
    DataQueryHooks hooks;
    hooks.runQuery = [this](const QueryRecord& record, const db::ImprovedLevels& levels) {
      // Stores a copy, so a later search that rebuilds the record cannot change what an earlier
      // one is checked against.
      searched.push_back(record);
      searchedLevels.push_back(levels);
    };
    hooks.clearGameView = [this] { ++cleared; };
    hooks.siteList = [this] { return sites; };
    page.SetHooks(hooks);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  }
  // A test's chooser may hold references to its local variables, so it must not stay installed
  // once that test has ended.
  void TearDown() override { SetOperatorMenuChooser(nullptr); }

  DataQueryPage page;
  std::vector<QueryRecord> searched;
  std::vector<db::ImprovedLevels> searchedLevels;
  std::vector<std::string> sites = {"*", "Berlin", "Oslo"};
  int cleared = 0;
};

TEST_F(DataQueryPageTest, BasicAfterAdvancedHoldsOnlyTheBasicConditions) {
  // Sub-page 0 is Basic, 1 is Advanced and 2 is Improved. Search builds its query from the one
  // shown.
  page.ShowQuerySubPage(1);
  AdvancedQueryPage* advanced = page.Advanced();
  advanced->Value(0, 0)->setText("Kasparov");
  advanced->Value(1, 0)->setText("Karpov");
  advanced->Value(2, 1)->setText("*Linares");
  QTest::mouseClick(page.SearchButton(), Qt::LeftButton);
  ASSERT_EQ(searched.size(), 1u);
  EXPECT_EQ(UsedCells(searched[0]), 3);
  EXPECT_EQ(searched[0].type, db::kQueryNames);
  ExpectCell(searched[0].cells[2][1], db::kFieldEvent, 5, "Linares");

  page.ShowQuerySubPage(0);
  page.Basic()->who->setText("=Smith");
  page.Basic()->playing->setCurrentIndex(1);
  page.Basic()->where->setCurrentIndex(2);
  QTest::mouseClick(page.SearchButton(), Qt::LeftButton);
  ASSERT_EQ(searched.size(), 2u);
  ExpectCell(searched[1].cells[0][0], db::kFieldWhitePlayer, 1, "Smith");
  ExpectCell(searched[1].cells[0][2], db::kFieldSite, 3, "Oslo");
  // The advanced search filled rows 0 to 2. Two used cells here mean that none of its names or its
  // event leaked into the basic query. The empty date leaves cell 1 unused between the player and
  // the site.
  EXPECT_EQ(UsedCells(searched[1]), 2);
  EXPECT_EQ(cleared, 2);
}

TEST_F(DataQueryPageTest, IncludeDeletedSurvivesEveryRebuild) {
  // With false as its first argument the call leaves the flag off although the second is true. The
  // next call, with true first, switches it on.
  EXPECT_FALSE(page.ShowDeletedInQuery(false, true));
  EXPECT_TRUE(page.ShowDeletedInQuery(true, true));
  for (int tab : {0, 1, 2}) {
    page.ShowQuerySubPage(tab);
    page.Search();
    // Each sub-page builds its record in its own way, so all three are searched to show that none
    // of them resets the flag.
    EXPECT_EQ(searched.back().includeDeleted, 1u) << tab;
  }
  EXPECT_FALSE(page.ShowDeletedInQuery(true, false));
}

TEST_F(DataQueryPageTest, OperatorMenuOnAnEmptyWhiteEloField) {
  page.ShowQuerySubPage(1);
  AdvancedQueryPage* advanced = page.Advanced();
  advanced->Selector(3)->setCurrentIndex(db::kFieldWhiteRating);
  QLineEdit* value = advanced->Value(3, 1);
  std::vector<QString> labels;
  // Takes the place of the user's pick, so the test does not wait on an open menu. It notes the
  // labels before it returns an action.
  SetOperatorMenuChooser([&labels](QMenu& menu) -> QAction* {
    for (QAction* action : menu.actions())
      labels.push_back(action->text());
    // The fourth item, or the only one.
    return menu.actions().value(3, menu.actions().value(0));
  });
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(4, 4), value->mapToGlobal(QPoint(4, 4)));
  QApplication::sendEvent(value, &click);
  ASSERT_EQ(labels.size(), 6u);
  EXPECT_EQ(labels[0], "2200 or =2200\t(equal to 2200)");
  EXPECT_EQ(labels[3], "<=2200\t(less than or equal to 2200)");
  // Only the part of the label before the tab reaches the box.
  EXPECT_EQ(value->text(), "<=2200");

  // A row on "<empty>" only asks for a field, and its item inserts nothing.
  advanced->Selector(4)->setCurrentIndex(0);
  labels.clear();
  QLineEdit* other = advanced->Value(4, 0);
  other->setText("x&y");
  QApplication::sendEvent(other, &click);
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_EQ(labels[0], "First select a field name in the drop downbox above.");
  // The pick replaces the whole text of the box, so with nothing to insert the typed "x&y" is lost
  // as well.
  EXPECT_EQ(other->text(), "");
}

TEST_F(DataQueryPageTest, ImprovedStarsShowTheLevelsAndReachTheSearch) {
  page.ShowQuerySubPage(2);
  ImprovedQueryPage* improved = page.Improved();
  QTest::mouseClick(improved->Button(0, 2), Qt::LeftButton);
  // Category 3 stands alone, so this click also takes back the level 2 just given to category 0.
  QTest::mouseClick(improved->Button(3, 3), Qt::LeftButton);
  EXPECT_EQ(ImprovedQueryLevels(), (db::ImprovedLevels{0, 0, 0, 3, 0, 0, 0}));
  for (int position = 0; position < db::kImprovedPositions; ++position) {
    // A category that is on shows its switch and every star up to its level: level 3 checks
    // positions 0 to 3. A category that is off shows nothing checked, not even position 0.
    EXPECT_EQ(improved->Button(3, position)->isChecked(), position <= 3) << position;
    EXPECT_FALSE(improved->Button(0, position)->isChecked()) << position;
  }
  QTest::mouseClick(improved->Button(5, 1), Qt::LeftButton);
  EXPECT_EQ(ImprovedQueryLevels(), (db::ImprovedLevels{0, 0, 0, 0, 0, 1, 0}));
  EXPECT_FALSE(improved->Button(3, 0)->isChecked());

  QTest::mouseClick(page.SearchButton(), Qt::LeftButton);
  ASSERT_EQ(searchedLevels.size(), 1u);
  EXPECT_EQ(searchedLevels[0], (db::ImprovedLevels{0, 0, 0, 0, 0, 1, 0}));
  // The record only asks for the patterns field, with empty text. The levels themselves reach the
  // search as the hook's second argument.
  ExpectCell(searched[0].cells[0][0], db::kFieldPatterns, 5, "");

  QTest::mouseClick(page.ClearButton(), Qt::LeftButton);
  EXPECT_EQ(ImprovedQueryLevels(), (db::ImprovedLevels{}));
  EXPECT_FALSE(improved->Button(5, 0)->isChecked());
}

TEST_F(DataQueryPageTest, ClearAndNewQueryEmptyTheShownPage) {
  page.ShowQuerySubPage(1);
  AdvancedQueryPage* advanced = page.Advanced();
  advanced->Selector(0)->setCurrentIndex(db::kFieldEco);
  advanced->Value(0, 2)->setText("B90");
  QTest::mouseClick(page.ClearButton(), Qt::LeftButton);
  EXPECT_EQ(advanced->Value(0, 2)->text(), "");
  // Clear empties the value boxes but keeps the chosen fields. Only NewQuery puts the selectors
  // back.
  EXPECT_EQ(advanced->Selector(0)->currentIndex(), db::kFieldEco);
  page.NewQuery();
  // The selector index that each row starts from, row 0 first.
  const int kReset[] = {15, 16, 8, 11, 9, 2};
  for (int row = 0; row < db::kQueryRows; ++row) {
    EXPECT_EQ(advanced->Selector(row)->currentIndex(), kReset[row]) << row;
  }

  page.ShowQuerySubPage(0);
  page.Basic()->who->setText("Tal");
  page.Basic()->playing->setCurrentIndex(2);
  page.Basic()->where->setCurrentIndex(1);
  QTest::mouseClick(page.ClearButton(), Qt::LeftButton);
  EXPECT_EQ(page.Basic()->who->text(), "");
  EXPECT_EQ(page.Basic()->playing->currentIndex(), 0);
  EXPECT_EQ(page.Basic()->where->currentIndex(), 0);
}

TEST_F(DataQueryPageTest, WhereListRefillsOnlyAfterADatabaseOpens) {
  QComboBox* where = page.Basic()->where;
  ASSERT_EQ(where->count(), 3);
  sites = {"*", "Reykjavik"};
  page.FillWhereList();
  // The hook already offers two sites, but the list still counts as current, so the call leaves
  // the three old entries in place.
  EXPECT_EQ(where->count(), 3);
  page.MarkWhereListStale();
  page.FillWhereList();
  ASSERT_EQ(where->count(), 2);
  EXPECT_EQ(where->itemText(1), "Reykjavik");
  // A refill goes back to the first entry, "*", because an old index could point at another site
  // or past the end.
  EXPECT_EQ(where->currentIndex(), 0);
}

TEST_F(DataQueryPageTest, DisablingTheFocusedSearchHandsTheFocusToClear) {
  page.activateWindow();
  // The button must hold the focus before it is disabled. Qt takes the focus away from a disabled
  // widget, and the page has to see that it lands on Clear.
  page.SearchButton()->setFocus();
  page.EnableSearchButtons(false, true);
  EXPECT_FALSE(page.SearchButton()->isEnabled());
  EXPECT_TRUE(page.StopButton()->isEnabled());
  EXPECT_TRUE(page.ClearButton()->hasFocus());
  page.EnableSearchButtons(true, false);
  EXPECT_TRUE(page.SearchButton()->isEnabled());
  EXPECT_FALSE(page.StopButton()->isEnabled());
}

// The page stands at the left of the game list, which takes the right two
// thirds of the room: every sub-page, its frame and the buttons under it
// must fit there whole, in a large room and in a small one.
TEST_F(DataQueryPageTest, TheQueryFrameFitsLeftOfTheList) {
  // The tab widget is found by its object name, "id" followed by its number.
  auto* tabs = page.findChild<QTabWidget*>(QStringLiteral("id%1").arg(kQueryTabsId));
  ASSERT_NE(tabs, nullptr);
  for (const QSize size : {QSize(1000, 650), QSize(780, 420)}) {
    page.resize(size);
    for (int sub = 0; sub < 3; ++sub) {
      page.ShowQuerySubPage(sub);
      // Lets pending layout work finish, since the geometry read below could otherwise still be
      // that of the previous size or sub-page.
      QApplication::processEvents();
      // The list's left edge in pixels: 340 for a width of 1000, and 265 for 780 once the fraction
      // is cut off.
      const int listLeft = static_cast<int>(0.34 * size.width());
      const QRect frame = tabs->geometry();
      EXPECT_LE(frame.right(), listLeft) << sub;
      EXPECT_LE(page.ClearButton()->geometry().bottom(), size.height()) << sub;
      // Staying left of the list is not enough, as a frame squeezed below its minimum would pass
      // that check while cutting off its contents.
      EXPECT_GE(frame.width(), tabs->minimumSizeHint().width()) << sub << " " << size.width();
      EXPECT_GE(frame.height(), tabs->minimumSizeHint().height()) << sub << " " << size.height();
      QWidget* shown = tabs->currentWidget();
      // The tab bar and border take some of the frame's room, so the sub-page inside it is
      // measured separately.
      EXPECT_GE(shown->width(), shown->minimumSizeHint().width()) << sub;
    }
  }
}

}  // namespace
}  // namespace qv
