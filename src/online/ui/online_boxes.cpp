#include "online/ui/online_boxes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/gui_thread.h"
#include "shell/main_frame.h"

namespace qv {
namespace {

constexpr int kBoxAnswerOk = 1;
constexpr int kBoxAnswerCancel = 2;
constexpr int kBoxAnswerYes = 6;
constexpr int kBoxAnswerNo = 7;

// The GUI thread's alone (checked in the check build).
QPointer<StatusBox>& OpenBox() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<StatusBox> box;
  return box;
}
// The GUI thread's alone (checked in the check build).
QPointer<QDialog>& OpenResult() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<QDialog> box;
  return box;
}

struct BoxButton {
  const char* text;
  int answer;
};

// The buttons of a set, in their order.
std::vector<BoxButton> ButtonsOf(int set) {
  switch (set) {
    case 4:
      return {{"&Yes", kBoxAnswerYes}, {"&No", kBoxAnswerNo}};
    case 11:
      return {{"Join game ", kBoxAnswerOk}, {"Resign", kBoxAnswerCancel}};
    case 12:
      return {{"Force win", kBoxAnswerOk}};
    case 13:
      return {{"Join game ", kBoxAnswerOk}, {"Send Challenge", kBoxAnswerCancel}};
    case 14:
      return {};
    case 15:
      return {{"Cancel", kBoxAnswerCancel}};
    default:
      return {{"OK", kBoxAnswerOk}};
  }
}

}  // namespace

StatusBox::StatusBox(const std::string& text, int buttons, std::function<void(int answer)> answered,
                     QWidget* parent)
    : QDialog(parent) {
  setObjectName("statusBox");
  setWindowTitle("Quorvane");
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel(this);
  text_->setObjectName("statusText");
  text_->setWordWrap(true);
  text_->setMinimumWidth(300);
  layout->addWidget(text_);
  row_ = new QWidget(this);
  new QHBoxLayout(row_);
  layout->addWidget(row_);
  SetText(text, buttons);
  connect(this, &QDialog::finished, this, [answered](int result) {
    if (answered) answered(result == QDialog::Rejected ? kBoxAnswerCancel : result);
  });
}

QString StatusBox::Text() const {
  return text_->text();
}

void StatusBox::SetText(const std::string& text, int buttons) {
  text_->setText(QString::fromStdString(text));
  if (buttons != buttons_ || row_->findChildren<QPushButton*>().isEmpty()) MakeButtons(buttons);
  adjustSize();
}

void StatusBox::MakeButtons(int buttons) {
  buttons_ = buttons;
  for (QPushButton* old : row_->findChildren<QPushButton*>())
    delete old;
  auto* layout = static_cast<QHBoxLayout*>(row_->layout());
  for (const BoxButton& b : ButtonsOf(buttons)) {
    auto* button = new QPushButton(b.text, row_);
    button->setObjectName(QStringLiteral("answer%1").arg(b.answer));
    const int answer = b.answer;
    connect(button, &QPushButton::clicked, this, [this, answer] { done(answer); });
    layout->addWidget(button);
  }
  row_->setVisible(!ButtonsOf(buttons).empty());
}

StatusBox* TheStatusBox() {
  return OpenBox().data();
}

void OpenStatusBox(const std::string& text, int buttons, std::function<void(int answer)> answered) {
  if (StatusBox* old = OpenBox().data()) {
    // One box at a time: the old one goes without an answer.
    old->disconnect();
    old->deleteLater();
  }
  auto* box = new StatusBox(text, buttons, std::move(answered), TheMainFrame());
  box->setAttribute(Qt::WA_DeleteOnClose);
  OpenBox() = box;
  box->open();
}

void UpdateStatusBox(const std::string& text, int buttons) {
  if (StatusBox* box = OpenBox().data()) box->SetText(text, buttons);
}

void CloseStatusBox() {
  QPointer<StatusBox> box = OpenBox();
  OpenBox() = nullptr;
  if (box.isNull()) return;
  QTimer::singleShot(0, box.data(), [box] {
    if (!box.isNull()) box->done(kBoxAnswerCancel);
  });
}

void OpenResultBox(const std::string& text, bool rematchOffered, std::function<void()> rematch,
                   std::function<void()> leave, std::function<void()> closed) {
  CloseResultBox();
  auto* box = new QDialog(TheMainFrame());
  box->setObjectName("resultBox");
  box->setWindowTitle("Game Over");
  box->setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(box);
  auto* label = new QLabel(QString::fromStdString(text), box);
  label->setObjectName("resultText");
  label->setWordWrap(true);
  layout->addWidget(label);
  auto* row = new QHBoxLayout;
  auto* ok = new QPushButton("OK", box);
  auto* again = new QPushButton("Rematch", box);
  again->setObjectName(QStringLiteral("control%1").arg(kRematchButton));
  again->setEnabled(rematchOffered);
  auto* away = new QPushButton("Leave board", box);
  away->setObjectName(QStringLiteral("control%1").arg(kLeaveBoardButton));
  row->addWidget(ok);
  row->addWidget(again);
  row->addWidget(away);
  layout->addLayout(row);
  QObject::connect(ok, &QPushButton::clicked, box, &QDialog::accept);
  QObject::connect(again, &QPushButton::clicked, box, [box, rematch] {
    if (rematch) rematch();
    box->accept();
  });
  QObject::connect(away, &QPushButton::clicked, box, [box, leave] {
    if (leave) leave();
    box->accept();
  });
  QObject::connect(box, &QDialog::finished, box, [closed](int) {
    if (closed) closed();
  });
  OpenResult() = box;
  box->open();
}

void CloseResultBox() {
  if (QDialog* box = OpenResult().data()) box->done(QDialog::Rejected);
  OpenResult() = nullptr;
}

QDialog* TheResultBox() {
  return OpenResult().data();
}

}  // namespace qv
