// The coach overlays of the board view: the teach-mode settings the coach
// panel edits, and the arrows, highlights and ghosts they ask for, drawn from
// the annotator's lists. Overlays are never kept: every position change,
// lifted piece and hover draws them again from the settings.
#include <QCursor>

#include "board/annotator_lists.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "board/teach_overlay_redraw.h"
#include "chess/variants.h"
#include "game/engine/mentor_tasks.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "platform/gui_thread.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"

namespace qv {
namespace {

// The GUI thread's alone (checked in the check build).
AnnotatorLists& OverlayLists() {
  QV_ASSERT_GUI_THREAD();
  // Built on the first call and kept from then on. An entry may be empty, so the drawing methods
  // below test theirs before they call it.
  static AnnotatorLists lists;
  return lists;
}

// Teach-mode fields.
constexpr std::size_t kAllLegalField = 0;
// Fields 0 to 4 are switches: zero is off, and ApplyTeachModeCommand writes only 0 or 1 to them.
constexpr std::size_t kCaptureField = 1;
constexpr std::size_t kPinField = 2;
constexpr std::size_t kSkewerField = 3;
constexpr std::size_t kCheckField = 4;
// The pieces, locations and hints fields hold the number of the command last chosen in their
// group, so they are compared with command constants and not tested as flags.
constexpr std::size_t kPiecesField = 5;
constexpr std::size_t kLocationsField = 6;
constexpr std::size_t kHintsField = 7;
constexpr std::size_t kOppositeField = 8;

// IsRated accepts either bit, so a game with a binding clock alone falls under the rated game's
// limits on help.
constexpr std::uint32_t kRatedFlags = kBindingClock | kRatedGame;
constexpr std::uint32_t kLegalMoveArrowStyle = ArrowStyle(1, kArrowOrdinary);

template <typename F>
bool Ask(const F& function) {
  // An empty entry answers false, so without an online service the tests below behave as not
  // connected.
  return function && function();
}

bool NetworkConnected() {
  return Ask(TheRoomCommandServices().onlineConnected);
}
// Connected, but no game of the session is being played.
bool NetworkIdle() {
  return NetworkConnected() && !Ask(TheRoomCommandServices().onlineGameInProgress);
}
bool OnlineGameFlag() {
  return NetworkConnected() && Ask(CurrentVariantServices().isOnlineGame);
}

// The game has ended and its cursor stands on the last move.
bool OverAtItsEnd(GameRecord* game) {
  // Both halves are needed: a finished game of 40 plies browsed back to ply 30 still gets overlays
  // and loses them at ply 40.
  return game->IsGameOver() && MoveCount(game) == CurrentPly(game);
}

bool IsRated(const GameRecord* game) {
  return (game->flags & kRatedFlags) != 0;
}
bool IsCorrespondence(const GameRecord* game) {
  return (game->flags & kCorrespondenceGame) != 0;
}

// Drops the codes from the first one of colour letter G (the recaptures) on.
void CutAtFirstRecapture(std::string& codes) {
  // The text is a run of five-character codes, each beginning with its colour letter. If the
  // second code begins with G, i is 5 and only the first code stays; a tail shorter than five
  // characters is not looked at.
  for (std::size_t i = 0; i + 5 <= codes.size(); i += 5)
    if (codes[i] == 'G') {
      codes.resize(i);
      return;
    }
}

}  // namespace

AnnotatorLists& TheAnnotatorLists() {
  return OverlayLists();
}

// Walks the entries one by one; an entry added to AnnotatorLists is not visited until it has a
// line here.
void VisitSlots(const AnnotatorLists& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, pinArrows);
  QV_VISIT_SLOT(visit, table, skewerArrows);
  QV_VISIT_SLOT(visit, table, captureArrows);
  QV_VISIT_SLOT(visit, table, checkArrows);
  QV_VISIT_SLOT(visit, table, passedPawns);
  QV_VISIT_SLOT(visit, table, isolatedPawns);
  QV_VISIT_SLOT(visit, table, dangerSquares);
  QV_VISIT_SLOT(visit, table, safeSquares);
  QV_VISIT_SLOT(visit, table, legalDestinations);
  QV_VISIT_SLOT(visit, table, farthestPerDirection);
  QV_VISIT_SLOT(visit, table, selectionMoveMarks);
}

