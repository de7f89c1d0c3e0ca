/*
 * Runs the personality editor dialog on real files in a temporary folder: a test opens it on a
 * stored record, works its widgets as a user would, then checks the working record, the widgets
 * and the file. The fixture writes four records of different kinds, since the kind decides what
 * may be edited, overwritten or deleted and which pages are open. Message boxes are answered by an
 * observer that notes their text and takes the next queued answer, so answers must be queued
 * before the action that asks. Observer, driver, hooks and app state outlive a single test unless
 * they are reset, which the teardown does.
 */
#include "game/ui/personality_editor.h"

#include "../../gui/qt_test_app.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "game/personality.h"
#include "game/personality_list.h"
#include "gui/dialogs/message_box.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test programs running side by side out of each
    // other's folder.
    dir_ = fs::temp_directory_path() /
           ("qv_editor_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Data" / "Personalities");
    // A fatal failure here makes GoogleTest skip the test body, but the teardown still runs.
    ASSERT_EQ(CreateAppState(dir_.string()), 1);
    TheAppState()->benchmarkScore = 1000;
    SetPersonalityListHooks({[] { return 1; }});
    Add("Zavora", kKindFamousPlayer, 2400);
    Add("Quorvane", kKindFictional, 2600);
    Add("Custo", kKindCustom, 1500);
    Add("Motor", kKindXboardEngine, 2000);
    // Ends each box at once with the front of the queue. With the queue empty the answer is OK, so
    // a test that forgets to queue one consents to an overwrite: after a single queued Cancel, a
    // second box would get OK.
    SetMessageBoxObserver([this](MessageBoxDialog& box) {
      messages_.push_back(box.Text().toStdString());
      const int answer = answers_.empty() ? kIdOk : answers_.front();
      if (!answers_.empty()) answers_.pop_front();
      box.End(answer);
    });
  }
  void TearDown() override {
    // The observer captures this fixture, so it has to go before the fixture does.
    SetMessageBoxObserver(nullptr);
    SetPersonalityEditorDriver({});
    FreePersonalityList();
    SetPersonalityListHooks({});
    FreeAppState();
    fs::remove_all(dir_);
  }

  fs::path File(const std::string& name) const {
    return dir_ / "Data" / "Personalities" / (name + ".QVP");
  }
  void Add(const std::string& name, std::uint32_t kind, int rating) {
    Personality p;
    FillDefaultPersonality(p);
    p.kind = kind;
    p.baseRating = rating;
    p.gender = 1;
    SetFieldText(p.pictureName, name + ".BMP");
    // Holds a placeholder and a plain percent sign together. Only the first may be replaced by the
    // rating; treating the whole text as a format string would spoil "100%".
    SetFieldText(p.longStyle, "Plays like a %d player, 100% calm.");
    if (kind == kKindXboardEngine) {
      SetFieldText(p.engineProgram, "/bin/true");
      SetFieldText(p.engineArguments, "-x");
    }
    // A failed assertion leaves only this helper. The test that called it goes on, already marked
    // as failed.
    ASSERT_TRUE(WritePersonalityFile(File(name).string(), p));
  }
  Personality Read(const std::string& name) const {
    Personality p;
    // A fatal assertion cannot be used in a function that returns a value, so a failed read is
    // reported and the record is returned as it stands.
    EXPECT_TRUE(ReadPersonalityFile(File(name).string(), p)) << name;
    return p;
  }

  template <typename W>
  static W* Find(QWidget& d, int id) {
    // The widgets carry their numeric id as object name. A missing one is reported with that id,
    // and the pointer returned is then null.
    auto* w = d.findChild<W*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
  // What a user's typing does: the text changes and the edit reports it.
  static void Type(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    // Qt sends this signal for typing but not for setText, so without it a handler that waits for
    // the user's input would not run.
    Q_EMIT edit->textEdited(text);
  }
  static void MoveSlider(PersonalityEditorDialog& d, int word, int position) {
    // QSlider limits the value to its range and signals only a real change, so a position equal to
    // the present one edits nothing.
    Find<QSlider>(d, StyleWordSliderId(word))->setValue(position);
  }
  static QString CloseText(PersonalityEditorDialog& d) {
    // The caption also tells the state: "Close" while there is nothing to lose, "Cancel" once
    // something has changed.
    return Find<QPushButton>(d, kEditorClose)->text();
  }

  fs::path dir_;
  std::vector<std::string> messages_;
  std::deque<int> answers_;
};

