/*
 * Runs the position editor on top of the live board window. While a dialog is editing, its own
 * handler replaces the board's event handler: mouse events are turned into edits of the caller's
 * position, and the view is changed only after an edit is accepted. Each event then reaches the
 * dialog, which keeps the side to move in step with checks. OK and Cancel report through the
 * completion call, and Finish gives the board back and deletes the dialog. The separate
 * side-to-move dialog is modal and only asks for a colour.
 */
#include "board/set_up_position.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <iterator>

#include "app/text_table.h"
#include "app/window_table.h"
#include "board/board_window.h"
#include "game/game_services.h"
#include "gui/dialogs/cursor_manager.h"
#include "gui/dialogs/message_box.h"
#include "gui/dialogs/window_utils.h"
#include "platform/qt/modality.h"
#include "shell/main_frame.h"
#include "shell/sound/voice_requests.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr int kBothSidesInCheckText = 399;
constexpr int kNextText = 48403;

// Joins a button id to its tool; ToolOfButton and ButtonOfTool search the same table in opposite
// directions. The text serves as the tooltip, and as the label when no cursor picture is loaded.
struct ToolButton {
  int id;
  int tool;
  const char* text;
};
constexpr ToolButton kToolButtons[] = {
    {30400, kWhite | kPawn, "WP"},        {30405, kWhite | kKnight, "WN"},
    {30410, kWhite | kBishop, "WB"},      {30415, kWhite | kRook, "WR"},
    {30420, kWhite | kQueen, "WQ"},       {30425, kToolWhiteKing, "WK"},
    {30430, kBlack | kPawn, "BP"},        {30435, kBlack | kKnight, "BN"},
    {30440, kBlack | kBishop, "BB"},      {30445, kBlack | kRook, "BR"},
    {30450, kBlack | kQueen, "BQ"},       {30455, kToolBlackKing, "BK"},
    {kToolButtonMove, kToolMove, "Move"}, {kToolButtonDelete, kToolDelete, "Delete"},
};

// The tool buttons of the set-up dialog: white pieces and Move above, black
// pieces and Delete below, edges overlapping by one pixel.
constexpr ControlPlacement kSetUpToolGrid[] = {
    {30400, 30405, 1, 2, -1, 0}, {30405, 30410, 1, 2, -1, 0}, {30410, 30415, 1, 2, -1, 0},
    {30415, 30420, 1, 2, -1, 0}, {30400, 30430, 4, 2, 0, -1}, {30430, 30435, 1, 2, -1, 0},
    {30435, 30440, 1, 2, -1, 0}, {30440, 30445, 1, 2, -1, 0}, {30445, 30450, 1, 2, -1, 0},
    {30420, 30460, 1, 2, -1, 0}, {30450, 30465, 1, 2, -1, 0},
};

QFont DialogFont() {
  QFont font("Arial", 10);
  font.setWeight(QFont::DemiBold);
  return font;
}

// Corner 1 is top right, 3 bottom right, 4 bottom left, and other values top left. The sums are
// used because QRect::right() and bottom() lie one pixel short of x + width and y + height.
QPoint Corner(const QRect& r, int corner) {
  switch (corner) {
    case 1:
      return {r.x() + r.width(), r.y()};
    case 3:
      return {r.x() + r.width(), r.y() + r.height()};
    case 4:
      return {r.x(), r.y() + r.height()};
    default:
      return r.topLeft();
  }
}

// The king squares of a copy, found afresh: the position's own status bytes
// may still name the squares of before an edit.
bool InCheck(const Board88& position, int side) {
  Board88 judged = position;
  UpdateKingSquares(judged);
  return IsInCheck(judged, side);
}

void ShowNotice(const std::string& text) {
  if (Services().ShowMessageBox)
    Services().ShowMessageBox(text, kMbOk);
  else
    ShowMessageBox(text, kMbOk);
}

int LowWord(std::intptr_t lParam) {
  // The cast to 16 bits keeps the sign: 0xFFFF becomes -1, not 65535, as needed for points left of
  // or above the window.
  return static_cast<std::int16_t>(lParam & 0xFFFF);
}
int HighWord(std::intptr_t lParam) {
  return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
}

