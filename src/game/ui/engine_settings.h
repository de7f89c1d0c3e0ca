// Options > Engine... and Import Winboard Engine...: the engine settings of the
// mentor, the blunder check and the playing engines, and turning any XBoard
// engine program into a personality. Both take effect when the next game
// starts. InstallEngineSettings hooks them into the room commands and lets the
// engine layer ask before it runs an outside program it does not know.
#pragma once

#include <QDialog>

#include <string>

#include "game/personality.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

namespace qv {

void InstallEngineSettings();

// The edit text (its first 15 characters) read as a decimal number times the
// scale, cut towards zero; what it cannot read counts as 0 ("1.5" at scale 10
// is 15, "0.35" is 3, "-2" is -20).
int ReadTenths(const std::string& text, int scale);
// value / scale and value % scale as "%s%d.%d", "-" for a negative value
// (15 at scale 10 is "1.5").
std::string ShowTenths(int value, int scale);

// The mentor's table can take the physical memory less 50 MB (at least 1 MB).
int MentorTableLimitMegabytes();

// Dialog 164 "Engine Settings". Controls by their ids: engine program 3026
// (1 low, 2 medium, 3 high resources) with its label 5572, blunder alert
// threshold 3024 (tenths of a pawn, 5..30) and its edit 3025 (pawns), mentor
// table memory 2797 (MB), engine priority 5301 (-2 lowest .. 1 high), blunder
// check priority 5302 (-2 .. 0 normal), post-game analysis 5617; OK 1,
// Cancel 2, Restore defaults 3.
class EngineSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit EngineSettingsDialog(QWidget* owner);

  QSlider* EngineSlider() const { return engine_; }
  QLabel* EngineLabel() const { return engineLabel_; }
  QSlider* ThresholdSlider() const { return threshold_; }
  QLineEdit* ThresholdEdit() const { return thresholdEdit_; }
  QSpinBox* TableSpin() const { return table_; }
  QSlider* EnginePrioritySlider() const { return priority_; }
  QSlider* BlunderPrioritySlider() const { return blunderPriority_; }
  QCheckBox* PgaBox() const { return pga_; }

  // The threshold edit: a typed value of 0.5 to 3.0 moves the slider at once;
  // once the edit is left a value above is written as 3.0, below as 0.5.
  void ThresholdTyped();
  void ThresholdFinished();
  void RestoreDefaults();
  // OK: stores the settings in their order, asking before a priority leaves
  // its usual value, and closes.
  void Accept();

 private:
  void Load();
  void ShowEngineName();

  QSlider* engine_ = nullptr;
  QLabel* engineLabel_ = nullptr;
  QSlider* threshold_ = nullptr;
  QLineEdit* thresholdEdit_ = nullptr;
  QSpinBox* table_ = nullptr;
  QSlider* priority_ = nullptr;
  QSlider* blunderPriority_ = nullptr;
  QCheckBox* pga_ = nullptr;
  int priorityAtOpening_ = 0;
  int blunderPriorityAtOpening_ = 0;
  bool syncing_ = false;
};

// Runs dialog 164 over the main window.
void ShowEngineSettings();

// A name the import may use as a personality's file name: empty when it may,
// else the reason it may not (separators, "..", a leading dot, a device name
// such as CON or NUL, characters no file name may hold).
std::string ImportNameProblem(const std::string& name);

// Dialog IDD_IMPORT_XBOARD "Import Winboard Engine". Controls by their ids:
// name 2310, "Use Quorvane Opening Book" 2314 with the book name 1705 and
// "&Select..." 2222, engine program 290 with "&Browse..." 3, command-line
// parameters 291, pondering 2795, endgame databases 2799; OK 1, Cancel 2.
class ImportXboardDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ImportXboardDialog(QWidget* owner);

  QLineEdit* NameEdit() const { return name_; }
  QCheckBox* BookBox() const { return useBook_; }
  QLabel* BookName() const { return bookName_; }
  QLineEdit* ProgramEdit() const { return program_; }
  QLineEdit* ArgumentsEdit() const { return arguments_; }
  QCheckBox* PonderingBox() const { return pondering_; }
  QCheckBox* EndgameBox() const { return endgame_; }

  // The record the controls describe (the engine program as given).
  Personality Record() const;
  // OK: checks the fields, asks before overwriting, writes the personality
  // file and puts its engine on the trusted list; stays open when a field is
  // refused or the overwrite is declined, closes as cancelled when the file
  // cannot be written.
  void Accept();
  void SelectBook();
  void BrowseProgram();

 private:
  QLineEdit* name_ = nullptr;
  QCheckBox* useBook_ = nullptr;
  QLabel* bookName_ = nullptr;
  QLineEdit* program_ = nullptr;
  QLineEdit* arguments_ = nullptr;
  QCheckBox* pondering_ = nullptr;
  QCheckBox* endgame_ = nullptr;
};

// Room command kCommandImportXboardEngine: runs the import and, when it ends with OK, says so.
void ImportXboardEngine();

// The engine layer's question before it runs an outside program that is not
// on the trusted list; a Yes puts it there.
bool ConfirmEngineProgram(const std::string& playerName, const std::string& program,
                          const std::string& arguments);

}  // namespace qv