TEST_F(EditorTest, OpeningShowsTheRecordUnchanged) {
  PersonalityEditorDialog d(nullptr, "Zavora", true);
  EXPECT_EQ(Find<QLineEdit>(d, kEditorName)->text(), "Zavora");
  EXPECT_EQ(Find<QLineEdit>(d, kEditorRating)->text(), "2400");
  EXPECT_TRUE(Find<QLineEdit>(d, kEditorRating)->isReadOnly());
  EXPECT_FALSE(Find<QPushButton>(d, kEditorSave)->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(d, kEditorDelete)->isEnabled());
  EXPECT_EQ(CloseText(d), "Close");
  // A slider's edit has the slider's id plus one. Material words count tenths of a pawn, so the
  // stored 90 reads "9.0".
  EXPECT_EQ(Find<QLineEdit>(d, StyleWordSliderId(kOwnQueen) + 1)->text(), "9.0");
  EXPECT_EQ(Find<QPlainTextEdit>(d, kEditorLongStyle)->toPlainText(),
            "Plays like a 2400 player, 100% calm.");
  // Filling the pages again is no change.
  d.RefreshEditorPages();
  // Filling the pages sets the same widgets a user would, so their signals must not be taken for
  // edits.
  EXPECT_FALSE(d.Changed());
  EXPECT_EQ(d.Tabs()->currentIndex(), kTabStyle);
  EXPECT_FALSE(d.Tabs()->isTabEnabled(kTabWinboard));
}

// What the user does in the open editor, and what follows.
struct EditorCase {
  const char* title;
  const char* start;
  std::function<void(PersonalityEditorDialog&)> act;
  std::vector<int> answers;  // to the message boxes, in order
  const char* name;          // the editor's name afterwards
  bool saved;
  // Compared as a whole, so an unexpected extra box fails the case as well as a missing one.
  std::vector<std::string> messages;
};

