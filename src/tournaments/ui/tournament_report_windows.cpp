// The standings ("results") and crosstable windows of the current tournament.
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/text_table.h"
#include "tournaments/standings.h"
#include "tournaments/tournament_reports.h"
#include "tournaments/ui/tournament_session.h"
#include "tournaments/ui/tournament_windows.h"

namespace qv {

namespace {

// Rows need not match the headers in length: cells past the last header are dropped, and a short
// row leaves its remaining cells without an item. The parent may be null, as Frame later puts the
// table into its dialog.
QTableWidget* Table(QWidget* parent, const QStringList& headers,
                    const std::vector<std::vector<std::string>>& rows) {
  auto* table =
      new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(headers.size()), parent);
  table->setHorizontalHeaderLabels(headers);
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size() && c < static_cast<std::size_t>(headers.size());
         ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(rows[r][c]));
      if (c > 0) item->setTextAlignment(Qt::AlignCenter);
      table->setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->horizontalHeader()->setStretchLastSection(true);
  return table;
}

// The dialog takes over the table and deletes it with itself, so callers hand over a fresh table
// and keep only the dialog. The copy flag adds the button that puts the report on the clipboard.
QDialog* Frame(QWidget* owner, const char* name, const QString& title, QTableWidget* table,
               bool copy) {
  auto* dialog = new QDialog(owner);
  dialog->setObjectName(name);
  dialog->setWindowTitle(title);
  table->setParent(dialog);
  table->setObjectName("results");
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(table);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
  if (copy) {
    QPushButton* button = buttons->addButton("Copy to Clipboard", QDialogButtonBox::ActionRole);
    button->setObjectName("copy");
    // Nothing is captured: the tournament is looked up at the click, so the text follows the
    // session's state at that moment and not the rows the window was built with.
    QObject::connect(button, &QPushButton::clicked, dialog, [] {
      Tournament& t = TheTournamentSession().tournament;
      UpdateStandings(t, true);
      QApplication::clipboard()->setText(QString::fromStdString(TournamentReportText(t)));
    });
  }
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  layout->addWidget(buttons);
  dialog->resize(560, 360);
  return dialog;
}

}  // namespace

QDialog* MakeStandingsWindow(QWidget* owner) {
  Tournament& t = TheTournamentSession().tournament;
  UpdateStandings(t, true);
  QStringList headers = {"Player", "W", "D", "L", "Games", "Score"};
  if (t.IsSwiss())
    headers << "OPS"
            << "Bye";
  std::vector<std::vector<std::string>> rows;
  for (const TournamentPlayer* p : StandingsList(t))
    rows.push_back(ResultsRow(t, *p));
  return Frame(owner, "standingsWindow", "Tournament Results", Table(nullptr, headers, rows),
               false);
}

QDialog* MakeCrosstableWindow(QWidget* owner) {
  Tournament& t = TheTournamentSession().tournament;
  UpdateStandings(t, true);
  // A Swiss table has a column for each round, a round robin one for each player. A Swiss of 5
  // rounds with 12 players gets the headers Player, 1 to 5 and Score, seven in all.
  const int columns = t.IsSwiss() ? t.record.rounds : t.PlayerCount();
  QStringList headers = {"Player"};
  for (int i = 1; i <= columns; ++i)
    headers << QString::number(i);
  headers << "Score";
  const auto rows = t.IsSwiss() ? SwissCrosstableRows(t) : RoundRobinCrosstableRows(t);
  // A Swiss row holds the games played so far; the score goes last.
  std::vector<std::vector<std::string>> placed;
  for (const auto& row : rows) {
    // One cell for the name, one per column and one for the score. With 5 columns, a row of name,
    // two games and score fills cells 0 to 2, leaves 3 to 5 empty and puts the score in cell 6.
    std::vector<std::string> cells(static_cast<std::size_t>(columns) + 2);
    for (std::size_t c = 0; c + 1 < row.size() && c < cells.size() - 1; ++c)
      cells[c] = row[c];
    // A row must hold at least its score, since its last element is read without a check.
    cells.back() = row.back();
    placed.push_back(std::move(cells));
  }
  return Frame(owner, "crosstableWindow", "Crosstable", Table(nullptr, headers, placed), true);
}

}  // namespace qv
