#include "database/ui/database_progress.h"
#include "platform/gui_thread.h"
#include "platform/shared_value.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <thread>

namespace qv {
namespace {

constexpr auto kReportPace = std::chrono::milliseconds(500);

std::function<void(DatabaseProgressDialog&)>& Observer() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::function<void(DatabaseProgressDialog&)> observer;
  return observer;
}

// Read by the workers as they report; set by the GUI thread (checked), which
// replaces it whole: a worker keeps the observer it took for its report.
SharedValue<std::function<void(const std::string&)>>& ReportObserver() {
  static SharedValue<std::function<void(const std::string&)>> observer;
  return observer;
}

}  // namespace

bool DatabaseProgress::Report(const std::string& text, bool force) {
  DatabaseProgressDialog* dialog = nullptr;
  {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (force || !reported_ || now - last_ > kReportPace) {
      reported_ = true;
      last_ = now;
      dialog = dialog_;
    }
  }
  if (dialog != nullptr) {
    const QString line = QString::fromStdString(text);
    QMetaObject::invokeMethod(
        dialog, [dialog, line] { dialog->ShowSecondLine(line); }, Qt::QueuedConnection);
  }
  if (const auto observer = ReportObserver().Get(); *observer) (*observer)(text);
  return !Cancelled();
}

DatabaseProgressDialog::DatabaseProgressDialog(QWidget* owner, const std::string& title,
                                               const std::string& line, bool cancellable)
    : QDialog(owner) {
  setObjectName("databaseProgress");
  setWindowTitle(QString::fromStdString(title));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  first_ = new QLabel(QString::fromStdString(line), this);
  second_ = new QLabel(this);
  second_->setMinimumWidth(280);
  layout->addWidget(first_);
  layout->addWidget(second_);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  cancel_ = new QPushButton(tr("&Cancel"), this);
  row->addWidget(cancel_);
  row->addStretch(1);
  layout->addLayout(row);
  cancel_->setVisible(cancellable);
  connect(cancel_, &QPushButton::clicked, this, [this] {
    progress_.Cancel();
    cancel_->setEnabled(false);
  });
}

void DatabaseProgressDialog::ShowSecondLine(const QString& text) {
  second_->setText(text);
}

void DatabaseProgressDialog::reject() {
  if (cancel_->isVisible()) cancel_->click();
}

void RunDatabaseOperation(QWidget* owner, const std::string& title, const std::string& line,
                          bool cancellable, const std::function<void(DatabaseProgress&)>& work) {
  DatabaseProgressDialog dialog(owner, title, line, cancellable);
  DatabaseProgress& progress = dialog.Progress();
  progress.dialog_ = &dialog;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool closed = false;  // main thread only
  // The dialog is up before the work starts, so Cancel can always reach it.
  dialog.show();
  if (Observer()) Observer()(dialog);
  std::thread worker([&] {
    work(progress);
    QMetaObject::invokeMethod(
        &dialog,
        [&dialog, &closed] {
          closed = true;
          dialog.done(QDialog::Accepted);
        },
        Qt::QueuedConnection);
  });
  // An observer that ran the event loop may have seen the end already.
  if (!closed) dialog.exec();
  while (!closed)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  worker.join();
  {
    std::lock_guard lock(progress.mutex_);
    progress.dialog_ = nullptr;
  }
  // Reports still queued for the dialog die with it.
  QCoreApplication::removePostedEvents(&dialog);
  QApplication::restoreOverrideCursor();
  if (owner != nullptr) {
    owner->activateWindow();
    owner->raise();
  }
}

void SetDatabaseProgressObserver(std::function<void(DatabaseProgressDialog&)> observer) {
  Observer() = std::move(observer);
}

void SetDatabaseReportObserver(std::function<void(const std::string&)> observer) {
  QV_ASSERT_GUI_THREAD();
  ReportObserver().Replace(std::move(observer));
}

}  // namespace qv