TEST_F(EditorTest, ChangingAndSaving) {
  // 40 is the value looked for after a save, so every case that expects one has to include this
  // step.
  const auto slider = [](PersonalityEditorDialog& d) { MoveSlider(d, kRandomness, 40); };
  const auto save = [](PersonalityEditorDialog& d) { Find<QPushButton>(d, kEditorSave)->click(); };
  const auto typeName = [](const char* name) {
    return [name](PersonalityEditorDialog& d) { Type(Find<QLineEdit>(d, kEditorName), name); };
  };
  // Runs the first step, then the second. The result is a step itself, so calls nest: name, slider
  // and save need two of them.
  const auto then = [](auto a, auto b) {
    return [a, b](PersonalityEditorDialog& d) {
      a(d);
      b(d);
    };
  };
  // The box shows the text's CR LF as one line break.
  const std::string reserved = "'COM1' is a reserved device name.\nPlease choose another name.";
  // Protected names are matched without regard to case, as "quorvane" and "ZAVORA" show, and a
  // refused name stays in the editor. The order counts: the first case leaves "Zavora #2" on disk
  // for the check after the loop.
  const EditorCase cases[] = {
      {"a shipped one gets a number", "Zavora", then(slider, save), {}, "Zavora #2", true, {}},
      {"a typed name is kept",
       "Zavora",
       then(typeName("My Own"), then(slider, save)),
       {},
       "My Own",
       true,
       {}},
      {"quorvane is protected",
       "Zavora",
       then(typeName("quorvane"), save),
       {},
       "quorvane",
       false,
       {"This Personality cannot be modified or deleted."}},
      {"a device name", "Zavora", then(typeName("COM1"), save), {}, "COM1", false, {reserved}},
      {"a path is no name",
       "Zavora",
       then(typeName("a/b"), save),
       {},
       "a/b",
       false,
       {"That is not a valid Personality name."}},
      {"overwrite cancelled",
       "Custo",
       then(slider, save),
       {kIdCancel},
       "Custo",
       false,
       {"Okay to overwrite?"}},
      {"overwrite confirmed",
       "Custo",
       then(slider, save),
       {kIdOk},
       "Custo",
       true,
       {"Okay to overwrite?"}},
      {"a shipped name in other letters",
       "Custo",
       then(typeName("ZAVORA"), save),
       {},
       "ZAVORA",
       false,
       {"This Personality cannot be modified or deleted."}},
  };
  for (const EditorCase& c : cases) {
    SCOPED_TRACE(c.title);
    messages_.clear();
    // Replaces the queue, so an answer that one case did not use cannot slip into the next.
    answers_.assign(c.answers.begin(), c.answers.end());
    const Personality before = Read("Custo");
    {
      PersonalityEditorDialog d(nullptr, c.start, true);
      c.act(d);
      EXPECT_EQ(d.Name(), c.name);
      EXPECT_EQ(messages_, c.messages);
      // One comparison for both directions: a saved name must be there exactly when the case
      // expects a save.
      EXPECT_EQ(d.SavedName().empty(), !c.saved);
      if (c.saved) {
        const Personality p = Read(c.name);
        // Whatever record the editor was opened on, these saves give a custom one with the common
        // picture, not the "Zavora.BMP" of its source.
        EXPECT_EQ(p.kind, kKindCustom);
        EXPECT_EQ(p.styleWords[kRandomness], 40);
        EXPECT_EQ(FieldText(p.pictureName), "User_created.BMP");
        EXPECT_FALSE(d.Changed());
        EXPECT_FALSE(Find<QPushButton>(d, kEditorSave)->isEnabled());
      }
    }
    // The shipped file and a custom one whose overwrite was cancelled stay.
    EXPECT_EQ(Read("Zavora").kind, kKindFamousPlayer);
    if (!c.saved) {
      // The whole record is compared, so a refused or cancelled save may not alter even one field.
      EXPECT_EQ(Read("Custo"), before);
    }
    // After an overwrite the file is removed and written afresh below. Otherwise randomness would
    // already be 40, and moving the slider there again would count as no change.
    if (c.saved && std::string(c.start) == "Custo") fs::remove(File("Custo"));
    if (std::string(c.name) == "Custo") Add("Custo", kKindCustom, 1500);
  }
  // With "Zavora #2" saved above, the next change of Zavora takes #3.
  PersonalityEditorDialog d(nullptr, "Zavora", true);
  MoveSlider(d, kAttackerDefender, 5);
  // The new name comes with the change itself, before any save.
  EXPECT_EQ(d.Name(), "Zavora #3");
  EXPECT_EQ(Find<QLineEdit>(d, kEditorName)->text(), "Zavora #3");
  EXPECT_EQ(d.Working().kind, kKindCustom);
  EXPECT_EQ(CloseText(d), "Cancel");
  EXPECT_TRUE(Find<QPushButton>(d, kEditorDelete)->isEnabled());
  // The working record now counts as custom, so the rating that was locked for the shipped one can
  // be edited.
  EXPECT_FALSE(Find<QLineEdit>(d, kEditorRating)->isReadOnly());
  // Clearing the name takes the change back: nothing to save.
  Type(Find<QLineEdit>(d, kEditorName), "  ");
  // A name of blanks alone counts as empty.
  EXPECT_FALSE(d.Changed());
  EXPECT_FALSE(Find<QPushButton>(d, kEditorSave)->isEnabled());
  EXPECT_FALSE(Find<QPushButton>(d, kEditorDelete)->isEnabled());
  EXPECT_EQ(CloseText(d), "Close");
}

TEST_F(EditorTest, TheBaseRatingStaysInsideOneTo3000) {
  // One dialog serves all cases, so the values carry over: the three refused entries leave 1500,
  // then 1750 and 3000 are taken.
  PersonalityEditorDialog d(nullptr, "Custo", true);
  QLineEdit* rating = Find<QLineEdit>(d, kEditorRating);
  const struct {
    const char* typed;
    int stored;
    const char* message;
  } cases[] = {{"0", 1500, "The base rating must be higher than 0."},
               {"3001", 1500, "The base rating can't be higher than 3000."},
               {"x1", 1500, "The base rating must be higher than 0."},
               {"1750", 1750, nullptr},
               {"3000", 3000, nullptr}};
  for (const auto& c : cases) {
    messages_.clear();
    Type(rating, c.typed);
    EXPECT_EQ(d.Working().baseRating, c.stored) << c.typed;
    // The edit must be put back too. After "3001" it reads 1500 again, so screen and record agree.
    EXPECT_EQ(rating->text().toInt(), c.stored) << c.typed;
    EXPECT_EQ(messages_.size(), c.message ? 1u : 0u) << c.typed;
    // The count above is not fatal, so the vector may be empty here and must not be indexed
    // blindly.
    if (c.message && !messages_.empty()) {
      EXPECT_EQ(messages_[0], c.message);
    }
  }
  EXPECT_TRUE(d.Changed());
}