bool IsPieceTool(int tool) {
  return tool != kToolDelete && tool != kToolMove && ButtonOfTool(tool) != 0;
}

// The cursor over the board when no piece is held.
void ChooseCursor(BoardView* view, int tool, int x, int y) {
  // PickSquare answers the piece and also fills in the square, which may be kPickFrame rather than
  // a board index; hence the separate tests below for an empty square and for the frame.
  int square = kPickNone;
  const int piece = view->PickSquare(x, y, &square);
  if (piece != kPickNone) {
    if (tool == kToolMove)
      view->UpdateCursor(false);
    else
      view->SetCursor(CursorForTool(tool));
  } else if (OnBoard(square)) {
    view->SetCursor(IsPieceTool(tool) ? CursorForTool(tool) : kCursorArrow);
  } else if (square == kPickFrame) {
    view->SetCursor(view->IsBeyondBoardCorner(x, y) ? kCursorRotateBoardLR : kCursorMoveBoard);
  } else {
    view->SetCursor(kCursorArrow);
  }
}

// Takes the piece off the square when the edit allows it.
int RemoveFromSquare(BoardView* view, Board88* position, int square) {
  // The position is edited first and the view follows only on success, so a refused removal leaves
  // both showing the same piece.
  const int result = SetUpRemovePiece(position, square, true);
  if (result == kSetUpDone) {
    view->RemovePiece(square);
    view->Refresh();
  }
  return result;
}

int OnLeftDown(SetUpBoardDialog* dialog, BoardView* view, int x, int y) {
  Board88* position = dialog->Position();
  const int tool = dialog->Tool();
  int square = kPickNone;
  const int piece = view->PickSquare(x, y, &square);
  if (tool == kToolDelete) {
    if (piece != kPickNone) RemoveFromSquare(view, position, square);
    return 1;
  }
  if (tool == kToolMove) {
    // The editor lifts the piece itself: the board's own move entry would
    // look at the game behind the editor (quick entry, two clicks).
    DisplayBoard* display = view->Display();
    // No drag starts during an animation. Lifting changes only the view: the position keeps the
    // piece on its square until OnLeftUp makes the move.
    if (piece != kPickNone && display != nullptr && !display->IsAnimating()) {
      view->BeginPieceDrag(x, y, piece, square);
      view->UpdateCursor(true);
      view->Refresh();
    }
    return 1;
  }
  if (!OnBoard(square)) return 1;
  int result = kSetUpDone;
  // The whole byte is compared, so colour counts as well as kind. A king clicked with its own tool
  // comes this way too and is refused with kSetUpRemoveKing.
  if ((*position)[square] == tool) {
    // Clicking a placed piece again with its own tool takes it away.
    result = RemoveFromSquare(view, position, square);
  } else {
    int white = 0, black = 0;
    if (CountBoardPieces(position, &white, &black) >= 32 || white > 16 || black > 16) {
      result = kSetUpTooManyPieces;
    } else {
      result = SetUpPlacePiece(position, tool, square, true);
      if (result == kSetUpDone) {
        view->SetPiece(tool, square);
        view->Refresh();
      }
    }
  }
  ShowSetUpError(result);
  return 1;
}

int OnLeftUp(SetUpBoardDialog* dialog, BoardView* view, int x, int y) {
  const int piece = view->HeldPiece();
  // A release with nothing in hand, such as the one after placing a piece, is answered 0, as not
  // handled here.
  if (piece == kPickNone) return 0;
  Board88* position = dialog->Position();
  const int tool = dialog->Tool();
  if (tool == kToolDelete) {
    // With Delete chosen, a held piece is not dropped anywhere. The view is loaded again from the
    // position, which still has the piece on its old square.
    view->SetPosition(position);
    view->Refresh();
    return 1;
  }
  const int from = view->HeldPieceSquare();
  view->EndDrag();
  if (tool == kToolMove)
    view->UpdateCursor(false);
  else
    view->SetCursor(CursorForTool(tool));
  const int to = view->SquareAtPoint(x, y, true);
  const int result = SetUpMovePiece(position, from, to, true);
  // A refused move has left the position as it was, so the view only needs the piece back on its
  // source square. Dropping a piece where it came from also ends here: the result is
  // kSetUpNothing, and no sentence is shown.
  if (result != kSetUpDone) {
    ShowSetUpError(result);
    view->SetPiece(piece, from);
    view->Refresh();
    return 1;
  }
  // An off-board target was accepted as a removal, so the view must take the piece off instead of
  // moving it.
  if (OnBoard(to))
    view->MovePiece(piece, from, to, false, false, false, 1, true);
  else
    view->RemovePiece(from);
  view->Refresh();
  ShowSetUpError(kSetUpDone);
  return 1;
}

