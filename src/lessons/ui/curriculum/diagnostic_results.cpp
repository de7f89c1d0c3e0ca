#include "lessons/ui/curriculum/diagnostic_results.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/app_state.h"
#include "lessons/curriculum/lesson_results.h"

namespace qv {

DiagnosticResultsDialog::DiagnosticResultsDialog(QWidget* owner) : QDialog(owner) {
  setObjectName("DiagnosticResults");
  setWindowTitle("Dorwin Ravensal Diagnostic");
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Test", this), 0, 0);
  grid->addWidget(new QLabel("Rating", this), 0, 1);
  const auto rows = DiagnosticResults(CurrentUserRecord());
  for (int i = 0; i < 10; ++i) {
    grid->addWidget(new QLabel(rows[static_cast<std::size_t>(i)].test, this), i + 1, 0);
    ratings_[i] = new QLabel(QString::number(rows[static_cast<std::size_t>(i)].rating), this);
    ratings_[i]->setObjectName(QString("Rating%1").arg(1100 + i));
    grid->addWidget(ratings_[i], i + 1, 1, Qt::AlignRight);
  }
  auto* ok = new QPushButton("&OK", this);
  ok->setDefault(true);
  grid->addWidget(ok, 11, 0, 1, 2, Qt::AlignHCenter);
  connect(ok, &QPushButton::clicked, this, [this] { done(0); });
}

// The close box (and Escape) end the dialog with 1, OK with 0.
void DiagnosticResultsDialog::reject() {
  done(1);
}

QString DiagnosticResultsDialog::RatingText(int row) const {
  return row >= 0 && row < 10 ? ratings_[row]->text() : QString();
}

int ShowDorwinQuizResults(QWidget* owner) {
  DiagnosticResultsDialog dialog(owner);
  return dialog.exec();
}

}  // namespace qv
