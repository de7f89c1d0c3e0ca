/*
 * Holds what one board shows, as 64 square records and an arrow table, and passes each change on
 * to the DisplayBoard that draws it. The records stand on their own: without a display the codes
 * and highlights are still stored, and RebuildPieceObjects makes the figures from them once
 * SelectBoardSet has brought a display. Figures belong to the display that made them, so they are
 * released before that display is swapped or destroyed. Mouse drags run from a Begin call through
 * ContinueDrag to EndDrag. The current view, the payload of the running board event and the owner
 * words are shared statics of the GUI thread.
 */
#include "board/board_view.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QWindow>
#include <cstdlib>
#include <map>

#include "app/app_state.h"
#include "app/common_utils.h"
#include "board/board_window.h"
#include "board/flat_display_board.h"
#include "chess/variants.h"
#include "game/engine_answer.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "gui/dialogs/cursor_manager.h"
#include "platform/gui_thread.h"
#include "platform/profile_ini.h"

namespace qv {

// Refuses while the view is already in a camera drag and leaves the stored point as it was; a null
// view counts as not dragging.
bool CameraDragAnchor::Begin(const BoardView* view, int px, int py) {
  if (view != nullptr && view->IsCameraDragging()) return false;
  x = px;
  y = py;
  return true;
}
namespace {

// The GUI thread's alone (checked in the check build).
BoardView*& CurrentViewSlot() {
  QV_ASSERT_GUI_THREAD();
  static BoardView* currentView = nullptr;
  return currentView;
}

// Squares carry the row in the high four bits and the file in the low three, while the records are
// packed 0 to 63. Square 0x34 is row 3, file 4, so index 28. The argument must be on the board,
// because no check is made here.
int IndexOf(int square) {
  return (square >> 4) * 8 + (square & 7);
}

}  // namespace

BoardView* CurrentBoardView() {
  return CurrentViewSlot();
}
// A null view empties the slot and leaves the opening setting as the last view set it.
void SetCurrentBoardView(BoardView* view) {
  CurrentViewSlot() = view;
  // The status line names the opening when the board in front of the user
  // says so.
  if (view != nullptr) PlayOptions().announceOpenings = view->Options()->announceOpenings != 0;
}

// The low four bits alone pick the code, so pieces that differ just in higher bits share one.
// Kinds without a case give 0.
int PieceKindToMarkCode(int piece) {
  switch (piece & 0x0F) {
    case kQueen:
      return 3;
    case kRook:
      return 6;
    case kBishop:
      return 4;
    case kKnight:
      return 5;
    case kPawn:
      return 2;
    default:
      return 0;
  }
}

int ArrowColourOfLetter(char letter) {
  // Setting bit 0x20 folds capitals onto small letters: 'A' is 0x41, becomes 0x61 and gives 15. A
  // letter without a case gets colour 3.
  switch (letter | 0x20) {
    case 'a':
      return 15;
    case 'b':
      return 6;
    case 'c':
      return 9;
    case 'd':
      return 0;
    case 'e':
      return 12;
    case 'f':
      return 21;
    case 'g':
      return 22;
    case 'h':
      return 13;
    case 'i':
      return 17;
    case 'j':
      return 19;
    case 'k':
      return 16;
    case 'l':
      return 18;
    case 'm':
      return 8;
    case 'n':
      return 1;
    case 't':
      return 5;
    case 'w':
      return 7;
    case 'x':
      return 10;
    case 'y':
      return 11;
    default:
      return 3;
  }
}

// A view made without a window still keeps its squares and arrows; no display exists until
// SelectBoardSet makes one.
BoardView::BoardView(int roomId, bool createWindow) : roomId_(roomId) {
  if (createWindow) window_ = CreateBoardWindow(this);
}

BoardView::~BoardView() {
  Destroy();
}

// The figures go first, as releasing them needs the display that made them; the display and then
// the window follow. Each pointer is cleared on the way, so a second call, such as the
// destructor's after an explicit one, finds nothing left to do.
void BoardView::Destroy() {
  if (display_) {
    display_->InvalidateAll();
    DropPieceObjects(true);
  }
  display_.reset();
  if (window_ != nullptr) {
    DestroyBoardWindow(window_);
    window_ = nullptr;
  }
  // Another view that has become current in the meantime stays current.
  if (CurrentViewSlot() == this) CurrentViewSlot() = nullptr;
}

void BoardView::RecreateWindow() {
  if (window_ == nullptr) return;
  // The parent has to be read before the old window is destroyed, because the new one is put back
  // under it. The display, records and arrows are not touched.
  QWidget* parent = window_->parentWidget();
  DestroyBoardWindow(window_);
  window_ = CreateBoardWindow(this);
  if (window_ != nullptr && parent != nullptr) window_->setParent(parent);
}

void BoardView::SetParentWindow(QWidget* parent) {
  // Qt hides a widget when its parent changes, so the board stays out of sight until Show is
  // called.
  if (window_ != nullptr) window_->setParent(parent);
}

void BoardView::Show() {
  if (window_ == nullptr) return;
  window_->show();
  window_->setFocus();
}

void BoardView::Hide() {
  if (window_ != nullptr) window_->hide();
  // A hidden board has no pointer over it, and ShowMouseHand draws the hand only when this flag is
  // set.
  pointerInside_ = false;
}

namespace {

// The payload of the board event call under way, with its event code. GUI
// thread only: board events are never sent from another thread.
struct PayloadInCall {
  std::uint32_t event = 0;
  const BoardEventPayload* payload = nullptr;
};
PayloadInCall& CurrentPayload() {
  static PayloadInCall current;
  QV_ASSERT_GUI_THREAD();
  return current;
}

}  // namespace

// The handler has no payload argument, so the payload is set aside while the handler runs and
// fetched through BoardMoveOf or GameChangedGame. What is kept is a pointer to the caller's
// object, which is good only until this call returns. Without a handler the result is 0.
int CallBoardEventHandler(BoardEventHandler handler, BoardWindow* window, std::uint32_t event,
                          std::uintptr_t wParam, std::intptr_t lParam,
                          const BoardEventPayload& payload, std::intptr_t data) {
  if (handler == nullptr) return 0;
  // A handler may send another board event; the outer one's payload comes
  // back when it returns.
  PayloadInCall& current = CurrentPayload();
  const PayloadInCall outer = current;
  current = {event, &payload};
  const int result = handler(window, event, wParam, lParam, data);
  current = outer;
  return result;
}

BoardEventPayload BoardMoveOf(std::uint32_t event) {
  const PayloadInCall& current = CurrentPayload();
  // The asked event must be a board move and also the event of the innermost call under way. A
  // handler that asks for the move while a WM_QV_GAMECHANGED call is running therefore gets an
  // empty payload, not the wrong one.
  if (event != WM_QV_BOARDMOVE || current.event != event || current.payload == nullptr) return {};
  return *current.payload;
}

GameRecord* GameChangedGame(std::uint32_t event) {
  const PayloadInCall& current = CurrentPayload();
  // The same double test as in BoardMoveOf; outside a game-changed call the answer is null.
  if (event != WM_QV_GAMECHANGED || current.event != event || current.payload == nullptr)
    return nullptr;
  return current.payload->game;
}

namespace {

// The owners named by data words. GUI thread only, as the handlers are.
struct OwnerOfWord {
  void* owner = nullptr;
  const std::type_info* type = nullptr;
};
struct OwnerWords {
  // Words start far above the small numbers handlers use as flags.
  std::intptr_t next = std::intptr_t{1} << 20;
  // Maps each word to its owner's address and type; the map does not own the objects.
  std::map<std::intptr_t, OwnerOfWord> owners;
};
OwnerWords& TheOwnerWords() {
  static OwnerWords words;
  QV_ASSERT_GUI_THREAD();
  return words;
}

}  // namespace

std::intptr_t BoardHandlerOwnerWord::Register(void* owner, const std::type_info& type) {
  OwnerWords& words = TheOwnerWords();
  // Words count up from 1048576 and are not handed out twice, so a word kept after its owner is
  // gone finds no entry instead of a newer owner.
  const std::intptr_t word = words.next++;
  words.owners[word] = {owner, &type};
  return word;
}

BoardHandlerOwnerWord::~BoardHandlerOwnerWord() {
  // Once the word is erased, a handler that still carries it gets null from
  // BoardHandlerOwnerAddress.
  TheOwnerWords().owners.erase(word_);
}

void* BoardHandlerOwnerAddress(std::intptr_t data, const std::type_info& type) {
  const OwnerWords& words = TheOwnerWords();
  const auto found = words.owners.find(data);
  // The address is stored without its type, so the type is compared before it is handed out: a
  // word registered for one class and asked for as another gives null. Plain flag numbers are not
  // in the map and give null too.
  if (found == words.owners.end() || *found->second.type != type) return nullptr;
  return found->second.owner;
}

BoardEventHandler BoardView::SetEventHandler(BoardEventHandler handler, std::intptr_t data) {
  BoardEventHandler previous = handler_;
  handler_ = handler;
  // The data goes with the handler and is zeroed when there is none. The old handler is returned
  // but its data is not, so a caller who means to put it back must know the data itself.
  handlerData_ = handler != nullptr ? data : 0;
  return previous;
}

void BoardView::Refresh() {
  if (window_ == nullptr || !display_) return;
  display_->Refresh(false);
}

BoardSquare* BoardView::Record(int square) {
  // The square methods get their bounds check here: off the board there is no record, and they
  // return a default or do nothing.
  return OnBoard(square) ? &squares_[static_cast<std::size_t>(IndexOf(square))] : nullptr;
}
const BoardSquare* BoardView::Record(int square) const {
  return OnBoard(square) ? &squares_[static_cast<std::size_t>(IndexOf(square))] : nullptr;
}

// --- pieces and ghosts ---

int BoardView::PieceAt(int square) const {
  // 255 stands both for an empty square and for one off the board.
  const BoardSquare* r = Record(square);
  return r != nullptr ? r->piece : 255;
}

int BoardView::DisplayedPieceAt(int square) const {
  const BoardSquare* r = Record(square);
  if (r == nullptr) return 255;
  // While a ghost is in sight it hides the real piece, so this can differ from PieceAt.
  // PieceObjectAt makes the same choice among the figures.
  return r->ghostShown != 0 ? r->ghost : r->piece;
}

PieceFigure* BoardView::PieceObjectAt(int square) const {
  const BoardSquare* r = Record(square);
  if (r == nullptr) return nullptr;
  return r->ghostShown != 0 ? r->ghostFigure : r->pieceFigure;
}

void BoardView::SetPiece(int piece, int square) {
  BoardSquare* r = Record(square);
  if (r == nullptr) return;
  // Folds the code to one byte, so -1 also means 255, an empty square.
  piece &= 0xFF;
  if (r->piece != piece) {
    r->piece = static_cast<std::uint8_t>(piece);
    // A tint belongs to the piece that stood here and does not pass to the next one.
    r->tint = kTintNone;
    if (display_) {
      // The old figure is released before its pointer is overwritten. Without a display just the
      // code is stored, and RebuildPieceObjects makes the figure later.
      if (r->pieceFigure != nullptr) display_->ReleasePieceFigure(r->pieceFigure);
      r->pieceFigure = nullptr;
      if (piece != 255) {
        r->pieceFigure = display_->CreatePieceFigure(*r, square, false);
        // The new piece comes into sight in place of a ghost; the ghost's code and figure stay in
        // the record.
        r->ghostShown = 0;
      }
    }
  } else if (piece != 255 && r->pieceFigure != nullptr && display_) {
    // Setting the piece that already stands here makes no new figure and only places the present
    // one on the square again.
    display_->PlaceFigureOnSquare(r->pieceFigure, square);
  }
  if (display_) display_->SetSquarePieceHidden(*r, 0);
}

void BoardView::TransferPiece(int from, int to) {
  // Read before the removal, which sets the record to 255. An empty or off-board source therefore
  // empties the target as well.
  const int code = PieceAt(from);
  RemovePiece(from);
  SetPiece(code, to);
}

void BoardView::RemovePiece(int square) {
  BoardSquare* r = Record(square);
  if (r == nullptr) return;
  if (r->pieceFigure != nullptr && display_) display_->ReleasePieceFigure(r->pieceFigure);
  r->pieceFigure = nullptr;
  r->piece = 255;
  r->tint = kTintNone;
  // A ghost on the square comes into sight once the piece that covered it is gone.
  r->ghostShown = r->ghostFigure != nullptr ? 1 : 0;
  if (display_) display_->Invalidate();
}

void BoardView::SetGhost(int piece, int square) {
  BoardSquare* r = Record(square);
  if (r == nullptr) return;
  piece &= 0xFF;
  // A free choice of ghost exists on an empty square alone: where a piece stands, the ghost
  // becomes a copy of that piece whatever was asked. Asking for 255 also takes the square's own
  // piece.
  r->ghost = static_cast<std::uint8_t>(piece == 255 || r->piece != 255 ? r->piece : piece);
  if (r->ghost != 255 && display_) {
    if (r->ghostFigure != nullptr) display_->ReleasePieceFigure(r->ghostFigure);
    r->ghostFigure = display_->CreatePieceFigure(*r, square, true);
    r->ghostShown = 1;
    display_->SetSquarePieceHidden(*r, 0);
  }
}

int BoardView::GhostAt(int square) const {
  const BoardSquare* r = Record(square);
  return r != nullptr ? r->ghost : 255;
}

void BoardView::RemoveGhost(int square) {
  BoardSquare* r = Record(square);
  if (r == nullptr || r->ghost == 255) return;
  if (display_) {
    if (r->ghostFigure != nullptr) display_->ReleasePieceFigure(r->ghostFigure);
    r->ghostFigure = nullptr;
    display_->SetSquarePieceHidden(*r, 1);
  }
  r->ghostFigure = nullptr;
  r->ghost = 255;
  r->ghostShown = 0;
}

void BoardView::SetGhostsFromText(int piece, std::string_view text) {
  // The text is squares of two characters without separators: "e4d5" sets ghosts on e4 and d5, and
  // an odd last character is ignored.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    SetGhost(piece, SquareFromText(text.substr(i, 2)));
}

void BoardView::RemoveAllGhosts() {
  // Turns a packed index back into a square: 28 gives 3 * 16 + 4 = 52, which is 0x34.
  for (int i = 0; i < 64; ++i)
    RemoveGhost((i / 8) * 16 + i % 8);
}

namespace {

// A Kriegspiel player off the online service sees only his own men; the
// colour the variant hides (0 none) is left off the view.
int ViewHiddenColour() {
  if (CurrentVariantType() != kKriegspiel) return 0;
  const auto& online = CurrentVariantServices().isOnlineGame;
  // The service may be unset, so it is tested before the call; unset counts as offline play.
  if (online && online()) return 0;
  return KriegspielHiddenColour();
}

}  // namespace

void BoardView::ClearPieces() {
  for (int i = 0; i < 64; ++i) {
    const int square = (i / 8) * 16 + i % 8;
    RemovePiece(square);
    // The ghost goes second, since RemovePiece brings a ghost into sight when the square has one.
    RemoveGhost(square);
  }
}

// Replaces pieces and ghosts only; highlights, marks, labels and arrows stay. A null position
// leaves the board empty.
void BoardView::SetPosition(const Board88* position) {
  ClearPieces();
  if (position == nullptr) return;
  const int hidden = ViewHiddenColour();
  for (int row = 0; row < 8; ++row)
    for (int file = 0; file < 8; ++file) {
      const int square = row * 16 + file;
      const int piece = (*position)[square];
      // A position writes an empty square as 0, while the records use 255, so zeros must not reach
      // SetPiece. Men of the hidden colour are skipped and their squares look empty.
      if (piece != 0 && (hidden == 0 || ColourOf(piece) != hidden)) SetPiece(piece, square);
    }
}

void BoardView::MovePiece(int piece, int from, int to, bool backwards, bool ghost, bool animate,
                          int speed, bool noGame, std::uint16_t flags) {
  BoardSquare* f = Record(from);
  BoardSquare* t = Record(to);
  if (f == nullptr || t == nullptr) return;
  const MoveRecord* move = nullptr;
  if (!noGame) {
    // The cursor of the game must already have moved: after a step forward the move shown is the
    // current one, after a step back it is the next one in the tree.
    if (GameRecord* game = CurrentGame()) move = backwards ? NextTreeMove(game) : CurrentMove(game);
  }
  const bool enPassant = move != nullptr && (move->flags & kMoveEnPassant) != 0;
  if (enPassant) {
    // The captured pawn's record (on from's rank, to's file) is what the moving
    // figure meets. Records are values, so the copy owns its own label text.
    const BoardSquare* captured = Record((from & 0x70) | (to & 7));
    // Going forward from 0x44 to 0x53, the captured pawn stands on 0x40 | 3 = 0x43. Its record is
    // copied to the target just so that its figure can be met there; its own square is not emptied
    // by this method.
    if (captured != nullptr && captured != t) *t = *captured;
  }
  PieceFigure* moving = ghost ? f->ghostFigure : f->pieceFigure;
  PieceFigure* met = t->ghostShown != 0 ? t->ghostFigure : t->pieceFigure;
  // The source holds a piece and its ghost, and the piece is to move. The ghost's figure makes the
  // journey, the piece's own figure is dropped now, and the last block turns the traveller back
  // into a real piece.
  const bool both = !ghost && f->ghostFigure != nullptr && f->pieceFigure != nullptr;
  if (both) {
    moving = f->ghostFigure;
    RemovePiece(from);
  }
  if (ghost) {
    if (display_) display_->SetSquarePieceHidden(*f, 1);
    f->ghost = 255;
  } else {
    f->piece = 255;
  }
  if (display_) {
    // Animated figures play forward moves and skip the play when a move is taken back. Other
    // boards slide in both directions, but only if the user's sliding option is on.
    const bool flag = display_->HasAnimatedFigures() ? (animate && !backwards)
                                                     : (animate && options_.slidingPieces != 0);
    display_->AnimateMove(moving, met, to, move != nullptr ? move->flags : flags, flag, speed);
  }
  // The moving figure now belongs to the target square, so the source gives up its pointer;
  // otherwise two records would release the same figure.
  if (ghost || both)
    f->ghostFigure = nullptr;
  else
    f->pieceFigure = nullptr;
  if (enPassant) {
    // The copied figure pointers still belong to the captured pawn's square.
    t->pieceFigure = nullptr;
    t->ghostFigure = nullptr;
  } else if (display_) {
    // Figures that stood on the target are released only now, because AnimateMove was given one of
    // them as the figure met.
    if (t->ghostFigure != nullptr && t->ghostFigure != moving)
      display_->ReleasePieceFigure(t->ghostFigure);
    if (t->pieceFigure != nullptr && t->pieceFigure != moving)
      display_->ReleasePieceFigure(t->pieceFigure);
  }
  t->ghostFigure = nullptr;
  t->pieceFigure = nullptr;
  if (ghost) {
    t->ghostFigure = moving;
    t->ghost = static_cast<std::uint8_t>(piece);
    t->piece = 255;
  } else {
    t->pieceFigure = moving;
    t->piece = static_cast<std::uint8_t>(piece);
    t->ghost = 255;
  }
  if (display_) {
    display_->SetSquarePieceHidden(*t, ghost ? 0 : 1);
    // The piece ends at full opacity, whatever its figure was drawn with on the way.
    if (!ghost && t->pieceFigure != nullptr) display_->SetObjectOpacity(t->pieceFigure, 1.0f);
  }
  if (both) {
    if (display_ && t->pieceFigure != nullptr) display_->ReleasePieceFigure(t->pieceFigure);
    // The source's ghost pointer was cleared above, so this removes the ghost's code without
    // releasing the travelled figure a second time.
    RemoveGhost(from);
    t->pieceFigure = nullptr;
    // SetPiece makes a figure only when the code changes, so the record is emptied first to get a
    // real one.
    t->piece = 255;
    SetPiece(piece, to);
  }
  Refresh();
}

// Forgets the figures but keeps the piece and ghost codes, from which RebuildPieceObjects makes
// them again. It has to run while display_ is still the board that made the figures.
void BoardView::DropPieceObjects(bool release) {
  for (BoardSquare& r : squares_) {
    if (release && display_) {
      if (r.pieceFigure != nullptr) display_->ReleasePieceFigure(r.pieceFigure);
      if (r.ghostFigure != nullptr) display_->ReleasePieceFigure(r.ghostFigure);
    }
    r.pieceFigure = nullptr;
    r.ghostFigure = nullptr;
    r.ghostShown = 0;
  }
}

void BoardView::RebuildPieceObjects() {
  // After a change of display this finds nothing to release, as the figures were dropped with the
  // old one; a new display must not be handed figures it did not make.
  DropPieceObjects(true);
  if (!display_) return;
  for (int i = 0; i < 64; ++i) {
    BoardSquare& r = squares_[static_cast<std::size_t>(i)];
    const int square = (i / 8) * 16 + i % 8;
    if (r.ghost != 255) r.ghostFigure = display_->CreatePieceFigure(r, square, true);
    if (r.piece != 255) r.pieceFigure = display_->CreatePieceFigure(r, square, false);
    if (r.ghostFigure != nullptr) display_->SetSquarePieceHidden(r, 0);
  }
}

// --- highlights, marks, labels ---

void BoardView::SetHighlight(int square, std::uint32_t mask) {
  BoardSquare* r = Record(square);
  if (r == nullptr) return;
  // Replaces the whole mask. A caller who wants to add a bit must combine it with HighlightAt, as
  // ShowLastMove does.
  r->highlight = mask;
  if (display_) display_->OnHighlightChanged();
}

std::uint32_t BoardView::HighlightAt(int square) const {
  const BoardSquare* r = Record(square);
  return r != nullptr ? r->highlight : 0;
}

void BoardView::HighlightSquares(std::string_view text, std::uint32_t mask) {
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    SetHighlight(SquareFromText(text.substr(i, 2)), mask);
}

void BoardView::ClearHighlights() {
  // The records are written directly instead of through SetHighlight, so the display is told once
  // and not 64 times.
  for (BoardSquare& r : squares_)
    r.highlight = 0;
  if (display_) display_->OnHighlightChanged();
}

void BoardView::ClearLastMoveHighlights() {
  // Takes out just the two last-move bits; whatever else is highlighted on these squares stays.
  for (BoardSquare& r : squares_)
    r.highlight &= ~(kHighlightFrom | kHighlightTo);
  if (display_) display_->OnHighlightChanged();
}

void BoardView::ClearEmphasisHighlights() {
  for (BoardSquare& r : squares_)
    r.highlight &= ~kHighlightEmphasis;
  if (display_) display_->OnHighlightChanged();
}

void BoardView::ClearCoachHighlights() {
  for (BoardSquare& r : squares_)
    r.highlight &= ~kHighlightBookClasses;
  if (display_) display_->OnHighlightChanged();
}

void BoardView::SaveHighlights(std::uint32_t out[64]) const {
  // The array is in packed order, row by row, and RestoreHighlights reads it back in the same
  // order.
  for (int i = 0; i < 64; ++i)
    out[i] = squares_[static_cast<std::size_t>(i)].highlight;
}

void BoardView::RestoreHighlights(const std::uint32_t masks[64]) {
  for (int i = 0; i < 64; ++i)
    SetHighlight((i / 8) * 16 + i % 8, masks[i]);
}

void BoardView::ShowLastMove(const MoveRecord* move, int colour, int mode) {
  // The old move's marks go first in each case, so a null move or a mode other than 1 and 2 simply
  // leaves no last move marked.
  ClearLastMoveHighlights();
  ClearTemporaryArrows();
  if (move == nullptr) return;
  if (mode == 1) {
    // The bit is added to the present mask, so other highlights on the square survive.
    SetHighlight(move->from, HighlightAt(move->from) | kHighlightFrom);
    SetHighlight(move->to, HighlightAt(move->to) | kHighlightTo);
  } else if (mode == 2) {
    // SetHighlight ignores squares off the board by itself, but an arrow stores its squares
    // unchecked, so they are tested here.
    if (!OnBoard(move->from) || !OnBoard(move->to)) return;
    BoardArrow arrow;
    // Marks the arrow for ClearTemporaryArrows, which removes it when the next move is shown,
    // while the arrows without this mark stay.
    arrow.temporary = 1;
    arrow.style = ArrowStyle(colour == kWhite ? 7 : 6, kArrowLastMove);
    arrow.from = move->from;
    arrow.to = move->to;
    AddArrow(arrow);
  }
}

void BoardView::MarksDirty() {
  if (display_) display_->OnMarkChanged();
}

void BoardView::SetMarkA(int square, std::int32_t value) {
  if (BoardSquare* r = Record(square)) {
    r->markA = value;
    MarksDirty();
  }
}
void BoardView::SetMarkB(int square, std::int32_t value) {
  if (BoardSquare* r = Record(square)) {
    r->markB = value;
    MarksDirty();
  }
}
void BoardView::SetMarkC(int square, std::int32_t value) {
  if (BoardSquare* r = Record(square)) {
    r->markC = value;
    MarksDirty();
  }
}
void BoardView::TintPieceRed(int square, bool on) {
  BoardSquare* r = Record(square);
  // A tint needs a figure to colour, so without a display this does nothing. Both tint methods
  // write the same field: the later call wins, and switching either off clears the other's tint
  // too.
  if (r == nullptr || r->pieceFigure == nullptr) return;
  r->tint = on ? kTintRed : kTintNone;
  if (display_) display_->OnTintChanged(square);
}
void BoardView::TintPieceByKind(int square, bool on) {
  BoardSquare* r = Record(square);
  if (r == nullptr || r->pieceFigure == nullptr) return;
  r->tint = on ? kTintByKind : kTintNone;
  if (display_) display_->OnTintChanged(square);
}
int BoardView::PieceTint(int square) const {
  const BoardSquare* r = Record(square);
  return r != nullptr ? r->tint : kTintNone;
}
std::int32_t BoardView::MarkB(int square) const {
  const BoardSquare* r = Record(square);
  return r != nullptr ? r->markB : 0;
}

void BoardView::SetSquareLabel(int square, std::string_view text) {
  BoardSquare* r = Record(square);
  if (r == nullptr) return;
  r->label.assign(text);
  // Stays set until ClearSquareLabels, even if single labels are later set to an empty text.
  labelsPresent_ = true;
  if (display_) display_->OnLabelChanged();
}

void BoardView::ClearSquareLabels() {
  for (BoardSquare& r : squares_)
    r.label.clear();
  labelsPresent_ = false;
  if (display_) display_->InvalidateAll();
}

// --- arrows ---

void BoardView::AddArrow(BoardArrow arrow) {
  if (arrow.from == arrow.to) return;
  for (BoardArrow& slot : arrows_.slots) {
    if (slot.inUse != 0) continue;
    // Row and file distances of 2 and 1, either way round, make a knight's move: 0x06 to 0x25
    // gives 2 and 1, so the flag is set.
    const int dr = std::abs((arrow.from >> 4) - (arrow.to >> 4));
    const int df = std::abs((arrow.from & 7) - (arrow.to & 7));
    arrow.knightJump = ((dr == 1 && df == 2) || (dr == 2 && df == 1)) ? 1 : 0;
    arrow.inUse = 1;
    slot = arrow;
    ++arrows_.count;
    if (display_) display_->Invalidate();
    return;
  }
}

void BoardView::AddArrowFromCode(std::string_view code) {
  // A code is a colour letter and two squares: "ae2e4" is an arrow of colour 15 from e2 to e4.
  // Shorter text is ignored, and so are characters after the fifth.
  if (code.size() < 5) return;
  const int from = SquareFromText(code.substr(1, 2));
  const int to = SquareFromText(code.substr(3, 2));
  if (!OnBoard(from) || !OnBoard(to)) return;
  BoardArrow arrow;
  arrow.style = ArrowStyle(ArrowColourOfLetter(code[0]), kArrowOrdinary);
  arrow.from = static_cast<std::uint8_t>(from);
  arrow.to = static_cast<std::uint8_t>(to);
  AddArrow(arrow);
}

void BoardView::AddArrowsFromText(std::string_view text) {
  // The codes follow each other without separators, five characters each; of twelve characters,
  // the last two are ignored.
  for (std::size_t i = 0; i + 5 <= text.size(); i += 5)
    AddArrowFromCode(text.substr(i, 5));
}

void BoardView::AddArrowsFromSquare(int from, std::string_view text, std::uint32_t style) {
  if (!OnBoard(from)) return;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int to = SquareFromText(text.substr(i, 2));
    // A bad square skips its own arrow and the rest of the text is still read.
    if (!OnBoard(to)) continue;
    BoardArrow arrow;
    arrow.style = style;
    arrow.from = static_cast<std::uint8_t>(from);
    arrow.to = static_cast<std::uint8_t>(to);
    AddArrow(arrow);
  }
}