// Edits the settings and removes what a group switched off had drawn, but draws nothing new: that
// waits for UpdateTeachModeOverlays or ShowSelectionMoves. Answers 1 for a coach command and 0 for
// any other number.
int BoardView::ApplyTeachModeCommand(int command) {
  TeachModeSettings& mode = options_.teachMode;
  auto toggle = [&mode](std::size_t field) { mode[field] = mode[field] != 0 ? 0 : 1; };
  switch (command) {
    case kCoachClearArrows:
      ClearArrows();
      return 1;
    case kCoachAllLegalMoves:
      toggle(kAllLegalField);
      return 1;
    case kCoachCaptureMoves:
      toggle(kCaptureField);
      return 1;
    case kCoachPinMoves:
      toggle(kPinField);
      return 1;
    case kCoachSkewerMoves:
      toggle(kSkewerField);
      return 1;
    case kCoachCheckMoves:
      toggle(kCheckField);
      return 1;
    case kCoachPiecesOff:
    case kCoachIsolatedPawns:
    case kCoachPassedPawns:
      // Storing the command makes the choices exclude each other: passed pawns replaces isolated
      // pawns. The off choice removes the ghosts itself, because a redraw without clearFirst
      // removes nothing.
      mode[kPiecesField] = command;
      if (command == kCoachPiecesOff) RemoveAllGhosts();
      return 1;
    case kCoachLocationsOff:
    case kCoachLegalMoves:
    case kCoachDangerZones:
    case kCoachSafeZones:
    case kCoachBoardCoverage:
      // kCoachLegalMoves shares this field but draws nothing in UpdateTeachModeOverlays;
      // ShowPieceMoves and ShowSelectionMoves look for it when they get a piece.
      mode[kLocationsField] = command;
      if (command == kCoachLocationsOff) ClearHighlights();
      return 1;
    case kCoachHintsOff:
    case kCoachOpeningMoves:
      mode[kHintsField] = command;
      if (command == kCoachHintsOff) ClearCoachHighlights();
      return 1;
    case kCoachForWhite:
    case kCoachForBlack:
      mode[kOppositeField] = command == kCoachForBlack ? 1 : 0;
      return 1;
    default:
      return 0;
  }
}

void BoardView::ToggleTeachModeOpposite() {
  int& opposite = options_.teachMode[kOppositeField];
  opposite = opposite != 0 ? 0 : 1;
}

void BoardView::SetTeachMode(const TeachModeSettings& values) {
  options_.teachMode = values;
  // Arrows come from several fields and do not tell which one drew them, so they go whatever the
  // new values are. Ghosts and highlights go only when their group is off.
  ClearArrows();
  if (values[kPiecesField] == kCoachPiecesOff) RemoveAllGhosts();
  if (values[kLocationsField] == kCoachLocationsOff) ClearHighlights();
  if (values[kHintsField] == kCoachHintsOff) ClearCoachHighlights();
}

void BoardView::ClearOverlayHighlights() {
  // The mask also drops the marks of the last move, so a caller that wants them must call
  // ShowLastMove after this. The records change even when there is no display to tell.
  for (BoardSquare& r : squares_)
    r.highlight &= kHighlightEmphasis | kHighlightHint;
  if (display_) display_->OnHighlightChanged();
}

