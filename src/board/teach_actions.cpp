/*
 * Carries out and reverses the edits of the teaching board. RecordTeachAction builds a raw record
 * and hands it to the undo manager, which calls TeachApplyAction and TeachUndoAction; these run
 * Apply and Reverse on the position, the ghost board and the view together. Apply writes into the
 * record whatever the edit displaces, and Reverse depends on those bytes to put it back. The step
 * functions add notices around the moves through the history, and ReplayTeachStep checks a
 * received step before it takes the same route.
 */
#include "board/teach_actions.h"

#include <QVariant>
#include <QWidget>
#include <cstring>

#include "app/command_ids.h"
#include "board/lesson_recorder.h"
#include "board/set_up_edits.h"
#include "shell/room_commands.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// TeachSetUpDialog stores its editor pointer under this same name, so the two strings must stay
// equal or TeachEditorOf finds nothing.
constexpr const char* kEditorProperty = "qv_teach_editor";

// For types 10-14 the payload begins right behind the type, over the bytes that are a to d in the
// other types.
std::uint8_t* Payload(void* record) {
  return static_cast<std::uint8_t*>(record) + kTeachPayloadOffset;
}

// A piece hides a ghost here: the ghost's code, negated, is the answer only when no piece stands
// on the square.
int ContentOf(const TeachEditor& e, int square) {
  const int piece = (*e.position)[square];
  if (piece != 0) return piece;
  return -static_cast<int>(e.ghosts[square]);
}

// The cast through int8_t keeps the sign in one byte: a ghost of code 20 gives -20, stored as 236,
// and ContentValue reads 236 back as -20.
std::uint8_t ContentByte(int content) {
  return static_cast<std::uint8_t>(static_cast<std::int8_t>(content));
}
int ContentValue(std::uint8_t byte) {
  return static_cast<std::int8_t>(byte);
}

// Shows content (a piece, a ghost or nothing) on the square of the position,
// the ghost board and the view.
void RestoreContent(TeachEditor& e, int square, int content) {
  // Content 0 does nothing, so the caller must already have emptied the square.
  if (content > 0) {
    (*e.position)[square] = static_cast<std::uint8_t>(content);
    e.view->SetPiece(content, square);
  } else if (content < 0) {
    e.ghosts[square] = static_cast<std::uint8_t>(-content);
    e.view->SetGhost(-content, square);
  }
}

// An empty square is left alone, so callers need no test of their own before clearing a square.
void TakeGhost(TeachEditor& e, int square) {
  if (e.ghosts[square] == 0) return;
  e.ghosts[square] = 0;
  e.view->RemoveGhost(square);
}

// Clears the position and the view together; Apply uses it when a ghost displaces a piece, and
// Reverse when a put piece is taken back.
void TakePiece(TeachEditor& e, int square) {
  if ((*e.position)[square] == 0) return;
  SetUpRemovePiece(e.position, square, false);
  e.view->RemovePiece(square);
}

// Ghost boards have no kings to keep: a plain move with the teaching
// board's refusals.
int MoveGhost(Board88& ghosts, int from, int to) {
  // The test for equal squares comes first, since the two assignments below would otherwise wipe
  // out a ghost that moves onto itself. A ghost on the target is overwritten, so the caller must
  // note it beforehand.
  if (from == to) return kSetUpNothing;
  if (ghosts[from] == 0) return kSetUpMoveEmpty;
  ghosts[to] = ghosts[from];
  ghosts[from] = 0;
  return kSetUpDone;
}

// Flipping has no state to save; Apply and Reverse both make this same call.
void Flip() {
  HandleRoomCommand(WindowBySlot(kMainFrameSlot), kCommandFlipBoard, 0);
}

