/*
 * Runs one multiple-choice question, either for its writer (host_) or for a student answering a
 * received record. RunQuizDialog decodes the record, closes a dialog still open and runs the new
 * one modally, while gOpen lets StoreQuizAnswer reach it from outside. closedForInput_ steers both
 * roles: the host starts with it true and SendQuestion clears it, which lets Tick count, whereas a
 * student starts with it false and SendAnswer sets it, which stops the count. Answers gathered in
 * table_ become the host's chat summary when the time is up.
 */
#include "drills/ui/quiz_dialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/qt/modality.h"
#include "shell/main_frame.h"

namespace qv {
namespace {

// The open dialog; the GUI thread's alone.
QuizDialog* gOpen = nullptr;

// Extra seconds the teacher waits so that late answers still arrive.
constexpr int kHostGraceSeconds = 5;

// The cut counts bytes of the UTF-8 form, while setMaxLength on the field counts UTF-16 units, so
// text outside ASCII can fit the field and still be shortened here.
std::string Text(const QLineEdit* edit, std::size_t chars) {
  return edit->text().toStdString().substr(0, chars);
}

}  // namespace

QuizDialog::QuizDialog(QWidget* parent, QuizDialogHooks hooks, const QuizRecord* received)
    : QDialog(parent),
      hooks_(std::move(hooks)),
      host_(received == nullptr),
      closedForInput_(received == nullptr) {
  setWindowTitle(tr("Multiple Answers Quiz"));
  // The question is copied, so the caller's record need not outlive the constructor; the host
  // starts from a default record.
  if (received != nullptr) record_ = *received;
  auto* layout = new QVBoxLayout(this);
  question_ = new QLineEdit(QString::fromStdString(record_.question), this);
  question_->setObjectName("quizQuestion");
  question_->setMaxLength(static_cast<int>(kQuizQuestionChars));
  layout->addWidget(question_);
  auto* grid = new QGridLayout;
  auto* group = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i) {
    choices_[i] = new QRadioButton(QString(QChar(QuizLetter(i))), this);
    choices_[i]->setObjectName(QString("quizChoice%1").arg(i));
    group->addButton(choices_[i], i);
    answers_[i] =
        new QLineEdit(QString::fromStdString(record_.answers[static_cast<std::size_t>(i)]), this);
    answers_[i]->setObjectName(QString("quizAnswer%1").arg(i));
    answers_[i]->setMaxLength(static_cast<int>(kQuizAnswerChars));
    answers_[i]->setEnabled(host_);
    grid->addWidget(choices_[i], i, 0);
    grid->addWidget(answers_[i], i, 1);
    // Connected after the field has its first text, so Validate does not run while later choices
    // and send_ are still null.
    connect(answers_[i], &QLineEdit::textChanged, this, [this] { Validate(); });
  }
  question_->setEnabled(host_);
  connect(question_, &QLineEdit::textChanged, this, [this] { Validate(); });
  // idClicked reports user clicks only, so the setChecked call in Validate does not come back
  // here. A student's Send Answer stays disabled until a choice is clicked.
  connect(group, &QButtonGroup::idClicked, this, [this](int) {
    if (host_)
      Validate();
    else if (!closedForInput_)
      sendAnswer_->setEnabled(true);
  });
  layout->addLayout(grid);

  auto* countdownRow = new QHBoxLayout;
  countdownLabel_ = new QLabel(tr("Countdown timer:\n(5 - 60 seconds)"), this);
  countdown_ = new QSpinBox(this);
  countdown_->setObjectName("quizSeconds");
  countdown_->setRange(0, kQuizMaxSeconds);
  countdown_->setValue(30);
  countdownRow->addWidget(countdownLabel_);
  countdownRow->addWidget(countdown_);
  layout->addLayout(countdownRow);
  status_ = new QLabel(this);
  status_->setObjectName("quizStatus");
  layout->addWidget(status_);

