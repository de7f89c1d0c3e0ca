/*
 * Joins the mini-games' rules to the board view. RoomMiniGameBoard passes each call on to a
 * room_view function and does nothing, or answers 0, when it has no view, so the rules need not
 * test for one. ResetActivity wraps a view in such a board for the rules' reset, and
 * PostToMainThread queues work for the application's thread.
 */
#include "minigames/ui/room_board.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "minigames/mini_game.h"
#include "minigames/ui/board_view_calls.h"

namespace qv {
namespace {

// Vezu De Zavor keeps its fruit as black men; the board shows only the fruit.
bool FruitAsMarks() {
  // Asked anew at each call, so the game type must be set before a position or a piece is shown.
  return CurrentMiniGameType() == kMiniGameVezuDeZavor;
}

}  // namespace

void RoomMiniGameBoard::SetMarkA(int square, int value) {
  // The three mark setters share one function; only the letter tells the kinds apart.
  if (view_ != nullptr) room_view::SetMark(*view_, 'A', square, value);
}
void RoomMiniGameBoard::SetMarkB(int square, int value) {
  if (view_ != nullptr) room_view::SetMark(*view_, 'B', square, value);
}
void RoomMiniGameBoard::SetMarkC(int square, int value) {
  if (view_ != nullptr) room_view::SetMark(*view_, 'C', square, value);
}
void RoomMiniGameBoard::SetSquareLabel(int square, const std::string& text) {
  if (view_ != nullptr) room_view::SetLabel(*view_, square, text);
}
void RoomMiniGameBoard::ClearSquareLabels() {
  if (view_ != nullptr) room_view::ClearLabels(*view_);
}
void RoomMiniGameBoard::AddArrow(int from, int to, int colour, bool knight) {
  if (view_ != nullptr) room_view::AddArrow(*view_, from, to, colour, knight);
}
void RoomMiniGameBoard::ClearArrows() {
  if (view_ != nullptr) room_view::ClearArrows(*view_);
}
void RoomMiniGameBoard::Highlight(int square, int mask) {
  // The cast keeps the bits of the mask: -1 becomes 0xFFFFFFFF.
  if (view_ != nullptr) room_view::AddHighlight(*view_, square, static_cast<std::uint32_t>(mask));
}
void RoomMiniGameBoard::ClearHighlights() {
  if (view_ != nullptr) room_view::ClearHighlights(*view_);
}
void RoomMiniGameBoard::TransferPiece(int from, int to) {
  if (view_ != nullptr) room_view::TransferPiece(*view_, from, to);
}
void RoomMiniGameBoard::SetPiece(int square, int piece) {
  // Uses the same flag as SetPosition, so a single piece looks as it does in a whole position.
  if (view_ != nullptr) room_view::SetPiece(*view_, square, piece, FruitAsMarks());
}
void RoomMiniGameBoard::RemovePiece(int square) {
  if (view_ != nullptr) room_view::RemovePiece(*view_, square);
}
void RoomMiniGameBoard::MovePieceAnimated(int from, int to) {
  if (view_ != nullptr) room_view::MovePieceAnimated(*view_, from, to);
}
int RoomMiniGameBoard::PieceShown(int square) const {
  return view_ != nullptr ? room_view::PieceShown(*view_, square) : 0;
}
void RoomMiniGameBoard::SetPosition(const Board88& board) {
  if (view_ != nullptr) room_view::SetPosition(*view_, board, FruitAsMarks());
}
void RoomMiniGameBoard::Refresh() {
  if (view_ != nullptr) room_view::Refresh(*view_);
}
void RoomMiniGameBoard::TintPieceRed(int square, bool on) {
  if (view_ != nullptr) room_view::TintRed(*view_, square, on);
}
void RoomMiniGameBoard::TintPieceByKind(int square, bool on) {
  if (view_ != nullptr) room_view::TintByKind(*view_, square, on);
}

namespace room_view {

void ResetActivity(BoardView* view, GameRecord* game) {
  // The board lives only for this call. Without a view the reset gets a null board but still the
  // game.
  RoomMiniGameBoard board(view);
  ResetMiniGameActivity(view != nullptr ? &board : nullptr, game);
}

}  // namespace room_view

void PostToMainThread(std::function<void()> task) {
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object, or with an empty task, the work is dropped and the caller is
  // not told.
  if (app == nullptr || !task) return;
  // Queued even when called on the main thread: the task runs later from the event loop, so
  // whatever it refers to must live until then.
  QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

}  // namespace qv