TEST_F(EditorTest, PageInputs) {
  // The scales differ. Contempt is stored in hundredths and its slider moves in tenths, so 2.5
  // gives 250 and 25; material uses tenths for both, so 9.5 gives 95 twice. Out of range input
  // differs as well: contempt 9 is cut to 5.0, while a queen of 16 is refused and keeps 90.
  const struct {
    int word;
    const char* typed;
    int stored;         // the word afterwards
    const char* shown;  // the edit once the user leaves it
    int slider;
  } cases[] = {
      {kMaxSearchDepth, "x", 99, "99", 99},
      {kContemptForDraw, "2.5", 250, "2.5", 25},
      {kContemptForDraw, "9", 500, "5.0", 50},
      {kContemptForDraw, "-2", -200, "-2.0", -20},
      {kContemptForDraw, "-1.5", -100, "-1.0", -10},
      {kOwnQueen, "16", 90, "9.0", 90},  // refused: above 15.0
      {kOwnQueen, "9.5", 95, "9.5", 95},
      {kOppPawn, "0.3", 3, "0.3", 3},
      {kOwnMobility, "250", 100, "100", 100},  // refused
      {kOwnMobility, "150", 150, "150", 150},
  };
  for (const auto& c : cases) {
    // A new dialog for each case, so a refused entry falls back to the file's value and not to
    // what the previous case typed.
    PersonalityEditorDialog d(nullptr, "Custo", true);
    QLineEdit* edit = Find<QLineEdit>(d, StyleWordSliderId(c.word) + 1);
    Type(edit, c.typed);
    // Leaving the field is a signal of its own, which setText does not send. Only after it is the
    // text expected in its final form, such as "5.0" for a typed "9".
    Q_EMIT edit->editingFinished();
    EXPECT_EQ(d.Working().styleWords[static_cast<size_t>(c.word)], c.stored) << c.typed;
    EXPECT_EQ(edit->text().toStdString(), c.shown) << c.typed;
    EXPECT_EQ(Find<QSlider>(d, StyleWordSliderId(c.word))->value(), c.slider) << c.typed;
  }
}

TEST_F(EditorTest, SlidersStoreTheirPositions) {
  PersonalityEditorDialog d(nullptr, "Custo", true);
  MoveSlider(d, kContemptForDraw, -35);
  MoveSlider(d, kOwnRook, 150);
  // A slider step of contempt is worth ten stored units, so -35 becomes -350 and reads "-3.5". A
  // rook's step is stored as it is.
  EXPECT_EQ(d.Working().styleWords[kContemptForDraw], -350);
  EXPECT_EQ(Find<QLineEdit>(d, StyleWordSliderId(kContemptForDraw) + 1)->text(), "-3.5");
  EXPECT_EQ(d.Working().styleWords[kOwnRook], 150);
  EXPECT_EQ(Find<QLineEdit>(d, StyleWordSliderId(kOwnRook) + 1)->text(), "15.0");

  // The size is given in bytes: 100 shifted by 20 is 100 MB. It is set by hand so that the
  // slider's end does not depend on the machine.
  d.SetPhysicalMemory(100ull << 20);
  auto* hash = Find<QSlider>(d, kEditorHashSlider);
  EXPECT_EQ(hash->maximum(), 8);
  hash->setValue(8);
  EXPECT_EQ(d.Working().hashSizeCode, 8u);
  EXPECT_EQ(Find<QLabel>(d, kEditorHashLabel)->text(), "64 MB");
  // The shift needs the 64-bit literal, as 4096 MB is 2 to the 32nd and would not fit into 32
  // bits.
  d.SetPhysicalMemory(4096ull << 20);
  EXPECT_EQ(hash->maximum(), 10);
}

TEST_F(EditorTest, AnEngineOpensOnItsOwnPageAndStaysAnEngine) {
  PersonalityEditorDialog d(nullptr, "Motor", true);
  EXPECT_TRUE(d.XboardMode());
  EXPECT_EQ(d.Tabs()->currentIndex(), kTabWinboard);
  for (int tab : {kTabStyle, kTabPositional, kTabMaterial})
    EXPECT_FALSE(d.Tabs()->isTabEnabled(tab)) << tab;
  EXPECT_TRUE(d.Tabs()->isTabEnabled(kTabInfo));
  Type(Find<QLineEdit>(d, kEditorEngineArguments), "-y --fast");
  // Unlike a shipped personality, an engine keeps its name when it is changed, so saving it meets
  // its own file.
  EXPECT_EQ(d.Name(), "Motor");
  // Meant for the overwrite question about that file.
  answers_ = {kIdOk};
  EXPECT_TRUE(d.SavePersonality());
  const Personality p = Read("Motor");
  // An engine does not become custom on saving. It gets the engines' common picture, and the
  // program, which nobody touched, is carried over.
  EXPECT_EQ(p.kind, kKindXboardEngine);
  EXPECT_EQ(FieldText(p.pictureName), "Winboard.BMP");
  EXPECT_EQ(FieldText(p.engineProgram), "/bin/true");
  EXPECT_EQ(FieldText(p.engineArguments), "-y --fast");
}