int BoardView::RemoveArrow(int style, int from, int to) {
  int removed = -1;
  for (BoardArrow& slot : arrows_.slots) {
    if (slot.inUse == 0 || slot.from != from || slot.to != to) continue;
    // A style of -1 matches whatever arrow joins the two squares; otherwise the style must be
    // equal too.
    if (style != -1 && static_cast<std::uint32_t>(style) != slot.style) continue;
    // Read before the slot is reset. The caller learns which style was there, or gets -1 when
    // nothing matched; one arrow goes per call, even if there are equal ones.
    removed = static_cast<int>(slot.style);
    slot = BoardArrow{};
    --arrows_.count;
    break;
  }
  if (display_) display_->Invalidate();
  return removed;
}

void BoardView::ClearArrows() {
  arrows_ = ArrowTable{};
  if (display_) display_->Invalidate();
}

void BoardView::ClearTemporaryArrows() {
  for (BoardArrow& slot : arrows_.slots) {
    if (slot.inUse != 0 && slot.temporary != 0) {
      slot = BoardArrow{};
      // The count must follow each slot that is emptied, as AddArrow raises it for each one
      // filled.
      --arrows_.count;
    }
  }
  if (display_) display_->Invalidate();
}

void BoardView::GetArrows(ArrowTable* out) const {
  if (out != nullptr) *out = arrows_;
}

