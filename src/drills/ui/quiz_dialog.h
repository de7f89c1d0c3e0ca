// "Multiple Answers Quiz": the teacher of an online lesson writes a question
// with two to four answers, marks the correct one, chooses a countdown and
// sends it to every student; each student's copy opens with the question,
// the student picks an answer and sends it (or it goes by itself when the
// time is up) and learns at once whether it was right. When the teacher's
// countdown (five seconds longer than the students') ends, the summary goes
// into the game's chat and the dialog closes.
//
// The dialog knows nothing of the session: what it sends and where the
// summary goes are the `QuizDialogHooks` the online side fills. While a
// dialog is open, `StoreQuizAnswer` hands it a student's answer.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "drills/quiz_record.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;

namespace qv {

struct QuizDialogHooks {
  std::function<void(const QuizRecordBytes& record)> sendQuestion;  // to every student
  std::function<void(std::int32_t answer)> sendAnswer;              // to the teacher
  std::function<void(const std::string& line)> postChatLine;        // the summary, to all
  std::function<std::vector<QuizPlayer>()> players;                 // the session's players
};

class QuizDialog final : public QDialog {
 public:
  // received: the question a student answers; null for the teacher.
  QuizDialog(QWidget* parent, QuizDialogHooks hooks, const QuizRecord* received);
  ~QuizDialog() override;

  // One second of the countdown (the dialog's timer calls it).
  void Tick();
  bool StoreAnswer(std::int16_t id, std::int32_t answer);
  const QuizAnswerTable& Answers() const { return table_; }
  const QuizRecord& Record() const { return record_; }
  int SecondsLeft() const { return seconds_; }

 private:
  void Validate();
  void SendQuestion();
  void SendAnswer();
  void PostSummary();
  int Checked() const;

  QuizDialogHooks hooks_;
  bool host_;
  QuizRecord record_;
  QuizAnswerTable table_;
  bool closedForInput_;
  int seconds_ = 0;
  QLineEdit* question_ = nullptr;
  QLineEdit* answers_[4] = {};
  QRadioButton* choices_[4] = {};
  QLabel* countdownLabel_ = nullptr;
  QSpinBox* countdown_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* send_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* sendAnswer_ = nullptr;
  QTimer* timer_ = nullptr;
};

// Opens the dialog modally; a student's copy only for a sound question.
void RunQuizDialog(QWidget* owner, QuizDialogHooks hooks, const QuizRecordBytes* received);

// A student's answer for the open dialog; ignored without one or for an
// answer outside 0..3 or a player not asked.
void StoreQuizAnswer(std::int16_t senderId, std::int32_t answer);

// The dialog open now, null when none.
QuizDialog* OpenQuizDialog();

}  // namespace qv