TEST_F(EditorTest, TickingTheBookWithoutOneNamesTheDefaultBook) {
  Personality p = Read("Motor");
  // An empty book name and a depth of 0 make the box start unticked. Both are written before the
  // dialog opens, since it works from the record it loads.
  p.bookFile.fill('\0');
  p.styleWords[kBookDepth] = 0;
  ASSERT_TRUE(WritePersonalityFile(File("Motor").string(), p));
  PersonalityEditorDialog d(nullptr, "Motor", true);
  // The search starts at the engine's page, so a box with the same id on another page cannot be
  // picked by mistake.
  Find<QCheckBox>(*d.Tabs()->widget(kTabWinboard), kEditorUseBook)->click();
  EXPECT_EQ(d.Working().styleWords[kBookDepth], 99);
  EXPECT_EQ(FieldText(d.Working().bookFile), "QVX.OBK");
  EXPECT_EQ(Find<QLabel>(d, kEditorBook)->text(), "QVX.OBK");
  EXPECT_TRUE(d.Changed());
}

TEST_F(EditorTest, Deleting) {
  {
    PersonalityEditorDialog d(nullptr, "Zavora", true);
    EXPECT_FALSE(d.DeletePersonality());
    EXPECT_EQ(messages_,
              std::vector<std::string>{"This Personality cannot be modified or deleted."});
    EXPECT_TRUE(fs::exists(File("Zavora")));
  }
  messages_.clear();
  PersonalityEditorDialog d(nullptr, "Custo", true);
  EXPECT_TRUE(Find<QPushButton>(d, kEditorDelete)->isEnabled());
  // This question is answered with Yes or No, so both answers are queued instead of relying on the
  // observer's OK.
  answers_ = {kIdNo};
  EXPECT_FALSE(d.DeletePersonality());
  EXPECT_TRUE(fs::exists(File("Custo")));
  answers_ = {kIdYes};
  EXPECT_TRUE(d.DeletePersonality());
  EXPECT_FALSE(fs::exists(File("Custo")));
  // Deleting also blanks the working record. A rating of 0 cannot come from typing, where the
  // lowest accepted value is 1.
  EXPECT_EQ(d.Working().baseRating, 0);
  EXPECT_FALSE(Find<QPushButton>(d, kEditorDelete)->isEnabled());
  // A name without a file is no personality to delete.
  messages_.clear();
  Type(Find<QLineEdit>(d, kEditorName), "Nobody");
  EXPECT_FALSE(d.DeletePersonality());
  // Exactly one box: the failure is reported without a question first. It is fatal because the
  // next line reads the first message.
  ASSERT_EQ(messages_.size(), 1u);
  // The first 33 characters are exactly this sentence. What follows it is left open.
  EXPECT_EQ(messages_[0].substr(0, 33), "Could not delete this Personality");
}

TEST_F(EditorTest, TheCallerReceivesTheNameSavedLast) {
  // The driver plays the user for the dialog that EditPersonality opens by itself and that the
  // test cannot reach otherwise.
  SetPersonalityEditorDriver([](PersonalityEditorDialog& d) {
    MoveSlider(d, kStrengthOfPlay, 50);
    Find<QPushButton>(d, kEditorSave)->click();
    Find<QPushButton>(d, kEditorClose)->click();
  });
  // Goes in as the personality to open and comes back as the one saved last, here the numbered
  // copy.
  std::string name = "Zavora";
  EXPECT_TRUE(EditPersonality(nullptr, &name, false));
  EXPECT_EQ(name, "Zavora #2");
  EXPECT_EQ(Read("Zavora #2").styleWords[kStrengthOfPlay], 50);

  // Closed without a save: nothing comes back.
  SetPersonalityEditorDriver([](PersonalityEditorDialog& d) {
    MoveSlider(d, kStrengthOfPlay, 60);
    Find<QPushButton>(d, kEditorClose)->click();
  });
  name = "Custo";
  EXPECT_FALSE(EditPersonality(nullptr, &name, false));
  EXPECT_EQ(name, "Custo");
  // The file still has 100, so the 60 lived only in the dialog's working record.
  EXPECT_EQ(Read("Custo").styleWords[kStrengthOfPlay], 100);
}

}  // namespace
}  // namespace qv
