// The academy's endgame exercises: the user plays a random basic endgame as
// White against the engine until Black is mated, while the information line
// says after every engine move how far the mate is ("You have a Mate in 5")
// or that the position is drawn. A small modeless dialog over the board
// carries the instruction and the Cancel button.
//
// The exercise game is the room's game, marked as an exercise so that the end
// of the game closes the dialog (through the game services'
// CancelEndgameDrill). The dialog takes over the board's event handler while
// it is open and gives the old one back when it closes. Where the exercise
// needs the endgame databases and they are missing, it does not start and
// says so.
#pragma once

#include <QDialog>
#include <cstdint>

#include "app/settings.h"
#include "board/board_view.h"

class QLabel;
class QPushButton;

namespace qv {

struct GameRecord;

// The dialog's controls.
inline constexpr int kEndgameDrillText = 600;
inline constexpr int kEndgameDrillCancel = 6001;

// The exercise's opponent.
inline constexpr const char* kEndgameDrillOpponent = "Quorvane";
inline constexpr int kEndgameDrillMoveTime = 5000;

// Said instead of starting when the tables an exercise needs are missing.
inline constexpr const char* kEndgameTablesMissingText =
    "This exercise needs the endgame databases, and they are missing or incomplete. Install "
    "the endgame databases and try the exercise again.";

class EndgameDrillDialog : public QDialog {
  Q_OBJECT
 public:
  EndgameDrillDialog(QWidget* owner, int type);
  ~EndgameDrillDialog() override;

  int Type() const { return type_; }
  // 6001 closes the exercise.
  void Command(int id);
  QWidget* Control(int id) const;
  // True the first time only: the mate is recorded once.
  bool TakeSuccess() { return !succeeded_ && (succeeded_ = true); }

 protected:
  void reject() override;  // Escape and the close box: Cancel

 private:
  // What the end of the exercise gives back: the board, the menu, the
  // curriculum. Once.
  void Finish();

  int type_;
  int room_;
  QLabel* text_;
  QPushButton* cancel_;
  BoardView* view_ = nullptr;
  BoardEventHandler previousHandler_ = nullptr;
  std::intptr_t previousData_ = 0;
  int savedHighlight_ = 0;
  TeachModeSettings savedTeachMode_{};
  bool succeeded_ = false;
  bool finished_ = false;
};

// Shows the type's instructions (texts 190 .. 198), then makes the exercise
// position and game and opens the dialog. Null when the type needs endgame
// tables that are missing (the user is told) or no game could be started.
EndgameDrillDialog* OpenEndgameDrillDialog(QWidget* owner, int type);
// Closes the dialog when it is open.
void CancelEndgameDrill();
// The open exercise dialog, null when none.
EndgameDrillDialog* DrillDialogWindow();

// Fills the game services' CancelEndgameDrill and the file commands' questions
// about the running exercises.
void InstallExerciseDrills();

// The board's event handler while the exercise runs.
int EndgameDrillBoardEvents(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                            std::intptr_t lParam, std::intptr_t data);

}  // namespace qv