int OnMouseMove(SetUpBoardDialog* dialog, BoardView* view, int x, int y) {
  if (view->HeldPiece() != kPickNone) {
    view->ContinueDrag(x, y);
    return 1;
  }
  ChooseCursor(view, dialog->Tool(), x, y);
  return 1;
}

}  // namespace

int ToolOfButton(int id) {
  for (const ToolButton& button : kToolButtons)
    if (button.id == id) return button.tool;
  // The answer cannot be 0 for an unknown id, because 0 is kToolDelete.
  return -1;
}

int ButtonOfTool(int tool) {
  for (const ToolButton& button : kToolButtons)
    if (button.tool == tool) return button.id;
  return 0;
}

// Moves each control so that its chosen corner meets the anchor's corner plus an offset. Rows are
// worked through in order, and a control placed by one row can anchor a later one, so their order
// matters. With an anchor at 10,5 and 30 pixels wide, corner 1 is 40,5; an offset of -1,0 puts the
// next button's top left at 39,5, overlapping by one pixel.
void AlignDialogControls(QWidget* dialog, int rowCount, const ControlPlacement* rows) {
  if (dialog == nullptr || rows == nullptr) return;
  for (int i = 0; i < rowCount; ++i) {
    const ControlPlacement& row = rows[i];
    auto* anchor = dialog->findChild<QWidget*>(QString::number(row.anchor));
    auto* control = dialog->findChild<QWidget*>(QString::number(row.control));
    if (anchor == nullptr || control == nullptr) continue;
    // Anchor and control may have different parents, so the sum is done in the dialog's
    // coordinates.
    const QRect anchorRect(anchor->mapTo(dialog, QPoint(0, 0)), anchor->size());
    const QPoint target = Corner(anchorRect, row.anchorCorner) + QPoint(row.dx, row.dy);
    const QRect own(QPoint(0, 0), control->size());
    const QPoint offset = Corner(own, row.ownCorner);
    QPoint place = target - offset;
    // QWidget::move takes the parent's coordinates, so the place is converted when the control is
    // nested deeper.
    if (QWidget* parent = control->parentWidget(); parent != nullptr && parent != dialog)
      place = parent->mapFrom(dialog, place);
    control->move(place);
    control->show();
  }
}

// --- PositionEditorDialog ---

PositionEditorDialog::PositionEditorDialog(Board88* position, QWidget* owner)
    : QDialog(owner), position_(position), tools_(new QButtonGroup(this)) {
  // This copy is what Cancel puts back, so it must be taken before any edit.
  if (position_ != nullptr) saved_ = *position_;
  setFont(DialogFont());
  tools_->setExclusive(true);
}

// Gives the board its handler back even when the dialog is destroyed without Finish. After Finish
// the call does nothing, since editing_ is already false.
PositionEditorDialog::~PositionEditorDialog() {
  EndEditing();
}

BoardView* PositionEditorDialog::View() const {
  // A board window that went took its view with it (or left it windowless).
  return editing_ && !boardWindow_.isNull() && boardWindow_->view() == view_ ? view_ : nullptr;
}

QWidget* PositionEditorDialog::Control(int id) const {
  return findChild<QWidget*>(QString::number(id));
}

