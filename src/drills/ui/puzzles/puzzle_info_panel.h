// The Puzzle Info panel (window slot 34): the task of the puzzle on the board
// and the word on the last move, Solve Puzzle, the eight puzzle types to
// choose from, Another Puzzle (of the chosen type) and New Random Puzzle. It
// is made with the other tool windows and shown by the puzzle room's layout;
// its buttons send their ids to PuzzleInfoCommand, which hands the puzzle
// commands to the puzzle room.
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/command_ids.h"
#include "app/window_slot_ids.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;

namespace qv {

// The panel's controls.
inline constexpr int kPuzzleTaskControl = 30486;
inline constexpr int kPuzzleFeedbackControl = 2205;
inline constexpr int kSolvePuzzleButton = 1015;
inline constexpr int kAnotherPuzzleButton = 1016;
inline constexpr int kRandomPuzzleButton = 1017;
inline constexpr int kFirstPuzzleTypeButton = 5600;
inline constexpr int kLastPuzzleTypeButton = 5607;

class PuzzleInfoPanel : public QWidget {
  Q_OBJECT
 public:
  explicit PuzzleInfoPanel(QWidget* parent);
  ~PuzzleInfoPanel() override;

  QLineEdit* task() const { return task_; }
  QLineEdit* feedback() const { return feedback_; }
  QPushButton* button(int id) const;
  // The checked type button's id, 0 when none.
  int checkedType() const;
  void checkType(int id);

 protected:
  bool event(QEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  QLineEdit* task_ = nullptr;
  QLineEdit* feedback_ = nullptr;
  QButtonGroup* types_ = nullptr;
};

// Made with the tool windows, registered in slot 34 and placed by the
// current room's layout (hidden unless the layout shows it).
PuzzleInfoPanel* CreatePuzzleInfoPanel(QWidget* parent);
void DestroyPuzzleInfoPanel(PuzzleInfoPanel* panel);
PuzzleInfoPanel* ThePuzzleInfoPanel();

// The panel's texts by text id (nothing without the panel).
void SetPuzzleTask(int textId);
void SetPuzzleFeedback(int textId);
void EnableSolvePuzzle(bool on);
bool SolvePuzzleEnabled();
// A loaded user's remembered type button is checked (a value outside the
// buttons becomes the first).
void SyncPuzzleTypeButton();
// A button of the panel pressed (its id); 1 when taken.
int PuzzleInfoCommand(int id);

}  // namespace qv
