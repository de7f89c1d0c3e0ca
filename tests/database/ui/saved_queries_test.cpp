/*
 * Checks saving, loading and deleting queries in an ini file through QueryDialog, and what the
 * file holds afterwards. Each test gets a temporary folder from the fixture, which also records
 * the text of the message boxes raised. Most tests drive a dialog directly by setting its name and
 * clicking a button, then read the file back with the profile functions or ReadQuery. Boxes get
 * their answers queued before the click that raises them. The last test runs the menu commands
 * SaveQuery and LoadQuery, whose dialogs are answered from a timer.
 */
#include "database/ui/saved_queries.h"

#include "../../gui/qt_test_app.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/text_table.h"
#include "database/ui/data_query_page.h"
#include "database/ui/query_parser.h"
#include "gui/dialogs/message_box.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Binary, so line ends come through unchanged and two reads can be compared byte for byte. A file
// that can't be opened gives an empty string.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

class SavedQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place; the folder is taken from it
    // afterwards.
    char pattern[] = "/tmp/qv-queries-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    path = (folder / "Query.ini").string();
    SetMessageBoxObserver([this](MessageBoxDialog& box) { shown.push_back(box.Text()); });
  }
  void TearDown() override {
    SetMessageBoxObserver(nullptr);
    // An answer that no box used up would otherwise answer a box in a later test.
    ClearMessageBoxAnswers();
    fs::remove_all(folder);
  }

  // A record as the Advanced page saves it: every cell of a row has the
  // row's field and operator 1, the texts as typed.
  static db::QueryRecord Sample() {
    db::AdvancedQueryInput input;
    input.fields = {db::kFieldWhitePlayer, db::kFieldWhiteRating, 0, 0, 0, 0};
    input.values[0] = {"!=Smith", "", "*son"};
    input.values[1] = {">=2200", "<2400", ""};
    db::QueryRecord record;
    // False keeps the texts as typed, prefixes included, as a saved query needs them. The round
    // trip below passes true, which turns the prefixes into operators.
    db::BuildAdvancedQuery(record, input, false);
    return record;
  }

  // Saves record under name through the dialog's button: whether it ended.
  bool SaveThroughDialog(const std::string& name, const db::QueryRecord& record) {
    // The dialog takes a pointer it may write through, so it gets a copy and the caller's record
    // stays as it was.
    db::QueryRecord copy = record;
    QueryDialog dialog(nullptr, path, &copy, QueryDialog::kSave);
    dialog.NameField()->setText(QString::fromStdString(name));
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    // The dialog is never executed, so its result is still the initial Rejected unless the click
    // accepts it; a refused name therefore returns false.
    return dialog.result() == QDialog::Accepted;
  }

  fs::path folder;
  std::string path;
  std::vector<QString> shown;
};

TEST_F(SavedQueriesTest, SavedUnderTheTrimmedNameAndReadBack) {
  db::QueryRecord saved = Sample();
  ASSERT_TRUE(SaveThroughDialog("My Query  ", saved));
  EXPECT_EQ(SavedQueryNames(path), std::vector<std::string>{"My Query"});
  EXPECT_NE(ReadAll(path).find("[QUERY_My Query]"), std::string::npos);
  EXPECT_EQ(GetProfileString(path, "QUERY_My Query", "text_1_0", ""), ">=2200");
  // The third cell of row 1 has no text but still stores the data of its row, while row 5 has no
  // field and stores 0.
  EXPECT_EQ(GetProfileString(path, "QUERY_My Query", "data_1_2", ""), "19");
  EXPECT_EQ(GetProfileString(path, "QUERY_My Query", "data_5_2", ""), "0");
  // Empty cells are written too: 6 rows of 3 cells with a data and a text key each make 36.
  EXPECT_EQ(ProfileKeyNames(path, "QUERY_My Query").size(), 36u);

  db::QueryRecord read;
  // Filled in advance to show that reading replaces a cell even where the saved text is empty.
  read.cells[3][1].SetText("left over");
  ReadQuery("My Query", path, read);
  for (int row = 0; row < db::kQueryRows; ++row) {
    for (int cell = 0; cell < db::kQueryColumns; ++cell) {
      EXPECT_EQ(read.cells[row][cell].field, saved.cells[row][cell].field) << row << cell;
      EXPECT_EQ(read.cells[row][cell].Text(), saved.cells[row][cell].Text()) << row << cell;
    }
  }
  // Searching what was read parses the prefixes again.
  db::AdvancedQueryInput again = db::AdvancedInputFromRecord(read);
  db::QueryRecord search;
  db::BuildAdvancedQuery(search, again, true);
  // The saved cells all had operator 1. Parsing gives "!=" the operator 2, "*" 5 and ">=" 3.
  EXPECT_EQ(search.cells[0][0].op, 2u);
  EXPECT_EQ(search.cells[0][2].op, 5u);
  EXPECT_EQ(search.cells[1][1].op, 3u);
  EXPECT_TRUE(shown.empty());
}

