// The "Opening Book" window: the face of the book editor in the library room.
// It shows the open book as a tree with weight icons beside the room's board,
// shows and edits the current node's name, ECO code and weight (its comment
// is the annotation of the game's current move), takes the moves played on
// the board into the book, keeps a back-and-forth history of the nodes
// visited with its four buttons, and marks the book moves on the board.
//
// At most one such window exists, in window slot 30. It talks to its core
// (OpeningBookEditor) through WM_QV_BOOKEDITOR on the private event type and
// hears the room's game events while it is shown.
#pragma once

#include <string>

#include "app/window_slot_ids.h"
#include "chess/board.h"
#include "reference/book_editor_model.h"

class QWidget;

namespace qv {

struct GameRecord;
class OpeningBookEditor;

// Object names of the window and its fields (tests and the walk-through).
inline constexpr const char* kBookEditorName = "openingBookEditor";

// Opens the window on the book (null: a new book "New.obk") with the game
// whose board shows the book's lines. 0 when it is open, -1 otherwise.
int OpenBookEditor(GameRecord* game, const std::string* path, bool readOnly);
// 1 when no window exists, else 0 after closing it.
int CloseBookEditor();
// Commits the fields and saves to the path (null: the book's own). 0 when no
// editor is open, 1 when saved (or nothing had to be), -1 when the save
// failed (error says why).
int SaveBookEditor(const std::string* path, BookSaveError* error = nullptr);
// Shows or hides the window when it exists.
int ShowBookEditor(bool show);
// Replaces the open window's book by the one at the path (after an import):
// 1 when done, 0 when no editor is open. The new book counts as unsaved.
int ReloadBookEditor(const std::string& path);
bool IsBookEditorModified();
// False (out untouched) when no editor is open.
bool BookEditorPath(std::string& out);
// The window and its core while open, else null.
QWidget* BookEditorWindow();
OpeningBookEditor* BookEditorCore();

// A board move in the library room: the child of the selected node (of the
// root when none) whose move it is becomes current. False when none is.
bool SelectBookChildForMove(const MoveRecord& move);
// Marks the from squares of the current node's book moves on the current
// board view, the highest weight class winning on a shared square.
void HighlightBookMoves();
// While a piece is held on the library room's board: marks (on) or clears the target
// squares of the book moves from the square (0: the square of the last call).
void HighlightBookMoveSquares(int square, bool on);
// Builds the weight icons again (after a skin change).
void ReloadWeightImages();
// The tree item of the move's node selected; its branch deleted. 1 when done,
// 0 without window, core or item.
int SelectTreeItemOfMove(const MoveRecord& move);
int DeleteBookMoveOfGameMove(const MoveRecord& move);

}  // namespace qv