void BoardView::UpdateTeachModeOverlays(const Board88* position, const Board88* /*reserved*/,
                                        int clearFirst) {
  // Lessons and the library teach with the board themselves.
  if (roomId_ == kRoomKidsAcademy || roomId_ == kRoomAcademy || roomId_ == kRoomLibrary) return;
  // Clearing comes before the tests below, so that a game which gets no help still loses the
  // overlays drawn earlier.
  if (clearFirst != 0) {
    ClearOverlayHighlights();
    RemoveAllGhosts();
    ClearArrows();
  }
  GameRecord* game = CurrentGame();
  if (game == nullptr || position == nullptr || OverAtItsEnd(game)) return;
  // While connected with no session game running, only a correspondence game gets overlays.
  if (NetworkIdle() && !IsCorrespondence(game)) return;
  if ((game->flags & kPlainGame) != 0 && roomId_ == kRoomTournament) return;
  const TeachModeSettings& mode = options_.teachMode;
  // A rated game gets no help beyond the opening-move hints, and none at all
  // in the online room.
  if (IsRated(game) && CurrentVariantType() != kKriegspiel) {
    const bool networkGame = OnlineGameFlag() || IsCorrespondence(game);
    if (!networkGame && roomId_ == kRoomOnline) return;
    if (mode[kHintsField] == kCoachOpeningMoves) CollectBookMoveArrows();
    if (!networkGame) return;
  }
  // The side the coach looks for. ShowTacticalMoves turns it round for pins and skewers, and the
  // pawn ghosts take no notice of it.
  const int colour = mode[kOppositeField] != 0 ? kBlack : kWhite;
  if (mode[kCheckField] != 0) ShowTacticalMoves(kCoachCheckMoves, position, colour);
  if (mode[kSkewerField] != 0) ShowTacticalMoves(kCoachSkewerMoves, position, colour);
  if (mode[kPinField] != 0) ShowTacticalMoves(kCoachPinMoves, position, colour);
  if (mode[kCaptureField] != 0) ShowTacticalMoves(kCoachCaptureMoves, position, colour);
  if (mode[kAllLegalField] != 0) ShowAllLegalMoves(position, colour);
  const int pieces = mode[kPiecesField];
  if (pieces == kCoachIsolatedPawns || pieces == kCoachPassedPawns)
    ShowPawnStructure(pieces, position, colour);
  const int locations = mode[kLocationsField];
  if (locations == kCoachDangerZones || locations == kCoachSafeZones ||
      locations == kCoachBoardCoverage)
    ShowCoverage(locations, position, colour);
  if (mode[kHintsField] == kCoachOpeningMoves) CollectBookMoveArrows();
}

// Chooses a list writer and a side, has the writer put arrow codes into a text and passes the text
// to AddArrowsFromText. An unknown kind or a null position draws nothing.
void BoardView::ShowTacticalMoves(int kind, const Board88* position, int colour) {
  if (position == nullptr) return;
  const AnnotatorLists& lists = TheAnnotatorLists();
  const AnnotatorLists::SideArrows* writer = nullptr;
  // With White as the colour, captures and checks are asked for White, but pins and skewers for
  // Black.
  int side = colour;
  switch (kind) {
    case kCoachPinMoves:
      // Pins and skewers are shown as the other side suffers them.
      writer = &lists.pinArrows;
      side = OtherSide(colour);
      break;
    case kCoachSkewerMoves:
      writer = &lists.skewerArrows;
      side = OtherSide(colour);
      break;
    case kCoachCaptureMoves:
      writer = &lists.captureArrows;
      break;
    case kCoachCheckMoves:
      writer = &lists.checkArrows;
      break;
    default:
      return;
  }
  // Calling an empty std::function throws, so an entry that is not filled in ends the method here.
  if (!*writer) return;
  std::string codes;
  (*writer)(*position, side, codes);
  // A Kriegspiel player off the online service must not learn what would
  // take back.
  if (NetworkConnected() && !OnlineGameFlag() && CurrentVariantType() == kKriegspiel)
    CutAtFirstRecapture(codes);
  AddArrowsFromText(codes);
}

