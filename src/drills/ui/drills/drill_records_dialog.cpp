/*
 * Shows drill records as a table of five rows with a name and a time, refilled from the caller's
 * record set whenever a kind button is clicked. The menu command reads the file into a local set,
 * reports a problem if there is one, and then runs the dialog on that set. A caller that already
 * holds records goes straight to the dialog.
 */
#include "drills/ui/drills/drill_records_dialog.h"

#include <QButtonGroup>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/app_state.h"
#include "gui/dialogs/message_box.h"
#include "platform/qt/modality.h"
#include "shell/main_frame.h"

namespace qv {

namespace {

constexpr const char* kKindButtonTexts[kDrillKindCount] = {
    "Hung Piece",  "Find Fork",  "Find Check",     "Mate in One",
    "Mate in Two", "Avoid Mate", "Move to Safety", "Find Pin"};
// Row order follows the piece byte: row 0 (Queen) is byte 1, row 4 (Random) is byte 5.
constexpr const char* kRowTexts[kDrillRowCount] = {"Queen", "Rook", "Bishop", "Knight", "Random"};

class DrillRecordsDialog : public QDialog {
 public:
  DrillRecordsDialog(QWidget* owner, const DrillRecords& records, int firstButton)
      : QDialog(owner), records_(records) {
    setObjectName("DRILL_RESULTS");
    setWindowTitle("Drill Records");
    auto* layout = new QVBoxLayout(this);
    auto* kinds = new QGridLayout;
    auto* group = new QButtonGroup(this);
    for (int kind = 0; kind < kDrillKindCount; ++kind) {
      auto* button = new QRadioButton(kKindButtonTexts[kind], this);
      button->setObjectName(QStringLiteral("kind%1").arg(kFirstDrillKindButton + kind));
      // The group id is the kind itself, so idClicked hands ShowKind its argument with no
      // conversion from the 620-based button number.
      group->addButton(button, kind);
      // Four buttons to a line: kind 5 lands in row 1, column 1.
      kinds->addWidget(button, kind / 4, kind % 4);
    }
    layout->addLayout(kinds);
    auto* table = new QGridLayout;
    for (int row = 0; row < kDrillRowCount; ++row) {
      table->addWidget(new QLabel(kRowTexts[row], this), row, 0);
      names_[row] = new QLabel(this);
      names_[row]->setObjectName(QStringLiteral("cell%1").arg(kFirstDrillNameCell + row));
      times_[row] = new QLabel(this);
      times_[row]->setObjectName(QStringLiteral("cell%1").arg(kFirstDrillTimeCell + row));
      table->addWidget(names_[row], row, 1);
      table->addWidget(times_[row], row, 2);
    }
    table->setColumnStretch(1, 1);
    layout->addLayout(table);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("ok");
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { done(0); });
    connect(group, &QButtonGroup::idClicked, this, [this](int kind) { ShowKind(kind); });

    // Button 623 gives kind 3; 619 gives -1 and falls back to kind 0.
    int first = firstButton - kFirstDrillKindButton;
    if (first < 0 || first >= kDrillKindCount) first = 0;
    group->button(first)->setChecked(true);
    // setChecked does not emit idClicked, so the first fill has to be asked for.
    ShowKind(first);
    adjustSize();
    if (owner != nullptr) move(owner->geometry().center() - rect().center());
  }

 private:
  void ShowKind(int kind) {
    for (int row = 0; row < kDrillRowCount; ++row) {
      const int pieceByte = row + 1;
      const DrillRecord record = records_.At(kind, pieceByte);
      names_[row]->setText(QString::fromStdString(DrillRecordNameText(record)));
      times_[row]->setText(QString::fromStdString(DrillRecordTimeText(record)));
      // A row that does not apply to the kind loses its name and time, while its piece label
      // stays.
      const bool shown = DrillRowShown(kind, pieceByte);
      names_[row]->setVisible(shown);
      times_[row]->setVisible(shown);
    }
  }

  // Not a copy: the records must outlive the dialog, which holds because the dialog runs modally
  // inside its caller.
  const DrillRecords& records_;
  QLabel* names_[kDrillRowCount] = {};
  QLabel* times_[kDrillRowCount] = {};
};

}  // namespace

std::string DrillRecordsFilePath() {
  return DrillRecordsPath(DataFolder());
}

DrillRecordsRead LoadDrillRecords(const std::string& path, DrillRecords& records) {
  const DrillRecordsRead result = ReadDrillRecords(path, records);
  const std::string problem = DrillRecordsReadProblem(result, path);
  if (!problem.empty()) ShowMessageBox(problem, kMbOk | kMbIconWarning);
  return result;
}

void RunDrillRecordsDialog(QWidget* owner, const DrillRecords& records, int firstButton) {
  if (owner == nullptr) owner = TheMainFrame();
  DrillRecordsDialog dialog(owner, records, firstButton);
  RunModalDialog(&dialog, false);
}

void ShowDrillRecords() {
  DrillRecords records;
  // The result is not checked: after a failed read the view still opens, with whatever the set
  // then holds.
  LoadDrillRecords(DrillRecordsFilePath(), records);
  RunDrillRecordsDialog(nullptr, records, kFirstDrillKindButton);
}

}  // namespace qv
