// Options > Engine... (the engine settings and the questions before a
// priority change) and Import Winboard Engine... (the personality file it
// writes, the names and programs it refuses, its file choosers), and the
// question before an outside engine program runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <climits>
#include <deque>
#include <fstream>
#include <memory>

#include "app/app_state.h"
#include "app/text_table.h"
#include "game/engine/engine_trust.h"
#include "game/personality.h"
#include "game/ui/engine_settings.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"
#include "ui_fixture.h"

namespace qv::testing {
namespace {

namespace fs = std::filesystem;

class EngineSettingsTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    // Imports go to a folder of the test's own, not to the shipped personalities.
    fs::remove(dir_ / "Data" / "Personalities");
    fs::create_directory(dir_ / "Data" / "Personalities");
    SetTrustedEnginesFile((dir_ / "registry.ini").string());
    SetMessageBoxObserver([this](MessageBoxDialog& box) {
      messages_.push_back(box.Text().toStdString());
      int answer = box.ButtonSet() == 4 ? kIdNo : kIdOk;
      if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
      }
      box.End(answer);
    });
    engine_ = (dir_ / "engine").string();
    std::ofstream(engine_) << "#!/bin/sh\n";
    fs::permissions(engine_, fs::perms::owner_all);
  }
  void TearDown() override {
    SetMessageBoxObserver({});
    SetFileDialogObserver({});
    ClearFileDialogAnswers();
    SetTrustedEnginesFile("");
    UiFixture::TearDown();
  }

  std::string Personalities() const { return (dir_ / "Data" / "Personalities").string(); }

  // The settings the dialog opens with.
  void SetSettings(int table, int threshold, int priority, int blunderPriority, int pga,
                   int version) {
    SetMentorTableSize(table);
    SetBlunderAlertThreshold(threshold);
    SetEnginePriority(priority);
    SetBlunderEnginePriority(blunderPriority);
    SetPgaEnabled(pga);
    WriteProfileInt(UserIniPath(), "engine", "EngineVersion", version);
  }

  static void Type(QLineEdit* edit, const char* text) {
    edit->clear();
    QTest::keyClicks(edit, text);
  }

  // The import dialog filled in for a program of its own.
  void Fill(ImportXboardDialog& dialog, const char* name, bool book = true) {
    dialog.NameEdit()->setText(name);
    dialog.BookBox()->setChecked(book);
    dialog.ProgramEdit()->setText(QString::fromStdString(engine_));
    dialog.ArgumentsEdit()->setText(" -x 8");
    dialog.PonderingBox()->setChecked(true);
    dialog.EndgameBox()->setChecked(true);
  }

  // How the dialog ended: -1 while it is still open.
  static std::shared_ptr<int> Ending(QDialog& dialog) {
    auto ending = std::make_shared<int>(-1);
    QObject::connect(&dialog, &QDialog::finished, [ending](int result) { *ending = result; });
    return ending;
  }

  std::vector<std::string> messages_;
  std::deque<int> answers_;
  std::string engine_;
};

TEST(EngineSettingsNumbers, TenthsReadAndShown) {
  const struct {
    const char* text;
    int scale;
    int value;
  } reads[] = {
      {"1.5", 10, 15},
      {"0.3", 10, 3},
      {"0.35", 10, 3},
      {"4", 10, 40},
      {"-2", 10, -20},
      {"-0.59", 10, -5},
      {" 2.75", 100, 275},
      {"3.", 10, 30},
      {".5", 10, 5},
      {"abc", 10, 0},
      {"", 10, 0},
      {"1.5 pawns", 10, 15},
      {"9999999999999999", 10, INT_MAX},  // read up to its 15th character, then kept in range
      {"-9999999999999999", 10, INT_MIN},
  };
  for (const auto& r : reads)
    EXPECT_EQ(ReadTenths(r.text, r.scale), r.value) << r.text;
  EXPECT_EQ(ShowTenths(15, 10), "1.5");
  EXPECT_EQ(ShowTenths(30, 10), "3.0");
  EXPECT_EQ(ShowTenths(0, 10), "0.0");
  EXPECT_EQ(ShowTenths(-5, 10), "-0.5");
  EXPECT_EQ(ShowTenths(-25, 10), "-2.5");
  EXPECT_EQ(ShowTenths(INT_MIN, 10), "-214748364.8");
}