void BoardView::SetArrows(const ArrowTable* table) {
  if (table == nullptr) return;
  // Takes over slots and count together, so a table from GetArrows brings back the same arrows;
  // those on the board now are lost.
  arrows_ = *table;
  if (display_) display_->Invalidate();
}

// --- board set, view and camera ---

void BoardView::SelectBoardSet(std::string_view displayName) {
  // The transition flag asks for this change alone.
  struct ClearTransition {
    bool& flag;
    // Runs on each way out, the early returns included, so a request for a transition cannot leak
    // into a later change.
    ~ClearTransition() { flag = false; }
  } clearTransition{transition_};
  if (displayName.empty()) return;
  int offsetX = 0, offsetY = 0;
  const bool hadDisplay = display_ != nullptr;
  // Kept from before the change and put back at the end. A first display has no earlier offset, so
  // its own is left alone.
  if (hadDisplay) display_->GetBoardOffset(offsetX, offsetY, true);
  BoardSetInfo set;
  // An unknown name falls back to the first catalogue entry; when that is missing too, the board
  // stays as it is.
  if (!FindBoardSet(set, displayName) && !DatCatalogueEntry(set, 0)) return;
  // With Only2DBoards set, the first flat set of the catalogue replaces a 3D one. If the catalogue
  // has no flat set, the chosen set stays.
  if (set.kind != kSetFlat2D &&
      GetProfileInt(GlobalIniPath(), "settings", "Only2DBoards", 0) != 0) {
    BoardSetInfo flat;
    for (int i = 0; DatCatalogueEntry(flat, i); ++i)
      if (flat.kind == kSetFlat2D) {
        set = flat;
        break;
      }
  }
  // Worked out before PlayFlatSetChange, which may load the flat set into the 3D board; IsFlatSet
  // would then answer for the new set and the change of display would be missed. Without a 3D
  // service the present display is kept and simply loads the set.
  const bool otherDimension = display_ && TheDisplayBoardServices().create3D &&
                              display_->IsFlatSet() != (set.kind == kSetFlat2D);
  if (display_ && transition_ && PlayFlatSetChange(set)) {
    // The 3D board that played the change from a flat set shows the new 3D set.
    set_ = set;
  } else if (otherDimension) {
    // A flat set and a 3D set need different displays: the new one takes the
    // figures and the camera; when it cannot start the old one stays.
    std::unique_ptr<DisplayBoard> display = CreateDisplayBoard(this, set);
    // Nothing has been altered up to here, so the old display goes on with its figures and set.
    if (!display || !display->IsActive()) return;
    const int size = display_->GetBoardSize(), tilt = display_->GetTilt();
    const int rotation = display_->GetRotation();
    // Must come before the move below, which destroys the display that owns these figures.
    DropPieceObjects(true);
    display_ = std::move(display);
    set_ = set;
    display_->Resize(viewRect_.isEmpty() ? nullptr : &viewRect_);
    display_->SetBoardSize(size);
    display_->SetTilt(tilt);
    display_->SetRotation(rotation);
    RebuildPieceObjects();
  } else if (display_) {
    // The name of the set changes only if it was loaded, so set_ keeps naming what is on the
    // board.
    if (display_->LoadBoardSet(set)) set_ = set;
  } else {
    std::unique_ptr<DisplayBoard> display = CreateDisplayBoard(this, set);
    if (!display && set.kind != kSetFlat2D) {
      // No 3D board here: the first flat set shows the game instead.
      BoardSetInfo flat;
      for (int i = 0; DatCatalogueEntry(flat, i); ++i)
        if (flat.kind == kSetFlat2D) {
          set = flat;
          display = CreateDisplayBoard(this, set);
          break;
        }
    }
    // The view then stays without a display and goes on storing pieces and highlights.
    if (!display) return;
    set_ = set;
    display_ = std::move(display);
    RebuildPieceObjects();
    display_->Resize(viewRect_.isEmpty() ? nullptr : &viewRect_);
  }
  if (display_) {
    if (hadDisplay) display_->SetBoardOffset(offsetX, offsetY, true);
    UpdateCamera(0xFFFFFF);
    // A new display starts with its hand hidden and the pointer's shape kept.
    ShowMouseHand(handWanted_);
  }
}