QAbstractButton* PositionEditorDialog::AddToolButton(int id, int x, int y) {
  const int tool = ToolOfButton(id);
  auto* button = new QToolButton(this);
  button->setObjectName(QString::number(id));
  button->setCheckable(true);
  button->setGeometry(DialogUnitsRect(font(), x, y, 21, 22));
  int picture = CursorForTool(tool);
  // The Move tool has no piece cursor and CursorForTool would give the arrow, so the button shows
  // a hand instead.
  if (tool == kToolMove) picture = kCursorMediumHand;
  const char* text = "";
  for (const ToolButton& entry : kToolButtons)
    if (entry.id == id) text = entry.text;
  button->setToolTip(QString::fromLatin1(text));
  if (CursorKindLoaded(picture)) {
    button->setIcon(QIcon(CursorOfKind(picture).pixmap()));
    button->setIconSize(button->size() - QSize(6, 6));
  } else {
    button->setText(QString::fromLatin1(text));
  }
  // The group is keyed by button id, which lets SelectTool find the button again through
  // ButtonOfTool.
  tools_->addButton(button, id);
  connect(button, &QToolButton::clicked, this, [this, tool] { SelectTool(tool); });
  return button;
}

// Serves clicks and calls from code alike. setChecked does not emit clicked, so checking the
// button here does not call back into this method. Without a view the tool is still remembered.
void PositionEditorDialog::SelectTool(int tool) {
  tool_ = tool;
  if (QAbstractButton* button = tools_->button(ButtonOfTool(tool))) button->setChecked(true);
  BoardView* view = View();
  if (view == nullptr) return;
  if (tool == kToolMove)
    view->UpdateCursor(false);
  else
    view->SetCursor(CursorForTool(tool));
  // A piece lifted with the previous tool must not stay in hand under the new one.
  view->CancelPieceDrag();
}

void PositionEditorDialog::BeginEditing(BoardEventHandler handler) {
  BoardView* view = CurrentBoardView();
  if (view != nullptr && view->Window() != nullptr) {
    view_ = view;
    boardWindow_ = view->Window();
    // The cursor has to be saved before SelectTool below replaces it.
    savedCursor_ = view->CursorKind();
    // The owner word comes back to the handler as its data argument, from which the handler finds
    // this dialog.
    previousHandler_ = view->SetEventHandler(handler, ownerWord_.Word());
    view->Refresh();
  }
  // Set before SelectTool, because View answers null while editing_ is false and the cursor would
  // not be changed.
  editing_ = true;
  SelectTool(kToolMove);
}

void PositionEditorDialog::EndEditing() {
  if (!editing_) return;
  // The view must be fetched before editing_ is cleared, since View answers null afterwards and
  // the old handler would stay replaced.
  BoardView* view = View();
  editing_ = false;
  if (view == nullptr) return;
  view->SetCursor(savedCursor_ == -1 ? kCursorArrow : savedCursor_);
  view->SetEventHandler(previousHandler_, 0);
}

void PositionEditorDialog::PlaceBesideMainFrame() {
  QWidget* frame = WindowBySlot(kMainFrameSlot);
  if (frame == nullptr) frame = MainWindow();
  if (frame == nullptr) return;
  const QRect outer = frame->frameGeometry();
  // Puts the dialog 20 pixels inside the frame's right edge: a frame at x 100 and 1000 wide with a
  // dialog 300 wide gives 100 + 1000 - 300 - 20 = 780.
  move(outer.x() + outer.width() - width() - 20, outer.y() + 70);
}

void PositionEditorDialog::ShowPositionOnBoard() {
  BoardView* view = View();
  if (view == nullptr || position_ == nullptr) return;
  view->SetPosition(position_);
  view->Refresh();
}

// --- SetUpBoardDialog ---

