// The diagnostic results dialog: the ten diagnostic tests and the user's
// rating in each, opened by the academy's command, the encyclopedia room and
// the quiz results after a diagnostic test.
#pragma once

#include <QDialog>

class QLabel;

namespace qv {

class DiagnosticResultsDialog : public QDialog {
 public:
  explicit DiagnosticResultsDialog(QWidget* owner);
  // The rating shown for test row (0..9).
  QString RatingText(int row) const;

  void reject() override;

 private:
  QLabel* ratings_[10] = {};
};

// Runs the dialog modally over owner: 0 after OK, 1 when closed otherwise.
int ShowDorwinQuizResults(QWidget* owner);

}  // namespace qv