// True means that a 3D board has taken over and already shows the new set. After false,
// SelectBoardSet still has to make the change itself, even if part of it was played here.
bool BoardView::PlayFlatSetChange(const BoardSetInfo& set) {
  const DisplayBoardServices& services = TheDisplayBoardServices();
  const bool toFlat = set.kind == kSetFlat2D;
  // Nothing is played here without a 3D service, nor between two 3D sets.
  if (!services.create3D || (!display_->IsFlatSet() && !toFlat)) return false;
  if (!display_->IsFlatSet()) {
    // From 3D: the 3D board plays the change to the flat set; the flat
    // board then takes over.
    display_->LoadBoardSet(set);
    return false;
  }
  // From a flat set a 3D board shows it for the change, when one starts here.
  std::string error;
  std::unique_ptr<DisplayBoard> board = services.create3D(this, set_, &error);
  // The new board must show the old flat set first. Until this test is passed the present display
  // is untouched.
  if (!board || !board->IsActive() || !board->IsFlatSet()) return false;
  const int size = display_->GetBoardSize(), tilt = display_->GetTilt();
  const int rotation = display_->GetRotation();
  int x = 0, y = 0;
  display_->GetBoardOffset(x, y, true);
  DropPieceObjects(true);
  // The flat board is kept alive, since it returns if the new set is flat or does not load.
  std::unique_ptr<DisplayBoard> flat = std::move(display_);
  display_ = std::move(board);
  display_->Resize(viewRect_.isEmpty() ? nullptr : &viewRect_);
  display_->SetBoardSize(size);
  display_->SetTilt(tilt);
  display_->SetRotation(rotation);
  display_->SetBoardOffset(x, y, true);
  // Loaded again now that the board knows its view, as large as the flat
  // board drew it (no change: the request waits for the new set).
  transition_ = false;
  display_->LoadBoardSet(set_);
  transition_ = true;
  // The window takes its OpenGL surface before the change's frames are drawn
  // into it (no input is taken meanwhile).
  Show();
  if (window_ != nullptr) {
    // The top-level window is made anew for OpenGL: wait (a short while at
    // most) until it shows again.
    QElapsedTimer waited;
    waited.start();
    QWindow* top = nullptr;
    do {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
      // Asked again on each turn, as the native window may have been replaced meanwhile. The loop
      // ends when it is exposed, or after about a second.
      top = window_->window()->windowHandle();
    } while ((top == nullptr || !top->isExposed()) && waited.elapsed() < 1000);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  }
  RebuildPieceObjects();
  display_->UpdateCamera(0xFFFFFF);
  // The made-anew window shows nothing until it is painted: the flat set,
  // now drawn by the 3D board, and the rest of the window go in before the
  // next set loads, or the window stays black while it does.
  if (window_ != nullptr) window_->window()->repaint();
  const bool loaded = display_->LoadBoardSet(set);
  // For another flat set the 3D board only played the change, so even a good load ends in false,
  // and SelectBoardSet then loads the set into the flat board put back below.
  if (loaded && !toFlat) return true;
  // A change to another flat set (or a 3D set that did not load): the flat
  // board comes back.
  DropPieceObjects(true);
  // Destroys the 3D board, whose figures were released just before; the flat board needs new ones,
  // as its own were dropped at the start.
  display_ = std::move(flat);
  RebuildPieceObjects();
  return false;
}