SetUpBoardDialog::SetUpBoardDialog(Board88* position, SetUpPositionDoneCall done, QWidget* owner)
    : PositionEditorDialog(position, owner), done_(std::move(done)) {
  // The buttons and radios are made before BeginEditing and FollowChecks run, as those look them
  // up by id and FollowChecks uses the radios without a null test.
  setObjectName("221");
  setWindowTitle(QStringLiteral("Set Up Board Position"));
  const QFont& f = font();
  setFixedSize(DialogUnitsX(f, 190), DialogUnitsY(f, 82));

  constexpr int kColumns[] = {1, 22, 43, 64, 85, 106};
  constexpr int kWhiteRow[] = {30400, 30405, 30410, 30415, 30420, kToolButtonMove};
  constexpr int kBlackRow[] = {30430, 30435, 30440, 30445, 30450, kToolButtonDelete};
  for (int i = 0; i < 6; ++i) {
    AddToolButton(kWhiteRow[i], kColumns[i], 2);
    AddToolButton(kBlackRow[i], kColumns[i], 25);
  }

  auto button = [this, &f](int id, const QString& text, int x, int y, int w, int h) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::number(id));
    b->setGeometry(DialogUnitsRect(f, x, y, w, h));
    // An auto-default button takes over the Enter key when focused; switching that off leaves
    // Enter to OK.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, id] { Command(id); });
    return b;
  };
  button(kSetUpClearBoard, QStringLiteral("Clear Board"), 1, 49, 78, 14);
  button(kSetUpStartingPosition, QStringLiteral("Starting Position"), 1, 64, 78, 15);
  button(kSetUpOk, QStringLiteral("OK"), 132, 49, 42, 12)->setDefault(true);
  button(kSetUpCancel, QStringLiteral("Cancel"), 132, 64, 42, 11);

  auto* group = new QGroupBox(QStringLiteral("Side To Move"), this);
  group->setGeometry(DialogUnitsRect(f, 131, 2, 56, 42));
  auto* sides = new QButtonGroup(this);
  auto radio = [this, sides, &f](int id, const QString& text, int y, int side) {
    auto* r = new QRadioButton(text, this);
    r->setObjectName(QString::number(id));
    r->setGeometry(DialogUnitsRect(f, 139, y, 35, 12));
    sides->addButton(r, id);
    connect(r, &QRadioButton::toggled, this, [this, side](bool on) {
      // A change of side toggles both radios, one off and one on; only the one going on may write
      // side_.
      if (on) side_ = side;
    });
  };
  radio(kSetUpWhiteToMove, QStringLiteral("White"), 17, kWhite);
  radio(kSetUpBlackToMove, QStringLiteral("Black"), 30, kBlack);

  BeginEditing(SetUpBoardSquareHandler);
  // The board's marks are stored before being cleared. Cancel puts them back; OK leaves them
  // cleared.
  if (BoardView* view = View()) {
    view->SaveHighlights(savedHighlights_);
    view->GetArrows(&savedArrows_);
    view->ClearHighlights();
    view->ClearArrows();
    view->Refresh();
  }
  FollowChecks(true);
  AlignDialogControls(this, static_cast<int>(std::size(kSetUpToolGrid)), kSetUpToolGrid);
  PlaceBesideMainFrame();
}

void SetUpBoardDialog::SelectSide(int side) {
  auto* white = qobject_cast<QRadioButton*>(Control(kSetUpWhiteToMove));
  auto* black = qobject_cast<QRadioButton*>(Control(kSetUpBlackToMove));
  (side == kWhite ? white : black)->setChecked(true);
  // Written directly as well, because setChecked emits nothing when the radio is already checked.
  side_ = side;
}

// Both radios are enabled first, so a side locked out by an earlier check is free again once that
// check is gone. Without a check, only the opening call picks White; later calls keep the user's
// choice. With both sides in check White is selected here, and OK turns the position down.
void SetUpBoardDialog::FollowChecks(bool opening) {
  QWidget* white = Control(kSetUpWhiteToMove);
  QWidget* black = Control(kSetUpBlackToMove);
  white->setEnabled(true);
  black->setEnabled(true);
  Board88* position = Position();
  if (position == nullptr) return;
  // The side in check is the side to move.
  if (InCheck(*position, kWhite)) {
    SelectSide(kWhite);
    black->setEnabled(false);
  } else if (InCheck(*position, kBlack)) {
    SelectSide(kBlack);
    white->setEnabled(false);
  } else if (opening) {
    SelectSide(kWhite);
  }
}

