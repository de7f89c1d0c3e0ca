/*
 * Builds the two dialogs in code and runs them modally. Column Setup keeps its working state in
 * its two list widgets: each entry carries a catalogue index, a move reads both lists into
 * vectors, changes those and fills the lists again. Only OK turns the selected list into a column
 * table, so the caller reads the result after an accepted run. The optimize dialog folds its two
 * boxes into a bit mask. RunDatabaseDialog shows a dialog to the observer, if one is set, before
 * the modal loop starts.
 */
#include "database/ui/database_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/gui_thread.h"
#include "platform/qt/modality.h"

namespace qv {
namespace {

// A static inside the function, handed out by reference, lets the setter and RunDatabaseDialog
// share one slot. There is no lock, which is why the thread is checked.
std::function<void(QDialog&)>& Observer() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::function<void(QDialog&)> observer;
  return observer;
}

// The index comes from the item's data and not from its text, so translated or equal captions
// cannot confuse two columns.
std::vector<int> Indexes(const QListWidget* list) {
  std::vector<int> out;
  for (int i = 0; i < list->count(); ++i)
    out.push_back(list->item(i)->data(Qt::UserRole).toInt());
  return out;
}

// Giving the list to the item's constructor appends the item and makes the list its owner, so
// clear() also deletes it.
void AddEntry(QListWidget* list, int index) {
  auto* item = new QListWidgetItem(QString::fromStdString(CatalogueText(index)), list);
  item->setData(Qt::UserRole, index);
}

// Disabling the button that has the focus hands the focus to OK first.
void EnableButton(QPushButton* button, bool enable, QPushButton* ok) {
  // Must come before setEnabled: Qt takes the focus from a widget as it is disabled, and hasFocus
  // would then answer false. It happens when ">>" empties the available list and so disables
  // itself.
  if (!enable && button->hasFocus()) ok->setFocus();
  button->setEnabled(enable);
}

}  // namespace