void BoardView::ShowAllLegalMoves(const Board88* position, int colour) {
  if (position == nullptr || options_.teachMode[kAllLegalField] == 0) return;
  for (int row = 0; row < 8; ++row)
    for (int file = 0; file < 8; ++file) {
      // Squares are numbered row * 16 + file: row 3, file 4 is 52. The numbers 8 to 15 after each
      // row's start are no squares, which is why two loops are used instead of one count.
      const int square = row * 16 + file;
      const int piece = (*position)[square];
      // ShowPieceMoves gets force 1 here. With 0 it would clear the arrows for each piece, and
      // only those of the last piece would remain.
      if (piece != 0 && ColourOf(piece) == colour)
        ShowPieceMoves(piece, square, position, colour, 1);
    }
}

void BoardView::ShowPieceMoves(int piece, int square, const Board88* position, int colour,
                               int force) {
  // Without force the call answers to the legal-moves setting alone and replaces the arrows shown;
  // with force it adds to them.
  if (force == 0) {
    if (options_.teachMode[kLocationsField] != kCoachLegalMoves) return;
    ClearArrows();
  }
  if (piece == 255) {
    ClearArrows();
    return;
  }
  const AnnotatorLists& lists = TheAnnotatorLists();
  if (position == nullptr || !OnBoard(square) || !lists.legalDestinations) return;
  std::string targets;
  lists.legalDestinations(*position, colour, square, targets);
  // One arrow per direction, as long as it goes; a knight shows every jump.
  if (KindOf(piece) != kKnight && lists.farthestPerDirection) {
    // A second string is needed because the callback reads targets while it writes the result. A
    // rook with seven free squares ahead in one direction gets one arrow to the last of them.
    std::string farthest;
    lists.farthestPerDirection(square, targets, farthest);
    targets = std::move(farthest);
  }
  AddArrowsFromSquare(square, targets, kLegalMoveArrowStyle);
}

void BoardView::ShowPawnStructure(int piecesCommand, const Board88* position, int /*colour*/) {
  if (position == nullptr) return;
  const AnnotatorLists& lists = TheAnnotatorLists();
  const AnnotatorLists::Squares* writer = piecesCommand == kCoachPassedPawns ? &lists.passedPawns
                                          : piecesCommand == kCoachIsolatedPawns
                                              ? &lists.isolatedPawns
                                              : nullptr;
  if (writer == nullptr || !*writer) return;
  std::string squares;
  (*writer)(*position, squares);
  // Each listed pawn shows as its own translucent ghost.
  SetGhostsFromText(255, squares);
}

void BoardView::ShowCoverage(int locationsCommand, const Board88* position, int colour) {
  if (position == nullptr) return;
  const AnnotatorLists& lists = TheAnnotatorLists();
  // Board coverage is both zones together, so its command makes danger and safe true.
  const bool danger =
      locationsCommand == kCoachDangerZones || locationsCommand == kCoachBoardCoverage;
  const bool safe = locationsCommand == kCoachSafeZones || locationsCommand == kCoachBoardCoverage;
  std::string squares;
  if (danger && lists.dangerSquares) {
    lists.dangerSquares(*position, colour, squares);
    HighlightSquares(squares, kHighlightDanger);
  }
  if (safe && lists.safeSquares) {
    // The string still holds the danger squares; left in, they could be highlighted as safe too.
    squares.clear();
    lists.safeSquares(*position, colour, squares);
    HighlightSquares(squares, kHighlightSafe);
  }
}