void SetUpBoardDialog::Command(int id) {
  if (finished_) return;
  // The test is for 0 or more because kToolDelete is 0 and -1 means that the id is no tool button.
  if (const int tool = ToolOfButton(id); tool >= 0) {
    SelectTool(tool);
    return;
  }
  Board88* position = Position();
  switch (id) {
    case kSetUpStartingPosition:
    case kSetUpClearBoard: {
      SelectSide(kWhite);
      Control(kSetUpWhiteToMove)->setEnabled(true);
      Control(kSetUpBlackToMove)->setEnabled(true);
      if (position == nullptr) return;
      if (id == kSetUpStartingPosition) {
        SetInitialPosition(*position);
      } else {
        // The board is never without its two kings.
        ClearBoard(*position);
        (*position)[kSquareE1] = kWhite | kKing;
        (*position)[kSquareE8] = kBlack | kKing;
        // The kings were written straight to their squares, so the status bytes must be told where
        // they stand before a check test relies on them.
        UpdateKingSquares(*position);
      }
      if (BoardView* view = View()) view->CancelPieceDrag();
      ShowPositionOnBoard();
      return;
    }
    case kSetUpOk: {
      if (position == nullptr) return;
      UpdateKingSquares(*position);
      if (IsInCheck(*position, kWhite) && IsInCheck(*position, kBlack)) {
        ShowNotice(LoadText(kBothSidesInCheckText));
        return;
      }
      side_ =
          qobject_cast<QAbstractButton*>(Control(kSetUpWhiteToMove))->isChecked() ? kWhite : kBlack;
      hide();
      // A refusal of the last edit says nothing about what the caller does next.
      ClearStatusText(0);
      // The completion call may delete this dialog or finish it by another way. The guarded
      // pointer shows the first and finished_ the second, and in both cases the members must be
      // left alone.
      QPointer<SetUpBoardDialog> self(this);
      const int answer = done_ ? done_(1, position, side_) : 1;
      if (self.isNull() || finished_) return;
      // An answer of 0 means the caller does not accept the position, so the dialog comes back
      // with its edits intact.
      if (answer == 0) {
        show();
        return;
      }
      Finish();
      return;
    }
    case kSetUpCancel: {
      // The old position is restored before the completion call, so the caller already finds it
      // when told of the cancel. That call gets code 2, where OK passes 1, and its answer is not
      // used.
      if (position != nullptr) {
        *position = SavedPosition();
        ShowPositionOnBoard();
      }
      if (BoardView* view = View()) {
        view->RestoreHighlights(savedHighlights_);
        view->SetArrows(&savedArrows_);
        view->Refresh();
      }
      hide();
      ClearStatusText(0);
      QPointer<SetUpBoardDialog> self(this);
      if (done_) done_(2, position, side_);
      if (!self.isNull()) Finish();
      return;
    }
    default:
      return;
  }
}

void SetUpBoardDialog::OnBoardEvent(std::uint32_t event, int) {
  // Piece tools and Delete edit on the press and Move on the release, so at the release the edit
  // is finished in either case and the checks can be judged.
  if (event != kBoardLButtonUp || Position() == nullptr || finished_) return;
  UpdateKingSquares(*Position());
  FollowChecks(false);
}

// Escape and the window's close button arrive here. Sending them through Cancel restores the
// position and makes sure the caller gets its completion call.
void SetUpBoardDialog::reject() {
  Command(kSetUpCancel);
}

// The flag is set first, so a second call or a late command does nothing. Deletion is put off
// because this can run inside a click signal of one of the dialog's own buttons.
void SetUpBoardDialog::Finish() {
  if (finished_) return;
  finished_ = true;
  // The caller may have freed the position in its completion call.
  DropPosition();
  EndEditing();
  hide();
  deleteLater();
}

int SetUpBoardSquareHandler(BoardWindow*, std::uint32_t event, std::uintptr_t, std::intptr_t lParam,
                            std::intptr_t data) {
  auto* dialog = dynamic_cast<SetUpBoardDialog*>(BoardHandlerOwnerOf<PositionEditorDialog>(data));
  // Events that arrive when there is no dialog, editing has ended or the position was dropped are
  // answered 0 and change nothing.
  if (dialog == nullptr || !dialog->Editing() || dialog->Position() == nullptr) return 0;
  BoardView* view = dialog->View();
  if (view == nullptr) return 0;
  const int x = LowWord(lParam);
  const int y = HighWord(lParam);
  int result = 0;
  switch (event) {
    case kBoardLButtonDown:
      result = OnLeftDown(dialog, view, x, y);
      break;
    case kBoardLButtonUp:
      result = OnLeftUp(dialog, view, x, y);
      break;
    case kBoardRButtonDown:
      // The board's own popup stays shut while the board is an editor.
      result = 1;
      break;
    case kBoardMouseMove:
      result = OnMouseMove(dialog, view, x, y);
      break;
    default:
      break;
  }
  // Called after the edit, so that the dialog judges checks on the new position.
  dialog->OnBoardEvent(event, result);
  return result;
}