// The table only seeds the lists. Until OK is pressed result_ stays default constructed, so
// Result() means nothing after a cancel.
ColumnSetupDialog::ColumnSetupDialog(QWidget* owner, const DbColumnTable& table) : QDialog(owner) {
  setObjectName("columnSetup");
  setWindowTitle(tr("Column Setup"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(tr("Available columns:"), this), 0, 0);
  grid->addWidget(new QLabel(tr("Selected columns:"), this), 0, 2);
  available_ = new QListWidget(this);
  selected_ = new QListWidget(this);
  for (QListWidget* list : {available_, selected_}) {
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setMinimumSize(200, 260);
  }
  grid->addWidget(available_, 1, 0);
  grid->addWidget(selected_, 1, 2);
  auto* buttons = new QVBoxLayout;
  buttons->addStretch(1);
  add_ = new QPushButton("-->", this);
  addAll_ = new QPushButton(">>", this);
  remove_ = new QPushButton("<--", this);
  removeAll_ = new QPushButton("<<", this);
  for (QPushButton* button : {add_, addAll_, remove_, removeAll_}) {
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would press the
    // focused one. Turned off, Enter goes to OK.
    button->setAutoDefault(false);
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  grid->addLayout(buttons, 1, 1);
  auto* row = new QHBoxLayout;
  default_ = new QPushButton(tr("&Default"), this);
  default_->setAutoDefault(false);
  ok_ = new QPushButton(tr("&OK"), this);
  ok_->setDefault(true);
  auto* cancel = new QPushButton(tr("&Cancel"), this);
  cancel->setAutoDefault(false);
  row->addWidget(default_);
  row->addStretch(1);
  row->addWidget(ok_);
  row->addWidget(cancel);
  grid->addLayout(row, 2, 0, 1, 3);

  connect(add_, &QPushButton::clicked, this, [this] { Move(true, false); });
  connect(addAll_, &QPushButton::clicked, this, [this] { Move(true, true); });
  connect(remove_, &QPushButton::clicked, this, [this] { Move(false, false); });
  connect(removeAll_, &QPushButton::clicked, this, [this] { Move(false, true); });
  // Default refills the lists only; Cancel still drops it.
  connect(default_, &QPushButton::clicked, this, [this] { Fill(DefaultColumns()); });
  connect(available_, &QListWidget::itemDoubleClicked, this, [this] { Move(true, false); });
  connect(selected_, &QListWidget::itemDoubleClicked, this, [this] { Move(false, false); });
  // A selection in one list clears the other's.
  connect(available_, &QListWidget::itemSelectionChanged, this, [this] {
    // The test for an empty selection stops the two handlers from undoing each other: clearing the
    // other list fires its signal too, but with nothing selected there, so it clears nothing back.
    if (!available_->selectedItems().isEmpty()) selected_->clearSelection();
    UpdateButtons();
  });
  connect(selected_, &QListWidget::itemSelectionChanged, this, [this] {
    if (!selected_->selectedItems().isEmpty()) available_->clearSelection();
    UpdateButtons();
  });
  connect(ok_, &QPushButton::clicked, this, [this] {
    // Taken before accept(), while the lists still hold the user's order.
    result_ = ColumnsFromSelection(SelectedIndexes());
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Comes last because Fill ends in UpdateButtons, which needs both lists and every button to
  // exist.
  Fill(table);
}

std::vector<int> ColumnSetupDialog::AvailableIndexes() const {
  return Indexes(available_);
}

std::vector<int> ColumnSetupDialog::SelectedIndexes() const {
  return Indexes(selected_);
}

void ColumnSetupDialog::Fill(const DbColumnTable& table) {
  available_->clear();
  selected_->clear();
  for (int index : AvailableColumns(table))
    AddEntry(available_, index);
  for (int index : SelectedColumns(table))
    AddEntry(selected_, index);
  UpdateButtons();
}

// Both directions and the "all" buttons share this one path. The lists are rebuilt afterwards, so
// no entry stays selected.
void ColumnSetupDialog::Move(bool toSelected, bool all) {
  QListWidget* from = toSelected ? available_ : selected_;
  QListWidget* to = toSelected ? selected_ : available_;
  if (all) from->selectAll();
  // Copied out before the lists are cleared, since clearing deletes the items that hold the
  // indexes.
  std::vector<int> source = Indexes(from);
  std::vector<int> target = Indexes(to);
  // Runs parallel to source: with three entries and the second one selected it becomes {false,
  // true, false}.
  std::vector<bool> marked(source.size(), false);
  for (int i = 0; i < from->count(); ++i)
    marked[static_cast<std::size_t>(i)] = from->item(i)->isSelected();
  MoveColumnEntries(source, target, marked);
  from->clear();
  to->clear();
  for (int index : source)
    AddEntry(from, index);
  for (int index : target)
    AddEntry(to, index);
  UpdateButtons();
}

// Has to run after each change of contents or selection. The single moves need a selection, the
// "all" moves only a list that is not empty.
void ColumnSetupDialog::UpdateButtons() {
  EnableButton(add_, !available_->selectedItems().isEmpty(), ok_);
  EnableButton(addAll_, available_->count() > 0, ok_);
  EnableButton(remove_, !selected_->selectedItems().isEmpty(), ok_);
  EnableButton(removeAll_, selected_->count() > 0, ok_);
}

OptimizeOptionsDialog::OptimizeOptionsDialog(QWidget* owner, bool cleanAllowed) : QDialog(owner) {
  setObjectName("optimizeOptions");
  setWindowTitle(tr("Optimize Database"));
  auto* layout = new QVBoxLayout(this);
  clean_ = new QCheckBox(tr("Clean database"), this);
  layout->addWidget(clean_);
  auto* cleanNote =
      new QLabel(tr("Physically remove deleted games.\nRebuild key information."), this);
  cleanNote->setIndent(20);
  layout->addWidget(cleanNote);
  index_ = new QCheckBox(tr("Create index files"), this);
  layout->addWidget(index_);
  auto* indexNote = new QLabel(tr("Index files make it possible to sort the contents of the game "
                                  "list by clicking on the column headers."),
                               this);
  indexNote->setWordWrap(true);
  indexNote->setIndent(20);
  layout->addWidget(indexNote);
  layout->addWidget(
      new QLabel(tr("Note: optimizing a large database may take several hours."), this));
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  start_ = new QPushButton(tr("&Start"), this);
  start_->setDefault(true);
  auto* cancel = new QPushButton(tr("&Cancel"), this);
  row->addWidget(start_);
  row->addWidget(cancel);
  layout->addLayout(row);

  // Set before the signals are connected, so update does not run yet. Start is rightly enabled
  // from the beginning, because the index box is ticked and Options() is 2 or 3.
  clean_->setChecked(cleanAllowed);
  clean_->setEnabled(cleanAllowed);
  index_->setChecked(true);
  // With neither box ticked Start is disabled, so an accepted dialog never answers 0 and callers
  // can use 0 for cancelled.
  const auto update = [this] { start_->setEnabled(Options() != 0); };
  connect(clean_, &QCheckBox::toggled, this, update);
  connect(index_, &QCheckBox::toggled, this, update);
  connect(start_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int OptimizeOptionsDialog::Options() const {
  // Both boxes ticked give 1 | 2 = 3. A disabled clean box counts as unticked.
  return (clean_->isEnabled() && clean_->isChecked() ? 1 : 0) | (index_->isChecked() ? 2 : 0);
}

int RunDatabaseDialog(QDialog& dialog) {
  // Called before the modal run because that returns only once the dialog is closed.
  if (Observer()) Observer()(dialog);
  return RunModalDialog(&dialog, false);
}

void SetDatabaseDialogObserver(std::function<void(QDialog&)> observer) {
  // An empty function removes the observer, as RunDatabaseDialog tests it before calling.
  Observer() = std::move(observer);
}

}  // namespace qv