// Works on a local copy of the record's head: the small types leave their undo data in r, which
// TeachApplyAction copies back, while the payload types write straight into the record. Answers 0
// for an edit that was refused.
int Apply(TeachAction& r, void* record, TeachEditor& e) {
  Board88& position = *e.position;
  switch (r.type) {
    case kTeachPutPiece: {
      // The old content is read before TakeGhost clears it. If a ghost of code 20 was there, c
      // becomes 236, and Reverse turns that into the ghost again.
      const int previous = ContentOf(e, r.a);
      r.c = ContentByte(previous);
      TakeGhost(e, r.a);
      SetUpPlacePiece(e.position, r.b, r.a, false);
      e.view->SetPiece(r.b, r.a);
      return 1;
    }
    case kTeachRemovePiece: {
      // The piece is read from the board and not taken from the argument, so that Reverse puts
      // back what really stood there.
      r.b = position[r.a];
      const int result = ShowSetUpError(SetUpRemovePiece(e.position, r.a, false));
      if (result != kSetUpDone) return 0;
      e.view->RemovePiece(r.a);
      return 1;
    }
    case kTeachPutGhost: {
      // One byte is enough for what was there: either a piece, which is taken away next, or an
      // older ghost, which the new code overwrites.
      r.c = ContentByte(ContentOf(e, r.a));
      TakePiece(e, r.a);
      e.ghosts[r.a] = r.b;
      e.view->SetGhost(r.b, r.a);
      return 1;
    }
    case kTeachRemoveGhost:
      if (e.ghosts[r.a] == 0) {
        ShowSetUpError(kSetUpRemoveEmpty);
        return 0;
      }
      r.b = e.ghosts[r.a];
      TakeGhost(e, r.a);
      return 1;
    case kTeachMovePiece: {
      // The figure that moves is the one on the square, whatever the record
      // names, so that the undo puts back exactly what was there.
      const int captured = position[r.c];
      const int moving = position[r.b];
      const int result = ShowSetUpError(SetUpMovePiece(e.position, r.b, r.c, false));
      if (result != kSetUpDone) {
        // On a mouse move the drag has already ended when the action is recorded, so a refused
        // move has to draw the piece on its old square again.
        if (moving != 0) e.view->SetPiece(moving, r.b);
        e.view->Refresh();
        return 0;
      }
      r.a = static_cast<std::uint8_t>(moving);
      // When no piece was captured, a ghost on the target counts as the captured content and goes
      // into d with its sign reversed.
      int content = captured;
      if (content == 0) {
        content = -static_cast<int>(e.ghosts[r.c]);
        if (e.ghosts[r.c] != 0) e.ghosts[r.c] = 0;
      }
      r.d = ContentByte(content);
      e.view->MovePiece(moving, r.b, r.c, false, false, false, 1, true);
      return 1;
    }
    case kTeachMoveGhost: {
      const int ghost = e.ghosts[r.b];
      int captured = position[r.c];
      // MoveGhost knows only the ghost board, so a real piece on the target has to be removed
      // separately and before the ghost arrives.
      if (captured != 0) {
        TakePiece(e, r.c);
      } else {
        captured = -static_cast<int>(e.ghosts[r.c]);
      }
      const int result = ShowSetUpError(MoveGhost(e.ghosts, r.b, r.c));
      if (result != kSetUpDone) {
        if (ghost != 0) e.view->SetGhost(ghost, r.b);
        // Only a piece was taken away before the move was tried; a ghost on the target is still in
        // place when the move is refused.
        if (captured > 0) RestoreContent(e, r.c, captured);
        e.view->Refresh();
        return 0;
      }
      r.a = static_cast<std::uint8_t>(ghost);
      r.d = ContentByte(captured);
      e.view->MovePiece(ghost, r.b, r.c, false, true, false, 1, true);
      return 1;
    }
    case kTeachAddArrow: {
      // A new arrow replaces the one between the same squares, and d keeps the old style, with 255
      // for none. Putting style 9 over style 7 stores 7, so the undo removes the 9 and draws the 7
      // again.
      const int replaced = e.view->RemoveArrow(-1, r.a, r.b);
      r.d = replaced < 0 ? 255 : static_cast<std::uint8_t>(replaced);
      BoardArrow arrow;
      arrow.style = r.c;
      arrow.from = r.a;
      arrow.to = r.b;
      e.view->AddArrow(arrow);
      return 1;
    }
    case kTeachRemoveArrow: {
      const int removed = e.view->RemoveArrow(-1, r.a, r.b);
      r.c = removed < 0 ? 255 : static_cast<std::uint8_t>(removed);
      // With no arrow between the squares there is nothing to take back, so the action counts as
      // not done.
      return removed < 0 ? 0 : 1;
    }
    case kTeachSetHighlight:
      // The former mark goes into c because b already holds the new one; clearing has no new mark
      // and uses b for the former one.
      r.c = static_cast<std::uint8_t>(e.view->HighlightAt(r.a));
      e.view->SetHighlight(r.a, r.b);
      return 1;
    case kTeachClearHighlight:
      r.b = static_cast<std::uint8_t>(e.view->HighlightAt(r.a));
      e.view->SetHighlight(r.a, 0);
      return 1;
    case kTeachRemoveAllPieces:
      // The squares have to be copied before ClearBoard empties them.
      std::memcpy(Payload(record), position.sq, 128);
      ClearBoard(position);
      UpdateKingSquares(position);
      // Turns 0-63 into the board's numbering of 16 per row: i = 10 is row 1, column 2, so square
      // 18.
      for (int i = 0; i < 64; ++i)
        e.view->RemovePiece((i / 8) * 16 + i % 8);
      return 1;
    case kTeachRemoveAllGhosts:
      std::memcpy(Payload(record), e.ghosts.sq, 128);
      e.ghosts = Board88{};
      for (int i = 0; i < 64; ++i)
        e.view->RemoveGhost((i / 8) * 16 + i % 8);
      return 1;
    case kTeachRemoveAllArrows: {
      ArrowTable table;
      e.view->GetArrows(&table);
      std::memcpy(Payload(record), &table, sizeof table);
      e.view->ClearArrows();
      return 1;
    }
    case kTeachRemoveAllHighlights: {
      std::uint32_t masks[64];
      e.view->SaveHighlights(masks);
      std::memcpy(Payload(record), masks, sizeof masks);
      e.view->ClearHighlights();
      return 1;
    }
    case kTeachStartingPosition: {
      // The payload holds the pieces at 0, the ghosts at 128, the arrow table at 256 and the
      // highlight masks behind it at 1460, 1716 bytes in all. Reverse reads the same offsets, so
      // both must change together.
      std::uint8_t* out = Payload(record);
      ArrowTable table;
      std::uint32_t masks[64];
      e.view->GetArrows(&table);
      e.view->SaveHighlights(masks);
      std::memcpy(out, position.sq, 128);
      std::memcpy(out + 128, e.ghosts.sq, 128);
      std::memcpy(out + 256, &table, sizeof table);
      std::memcpy(out + 256 + sizeof table, masks, sizeof masks);
      // Everything is saved by now; from here on the old board exists only in the payload.
      e.ghosts = Board88{};
      ClearBoard(position);
      SetInitialPosition(position);
      e.view->SetPosition(e.position);
      e.view->ClearArrows();
      e.view->ClearHighlights();
      return 1;
    }
    case kTeachFlip:
      Flip();
      return 1;
    default:
      return 0;
  }
}