TEST_F(EngineSettingsTest, OpensWithTheCurrentSettings) {
  SetSettings(64, 250, 0, -1, 0, 3);
  SetEngineVersionSetting(2);
  EngineSettingsDialog dialog(nullptr);
  EXPECT_EQ(dialog.TableSpin()->value(), 64);
  EXPECT_EQ(dialog.TableSpin()->minimum(), 1);
  EXPECT_EQ(dialog.TableSpin()->maximum(), MentorTableLimitMegabytes());
  EXPECT_GT(MentorTableLimitMegabytes(), 64);
  EXPECT_EQ(dialog.ThresholdSlider()->value(), 25);
  EXPECT_EQ(dialog.ThresholdEdit()->text(), "2.5");
  EXPECT_EQ(dialog.EnginePrioritySlider()->value(), 0);
  EXPECT_EQ(dialog.BlunderPrioritySlider()->value(), -1);
  EXPECT_FALSE(dialog.PgaBox()->isChecked());
  // The engine program is read again from the user's file.
  EXPECT_EQ(dialog.EngineSlider()->value(), 3);
  EXPECT_EQ(EngineVersionSetting(), 3);
  EXPECT_EQ(dialog.EngineLabel()->text(), "High resources engine");
  dialog.EngineSlider()->setValue(1);
  EXPECT_EQ(dialog.EngineLabel()->text(), "Low resources engine");
}

// Typing moves the slider at once within 0.5..3.0; a value outside is put
// at the nearer end once the edit is left (or OK is pressed); the slider
// writes its value into the edit.
TEST_F(EngineSettingsTest, ThresholdEditKeepsToHalfAPawnToThreePawns) {
  SetSettings(2, 150, -1, 0, 1, 2);
  EngineSettingsDialog dialog(nullptr);
  QLineEdit* edit = dialog.ThresholdEdit();
  const struct {
    const char* typed;
    const char* shown;
    int slider;
  } cases[] = {
      {"0.3", "0.5", 5}, {"4", "3.0", 30}, {"2.2", "2.2", 22}, {"1", "1", 10},
      {"0", "0.5", 5},   {"x", "0.5", 5},  {"3.0", "3.0", 30}, {"30", "3.0", 30},
  };
  for (const auto& c : cases) {
    dialog.ThresholdSlider()->setValue(15);
    Type(edit, c.typed);
    Q_EMIT edit->editingFinished();
    EXPECT_EQ(edit->text().toStdString(), c.shown) << c.typed;
    EXPECT_EQ(dialog.ThresholdSlider()->value(), c.slider) << c.typed;
  }
  Type(edit, "2.7");
  EXPECT_EQ(dialog.ThresholdSlider()->value(), 27);  // while typing
  EXPECT_EQ(edit->text(), "2.7");
  dialog.ThresholdSlider()->setValue(12);
  EXPECT_EQ(edit->text(), "1.2");

  // OK stores the edit's value: typed 4 and OK at once stores 3.0.
  Type(edit, "4");
  dialog.Accept();
  EXPECT_EQ(BlunderAlertThreshold(), 300);
}

// The engine priority is kept without a question at its value at opening
// or at -1; the blunder-check priority at its value at opening or at its
// default 0. Any other value asks first, and a No keeps the old value.
TEST_F(EngineSettingsTest, PriorityQuestionsOnlyWhenAPriorityLeavesItsUsualValue) {
  const std::string engineQuestion = LoadText(10149);
  const std::string blunderQuestion = LoadText(10170);
  const struct {
    int engineAtOpening, blunderAtOpening;
    int engineChosen, blunderChosen;
    std::vector<int> answers;
    std::vector<std::string> questions;
    int engineStored, blunderStored;
  } cases[] = {
      {0, -1, 0, -1, {}, {}, 0, -1},                      // unchanged
      {0, -1, -1, 0, {}, {}, -1, 0},                      // to the usual values
      {0, -1, 1, -1, {kIdNo}, {engineQuestion}, 0, -1},   // refused
      {0, -1, 1, -1, {kIdYes}, {engineQuestion}, 1, -1},  // agreed
      {-1, 0, -2, -2, {kIdYes, kIdNo}, {engineQuestion, blunderQuestion}, -2, 0},  // in order
      {-2, -2, -2, -1, {kIdYes}, {blunderQuestion}, -2, -1},
      {1, -2, 1, -2, {}, {}, 1, -2},
  };
  for (const auto& c : cases) {
    SetSettings(2, 150, c.engineAtOpening, c.blunderAtOpening, 1, 2);
    messages_.clear();
    answers_.assign(c.answers.begin(), c.answers.end());
    EngineSettingsDialog dialog(nullptr);
    dialog.EnginePrioritySlider()->setValue(c.engineChosen);
    dialog.BlunderPrioritySlider()->setValue(c.blunderChosen);
    dialog.Accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(messages_, c.questions) << c.engineChosen << " " << c.blunderChosen;
    EXPECT_EQ(EnginePrioritySetting(), c.engineStored) << c.engineChosen;
    EXPECT_EQ(BlunderEnginePrioritySetting(), c.blunderStored) << c.blunderChosen;
  }
}

