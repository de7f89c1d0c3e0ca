// The progress dialog of the database's long operations: a modal dialog with
// the operation's line, a second line for the count and, when the operation
// can stop, Cancel. The operation runs on a worker thread while the dialog's
// event loop keeps the window painted; it reports through its context at
// most every 500 ms and looks at the cancel flag between games, so Cancel
// takes effect within half a second. The main thread keeps off the database
// until the operation has ended.
#pragma once

#include <QDialog>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

class QLabel;
class QPushButton;

namespace qv {

class DatabaseProgress;
class DatabaseProgressDialog;
void RunDatabaseOperation(QWidget* owner, const std::string& title, const std::string& line,
                          bool cancellable, const std::function<void(DatabaseProgress&)>& work);

// What an operation sees of its dialog; callable from the worker.
class DatabaseProgress {
 public:
  bool Cancelled() const { return cancelled_.load(); }
  // Shows text on the second line when 500 ms have passed since the last
  // shown one (the first is shown at once); force shows it anyway. Answers
  // whether the operation should go on.
  bool Report(const std::string& text, bool force = false);
  void Cancel() { cancelled_ = true; }

 private:
  friend void RunDatabaseOperation(QWidget*, const std::string&, const std::string&, bool,
                                   const std::function<void(DatabaseProgress&)>&);
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::chrono::steady_clock::time_point last_{};
  bool reported_ = false;
  DatabaseProgressDialog* dialog_ = nullptr;
};

class DatabaseProgressDialog : public QDialog {
  Q_OBJECT

 public:
  DatabaseProgressDialog(QWidget* owner, const std::string& title, const std::string& line,
                         bool cancellable);

  QLabel* FirstLine() const { return first_; }
  QLabel* SecondLine() const { return second_; }
  QPushButton* CancelButton() const { return cancel_; }
  DatabaseProgress& Progress() { return progress_; }
  void ShowSecondLine(const QString& text);

 protected:
  void reject() override;  // Escape and the close box cancel like the button

 private:
  QLabel* first_;
  QLabel* second_;
  QPushButton* cancel_;
  DatabaseProgress progress_;
};

// Runs work on a worker thread behind the dialog and returns when it has
// ended. The owner is disabled meanwhile.
void RunDatabaseOperation(QWidget* owner, const std::string& title, const std::string& line,
                          bool cancellable, const std::function<void(DatabaseProgress&)>& work);

// Tests: sees every progress dialog once it is shown.
void SetDatabaseProgressObserver(std::function<void(DatabaseProgressDialog&)> observer);
// Tests: sees every report's text on the worker, before the report answers
// whether to go on (so a press of Cancel can be timed to a given game). Set
// only while no operation runs.
void SetDatabaseReportObserver(std::function<void(const std::string& text)> observer);

}  // namespace qv
