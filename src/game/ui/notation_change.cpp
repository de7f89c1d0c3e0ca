#include "game/ui/notation_change.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "app/named_thread.h"
#include "app/text_table.h"
#include "chess/move_tree.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "platform/qt/modality.h"

namespace qv {

namespace {

constexpr const char* kWorkerName = "NOTATION_CHANGE";
constexpr int kTextWait = 318;
constexpr int kTextThreadFailed = 1404;
constexpr auto kQuietWait = std::chrono::milliseconds(1000);

// What the caller and the worker share; it lives as long as either holds it.
struct NotationJob {
  GameRecord* game = nullptr;
  int style = 0;
  std::mutex lock;
  std::condition_variable changed;
  bool done = false;
  QDialog* waitDialog = nullptr;  // set while the wait dialog runs
};

// Empties the cached text of every move in the tree, variations included.
void ClearMoveTexts(MoveTree* tree) {
  std::lock_guard<std::recursive_mutex> guard(tree->lock);
  std::vector<MoveTreeNode*> pending;
  if (tree->root.firstChild != nullptr) pending.push_back(tree->root.firstChild);
  while (!pending.empty()) {
    MoveTreeNode* node = pending.back();
    pending.pop_back();
    if (node->move != nullptr) node->move->text[0] = '\0';
    if (node->nextSibling != nullptr) pending.push_back(node->nextSibling);
    if (node->firstChild != nullptr) pending.push_back(node->firstChild);
  }
}

int NotationStep(const std::shared_ptr<NotationJob>& job) {
  if (job->game != nullptr && job->game->tree != nullptr) ClearMoveTexts(job->game->tree);
  if (job->game != nullptr) job->game->notationStyle = job->style;
  std::lock_guard<std::mutex> guard(job->lock);
  job->done = true;
  job->changed.notify_all();
  if (job->waitDialog) {
    QMetaObject::invokeMethod(job->waitDialog, "done", Qt::QueuedConnection,
                              Q_ARG(int, QDialog::Rejected));
  }
  return 0;
}

NamedThreadHandle StartWorker(const std::shared_ptr<NotationJob>& job) {
  return NamedThreadStart(kWorkerName, nullptr, [job](void*) { return NotationStep(job); }, {}, {});
}

// "DLG_MSGCANCEL": the text and a Cancel button that stays hidden.
int RunWaitDialog(const std::shared_ptr<NotationJob>& job) {
  QDialog dialog;
  dialog.setWindowTitle(QString::fromStdString(LoadText(82)));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QString::fromStdString(LoadText(kTextWait)), &dialog));
  auto* cancel = new QPushButton(QString::fromStdString(LoadText(63)), &dialog);
  cancel->setObjectName("cancel");
  cancel->hide();
  layout->addWidget(cancel);
  {
    std::lock_guard<std::mutex> guard(job->lock);
    if (job->done) return QDialog::Rejected;
    job->waitDialog = &dialog;
  }
  // The worker may end between the check above and the dialog's loop: the
  // posted command then waits in the queue, and this poll is a second net.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &dialog, [&dialog, job] {
    std::lock_guard<std::mutex> guard(job->lock);
    if (job->done) dialog.done(QDialog::Rejected);
  });
  poll.start(50);
  const int result = RunModalDialog(&dialog, false);
  std::lock_guard<std::mutex> guard(job->lock);
  job->waitDialog = nullptr;
  return result;
}

}  // namespace

int ChangeGameNotation(GameRecord* game, int style, bool waitDialog) {
  auto job = std::make_shared<NotationJob>();
  job->game = game;
  job->style = style;

  NamedThreadHandle worker = StartWorker(job);
  if (!worker) {
    if (Services().ShowMessageBox) Services().ShowMessageBox(LoadText(kTextThreadFailed), kMbOk);
    worker = StartWorker(job);
  }
  if (!worker) {
    // No thread to be had: the work is small, do it here.
    NotationStep(job);
    return 0;
  }

  bool done = false;
  {
    std::unique_lock<std::mutex> guard(job->lock);
    done = job->changed.wait_for(guard, kQuietWait, [&job] { return job->done; });
  }
  if (!done && waitDialog) RunWaitDialog(job);
  {
    // The game must not go away under the worker: wait for it in every case.
    std::unique_lock<std::mutex> guard(job->lock);
    job->changed.wait(guard, [&job] { return job->done; });
  }
  // Let the thread end, so the name is free for the next change.
  while (NamedThreadStop(worker, 1000) == 0 && NamedThreadExists(kWorkerName)) {
  }
  return 0;
}

}  // namespace qv