TEST_F(SavedQueriesTest, RefusedNamesAndDeclinedReplaceKeepTheDialogOpen) {
  ASSERT_TRUE(SaveThroughDialog("Open games", Sample()));
  std::string before = ReadAll(path);

  // One name each with a semicolon, a square bracket and a control character, none of which is
  // accepted in a section name.
  for (const char* bad : {"a;b", "x[1]", "tab\there"}) {
    shown.clear();
    AnswerNextMessageBox(kIdOk);
    EXPECT_FALSE(SaveThroughDialog(bad, Sample())) << bad;
    ASSERT_EQ(shown.size(), 1u) << bad;
    EXPECT_EQ(shown[0].toStdString(), LoadText(1397));
  }

  // The same name in other letters asks before replacing.
  shown.clear();
  db::QueryRecord other;
  other.cells[0][0].field = db::kFieldEco;
  other.cells[0][0].SetText("B9");
  AnswerNextMessageBox(kIdNo);
  // Differs from the saved name in case and in a trailing space; both are ignored when looking for
  // an existing query, so the question comes up.
  EXPECT_FALSE(SaveThroughDialog("OPEN GAMES ", other));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].toStdString(), LoadText(1399));
  // Compares the whole file: a declined replacement must not even rewrite it.
  EXPECT_EQ(ReadAll(path), before);

  AnswerNextMessageBox(kIdYes);
  EXPECT_TRUE(SaveThroughDialog("open games", other));
  // Still one entry, and it can be read under the first spelling, so the replacement didn't add a
  // second section.
  EXPECT_EQ(SavedQueryNames(path).size(), 1u);
  db::QueryRecord read;
  ReadQuery("Open games", path, read);
  EXPECT_EQ(read.cells[0][0].Text(), "B9");
}

TEST_F(SavedQueriesTest, ALongSectionAndForeignKeysAreKept) {
  // Makes the section name 263 characters long with its prefix. It is too long to be offered as a
  // query but must survive when another one is saved.
  std::string longName(263 - kQuerySectionPrefix.size(), 'q');
  {
    std::ofstream out(path, std::ios::binary);
    out << "[Other]\r\nkeep=1\r\n[QUERY_" << longName << "]\r\ndata_0_0=1\r\n"
        << "[query_short]\r\ndata_0_0=8\r\ntext_0_0=Open\r\nmine=yes\r\n";
  }
  // The lower-case prefix of [query_short] counts as well, and [Other] is no query.
  EXPECT_EQ(SavedQueryNames(path), std::vector<std::string>{"short"});
  {
    db::QueryRecord record;
    QueryDialog dialog(nullptr, path, &record, QueryDialog::kLoad);
    ASSERT_EQ(dialog.List()->count(), 1);
    // The dialog opens with the first entry already in the name field, so OK works without typing.
    EXPECT_EQ(dialog.NameField()->text(), "short");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
  }
  ASSERT_TRUE(SaveThroughDialog("another", Sample()));
  std::vector<std::string> sections = ProfileSectionNames(path);
  // The three sections from the start and the new one.
  ASSERT_EQ(sections.size(), 4u);
  EXPECT_EQ(sections[1], "QUERY_" + longName);
  EXPECT_EQ(GetProfileString(path, "query_short", "mine", ""), "yes");
  EXPECT_EQ(GetProfileString(path, "Other", "keep", ""), "1");
}

