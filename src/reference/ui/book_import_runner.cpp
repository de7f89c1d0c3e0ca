/*
 * Runs a PGN import from the settings dialog to the reloaded book, one at a time.
 * ImportPgnIntoEditor gathers the settings, saves the open book or opens a new one, and hands the
 * paths and options to StartBookImport, which turns them into the tool's argument list. The worker
 * thread runs BookToolMain and posts progress, status and its end to the GUI thread through
 * OnMainThread. One ImportRun links both sides; RunningImport holds it from the start until
 * EndRun, and while it is held a second import is refused. Cancelling sets the run's stop flag,
 * which the tool receives through its hooks.
 */
#include "reference/ui/book_import_runner.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/named_thread.h"
#include "app/room_ids.h"
#include "app/text_table.h"
#include "game/game_record.h"
#include "gui/dialogs/message_box.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"
#include "platform/qt/modality.h"
#include "reference/book_import.h"
#include "reference/opening_book_editor.h"
#include "reference/ui/book_editor_window.h"
#include "shell/main_frame.h"

namespace qv {

namespace {

constexpr int kTextIndexing = 1068;     // "Indexing PGN file...."
constexpr int kTextImportError = 1038;  // "Import Error: an error occurred importing the PGN file."
constexpr int kTextImported = 1147;     // "Imported %d of %d Games"
// The criteria in the order the dialog lists them, by their names' text ids.
constexpr int kCriteriaInList[] = {5041, 5042, 5043, 5044, 5045, 5046,
                                   5047, 5048, 5049, 5053, 5050, 5051};

// An empty answer from the text table counts as missing, so the caller gets the English fallback
// instead of a blank label.
std::string Text(int id, const char* fallback) {
  std::string text = LoadText(id);
  return text.empty() ? fallback : text;
}

// One import: the tool's arguments and answer, its stop flag, its thread and
// its progress box. Shared by the main thread and the worker; the worker only
// touches the arguments, the answer and the error (until it posts its end).
struct ImportRun {
  std::vector<std::string> args;
  std::string outputPath;
  std::string error;
  int result = 0;
  // Atomic because the GUI thread sets it while the tool on the worker thread may be reading it.
  std::atomic<bool> stop{false};
  NamedThreadHandle thread;
  // Empty until StartBookImport has the thread running, and null again once Qt deletes the box, so
  // it is tested before each use.
  QPointer<MessageBoxDialog> box;
};
// The GUI thread's alone (checked in the check build).
std::shared_ptr<ImportRun>& RunningImport() {
  QV_ASSERT_GUI_THREAD();
  static std::shared_ptr<ImportRun> run;
  return run;
}

// Runs on the main thread, later.
void OnMainThread(std::function<void()> task) {
  // A queued call returns to the worker at once and runs from the event loop. Calls posted by one
  // thread keep their order, so progress posted before the end is also handled before it.
  QMetaObject::invokeMethod(qApp, std::move(task), Qt::QueuedConnection);
}

// Undoes what StartBookImport set up. The caller's queued task holds its own reference to the run,
// so the result and the error can still be read after RunningImport lets go.
void EndRun(const std::shared_ptr<ImportRun>& run) {
  // The thread's callbacks hold the record: let go of the thread so that both go.
  run->thread.reset();
  if (run->box != nullptr) run->box->Discard();
  // Override cursors form a stack: this pops the one StartBookImport pushed, so the two calls must
  // stay paired.
  QApplication::restoreOverrideCursor();
  if (RunningImport() == run) RunningImport().reset();
}

// EndRun comes first, so the box, the busy cursor and the running state are gone before the book
// is reloaded or the error is shown.
void OnImportFinished(const std::shared_ptr<ImportRun>& run) {
  EndRun(run);
  if (run->result == kBookToolDone) {
    ReloadBookEditor(run->outputPath);
    return;
  }
  // A failed import keeps the editor's book as it was.
  ShowMessageBox(Text(kTextImportError, "Import Error: an error occurred importing the PGN file.") +
                     " -- " + run->error,
                 kMbOk);
}

// Ends the run without reloading the book or showing a message, unlike OnImportFinished.
void OnImportCleanup(const std::shared_ptr<ImportRun>& run) {
  run->result = -1;
  EndRun(run);
}

// Splits at the last slash of either kind: "books\My.obk" gives "My.obk", a path without a slash
// comes back whole, and one ending in a slash gives an empty name.
std::string FileNamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// RunImportSettingsDialog finds the fields again by the object names given here and uses them
// without a null test, so a renamed field must change in both places.
QDialog* CreateImportSettingsDialog(QWidget* owner, const ImportSettingsValues& values) {
  auto* dialog = new QDialog(owner);
  dialog->setWindowTitle("Import PGN Settings");
  auto* layout = new QVBoxLayout(dialog);
  auto* colours = new QGroupBox("Moves for Color", dialog);
  auto* colourRow = new QHBoxLayout(colours);
  auto radio = [&](const char* name, int textId, const char* fallback, int colour) {
    auto* button = new QRadioButton(QString::fromStdString(Text(textId, fallback)), colours);
    button->setObjectName(name);
    button->setProperty("colour", colour);
    colourRow->addWidget(button);
    return button;
  };
  QRadioButton* white = radio("white", kTextWhite, "White", 16);
  QRadioButton* black = radio("black", kTextBlack, "Black", 32);
  QRadioButton* both = radio("both", kTextBoth, "Both", 48);
  (values.colour == 16 ? white : values.colour == 32 ? black : both)->setChecked(true);
  layout->addWidget(colours);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Weighting Criteria", dialog), 0, 0);
  // Each entry carries its text id as item data, because the list is not in numeric order: the
  // tenth entry is 5053, not 5050.
  auto* criteria = new QComboBox(dialog);
  criteria->setObjectName("criteria");
  for (int id : kCriteriaInList)
    criteria->addItem(QString::fromStdString(LoadText(id)), id);
  criteria->setCurrentIndex(0);
  grid->addWidget(criteria, 0, 1);
  grid->addWidget(new QLabel("Depth", dialog), 1, 0);
  auto* depth = new QSpinBox(dialog);
  depth->setObjectName("depth");
  depth->setRange(1, 40);
  depth->setValue(30);
  grid->addWidget(depth, 1, 1);
  grid->addWidget(new QLabel("Minimum Moves", dialog), 2, 0);
  auto* minMoves = new QSpinBox(dialog);
  minMoves->setObjectName("minMoves");
  // The range has to be set before the value, which Qt clamps to it: 0 would show as 1 and 9 as 5.
  minMoves->setRange(1, 5);
  minMoves->setValue(values.minMoves);
  grid->addWidget(minMoves, 2, 1);
  layout->addLayout(grid);
  auto* deleteZero = new QCheckBox("Delete Zero-Weight Branches", dialog);
  deleteZero->setObjectName("deleteZero");
  deleteZero->setChecked(values.deleteZero != 0);
  layout->addWidget(deleteZero);
  auto* buttons = new QDialogButtonBox(dialog);
  buttons->addButton("&OK", QDialogButtonBox::AcceptRole)->setObjectName("ok");
  buttons->addButton("&Cancel", QDialogButtonBox::RejectRole)->setObjectName("cancel");
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  layout->addWidget(buttons);
  return dialog;
}

// Writes to values only after OK; on Cancel they stay as the caller passed them.
int RunImportSettingsDialog(QWidget* owner, ImportSettingsValues& values) {
  std::unique_ptr<QDialog> dialog(CreateImportSettingsDialog(owner, values));
  if (RunModalDialog(dialog.get(), false) != QDialog::Accepted) return 0;
  values.colour = dialog->findChild<QRadioButton*>("white")->isChecked()   ? 16
                  : dialog->findChild<QRadioButton*>("black")->isChecked() ? 32
                                                                           : 48;
  values.criterion = dialog->findChild<QComboBox*>("criteria")->currentData().toInt();
  values.depth = dialog->findChild<QSpinBox*>("depth")->value();
  values.minMoves = dialog->findChild<QSpinBox*>("minMoves")->value();
  values.deleteZero = dialog->findChild<QCheckBox*>("deleteZero")->isChecked() ? 1 : 0;
  return 1;
}

// Called on the GUI thread. A null inputPath leaves out "inbook=", so the tool gets no book to
// start from; numbers travel as text, for example a depth of 30 as "depth=30".
int StartBookImport(const std::string* inputPath, const std::string& outputPath,
                    const std::string& pgnPath, const std::string& criterion,
                    const std::string& colour, int depth, int minMoves, int deleteZero) {
  // Both tests are needed: the record stays until the GUI thread has handled the end, while the
  // thread's name may be taken without a record.
  if (RunningImport() != nullptr || NamedThreadExists(kBookImportThread)) return -1;
  auto run = std::make_shared<ImportRun>();
  run->outputPath = outputPath;
  run->args = {"executable name here",
               "command=Import",
               "outbook=" + outputPath,
               "pgn=" + pgnPath,
               "criteria=" + criterion,
               "color=" + colour,
               "depth=" + std::to_string(depth),
               "minmoves=" + std::to_string(minMoves),
               "delzeropref=" + std::to_string(deleteZero)};
  if (inputPath != nullptr) run->args.push_back("inbook=" + *inputPath);

  QApplication::setOverrideCursor(Qt::BusyCursor);
  RunningImport() = run;
  // The worker holds the record too: it outlives a window that goes away.
  run->thread = NamedThreadStart(
      kBookImportThread, nullptr,
      [run](void*) {
        BookImportHooks hooks;
        hooks.stop = &run->stop;
        // The counts are copied into the posted task, since it runs after this call has returned.
        // A box that is missing or hidden by then is left alone.
        hooks.progress = [run](int done, int total) {
          OnMainThread([run, done, total] {
            char text[80];
            std::snprintf(text, sizeof text, Text(kTextImported, "Imported %d of %d Games").c_str(),
                          done, total);
            if (run->box != nullptr && run->box->isVisible())
              run->box->TextControl()->SetText(QString::fromUtf8(text));
          });
        };
        // Text and percentage are independent: an empty text with 40 moves only the progress, a
        // text with -1 changes only the text, and an empty text with -1 clears the status.
        hooks.status = [](const std::string& text, int percent) {
          OnMainThread([text, percent] {
            if (text.empty() && percent < 0) {
              ClearStatusText(0);
              return;
            }
            if (!text.empty()) ShowStatusText(0, text);
            if (percent >= 0) ShowStatusProgress(percent);
          });
        };
        std::string error;
        // The answer and the error are stored before the body ends; OnImportFinished reads them
        // later on the GUI thread.
        run->result = BookToolMain(run->args, error, hooks);
        run->error = error;
        return 0;
      },
      [run](void*) { OnMainThread([run] { OnImportFinished(run); }); },
      [run](void*) {
        OnMainThread([run] { OnImportCleanup(run); });
        return 0;
      });
  if (run->thread == nullptr) {
    // The name was still taken: nothing runs, nothing is kept.
    RunningImport().reset();
    QApplication::restoreOverrideCursor();
    return -1;
  }
  // Created only once the thread exists, so a failed start leaves no box behind.
  run->box = ShowModelessCancelBox(
      Text(kTextIndexing, "Indexing PGN file...."),
      [](int result, std::uint32_t) {
        if (result == 2) CancelBookImport();
      },
      0);
  return 0;
}

bool BookImportRunning() {
  return RunningImport() != nullptr;
}

void CancelBookImport() {
  // A copy, not a reference: it keeps the run alive here even if RunningImport is cleared
  // meanwhile.
  const std::shared_ptr<ImportRun> run = RunningImport();
  if (run == nullptr) return;
  // The flag is raised before the thread is told to stop, so the tool can already see it by then.
  run->stop = true;
  if (NamedThreadExists(kBookImportThread)) NamedThreadStop(run->thread, 1000);
}

int ImportPgnIntoEditor(const std::string& pgnPath) {
  // Checked before the dialog so that the user doesn't fill in settings for nothing.
  // StartBookImport checks again, because events are handled while the dialog is open.
  if (BookImportRunning() || NamedThreadExists(kBookImportThread)) {
    ShowMessageBox("A PGN file is being imported already. Wait until it is done or cancel it.",
                   kMbOk);
    return 1;
  }
  const std::string folder = UserFolder();
  ImportSettingsValues values;
  QWidget* owner = BookEditorWindow() != nullptr ? BookEditorWindow() : TheMainFrame();
  if (RunImportSettingsDialog(owner, values) == 0) return 1;
  const std::string criterion = LoadText(values.criterion);
  const std::string colour = values.colour == 16   ? Text(kTextWhite, "White")
                             : values.colour == 32 ? Text(kTextBlack, "Black")
                                                   : Text(kTextBoth, "Both");
  std::string output;
  bool haveInput = false;
  std::string bookPath;
  // An open book is saved under its own file name in the user's folder, and that copy is both
  // input and output. Only a negative answer stops the import; 0 and 1 go on.
  if (BookEditorPath(bookPath)) {
    output = JoinPath(folder, FileNamePart(bookPath));
    BookSaveError error;
    if (SaveBookEditor(&output, &error) < 0) {
      ShowMessageBox(error.message, kMbOk);
      return 1;
    }
    haveInput = true;
  } else {
    // With no book open, an empty editor is opened first, since ReloadBookEditor needs a window to
    // load the result into. The import then runs without an input book.
    if (OpenBookEditor(GameOfRoom(kRoomLibrary), nullptr, false) != 0) return 1;
    output = JoinPath(folder, Text(1029, kNewBookName));
  }
  if (StartBookImport(haveInput ? &output : nullptr, output, pgnPath, criterion, colour,
                      values.depth, values.minMoves, values.deleteZero) != 0) {
    ShowMessageBox("A PGN file is being imported already. Wait until it is done or cancel it.",
                   kMbOk);
    return 1;
  }
  return 0;
}

}  // namespace qv