TEST_F(EngineSettingsTest, OkStoresEverySettingAndCancelNone) {
  SetSettings(8, 200, -1, 0, 0, 2);
  {
    EngineSettingsDialog dialog(nullptr);
    dialog.TableSpin()->setValue(48);
    Type(dialog.ThresholdEdit(), "1.7");
    dialog.PgaBox()->setChecked(true);
    dialog.EngineSlider()->setValue(1);
    dialog.EnginePrioritySlider()->setValue(-2);
    answers_ = {kIdYes};
    dialog.findChild<QPushButton*>("2")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
  EXPECT_EQ(MentorTableSize(), 8);
  EXPECT_EQ(BlunderAlertThreshold(), 200);
  EXPECT_EQ(EnginePrioritySetting(), -1);
  EXPECT_EQ(PgaEnabled(), 0);
  EXPECT_EQ(GetProfileInt(UserIniPath(), "engine", "EngineVersion", 0), 2);
  EXPECT_TRUE(messages_.empty());

  EngineSettingsDialog dialog(nullptr);
  dialog.TableSpin()->setValue(48);
  Type(dialog.ThresholdEdit(), "1.7");
  dialog.PgaBox()->setChecked(true);
  dialog.EngineSlider()->setValue(1);
  dialog.Accept();
  EXPECT_EQ(MentorTableSize(), 48);
  EXPECT_EQ(BlunderAlertThreshold(), 170);
  EXPECT_EQ(PgaEnabled(), 1);
  EXPECT_EQ(GetProfileInt(UserIniPath(), "engine", "EngineVersion", 0), 1);
  EXPECT_EQ(EngineVersionSetting(), 1);  // the next game starts that program
}

TEST_F(EngineSettingsTest, RestoreDefaultsSetsTheControlsOnly) {
  SetSettings(100, 290, 1, -2, 0, 3);
  EngineSettingsDialog dialog(nullptr);
  dialog.findChild<QPushButton*>("3")->click();
  EXPECT_EQ(dialog.TableSpin()->value(), 2);
  EXPECT_EQ(dialog.ThresholdSlider()->value(), 15);
  EXPECT_EQ(dialog.ThresholdEdit()->text(), "1.5");
  EXPECT_EQ(dialog.EnginePrioritySlider()->value(), -1);
  EXPECT_EQ(dialog.BlunderPrioritySlider()->value(), 0);  // not Windows 2000
  EXPECT_TRUE(dialog.PgaBox()->isChecked());
  EXPECT_EQ(dialog.EngineSlider()->value(), 2);
  EXPECT_EQ(dialog.EngineLabel()->text(), "Medium resources engine");
  EXPECT_EQ(MentorTableSize(), 100);
  EXPECT_EQ(EnginePrioritySetting(), 1);
  // Back to the defaults needs no question.
  dialog.Accept();
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(MentorTableSize(), 2);
  EXPECT_EQ(BlunderAlertThreshold(), 150);
  EXPECT_EQ(EnginePrioritySetting(), -1);
  EXPECT_EQ(BlunderEnginePrioritySetting(), 0);
}

// The file holds the record of an imported engine: zeros but for the title,
// marker, version, kind, picture, book, switches, program and arguments.
TEST_F(EngineSettingsTest, ImportWritesAnEnginePersonality) {
  for (const bool book : {true, false}) {
    ImportXboardDialog dialog(nullptr);
    Fill(dialog, book ? "Fairy Tale" : "No Book", book);
    EXPECT_EQ(dialog.BookName()->text(), book ? "QVX.OBK" : "");
    dialog.Accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(messages_.empty()) << messages_.front();

    Personality expected;
    SetFieldText(expected.title, "Quorvane: Tidewater Edition");
    expected.kind = kKindXboardEngine;
    SetFieldText(expected.pictureName, "Winboard.BMP");
    if (book) {
      expected.word(kBookDepth) = 99;
      SetFieldText(expected.bookFile, "QVX.OBK");
    }
    expected.pondering = 1;
    expected.useEndgameDatabases = 1;
    SetFieldText(expected.engineProgram, engine_);
    SetFieldText(expected.engineArguments, " -x 8");
    const std::string name = book ? "Fairy Tale" : "No Book";
    EXPECT_EQ(fs::file_size(fs::path(Personalities()) / (name + ".QVP")), kPersonalitySize);
    Personality read;
    ASSERT_TRUE(ReadPersonality(Personalities(), name, read, 1000));
    EXPECT_EQ(read.marker, 26);
    EXPECT_EQ(read.version, 16u);
    EXPECT_EQ(read.kind, 178u);
    EXPECT_EQ(FieldText(read.title), "Quorvane: Tidewater Edition");
    EXPECT_EQ(FieldText(read.pictureName), "Winboard.BMP");
    EXPECT_EQ(read.word(kBookDepth), book ? 99 : 0);
    EXPECT_EQ(FieldText(read.bookFile), book ? "QVX.OBK" : "");
    EXPECT_EQ(FieldText(read.engineProgram), engine_);
    EXPECT_EQ(FieldText(read.engineArguments), " -x 8");
    EXPECT_TRUE(read == expected) << "a field the import does not set is not zero";
    // The import's engine runs without a question.
    EXPECT_TRUE(IsTrustedEngine(engine_, " -x 8"));
  }
  EXPECT_FALSE(fs::exists(fs::path(Personalities()) / "Fairy Tale.QVP.tmp"));
}

TEST_F(EngineSettingsTest, ImportAsksBeforeOverwriting) {
  const fs::path file = fs::path(Personalities()) / "Taken.QVP";
  std::ofstream(file) << "old";
  ImportXboardDialog dialog(nullptr);
  Fill(dialog, "taken");  // the same file in another letter case
  const auto ending = Ending(dialog);
  answers_ = {kIdCancel};
  dialog.Accept();
  EXPECT_EQ(messages_, std::vector<std::string>{LoadText(273)});
  EXPECT_EQ(*ending, -1);
  EXPECT_EQ(fs::file_size(file), 3u);
  answers_ = {kIdOk};
  dialog.Accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(fs::file_size(file), kPersonalitySize);
  EXPECT_FALSE(fs::exists(fs::path(Personalities()) / "taken.QVP"));
}

// Without a name, a program, or with a name that is no plain file name, the
// dialog says why and stays open; nothing is written.
TEST_F(EngineSettingsTest, ImportRefusesMissingFieldsAndBadNames) {
  fs::create_directory(dir_ / "folder");
  std::ofstream(dir_ / "not-runnable") << "text";
  const std::string badName = LoadText(279);
  const struct {
    const char* name;
    std::string program;
    std::string message;  // the start of the message
  } cases[] = {
      {"", engine_, LoadText(10134)},
      {"   ", engine_, LoadText(10134)},
      {"Fine", "", LoadText(10135)},
      {"Fine", (dir_ / "missing").string(), LoadText(10135)},
      {"Fine", (dir_ / "not-runnable").string(), LoadText(10135)},
      {"Fine", (dir_ / "folder").string(), LoadText(10135)},
      {"a/b", engine_, badName},
      {"a\\b", engine_, badName},
      {"..", engine_, badName},
      {"a..b", engine_, badName},
      {".hidden", engine_, badName},
      {"CON", engine_, badName},
      {"nul.txt", engine_, badName},
      {"Com1", engine_, badName},
      {"trailing.", engine_, badName},
      {" leading", engine_, badName},
      {"what?", engine_, badName},
      {"tab\there", engine_, badName},
  };
  for (const auto& c : cases) {
    messages_.clear();
    ImportXboardDialog dialog(nullptr);
    dialog.NameEdit()->setText(c.name);
    dialog.ProgramEdit()->setText(QString::fromStdString(c.program));
    const auto ending = Ending(dialog);
    dialog.Accept();
    EXPECT_EQ(*ending, -1) << c.name;
    ASSERT_EQ(messages_.size(), 1u) << c.name << " " << c.program;
    EXPECT_EQ(messages_[0].rfind(c.message, 0), 0u) << c.name << ": " << messages_[0];
  }
  EXPECT_TRUE(fs::is_empty(Personalities()));
  EXPECT_TRUE(ImportNameProblem("Ordinary Name 2").empty());
  EXPECT_NE(ImportNameProblem("CON").find("reserved device name"), std::string::npos);
}

// A bare program name is found on the search path and stored as a full path.
TEST_F(EngineSettingsTest, ImportStoresTheFullPathOfTheProgram) {
  if (access("/bin/sh", X_OK) != 0) GTEST_SKIP();
  ImportXboardDialog dialog(nullptr);
  Fill(dialog, "Shell");
  dialog.ProgramEdit()->setText("sh");
  dialog.Accept();
  ASSERT_EQ(dialog.result(), QDialog::Accepted) << (messages_.empty() ? "" : messages_[0]);
  Personality read;
  ASSERT_TRUE(ReadPersonality(Personalities(), "Shell", read, 0));
  EXPECT_EQ(FieldText(read.engineProgram).front(), '/');
  EXPECT_EQ(fs::path(FieldText(read.engineProgram)).filename(), "sh");
}

TEST_F(EngineSettingsTest, ImportThatCannotWriteSaysSoAndCloses) {
  fs::remove(Personalities());
  std::ofstream(Personalities()) << "a file where the folder should be";
  ImportXboardDialog dialog(nullptr);
  Fill(dialog, "Nowhere");
  const auto ending = Ending(dialog);
  dialog.Accept();
  EXPECT_EQ(*ending, QDialog::Rejected);
  EXPECT_EQ(messages_, std::vector<std::string>{LoadText(10137)});
  EXPECT_FALSE(IsTrustedEngine(engine_, " -x 8"));
}

// "&Browse..." lists programs from the program folder, "&Select..." books of
// the opening-books folder; neither moves the current folder or the folder
// the other file dialogs start in.
TEST_F(EngineSettingsTest, ImportFileChoosers) {
  const fs::path books = OpeningBooksFolder();
  fs::create_directories(books);
  SetFileDialogFolder((dir_ / "Data").string());
  std::error_code error;
  const fs::path cwd = fs::current_path();
  std::vector<std::pair<int, std::string>> shown;
  SetFileDialogObserver(
      [&](FileDialog& dialog) { shown.emplace_back(dialog.FileType(), FileDialogFolder()); });
  ImportXboardDialog dialog(nullptr);

  AnswerNextFileDialog({true, "fairymax", "/usr/games"});
  dialog.findChild<QPushButton*>("3")->click();
  EXPECT_EQ(dialog.ProgramEdit()->text(), "/usr/games/fairymax");
  AnswerNextFileDialog({true, "Mine.OBK", books.string()});
  dialog.findChild<QPushButton*>("2222")->click();
  EXPECT_EQ(dialog.BookName()->text(), "Mine.OBK");
  AnswerNextFileDialog({true, "Other.OBK", dir_.string()});
  dialog.findChild<QPushButton*>("2222")->click();
  EXPECT_EQ(dialog.BookName()->text(), "Mine.OBK");
  EXPECT_EQ(messages_.size(), 1u);
  AnswerNextFileDialog({false, "", ""});
  dialog.findChild<QPushButton*>("3")->click();
  EXPECT_EQ(dialog.ProgramEdit()->text(), "/usr/games/fairymax");

  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], (std::pair<int, std::string>{17, ProgramFolder()}));
  EXPECT_EQ(shown[1], (std::pair<int, std::string>{12, books.string()}));
  EXPECT_EQ(fs::current_path(), cwd);
  EXPECT_EQ(FileDialogFolder(), (dir_ / "Data").string());
}

