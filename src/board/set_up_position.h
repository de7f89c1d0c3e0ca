// The position editors on the board of the current room. The modeless "Set Up
// Board Position" dialog turns the board into an editor: the user puts pieces
// from a palette, moves them with the mouse, deletes them, clears the board or
// starts from the initial position, chooses the side to move, and hands the
// position back through a completion call. The small modal "Side To Move"
// dialog asks who moves in a position read from a file.
//
// PositionEditorDialog is what every position editor shares (the teaching
// board editor too): the tool buttons, the editing session on the board view
// (its own board event handler installed, the previous one and the board
// cursor given back when the dialog goes), a copy of the position as it was
// when the dialog opened, and the place beside the main frame.
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "board/board_view.h"
#include "board/set_up_edits.h"
#include "chess/board.h"

class QAbstractButton;
class QButtonGroup;

namespace qv {

class BoardWindow;

// Called when the user finishes: code 1 OK, 2 Cancel; the buffer holds the
// position and side the side to move (16 or 32). For OK, 0 keeps the dialog
// open and any other answer lets it close; for Cancel the answer is ignored.
using SetUpPositionDoneCall = std::function<int(int code, Board88* board, int side)>;

// Control ids of the editors (the controls' object names).
inline constexpr int kSetUpOk = 1;
inline constexpr int kSetUpCancel = 2;
inline constexpr int kSetUpStartingPosition = 2220;
inline constexpr int kSetUpClearBoard = 2221;
inline constexpr int kSetUpWhiteToMove = 4068;
inline constexpr int kSetUpBlackToMove = 4069;
inline constexpr int kToolButtonMove = 30460;
inline constexpr int kToolButtonDelete = 30465;
// The tool of a tool button (-1 for other ids) and the button of a tool (0 for none).
int ToolOfButton(int id);
int ButtonOfTool(int tool);

// One row of a control placement: the control's own corner goes to the
// anchor's corner plus (dx, dy). Corners: 1 top-right, 2 top-left, 3
// bottom-right, 4 bottom-left.
struct ControlPlacement {
  int anchor;
  int control;
  int anchorCorner;
  int ownCorner;
  int dx;
  int dy;
};
// Moves each control (found by its id among the dialog's children) in order,
// size kept, in the dialog's client coordinates; rows may use controls placed
// by earlier rows. Rows naming a control the dialog lacks are skipped.
void AlignDialogControls(QWidget* dialog, int rowCount, const ControlPlacement* rows);

class PositionEditorDialog : public QDialog {
  Q_OBJECT
 public:
  // The editor of the caller's position (edited in place), owned by the owner.
  PositionEditorDialog(Board88* position, QWidget* owner);
  ~PositionEditorDialog() override;

  Board88* Position() const { return position_; }
  // The board view being edited (null when the room has none or it went).
  BoardView* View() const;
  int Tool() const { return tool_; }
  const Board88& SavedPosition() const { return saved_; }
  // A control by id (null when the dialog has none).
  QWidget* Control(int id) const;
  // A tool button's command: the tool and its board cursor (the hand for
  // Move), and a piece still held on the board goes back to its square.
  virtual void SelectTool(int tool);
  // Ends the editing session now: the previous board event handler (with a
  // zero data word) and the board cursor come back; the handler never sees
  // this dialog again. Called by the destructor at the latest.
  void EndEditing();
  bool Editing() const { return editing_; }

 protected:
  // A checkable bitmap button for the tool at (x, y) in dialog units, 21 x 22.
  QAbstractButton* AddToolButton(int id, int x, int y);
  // Starts the session: Move tool, the board view of the current room, its
  // cursor, the copy of the position; installs the handler with this dialog
  // as data word.
  void BeginEditing(BoardEventHandler handler);
  // Left edge 20 pixels inside the main frame's right edge, top 70 below its top.
  void PlaceBesideMainFrame();
  // Shows the position on the board.
  void ShowPositionOnBoard();
  // Forgets the caller's position (it may be gone after the completion call).
  void DropPosition() { position_ = nullptr; }

 private:
  Board88* position_;
  Board88 saved_{};
  int tool_ = kToolMove;
  BoardView* view_ = nullptr;
  QPointer<BoardWindow> boardWindow_;
  int savedCursor_ = -1;
  BoardEventHandler previousHandler_ = nullptr;
  // The data word the editing handler finds this dialog by.
  BoardHandlerOwnerWord ownerWord_{this};
  bool editing_ = false;
  QButtonGroup* tools_;
};

// Dialog 221 "Set Up Board Position".
class SetUpBoardDialog : public PositionEditorDialog {
  Q_OBJECT
 public:
  SetUpBoardDialog(Board88* position, SetUpPositionDoneCall done, QWidget* owner);

  // The side chosen (16 or 32; after OK the side handed to the callback).
  int SideToMove() const { return side_; }
  // A command, as the dialog's buttons give it.
  void Command(int id);
  // What the board handler reports after each board event it received.
  void OnBoardEvent(std::uint32_t event, int result);
  void reject() override;  // Escape and the close box: Cancel

 private:
  void SelectSide(int side);
  // Both side buttons enabled, then the side in check chosen and the other
  // side disabled; with neither in check, White at opening, else unchanged.
  void FollowChecks(bool opening);
  void Finish();

  SetUpPositionDoneCall done_;
  int side_ = kWhite;
  bool finished_ = false;
  // The game's last-move marks, put aside while the board is an editor and
  // given back by Cancel.
  std::uint32_t savedHighlights_[64] = {};
  ArrowTable savedArrows_{};
};

// Opens the dialog on the position (which it edits). Mode 1 starts with
// Clear Board, mode 2 with Starting Position; mode 0 names the OK button
// "Next" (the caller opens a further dialog after OK). Answers the dialog, or
// null when the position or the callback is missing.
SetUpBoardDialog* ShowSetUpBoardPosition(Board88* board, SetUpPositionDoneCall done, int mode);

// The board event handler of the set-up dialog (data word: the dialog).
int SetUpBoardSquareHandler(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                            std::intptr_t lParam, std::intptr_t data);

// The "Side To Move" dialog's question: the position (in; its king squares
// are brought up to date) and the side chosen (out, 16 or 32).
struct SideToMoveRequest {
  Board88* position = nullptr;
  int side = kWhite;
};
// 1 after OK (the side stored in the request), 0 after Cancel, or when both
// kings are in check (said in a message box) or there is no position.
int ShowSideToMoveDialog(QWidget* owner, SideToMoveRequest* request);

// Dialog 124 "Side To Move" (its owner runs it modally).
class SideToMoveDialog : public QDialog {
  Q_OBJECT
 public:
  SideToMoveDialog(const Board88& position, QWidget* owner);
  int Side() const;
};

}  // namespace qv