// Takes back one applied record by means of the bytes Apply filled in. The record itself is not
// changed, so a later redo starts from the same arguments.
int Reverse(TeachAction& r, const void* record, TeachEditor& e) {
  Board88& position = *e.position;
  const std::uint8_t* payload = static_cast<const std::uint8_t*>(record) + kTeachPayloadOffset;
  switch (r.type) {
    case kTeachPutPiece:
      // If the piece is no longer there, the board does not match the record and the step is
      // refused.
      if (position[r.a] == 0) return 0;
      TakePiece(e, r.a);
      RestoreContent(e, r.a, ContentValue(r.c));
      return 1;
    case kTeachRemovePiece:
      SetUpPlacePiece(e.position, r.b, r.a, false);
      e.view->SetPiece(r.b, r.a);
      return 1;
    case kTeachPutGhost:
      if (e.ghosts[r.a] == 0) return 0;
      TakeGhost(e, r.a);
      RestoreContent(e, r.a, ContentValue(r.c));
      return 1;
    case kTeachRemoveGhost:
      e.ghosts[r.a] = r.b;
      e.view->SetGhost(r.b, r.a);
      return 1;
    case kTeachMovePiece: {
      // The move runs backwards, from c to b.
      const int result = ShowSetUpError(SetUpMovePiece(e.position, r.c, r.b, false));
      if (result != kSetUpDone) {
        if (position[r.c] != 0) e.view->SetPiece(position[r.c], r.c);
        e.view->Refresh();
        return 0;
      }
      e.view->MovePiece(r.a, r.c, r.b, false, false, false, 1, true);
      // The captured content returns only after the moved piece has left the square.
      RestoreContent(e, r.c, ContentValue(r.d));
      return 1;
    }
    case kTeachMoveGhost: {
      const int result = ShowSetUpError(MoveGhost(e.ghosts, r.c, r.b));
      if (result != kSetUpDone) {
        if (e.ghosts[r.c] != 0) e.view->SetGhost(e.ghosts[r.c], r.c);
        e.view->Refresh();
        return 0;
      }
      e.view->MovePiece(r.a, r.c, r.b, false, true, false, 1, true);
      // What a ghost displaced may have been a real piece; the sign of d decides which of the two
      // boards gets it back.
      RestoreContent(e, r.c, ContentValue(r.d));
      return 1;
    }
    case kTeachAddArrow:
      e.view->RemoveArrow(-1, r.a, r.b);
      if (r.d != 255) {
        BoardArrow arrow;
        arrow.style = r.d;
        arrow.from = r.a;
        arrow.to = r.b;
        e.view->AddArrow(arrow);
      }
      return 1;
    case kTeachRemoveArrow: {
      BoardArrow arrow;
      arrow.style = r.c;
      arrow.from = r.a;
      arrow.to = r.b;
      e.view->AddArrow(arrow);
      return 1;
    }
    case kTeachSetHighlight:
      e.view->SetHighlight(r.a, r.c);
      return 1;
    case kTeachClearHighlight:
      e.view->SetHighlight(r.a, r.b);
      return 1;
    case kTeachRemoveAllPieces:
      std::memcpy(position.sq, payload, 128);
      // Apply removed every piece from the view, so drawing the occupied squares is enough.
      for (int i = 0; i < 64; ++i) {
        const int square = (i / 8) * 16 + i % 8;
        if (position[square] != 0) e.view->SetPiece(position[square], square);
      }
      return 1;
    case kTeachRemoveAllGhosts:
      std::memcpy(e.ghosts.sq, payload, 128);
      for (int i = 0; i < 64; ++i) {
        const int square = (i / 8) * 16 + i % 8;
        if (e.ghosts[square] != 0) e.view->SetGhost(e.ghosts[square], square);
      }
      return 1;
    case kTeachRemoveAllArrows: {
      ArrowTable table;
      std::memcpy(&table, payload, sizeof table);
      e.view->SetArrows(&table);
      return 1;
    }
    case kTeachRemoveAllHighlights: {
      std::uint32_t masks[64];
      std::memcpy(masks, payload, sizeof masks);
      e.view->RestoreHighlights(masks);
      return 1;
    }
    case kTeachStartingPosition: {
      ArrowTable table;
      std::uint32_t masks[64];
      std::memcpy(position.sq, payload, 128);
      std::memcpy(e.ghosts.sq, payload + 128, 128);
      std::memcpy(&table, payload + 256, sizeof table);
      std::memcpy(masks, payload + 256 + sizeof table, sizeof masks);
      e.view->SetPosition(e.position);
      e.view->SetArrows(&table);
      e.view->RestoreHighlights(masks);
      // The ghosts are drawn last, once SetPosition has shown the pieces.
      for (int i = 0; i < 64; ++i) {
        const int square = (i / 8) * 16 + i % 8;
        if (e.ghosts[square] != 0) e.view->SetGhost(e.ghosts[square], square);
      }
      return 1;
    }
    case kTeachFlip:
      Flip();
      return 1;
    default:
      return 0;
  }
}