TEST_F(EngineSettingsTest, ImportCommandTellsOfTheNewPersonality) {
  QTimer::singleShot(0, [this] {
    auto* dialog = qobject_cast<ImportXboardDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    Fill(*dialog, "Commanded");
    dialog->findChild<QPushButton*>("1")->click();
  });
  ImportXboardEngine();
  EXPECT_EQ(messages_, std::vector<std::string>{"Your Winboard Engine Personality has been "
                                                "registered and can now be used in Quorvane."});
  EXPECT_TRUE(fs::exists(fs::path(Personalities()) / "Commanded.QVP"));
}

// The engine layer's question names the personality, the program and its
// arguments; a Yes puts the program on the trusted list, a No does not.
TEST_F(EngineSettingsTest, QuestionBeforeAnUnknownProgramRuns) {
  answers_ = {kIdNo};
  EXPECT_FALSE(ConfirmEngineProgram("Stranger", engine_, "-x"));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("Stranger"), std::string::npos);
  EXPECT_NE(messages_[0].find(engine_ + " -x"), std::string::npos);
  EXPECT_FALSE(IsTrustedEngine(engine_, "-x"));
  answers_ = {kIdYes};
  EXPECT_TRUE(ConfirmEngineProgram("Stranger", engine_, "-x"));
  EXPECT_TRUE(IsTrustedEngine(engine_, "-x"));
}

}  // namespace
}  // namespace qv::testing