// Returns at once with the dialog open; the outcome comes through the completion call. The caller
// must keep the board alive until then and must not delete the dialog, which deletes itself in
// Finish. Without a board or a completion call nothing opens and the answer is null.
SetUpBoardDialog* ShowSetUpBoardPosition(Board88* board, SetUpPositionDoneCall done, int mode) {
  if (board == nullptr || !done) return nullptr;
  StopVoice();
  auto* dialog = new SetUpBoardDialog(board, std::move(done), WindowBySlot(kMainFrameSlot));
  if (mode == 0)
    qobject_cast<QPushButton*>(dialog->Control(kSetUpOk))
        ->setText(QString::fromStdString(LoadText(kNextText)));
  dialog->show();
  // The constructor has already copied the caller's position, so Cancel brings back that one and
  // not the cleared or starting board set up here.
  if (mode == 1) dialog->Command(kSetUpClearBoard);
  if (mode == 2) dialog->Command(kSetUpStartingPosition);
  return dialog;
}

// --- Side To Move ---

SideToMoveDialog::SideToMoveDialog(const Board88& position, QWidget* owner) : QDialog(owner) {
  setObjectName("124");
  setWindowTitle(QStringLiteral("Side To Move"));
  setFont(DialogFont());
  const QFont& f = font();
  setFixedSize(DialogUnitsX(f, 198), DialogUnitsY(f, 47));
  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  ok->setObjectName("1");
  ok->setGeometry(DialogUnitsRect(f, 125, 7, 56, 12));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  cancel->setObjectName("2");
  cancel->setGeometry(DialogUnitsRect(f, 125, 25, 56, 12));
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, [this] { done(1); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });

  auto* white = new QRadioButton(QStringLiteral("White"), this);
  white->setObjectName(QString::number(kSetUpWhiteToMove));
  white->setGeometry(DialogUnitsRect(f, 12, 16, 39, 12));
  auto* black = new QRadioButton(QStringLiteral("Black"), this);
  black->setObjectName(QString::number(kSetUpBlackToMove));
  black->setGeometry(DialogUnitsRect(f, 68, 16, 39, 12));
  // The side in check must be the one to move, so the other choice is disabled; without a check
  // White is preset and both stay open.
  if (InCheck(position, kWhite)) {
    white->setChecked(true);
    black->setEnabled(false);
  } else if (InCheck(position, kBlack)) {
    black->setChecked(true);
    white->setEnabled(false);
  } else {
    white->setChecked(true);
  }
  if (owner != nullptr) CenterWindow(this, owner);
}

int SideToMoveDialog::Side() const {
  auto* white = findChild<QRadioButton*>(QString::number(kSetUpWhiteToMove));
  return white != nullptr && white->isChecked() ? kWhite : kBlack;
}

// Answers 1 only after OK, and only then writes request->side; a refusal or a cancel leaves it
// untouched. The position's king squares are refreshed in place whatever the answer.
int ShowSideToMoveDialog(QWidget* owner, SideToMoveRequest* request) {
  if (request == nullptr || request->position == nullptr) return 0;
  Board88& position = *request->position;
  UpdateKingSquares(position);
  if (IsInCheck(position, kWhite) && IsInCheck(position, kBlack)) {
    ShowNotice(LoadText(kBothSidesInCheckText));
    return 0;
  }
  SideToMoveDialog dialog(position, owner);
  if (RunModalDialog(&dialog, true) != 1) return 0;
  request->side = dialog.Side();
  return 1;
}

}  // namespace qv