void BoardView::ReloadBoardSet() {
  if (display_) display_->LoadBoardSet(set_);
}

void BoardView::SetViewRect(const QRect* rect) {
  // Kept for displays made later. A null rectangle is stored as an empty one, and SelectBoardSet
  // turns that back into null.
  viewRect_ = rect != nullptr ? *rect : QRect();
  if (display_) display_->Resize(rect);
}

QRect BoardView::ViewRect() const {
  return display_ ? display_->BoardScreenRect() : QRect();
}

// A layout keeps where the flat board's top-left corner stands in the view.
// A 3D board has no such corner: it stands with its centre where the flat
// board of the same size would have its centre, as the 2D/3D switch puts it,
// so that one layout places either board and reads back what it wrote.
int BoardView::FlatBoardHalfSide() const {
  // Without a view rectangle the window's own size is used, and without a window an empty one.
  const QRect view = !viewRect_.isEmpty() ? viewRect_
                     : window_ != nullptr ? window_->rect()
                                          : QRect();
  return static_cast<int>(FlatBoardSide(view.width(), view.height(), display_->GetBoardSize()) / 2);
}

void BoardView::GetBoardOffset(int& x, int& y) const {
  x = y = 0;
  if (!display_) return;
  if (display_->IsFlatSet()) {
    display_->GetBoardOffset(x, y, false);
    return;
  }
  // With the centre at x = 500 and a half side of 300 the layout gets 200; SetBoardOffset adds the
  // 300 again and puts the centre back at 500.
  display_->GetBoardOffset(x, y, true);
  const int half = FlatBoardHalfSide();
  x -= half;
  y -= half;
}
void BoardView::SetBoardOffset(int x, int y) {
  if (!display_) return;
  if (display_->IsFlatSet()) {
    display_->SetBoardOffset(x, y, false);
    return;
  }
  // The half side depends on the present board size, so a layout's size has to be set before its
  // offset.
  const int half = FlatBoardHalfSide();
  display_->SetBoardOffset(x + half, y + half, true);
}
int BoardView::BoardSize() const {
  return display_ ? display_->GetBoardSize() : 0;
}
void BoardView::SetBoardSize(int size) {
  if (display_) display_->SetBoardSize(size);
}
int BoardView::Tilt() const {
  return display_ ? display_->GetTilt() : 0;
}
void BoardView::SetTilt(int milli) {
  if (display_) display_->SetTilt(milli);
}
int BoardView::Rotation() const {
  return display_ ? display_->GetRotation() : 0;
}
void BoardView::SetRotation(int milli) {
  if (display_) display_->SetRotation(milli);
}
void BoardView::UpdateCamera(std::uint32_t flags) {
  if (display_) display_->UpdateCamera(flags);
}
void BoardView::SetBackground(const QImage* image, int kind, const std::string& path,
                              const std::uint32_t gradient[2]) {
  // A null image clears the picture, while a null gradient further down keeps the colours already
  // stored.
  background_ = image != nullptr ? *image : QImage();
  backgroundKind_ = kind;
  backgroundPath_ = path;
  if (gradient != nullptr) {
    backgroundGradient_[0] = gradient[0];
    backgroundGradient_[1] = gradient[1];
  }
  if (display_) display_->OnBackgroundChanged();
  if (window_ != nullptr) window_->update();
}