// Relies on the piece kinds being numbered without gaps from king to pawn within each colour.
bool IsPieceCode(int piece) {
  return (piece >= (kWhite | kKing) && piece <= (kWhite | kPawn)) ||
         (piece >= (kBlack | kKing) && piece <= (kBlack | kPawn));
}

// Whether the argument bytes of a received step make sense for its type.
bool StepArgumentsSound(int type, const std::uint8_t* p) {
  switch (type) {
    case kTeachPutPiece:
    case kTeachPutGhost:
    case kTeachRemovePiece:
    case kTeachRemoveGhost:
      // The piece code of a removal is not checked because Apply replaces it with the piece it
      // finds on the square.
      return OnBoard(p[0]) && (type == kTeachRemovePiece || IsPieceCode(p[1]));
    case kTeachMovePiece:
    case kTeachMoveGhost:
      // The first byte names the moving figure; it is not checked because Apply takes the figure
      // from the board.
      return OnBoard(p[1]) && OnBoard(p[2]);
    case kTeachAddArrow:
    case kTeachRemoveArrow:
      return OnBoard(p[0]) && OnBoard(p[1]);
    case kTeachSetHighlight:
      return OnBoard(p[0]) && (p[1] == 2 || p[1] == 4);
    case kTeachClearHighlight:
      return OnBoard(p[0]);
    default:
      return type >= 0 && type <= kTeachLastType;
  }
}

}  // namespace

