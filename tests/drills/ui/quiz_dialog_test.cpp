// The quiz dialog offscreen, driven by hand (its timer's ticks called
// directly): the teacher's question goes out packed and the summary comes
// at the end of the countdown; a student who never chooses sends no answer.
#include "drills/ui/quiz_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <string>
#include <vector>

#include "../../gui/qt_test_app.h"

namespace qv {
namespace {

template <typename T>
T* Child(QDialog& dialog, const char* name) {
  T* child = dialog.findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

struct Heard {
  std::vector<QuizRecordBytes> questions;
  std::vector<std::int32_t> answers;
  std::vector<std::string> chat;

  QuizDialogHooks Hooks() {
    QuizDialogHooks h;
    h.sendQuestion = [this](const QuizRecordBytes& r) { questions.push_back(r); };
    h.sendAnswer = [this](std::int32_t a) { answers.push_back(a); };
    h.postChatLine = [this](const std::string& line) { chat.push_back(line); };
    h.players = [] { return std::vector<QuizPlayer>{{2, "Ann"}, {3, "Bob"}}; };
    return h;
  }
};

TEST(QuizDialog, TheTeachersQuestionGoesOutPackedAndTheSummaryEndsIt) {
  Heard heard;
  QuizDialog dialog(nullptr, heard.Hooks(), nullptr);
  auto* send = Child<QPushButton>(dialog, "quizSend");
  Child<QLineEdit>(dialog, "quizQuestion")->setText("Which piece jumps?");
  Child<QLineEdit>(dialog, "quizAnswer0")->setText("Bishop");
  Child<QLineEdit>(dialog, "quizAnswer2")->setText("Knight");
  EXPECT_FALSE(send->isEnabled());  // no correct answer marked
  EXPECT_FALSE(Child<QRadioButton>(dialog, "quizChoice1")->isEnabled());
  Child<QRadioButton>(dialog, "quizChoice2")->click();
  ASSERT_TRUE(send->isEnabled());
  Child<QSpinBox>(dialog, "quizSeconds")->setValue(0);
  send->click();

  ASSERT_EQ(heard.questions.size(), 1u);
  QuizRecord sent;
  ASSERT_TRUE(ReadQuizRecord(heard.questions[0], sent));
  EXPECT_EQ(sent.answers, (std::array<std::string, 4>{"Bishop", "Knight", "", ""}));
  EXPECT_EQ(sent.correct, 1);
  EXPECT_EQ(sent.seconds, 5);
  EXPECT_EQ(dialog.SecondsLeft(), 10);  // the teacher waits five seconds longer

  StoreQuizAnswer(3, 1);
  StoreQuizAnswer(2, 7);  // out of range: ignored
  for (int i = 0; i < 9; ++i)
    dialog.Tick();
  EXPECT_TRUE(heard.chat.empty());
  dialog.Tick();
  ASSERT_FALSE(heard.chat.empty());
  EXPECT_NE(std::find(heard.chat.begin(), heard.chat.end(), "Ann's time has expired."),
            heard.chat.end());
  EXPECT_NE(std::find(heard.chat.begin(), heard.chat.end(), "Bob's answer was B. Correct!"),
            heard.chat.end());
  EXPECT_EQ(dialog.result(), -1);
}

TEST(QuizDialog, AStudentWhoNeverChoosesSendsNoAnswerWhenTimeIsUp) {
  Heard heard;
  QuizRecord question =
      PackQuizAnswers(QuizRecord{"Best reply?", {"e5", "c5", "", ""}, 0, kQuizMinSeconds}, 1, 5);
  QuizDialog dialog(nullptr, heard.Hooks(), &question);
  EXPECT_FALSE(Child<QLineEdit>(dialog, "quizAnswer0")->isEnabled());
  EXPECT_FALSE(Child<QRadioButton>(dialog, "quizChoice2")->isEnabled());  // no answer C
  EXPECT_EQ(OpenQuizDialog(), &dialog);
  for (int i = 0; i < 5; ++i)
    dialog.Tick();
  ASSERT_EQ(heard.answers, (std::vector<std::int32_t>{-1}));
  EXPECT_EQ(Child<QLabel>(dialog, "quizStatus")->text().toStdString(),
            "Your time is up! \nCorrect answer was B.");
  EXPECT_EQ(Child<QPushButton>(dialog, "quizSendAnswer")->text(), "OK");
  dialog.Tick();  // answered: the countdown has stopped
  EXPECT_EQ(heard.answers.size(), 1u);
}

TEST(QuizDialog, AStudentsChoiceIsJudgedAtOnce) {
  struct Case {
    const char* choice;
    std::int32_t sent;
    const char* status;
  };
  const Case cases[] = {
      {"quizChoice1", 1, "You were right! Congratulations!"},
      {"quizChoice0", 0, "Sorry, wrong answer. \nCorrect was B."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    Heard heard;
    QuizRecord question{"Best reply?", {"e5", "c5", "", ""}, 1, 30};
    QuizDialog dialog(nullptr, heard.Hooks(), &question);
    auto* answer = Child<QPushButton>(dialog, "quizSendAnswer");
    EXPECT_FALSE(answer->isEnabled());
    Child<QRadioButton>(dialog, c.choice)->click();
    answer->click();
    EXPECT_EQ(heard.answers, (std::vector<std::int32_t>{c.sent}));
    EXPECT_EQ(Child<QLabel>(dialog, "quizStatus")->text().toStdString(), c.status);
  }
}

}  // namespace
}  // namespace qv