void BoardView::FigureLiftReaction(int square) {
  if (display_) display_->SelectFigure(square);
}

void BoardView::AnimateHand(int action, int step, int square) {
  if (display_ && display_->HasAnimatedFigures()) display_->AnimateHand(action, step, square);
}

void BoardView::ShowMouseHand(bool on) {
  if (!display_) return;
  // The wish is kept even if this board has no hand, so that SelectBoardSet can apply it to the
  // next display.
  handWanted_ = on;
  const bool hand = display_->HasAnimatedFigures() && display_->HasHand();
  // The hand is drawn only while the pointer is over the board; the
  // pointer's own shape is blank meanwhile.
  const bool drawn = hand && on && pointerInside_;
  if (window_ != nullptr) {
    // The shape is reset only if it is the blank one, so a cursor set for another purpose is left
    // alone.
    if (drawn)
      window_->setCursor(Qt::BlankCursor);
    else if (window_->cursor().shape() == Qt::BlankCursor)
      window_->unsetCursor();
  }
  if (!hand) return;
  if (drawn && window_ != nullptr) {
    // The hand is given the pointer's present place before it is shown, so that it does not appear
    // where it was last.
    const QPoint at = window_->mapFromGlobal(QCursor::pos());
    display_->OnMouseMove(at.x(), at.y());
    display_->UpdateCamera(0xFFFFFF);
    display_->Invalidate();
  }
  display_->SetHandShown(drawn);
}