// The size also tells how a record is laid out: TeachApplyAction copies the argument bytes back
// only when it is 8, and RecordTeachAction refuses a type of size 0.
int TeachRecordSize(int type) {
  switch (type) {
    case kTeachRemoveAllPieces:
    case kTeachRemoveAllGhosts:
      return kTeachPayloadOffset + 128;
    case kTeachRemoveAllArrows:
      return kTeachPayloadOffset + static_cast<int>(sizeof(ArrowTable));
    case kTeachRemoveAllHighlights:
      return kTeachPayloadOffset + 64 * 4;
    case kTeachStartingPosition:
      return kTeachPayloadOffset + kTeachStartPayloadBytes;
    default:
      return type >= 0 && type <= kTeachLastType ? static_cast<int>(sizeof(TeachAction)) : 0;
  }
}

// The editor borrows the position, the view and the text slot, so these must outlive it. The undo
// manager gets the editor's own address as data for both callbacks; moving the unique_ptr does not
// change that address.
std::unique_ptr<TeachEditor> NewTeachEditor(Board88* position, BoardView* view,
                                            TeachOwnerCallback owner, std::string* textSlot) {
  if (position == nullptr || view == nullptr) return nullptr;
  auto editor = std::make_unique<TeachEditor>();
  editor->position = position;
  editor->view = view;
  editor->owner = owner;
  editor->textSlot = textSlot;
  editor->undo = std::make_unique<sUndoManager>(256, TeachApplyAction, TeachUndoAction,
                                                editor.get(), editor.get());
  return editor;
}

int TeachApplyAction(void* record, void* data, int redo) {
  auto* editor = static_cast<TeachEditor*>(data);
  if (record == nullptr || editor == nullptr) return 0;
  TeachAction r;
  // The record is plain bytes in a buffer, so its head is copied out instead of being read through
  // a cast pointer.
  std::memcpy(&r, record, sizeof r);
  if (r.type < 0 || r.type > kTeachLastType) return 0;
  // Notices change nothing on the board and give 0.
  const int result = r.type <= kTeachFlip ? Apply(r, record, *editor) : 0;
  // The out bytes of the small records; a payload is filled in place.
  if (TeachRecordSize(r.type) == static_cast<int>(sizeof r)) std::memcpy(record, &r, sizeof r);
  // Comes after the copy back, so the recorder sees the bytes Apply filled in.
  WriteTeachAction(record, editor, 0);
  // A redone action is not reported again, since the redo notice has already told the owner; the
  // notices themselves are reported in either case.
  if (editor->owner != nullptr && (r.type >= kTeachUndoStep || redo == 0)) {
    // Types 10-14 have saved content where the arguments would be, so the owner gets null for
    // them, as it does for the flip.
    const bool hasArgs = r.type <= kTeachClearHighlight || r.type >= kTeachUndoStep;
    editor->owner(r.type,
                  hasArgs ? static_cast<std::uint8_t*>(record) + kTeachPayloadOffset : nullptr,
                  editor->textSlot);
  }
  return result;
}

// The owner is not called here: the notice recorded before the undo speaks for the step. The final
// 1 marks the entry as an undo for the recorder.
int TeachUndoAction(void* record, void* data) {
  auto* editor = static_cast<TeachEditor*>(data);
  if (record == nullptr || editor == nullptr) return 0;
  TeachAction r;
  std::memcpy(&r, record, sizeof r);
  if (r.type < 0 || r.type > kTeachFlip) return 0;
  const int result = Reverse(r, record, *editor);
  WriteTeachAction(record, editor, 1);
  return result;
}

int RecordTeachAction(TeachEditor* editor, int type, std::uint8_t a, std::uint8_t b, std::uint8_t c,
                      std::uint8_t d) {
  const int size = TeachRecordSize(type);
  if (editor == nullptr || !editor->undo || size == 0) return 0;
  // The smallest record is 8 bytes, so the head fits in each. In a payload record its four
  // argument bytes lie at the start of the payload, and Apply overwrites them.
  std::string record(static_cast<std::size_t>(size), '\0');
  const TeachAction head{type, a, b, c, d};
  std::memcpy(record.data(), &head, sizeof head);
  return editor->undo->Record(record.data(), size);
}