  auto* buttons = new QHBoxLayout;
  send_ = new QPushButton(tr("Send"), this);
  send_->setObjectName("quizSend");
  cancel_ = new QPushButton(tr("Cancel"), this);
  cancel_->setObjectName("quizCancel");
  sendAnswer_ = new QPushButton(tr("Send Answer"), this);
  sendAnswer_->setObjectName("quizSendAnswer");
  buttons->addWidget(send_);
  buttons->addWidget(cancel_);
  buttons->addWidget(sendAnswer_);
  layout->addLayout(buttons);
  connect(send_, &QPushButton::clicked, this, [this] { SendQuestion(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { done(-1); });
  // One button does two jobs for the student: it sends the answer first and, once SendAnswer has
  // set closedForInput_, closes the dialog as OK.
  connect(sendAnswer_, &QPushButton::clicked, this, [this] {
    if (closedForInput_)
      done(-1);
    else
      SendAnswer();
  });

  countdownLabel_->setVisible(host_);
  countdown_->setVisible(host_);
  cancel_->setVisible(host_);
  send_->setVisible(host_);
  send_->setEnabled(false);
  status_->setVisible(!host_);
  sendAnswer_->setVisible(!host_);
  sendAnswer_->setEnabled(false);
  if (!host_) seconds_ = record_.seconds;
  Validate();

  // The timer runs from the start in both roles; Tick ignores it for the host until the question
  // has been sent.
  timer_ = new QTimer(this);
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
  timer_->start();
  gOpen = this;
}

QuizDialog::~QuizDialog() {
  // A dialog ended by RunQuizDialog can be destroyed after its successor has registered itself, so
  // only the current owner may clear the pointer.
  if (gOpen == this) gOpen = nullptr;
}

int QuizDialog::Checked() const {
  for (int i = 0; i < 4; ++i)
    if (choices_[i]->isChecked()) return i;
  return -1;
}

// For a student this only enables the choices that have an answer text. For the host it also
// copies the fields into record_, so SendQuestion can work from the record without reading the
// fields again.
void QuizDialog::Validate() {
  if (!host_) {
    for (int i = 0; i < 4; ++i)
      choices_[i]->setEnabled(!record_.answers[static_cast<std::size_t>(i)].empty());
    return;
  }
  for (int i = 0; i < 4; ++i) {
    record_.answers[static_cast<std::size_t>(i)] = Text(answers_[i], kQuizAnswerChars);
    const bool filled = !answers_[i]->text().isEmpty();
    choices_[i]->setEnabled(filled);
    if (!filled && choices_[i]->isChecked()) {
      // An exclusive group keeps one button checked: lift it to uncheck.
      choices_[i]->group()->setExclusive(false);
      choices_[i]->setChecked(false);
      choices_[i]->group()->setExclusive(true);
    }
  }
  record_.question = Text(question_, kQuizQuestionChars);
  // For the host closedForInput_ means "not sent yet", which keeps Send disabled for edits
  // signalled after sending.
  send_->setEnabled(closedForInput_ && QuizSendable(record_, Checked()));
}

void QuizDialog::SendQuestion() {
  if (!QuizSendable(record_, Checked())) return;
  // From here on the packed record is the reference: the bytes sent, the countdown length and the
  // correct index given to table_ come from it.
  record_ = PackQuizAnswers(record_, Checked(), countdown_->value());
  if (hooks_.sendQuestion) hooks_.sendQuestion(WriteQuizRecord(record_));
  closedForInput_ = false;
  // With Cancel disabled too, the host's buttons no longer close the dialog; Tick does so when the
  // countdown ends.
  for (QWidget* w : {static_cast<QWidget*>(question_), static_cast<QWidget*>(countdown_),
                     static_cast<QWidget*>(send_), static_cast<QWidget*>(cancel_)})
    w->setEnabled(false);
  for (int i = 0; i < 4; ++i) {
    answers_[i]->setText(QString::fromStdString(record_.answers[static_cast<std::size_t>(i)]));
    answers_[i]->setEnabled(false);
    choices_[i]->setEnabled(false);
  }
  countdownLabel_->setVisible(false);
  countdown_->setVisible(false);
  status_->setVisible(true);
  // A 30 second question gives the host 35 seconds, while the student's copy counts the 30 in the
  // record.
  seconds_ = record_.seconds + kHostGraceSeconds;
  std::vector<QuizPlayer> players = hooks_.players ? hooks_.players() : std::vector<QuizPlayer>{};
  table_.Reset(players, record_.correct);
}

// Reached from the button or from Tick at zero. A choice picked but not sent in time is judged and
// sent like any other; with none picked, -1 goes out and the time-up text is shown.
void QuizDialog::SendAnswer() {
  const int answer = Checked();
  const char letter = QuizLetter(record_.correct);
  if (answer < 0)
    status_->setText(tr("Your time is up! \nCorrect answer was %1.").arg(QChar(letter)));
  else if (answer == record_.correct)
    status_->setText(tr("You were right! Congratulations!"));
  else
    status_->setText(tr("Sorry, wrong answer. \nCorrect was %1.").arg(QChar(letter)));
  if (hooks_.sendAnswer) hooks_.sendAnswer(answer);
  sendAnswer_->setText(tr("OK"));
  sendAnswer_->setEnabled(true);
  for (int i = 0; i < 4; ++i)
    choices_[i]->setEnabled(i == answer);
  // Stops the countdown, so the next tick cannot overwrite the result text or send a second
  // answer.
  closedForInput_ = true;
}

void QuizDialog::PostSummary() {
  if (hooks_.postChatLine)
    for (const std::string& line : table_.Summary(record_))
      hooks_.postChatLine(line);
}

// Counts down before testing, so a start value of 3 shows 2, then 1, and the third tick ends the
// question.
void QuizDialog::Tick() {
  if (closedForInput_) return;
  --seconds_;
  if (seconds_ > 0) {
    status_->setText(tr("%1 seconds left!").arg(seconds_));
    return;
  }
  if (host_) {
    PostSummary();
    done(-1);
  } else {
    SendAnswer();
  }
}

bool QuizDialog::StoreAnswer(std::int16_t id, std::int32_t answer) {
  // A student's copy refuses answers, since only the host's SendQuestion fills the table with
  // players.
  return host_ && table_.Store(id, answer);
}

void RunQuizDialog(QWidget* owner, QuizDialogHooks hooks, const QuizRecordBytes* received) {
  QuizRecord question;
  // Checked before the open dialog is closed, so an unreadable record leaves that dialog as it is.
  if (received != nullptr && !ReadQuizRecord(*received, question)) return;
  // A new question ends one still open.
  if (gOpen != nullptr) gOpen->done(-1);
  if (owner == nullptr) owner = TheMainFrame();
  QuizDialog dialog(owner, std::move(hooks), received != nullptr ? &question : nullptr);
  RunModalDialog(&dialog, true);
}

void StoreQuizAnswer(std::int16_t senderId, std::int32_t answer) {
  if (gOpen != nullptr) gOpen->StoreAnswer(senderId, answer);
}

QuizDialog* OpenQuizDialog() {
  return gOpen;
}

}  // namespace qv
