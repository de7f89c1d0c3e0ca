#include "online/ui/online_boxes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/dialogs/message_box.h"
#include "platform/gui_thread.h"
#include "platform/qt/modality.h"
#include "shell/main_frame.h"

namespace qv {
namespace {

// The GUI thread's alone (checked in the check build).
QPointer<MessageBoxDialog>& OpenBox() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<MessageBoxDialog> box;
  return box;
}
// The GUI thread's alone (checked in the check build).
QPointer<QDialog>& OpenResult() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<QDialog> box;
  return box;
}

}  // namespace

MessageBoxDialog* TheStatusBox() {
  return OpenBox().data();
}

void OpenStatusBox(const std::string& text, int buttons, std::function<void(int answer)> answered) {
  // One box at a time: an old one goes without an answer.
  if (MessageBoxDialog* old = OpenBox().data()) old->Discard();
  auto* box = new MessageBoxDialog(
      QString::fromStdString(text), static_cast<unsigned>(buttons),
      [answered](int result, std::uint32_t) {
        if (answered) answered(result);
      },
      0, MessageBoxProc::kMain, false, TheMainFrame());
  box->setObjectName("statusBox");
  OpenBox() = box;
  box->open();
}

void UpdateStatusBox(const std::string& text, int buttons) {
  if (MessageBoxDialog* box = OpenBox().data())
    box->Retype(QString::fromStdString(text), static_cast<unsigned>(buttons));
}

void CloseStatusBox() {
  // No answer: the controller has already moved its prompt on, and an
  // answer arriving later would be taken as the answer to whatever prompt
  // is pending then, maybe one shown in a new box meanwhile.
  QPointer<MessageBoxDialog> box = OpenBox();
  OpenBox() = nullptr;
  if (!box.isNull()) box->Discard();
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
  // The box is modeless: in an exhibition the other boards go on while it
  // stands over one that ended. Shown while a modal window runs, it stays
  // beneath that window, which the modal phase has kept on top.
  box->show();
  if (ModalDepth() > 0) RaiseModalWindows(QApplication::activeModalWidget());
}

void CloseResultBox() {
  QDialog* box = OpenResult().data();
  if (box != nullptr && box->isVisible()) box->done(QDialog::Rejected);
  OpenResult() = nullptr;
}

void DisableResultBoxActions() {
  QDialog* box = OpenResult().data();
  if (box == nullptr) return;
  for (const int control : {kRematchButton, kLeaveBoardButton})
    if (auto* button = box->findChild<QPushButton*>(QStringLiteral("control%1").arg(control)))
      button->setEnabled(false);
}

QDialog* TheResultBox() {
  return OpenResult().data();
}

}  // namespace qv