int TeachStepBack(TeachEditor* editor) {
  // Without this test a notice would go out although there is nothing to undo.
  if (editor == nullptr || !editor->undo || editor->undo->CanUndo() == 0) return 0;
  RecordTeachAction(editor, kTeachUndoStep);
  const int result = editor->undo->Undo();
  editor->view->Refresh();
  return result;
}

int TeachStepForward(TeachEditor* editor) {
  if (editor == nullptr || !editor->undo || editor->undo->CanRedo() == 0) return 0;
  RecordTeachAction(editor, kTeachRedoStep);
  const int result = editor->undo->Redo();
  editor->view->Refresh();
  return result;
}

int TeachStepToStart(TeachEditor* editor) {
  if (editor == nullptr || !editor->undo) return 0;
  // The start and end notices go out even when the history is empty; the steps between them are
  // not reported to the owner one by one.
  RecordTeachAction(editor, kTeachUndoAllStart);
  int steps = 0;
  // A step that cannot be reversed ends the run instead of repeating.
  while (editor->undo->CanUndo() != 0 && editor->undo->Undo() != 0)
    ++steps;
  RecordTeachAction(editor, kTeachUndoAllEnd);
  editor->view->Refresh();
  return steps;
}

int TeachStepToEnd(TeachEditor* editor) {
  if (editor == nullptr || !editor->undo) return 0;
  RecordTeachAction(editor, kTeachRedoAllStart);
  int steps = 0;
  while (editor->undo->CanRedo() != 0 && editor->undo->Redo() != 0)
    ++steps;
  RecordTeachAction(editor, kTeachRedoAllEnd);
  editor->view->Refresh();
  return steps;
}

int ReplayTeachStep(TeachEditor* editor, int type, const std::uint8_t* args) {
  if (editor == nullptr || !editor->undo) return 0;
  // Stands in for missing arguments, so the checks and the record can read four bytes in either
  // case.
  static const std::uint8_t kNone[4] = {};
  const std::uint8_t* p = args != nullptr ? args : kNone;
  if (type < 0 || type > kTeachLastType || !StepArgumentsSound(type, p)) return 0;
  sUndoManager& undo = *editor->undo;
  switch (type) {
    // Calls the undo manager directly instead of TeachStepBack, which would record another notice
    // and report it to the owner. The answer is 1 even when the history had nothing to undo.
    case kTeachUndoStep:
      undo.Undo();
      editor->view->Refresh();
      return 1;
    case kTeachRedoStep:
      undo.Redo();
      editor->view->Refresh();
      return 1;
    case kTeachUndoAllStart:
    case kTeachRedoAllStart: {
      // The notice is written straight into the lesson text, without the report to the owner that
      // RecordTeachAction would bring.
      const TeachAction notice{type};
      WriteTeachAction(&notice, editor, 0);
      // A step that cannot be reversed ends the run instead of repeating.
      if (type == kTeachUndoAllStart) {
        while (undo.CanUndo() != 0 && undo.Undo() != 0) {
        }
      } else {
        while (undo.CanRedo() != 0 && undo.Redo() != 0) {
        }
      }
      editor->view->Refresh();
      return 1;
    }
    // The whole run took place when the start notice arrived, so the end notice only closes it in
    // the lesson text.
    case kTeachUndoAllEnd:
    case kTeachRedoAllEnd: {
      const TeachAction notice{type};
      WriteTeachAction(&notice, editor, 0);
      return 1;
    }
    default:
      break;
  }
  const int result = RecordTeachAction(editor, type, p[0], p[1], p[2], p[3]);
  if (result == 0) return 0;
  editor->view->Refresh();
  return 1;
}

// A dialog without the property gives an empty QVariant, whose pointer value is null.
TeachEditor* TeachEditorOf(QWidget* dialog) {
  if (dialog == nullptr) return nullptr;
  return static_cast<TeachEditor*>(dialog->property(kEditorProperty).value<void*>());
}

int ReplayTeachStep(QWidget* dialog, int type, const std::uint8_t* args) {
  return ReplayTeachStep(TeachEditorOf(dialog), type, args);
}

}  // namespace qv
