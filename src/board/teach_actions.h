// The teaching board: the teacher's blackboard of an online lesson. Every
// edit (pieces, translucent ghost pieces, coloured arrows, square marks) is a
// TeachAction applied through the editor's sUndoManager, reported to the
// owner (who sends it to the students as a five-byte step), and written down
// by the lesson recorder. A student's copy replays the received steps on its
// own hidden editor through the same apply and undo paths, so every
// participant ends on the same board and the same lesson text.
// Main thread only.
#pragma once

#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>

#include "board/board_view.h"
#include "board/undo_manager.h"
#include "chess/board.h"

class QWidget;

namespace qv {

// Action types.
enum TeachActionType : std::int32_t {
  kTeachPutPiece = 0,
  kTeachRemovePiece = 1,
  kTeachPutGhost = 2,
  kTeachRemoveGhost = 3,
  kTeachMovePiece = 4,
  kTeachMoveGhost = 5,
  kTeachAddArrow = 6,
  kTeachRemoveArrow = 7,
  kTeachSetHighlight = 8,
  kTeachClearHighlight = 9,
  kTeachRemoveAllPieces = 10,
  kTeachRemoveAllGhosts = 11,
  kTeachRemoveAllArrows = 12,
  kTeachRemoveAllHighlights = 13,
  kTeachStartingPosition = 14,
  kTeachFlip = 15,
  // Notices: written and reported, never stored.
  kTeachUndoStep = 16,
  kTeachRedoStep = 17,
  kTeachUndoAllStart = 18,
  kTeachRedoAllStart = 19,
  kTeachUndoAllEnd = 20,
  kTeachRedoAllEnd = 21,
};
inline constexpr int kTeachLastType = 21;

// One action: the type, then four argument bytes (types 0-9, 15-21) or a
// payload the apply fills with what it takes away (types 10-14). A signed
// content byte is a piece code when positive, a ghost's negated code when
// negative, 0 for an empty square.
struct TeachAction {
  std::int32_t type = 0;
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  std::uint8_t c = 0;
  std::uint8_t d = 0;
};
static_assert(sizeof(TeachAction) == 8);
inline constexpr int kTeachPayloadOffset = 4;
inline constexpr int kTeachStartPayloadBytes = 128 + 128 + 1204 + 64 * 4;
// The stored size of a record of the type (8, or 132/132/1208/260/1720 for
// types 10-14); 0 for a type outside 0-21.
int TeachRecordSize(int type);

// The owner: (code, the four argument bytes or null, the owner's text slot).
// Codes 0-21 report actions, -1 "Update Students' Board", -2 "Multiple
// Answers Quiz", -3 "Automatic Student Board Update".
using TeachOwnerCallback = int (*)(int code, const std::uint8_t* args, std::string* textSlot);

// Teacher tools beyond the set-up tools (0 delete, 1 move, piece codes).
inline constexpr int kTeachToolDelete = 0;
inline constexpr int kTeachToolMove = 1;
inline constexpr int kTeachToolThinArrow = 128;
inline constexpr int kTeachToolThinArrowDrawing = 129;
inline constexpr int kTeachToolThickArrow = 130;
inline constexpr int kTeachToolThickArrowDrawing = 131;
inline constexpr int kTeachToolDeleteArrow = 132;
inline constexpr int kTeachToolDeleteArrowDrawing = 133;
inline constexpr int kTeachToolHighlight1 = 134;
inline constexpr int kTeachToolHighlight2 = 135;
inline constexpr int kTeachToolDeleteHighlight = 136;
// The rubber band of the delete-arrow tool; never recorded.
inline constexpr int kTeachRubberBandColour = 20;

// The state of one teaching board editor.
struct TeachEditor {
  // The dialog (null for a board driven without one; the dialog keeps the
  // editing session of the board: its handler, cursor and saved position),
  // the tool, the teacher's position (owned by the caller) and the board.
  QPointer<QWidget> dialog;
  int tool = kTeachToolMove;
  Board88* position = nullptr;
  BoardView* view = nullptr;

  // The arrow being drawn, the colour button chosen, the ghost tools.
  std::uint8_t arrowStart = 255;
  std::uint8_t arrowEnd = 255;
  int colourButton = 25130;
  int ghostMode = 0;
  int ghostDrag = 0;
  int ghostTwoClick = 0;
  int validate = 0;  // the teaching board is edited without the set-up checks

  Board88 ghosts{};  // the ghost piece code of each square, 0 for none
  std::unique_ptr<sUndoManager> undo;
  TeachOwnerCallback owner = nullptr;
  std::string* textSlot = nullptr;  // the owner data

  // The lesson text (see lesson_recorder.h) and its recorder state. The text
  // grows as long as the lesson does.
  std::string text;
  std::int32_t nextPage = 0;
  bool pageSplitting = true;
  bool pageHasContent = false;
  bool batch = false;
  bool batchWhiteBottom = true;
  std::int32_t lineFragments = 0;
  std::int32_t pageFragments = 0;
};

// A zero-state editor on the position and board view with its undo manager
// (256 records); for the dialog and for tools that drive the board without
// one. The caller starts the lesson text (StartTeachScript).
std::unique_ptr<TeachEditor> NewTeachEditor(Board88* position, BoardView* view,
                                            TeachOwnerCallback owner, std::string* textSlot);

// The undo manager's callbacks (record, editor as void*, redo flag).
int TeachApplyAction(void* record, void* editor, int redo);
int TeachUndoAction(void* record, void* editor);

// Records one action through the editor's undo manager: a zero record of the
// type's size with the four argument bytes. Answers the apply result.
int RecordTeachAction(TeachEditor* editor, int type, std::uint8_t a = 0, std::uint8_t b = 0,
                      std::uint8_t c = 0, std::uint8_t d = 0);

// The playback buttons "<|", "|>", "<<" and ">>": the notice goes to the
// recorder and the owner (and so to the students, who step the same way)
// before the history moves. Answers what the history did (0: nothing).
int TeachStepBack(TeachEditor* editor);
int TeachStepForward(TeachEditor* editor);
int TeachStepToStart(TeachEditor* editor);
int TeachStepToEnd(TeachEditor* editor);

// A step received from the teacher: the type byte and the four argument
// bytes (null: zeros). These bytes come from a peer: a type above 21, a
// square off the board, a piece that is not one of the twelve or a mark
// other than 2 and 4 is refused (0) and changes nothing. 1 when carried out.
int ReplayTeachStep(TeachEditor* editor, int type, const std::uint8_t* args);
int ReplayTeachStep(QWidget* dialog, int type, const std::uint8_t* args);

// The editor a teaching board dialog keeps, or null.
TeachEditor* TeachEditorOf(QWidget* dialog);

}  // namespace qv