void BoardView::ShowSelectionMoves(int piece, int square, const Board88* position, int /*reserved*/,
                                   int force) {
  // Both kinds of overlay are cleared here because the call of UpdateTeachModeOverlays further
  // down passes clearFirst 0 and only adds.
  if (force == 0) {
    if (options_.teachMode[kLocationsField] != kCoachLegalMoves) return;
    ClearOverlayHighlights();
    ClearArrows();
  }
  if (NetworkIdle()) return;
  GameRecord* game = CurrentGame();
  // A rated game outside the online service gets no marks for the selected piece, only what
  // UpdateTeachModeOverlays allows it.
  if (game != nullptr && IsRated(game) && !OnlineGameFlag()) {
    UpdateTeachModeOverlays(position, nullptr, 0);
    return;
  }
  const AnnotatorLists& lists = TheAnnotatorLists();
  if (piece != 255 && OnBoard(square) && position != nullptr && lists.selectionMoveMarks &&
      !(game != nullptr && OverAtItsEnd(game))) {
    const int colour = options_.teachMode[kOppositeField] != 0 ? kBlack : kWhite;
    std::string safe, danger;
    lists.selectionMoveMarks(*position, colour, square, safe, danger);
    HighlightSquares(safe, kHighlightSafe);
    HighlightSquares(danger, kHighlightDanger);
  }
  if (force == 0) UpdateTeachModeOverlays(position, nullptr, 0);
  const BoardView* current = CurrentBoardView();
  // While the current view holds a piece the last move is not marked. The side passed is the one
  // not to move, since it made that move.
  if ((current == nullptr || current->HeldPiece() == 255) && game != nullptr)
    ShowLastMove(CurrentMove(game), OtherSide(game->sideToMove), options_.highlightMoves);
}

void RedrawTeachOverlays(BoardView* view, GameRecord* game) {
  if (view == nullptr || game == nullptr) return;
  // The order matters: this call clears the highlights first, so the last move must be marked
  // after it.
  view->UpdateTeachModeOverlays(&game->board, nullptr, 1);
  view->ShowLastMove(CurrentMove(game), OtherSide(game->sideToMove),
                     view->Options()->highlightMoves);
}

void RedrawTeachOverlaysForHeldPiece(BoardView* view, GameRecord* game) {
  if (view == nullptr) return;
  if (game != nullptr) {
    const int from = view->HeldPieceSquare();
    const int held = view->HeldPiece();
    if (held == 255 || !OnBoard(from)) {
      RedrawTeachOverlays(view, game);
    } else {
      // A lifted piece: the overlays of the position its move would make.
      BoardWindow* window = view->Window();
      const QPoint at = window != nullptr ? window->mapFromGlobal(QCursor::pos()) : QPoint();
      // Without a window there is no pointer position to use; 255 then stands for no target, and
      // the overlays show the position as it is.
      const int to = window != nullptr ? view->SquareAtPoint(at.x(), at.y(), true) : 255;
      int marksAt = to;
      const Board88* shown = &game->board;
      // Declared out here because shown may point to it until ShowSelectionMoves has run.
      Board88 after;
      bool markFrom = false;
      if (IsHumanToMove(game) && OnBoard(to) && to != from) {
        MoveRecord move;
        move.from = static_cast<std::uint8_t>(from);
        move.to = static_cast<std::uint8_t>(to);
        CompleteMoveFlags(game->board, game->sideToMove, &move, 1);
        // The piece cannot go to the square under the pointer, so the overlays stay with the
        // present position and the marks start from the square it was lifted from.
        if (move.flags == kMoveNotFound || (move.flags & kMoveIllegal) != 0) {
          view->UpdateTeachModeOverlays(&game->board, nullptr, 1);
          marksAt = from;
        } else {
          // The move is made on a copy; the game's own board must not change while the piece is
          // only held.
          after = game->board;
          MakeMove(move, after);
          shown = &after;
          view->UpdateTeachModeOverlays(&after, (move.flags & 0x80) != 0 ? &game->board : nullptr,
                                        1);
        }
        markFrom = view->EventHandler() == nullptr;
      } else {
        view->UpdateTeachModeOverlays(&game->board, nullptr, 1);
      }
      // The lifted piece's moves from where it would stand, in the position
      // it would make there.
      view->ShowSelectionMoves(held, marksAt, shown, game->sideToMove, 0);
      ShowBookMoveArrows(from, true);
      // Set last and added to the bits already there, because ShowSelectionMoves may clear the
      // highlights.
      if (markFrom) view->SetHighlight(from, view->HighlightAt(from) | kHighlightFrom);
    }
  }
  view->Refresh();
}

}  // namespace qv