int BoardView::HandMode() const {
  return display_ && display_->HasAnimatedFigures() ? display_->HandMode() : 0;
}

void BoardView::FiguresToRest() {
  if (display_) display_->ClearGameOver();
}

void BoardView::FiguresReactToLastMove() {
  if (display_) display_->ReactToCapture();
}

void BoardView::FiguresReactToResult(int outcome, int whiteKind, int blackKind) {
  if (display_) display_->SetGameResult(outcome, whiteKind, blackKind);
}

void BoardView::CameraKey(int key, bool down) {
  if (display_) display_->CameraKey(key, down);
}

void BoardView::Paint(QPainter& painter) {
  if (display_) display_->Paint(painter);
  // Drawn after the board, so it lies on top, and centred: a picture 300 wide in a view 800 wide
  // starts 250 from the left edge.
  if (!shownBitmap_.isNull()) {
    const QRect view = ViewRect();
    painter.drawImage(view.left() + (view.width() - shownBitmap_.width()) / 2,
                      view.top() + (view.height() - shownBitmap_.height()) / 2, shownBitmap_);
  }
}

void BoardView::ShowBitmap(const QImage* picture) {
  shownBitmap_ = picture != nullptr ? *picture : QImage();
  if (display_) display_->OnOverlayBitmap(picture, picture != nullptr);
  if (window_ != nullptr) window_->update();
}
bool BoardView::HasAnimatedFigures() const {
  return display_ && display_->HasAnimatedFigures();
}