TEST_F(SavedQueriesTest, AFailedWriteIsShownAndTheDialogStays) {
  // The folder doesn't exist and isn't created, so the write must fail; the dialog reports it and
  // isn't accepted.
  path = (folder / "missing" / "Query.ini").string();
  AnswerNextMessageBox(kIdOk);
  EXPECT_FALSE(SaveThroughDialog("Mine", Sample()));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].startsWith("Cannot write")) << shown[0].toStdString();
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(SavedQueriesTest, DeleteAsksAndRemovesOnlyThatQuery) {
  ASSERT_TRUE(SaveThroughDialog("alpha", Sample()));
  ASSERT_TRUE(SaveThroughDialog("beta", Sample()));
  db::QueryRecord record;
  QueryDialog dialog(nullptr, path, &record, QueryDialog::kLoad);
  ASSERT_EQ(dialog.List()->count(), 2);
  dialog.List()->setCurrentRow(1);
  EXPECT_EQ(dialog.NameField()->text(), "beta");
  AnswerNextMessageBox(kIdNo);
  QTest::mouseClick(dialog.DeleteButton(), Qt::LeftButton);
  // Answering No leaves both queries in the file, and the same dialog can be used again for the
  // second try.
  EXPECT_EQ(SavedQueryNames(path).size(), 2u);
  AnswerNextMessageBox(kIdYes);
  QTest::mouseClick(dialog.DeleteButton(), Qt::LeftButton);
  EXPECT_EQ(SavedQueryNames(path), std::vector<std::string>{"alpha"});
  EXPECT_EQ(dialog.List()->count(), 1);
  // Although alpha is still listed, nothing takes the place of the deleted entry: the name is
  // empty and both buttons are off until the user picks again.
  EXPECT_EQ(dialog.NameField()->text(), "");
  EXPECT_FALSE(dialog.DeleteButton()->isEnabled());
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].toStdString(), LoadText(1396));
}

TEST_F(SavedQueriesTest, TypingANameSelectsTheEntryItBegins) {
  ASSERT_TRUE(SaveThroughDialog("Sicilian", Sample()));
  ASSERT_TRUE(SaveThroughDialog("French", Sample()));
  db::QueryRecord record;
  QueryDialog dialog(nullptr, path, &record, QueryDialog::kLoad);
  // The field starts out filled with the first entry, so it has to be emptied before typing.
  dialog.NameField()->clear();
  QTest::keyClicks(dialog.NameField(), "si");
  ASSERT_NE(dialog.List()->currentItem(), nullptr);
  // Two letters in lower case are enough: the entry is found by its beginning, ignoring case.
  EXPECT_EQ(dialog.List()->currentItem()->text(), "Sicilian");
  EXPECT_TRUE(dialog.OkButton()->isEnabled());
  QTest::keyClicks(dialog.NameField(), "x");
  // Asks for the selection and not the current item, as a Qt list keeps the two apart. "six"
  // begins no entry, so there is nothing to load or delete.
  EXPECT_TRUE(dialog.List()->selectedItems().isEmpty());
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  EXPECT_FALSE(dialog.DeleteButton()->isEnabled());
}

// The menu commands: a Basic query saved, then loaded onto the Advanced page.
TEST_F(SavedQueriesTest, ABasicQueryComesBackOnTheAdvancedPage) {
  DataQueryPage page;
  page.ShowQuerySubPage(0);
  page.Basic()->who->setText("=Tal");
  page.Basic()->when->setText(">=1960");
  auto answer = [](const char* name) {
    // SaveQuery and LoadQuery don't return before their dialog ends. The timer is therefore set
    // first and fires in the dialog's own event loop, where the dialog is the active modal widget.
    QTimer::singleShot(0, [name] {
      auto* dialog = dynamic_cast<QueryDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      // A null name keeps the entry the dialog has filled in, here the one query just saved.
      if (name != nullptr) dialog->NameField()->setText(name);
      QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    });
  };
  answer("Tal games");
  EXPECT_EQ(SaveQuery(page, path), QDialog::Accepted);

  answer(nullptr);
  EXPECT_EQ(LoadQuery(page, path), QDialog::Accepted);
  EXPECT_EQ(page.ShownSubPage(), 1);
  AdvancedQueryPage* advanced = page.Advanced();
  // The two texts share the first row, in columns 0 and 1 with their prefixes intact, and the
  // row's selector shows kFieldSite. The rows below must stay without a field.
  EXPECT_EQ(advanced->Selector(0)->currentIndex(), db::kFieldSite);
  EXPECT_EQ(advanced->Value(0, 0)->text(), "=Tal");
  EXPECT_EQ(advanced->Value(0, 1)->text(), ">=1960");
  for (int row = 1; row < db::kQueryRows; ++row) {
    EXPECT_EQ(advanced->Selector(row)->currentIndex(), 0) << row;
  }
}

}  // namespace
}  // namespace qv