// --- drags and picking ---

bool BoardView::BeginPanDrag(int x, int y) {
  // The display may refuse the drag; the mode and the engine's pause are then left as they were.
  if (!display_ || !display_->DragPan(x, y, true)) return false;
  // Engine answers wait while the camera is dragged. The former state is saved so that EndDrag
  // brings back a pause that was already on. A second camera drag needs an EndDrag first, or the
  // saved value would be this drag's own pause.
  savedAnswerPause_ = SetEngineAnswerPause(true);
  dragMode_ = kDragPan;
  lastDragX_ = x;
  lastDragY_ = y;
  return true;
}

bool BoardView::BeginZoomDrag(int x, int y) {
  if (!display_ || !display_->DragZoom(x, y, true)) return false;
  savedAnswerPause_ = SetEngineAnswerPause(true);
  dragMode_ = kDragZoom;
  lastDragX_ = x;
  lastDragY_ = y;
  return true;
}

bool BoardView::BeginRotateDrag(int x, int y) {
  if (!display_ || !display_->DragRotate(x, y, true)) return false;
  savedAnswerPause_ = SetEngineAnswerPause(true);
  dragMode_ = kDragRotate;
  lastDragX_ = x;
  lastDragY_ = y;
  // Each rotate drag starts with its one flip still to be taken.
  flippedThisDrag_ = false;
  return true;
}

// Says whether the board may be flipped now: once in a rotate drag, and without limit outside one.
bool BoardView::TakeDragFlip() {
  if (dragMode_ == kDragRotate) {
    if (flippedThisDrag_) return false;
    flippedThisDrag_ = true;
  }
  return true;
}

void BoardView::BeginPieceDrag(int x, int y, int piece, int square) {
  if (!display_ || !display_->DragPiece(x, y, piece)) return;
  // ContinueDrag passes this piece to the display at each step. The square's record is not
  // changed, and engine answers are not paused as in the camera drags.
  heldPiece_ = piece;
  heldSquare_ = square;
  dragMode_ = kDragPiece;
  display_->DragPiece(x, y, piece);
}

void BoardView::ContinueDrag(int x, int y) {
  if (!display_) return;
  switch (dragMode_) {
    case kDragPan:
      display_->DragPan(x, y, false);
      break;
    case kDragZoom:
      display_->DragZoom(x, y, false);
      break;
    case kDragRotate:
      display_->DragRotate(x, y, false);
      break;
    case kDragPiece:
      display_->DragPiece(x, y, heldPiece_);
      break;
    default:
      break;
  }
  lastDragX_ = x;
  lastDragY_ = y;
}

void BoardView::EndDrag() {
  if (!display_) return;
  if (IsCameraDragging()) SetEngineAnswerPause(savedAnswerPause_);
  if (dragMode_ == kDragPiece) {
    // The point -1, -1 with piece 255 ends the drag on the display. No piece changes its square
    // here.
    display_->DragPiece(-1, -1, 255);
    heldPiece_ = 255;
    heldSquare_ = 255;
  }
  dragMode_ = kDragNone;
}

void BoardView::CancelPieceDrag() {
  // Goes the same way as a lost mouse capture, so without a window there is nothing to cancel.
  if (window_ != nullptr) window_->OnCaptureLost();
}

int BoardView::SquareAtPoint(int x, int y, bool exact) const {
  // Without a display an exact query says 255, no square, while an inexact one still gets a
  // square, 0.
  if (!display_) return exact ? 255 : 0;
  return display_->BoardSquareAtPoint(x, y, exact);
}

int BoardView::PickSquare(int x, int y, int* square) {
  // Written first, so the caller has a defined value on the early return as well.
  if (square != nullptr) *square = 255;
  // In rooms 14 and 8 no square can be picked; the answer is the same as without a running
  // display.
  if (roomId_ == 14 || roomId_ == 8 || !display_ || !display_->IsActive()) return 255;
  return display_->PickSquare(x, y, square);
}

bool BoardView::IsBeyondBoardCorner(int x, int y) const {
  return display_ && display_->IsBeyondBoardCorner(x, y);
}

void BoardView::SetCursor(int kind) {
  if (window_ != nullptr) window_->SetCursorKind(kind);
}

int BoardView::CursorKind() const {
  return window_ != nullptr ? window_->CursorKind() : 0;
}

void BoardView::UpdateCursor(bool holding) {
  // Without a display the middle distance is assumed, which gives the medium hand.
  const int distance = display_ ? display_->DistanceClass() : 1;
  const int open = distance == 0   ? kCursorSmallHand
                   : distance == 2 ? kCursorLargeHand
                                   : kCursorMediumHand;
  // Each holding shape must directly follow its open shape among the cursor kinds, since it is
  // reached by adding 1.
  SetCursor(holding ? open + 1 : open);
}

void BoardView::OnMouseMove(int x, int y) {
  if (display_) display_->OnMouseMove(x, y);
}

}  // namespace qv
