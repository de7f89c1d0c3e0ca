// The board of a room: 64 square records (piece, ghost, highlight mask,
// label, marks, figures), up to 100 arrows, the board options, the set in use,
// the drag state, the installed event handler and the display that draws it
// all. Operations take Board88 squares; an off-board square is ignored.
// Main thread only.
#pragma once

#include <QImage>
#include <QRect>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "app/common_utils.h"
#include "app/settings.h"
#include "board/display_board.h"
#include "chess/board.h"
#include "gui/skin/board_set_catalogue.h"

class QWidget;

namespace qv {

class BoardWindow;
struct GameRecord;

struct BoardSquare {
  std::uint8_t piece = 255;
  std::uint8_t ghost = 255;
  std::uint32_t highlight = 0;
  std::string label;  // a value: copying a record copies its text
  std::int32_t markA = 0;
  std::int32_t markB = 0;
  std::int32_t markC = 0;
  PieceFigure* pieceFigure = nullptr;  // owned by the display
  PieceFigure* ghostFigure = nullptr;
  std::uint8_t ghostShown = 0;
  std::uint8_t tint = 0;  // kTintNone, kTintRed or kTintByKind; goes with the figure
};

// A figure's colouring: red (a piece in danger in a mini-game) or one colour
// for each kind of piece.
inline constexpr std::uint8_t kTintNone = 0;
inline constexpr std::uint8_t kTintRed = 1;
inline constexpr std::uint8_t kTintByKind = 2;

// Highlight bits.
inline constexpr std::uint32_t kHighlightDanger = 0x02;
inline constexpr std::uint32_t kHighlightSafe = 0x04;
inline constexpr std::uint32_t kHighlightFrom = 0x08;
inline constexpr std::uint32_t kHighlightEmphasis = 0x10;
inline constexpr std::uint32_t kHighlightTo = 0x20;
inline constexpr std::uint32_t kHighlightBookClasses = 0x3C0;
inline constexpr std::uint32_t kHighlightHint = 0x400;

struct BoardArrow {
  std::uint8_t inUse = 0;
  std::uint8_t temporary = 0;
  std::uint8_t spare[2] = {};
  std::uint32_t style = 0;  // low byte colour code, second byte kind
  std::uint8_t from = 0;
  std::uint8_t to = 0;
  std::uint8_t knightJump = 0;
  std::uint8_t spare2 = 0;

  int Colour() const { return static_cast<int>(style & 0xFF); }
  int Kind() const { return static_cast<int>((style >> 8) & 0xFF); }
};
static_assert(sizeof(BoardArrow) == 12);

inline constexpr int kMaxArrows = 100;
struct ArrowTable {
  std::int32_t count = 0;
  BoardArrow slots[kMaxArrows] = {};
};
static_assert(sizeof(ArrowTable) == 1204);

inline constexpr int kArrowOrdinary = 0;
inline constexpr int kArrowLastMove = 1;
constexpr std::uint32_t ArrowStyle(int colour, int kind) {
  return static_cast<std::uint32_t>(colour & 0xFF) | (static_cast<std::uint32_t>(kind & 0xFF) << 8);
}
// The colour code of an arrow letter (A..Y, either case; others 3).
int ArrowColourOfLetter(char letter);

// The callback that lets an editor, drill or game mode take over the board's
// input: (window, event, wParam, lParam, data); 1 or 2 means taken.
using BoardEventHandler = int (*)(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                                  std::intptr_t lParam, std::intptr_t data);
// An entered move offered to the handler before it is played; wParam and
// lParam are 0, the move and its game are read with BoardMoveOf.
inline constexpr std::uint32_t WM_QV_BOARDMOVE = 0x8001;
// WM_QV_GAMECHANGED (0x8103) reaches the handler with the game event code in
// wParam and lParam 0; the game is read with GameChangedGame.

// What a board event carries besides its code and integers.
struct BoardEventPayload {
  const MoveRecord* move = nullptr;  // WM_QV_BOARDMOVE
  GameRecord* game = nullptr;        // WM_QV_BOARDMOVE, WM_QV_GAMECHANGED
};
// Calls the handler with the event, its payload readable for the length of
// the call (GUI thread only).
int CallBoardEventHandler(BoardEventHandler handler, BoardWindow* window, std::uint32_t event,
                          std::uintptr_t wParam, std::intptr_t lParam,
                          const BoardEventPayload& payload, std::intptr_t data);
// In a handler called for WM_QV_BOARDMOVE: the entered move and its game;
// an empty payload for any other event or outside the call.
BoardEventPayload BoardMoveOf(std::uint32_t event);
// In a handler called for WM_QV_GAMECHANGED: the game; null otherwise.
GameRecord* GameChangedGame(std::uint32_t event);
// A handler's own object named by its data word. The word is a number the
// view hands out for the owner while this record lives, never the owner's
// address; the handler reads its owner back with BoardHandlerOwnerOf<T>,
// which answers null for a word handed out for another type, a word whose
// record is gone, and any other number. GUI thread only.
class BoardHandlerOwnerWord {
 public:
  template <class T>
  explicit BoardHandlerOwnerWord(T* owner) : word_(Register(owner, typeid(T))) {}
  ~BoardHandlerOwnerWord();
  BoardHandlerOwnerWord(const BoardHandlerOwnerWord&) = delete;
  BoardHandlerOwnerWord& operator=(const BoardHandlerOwnerWord&) = delete;
  // The data word to install with the handler.
  std::intptr_t Word() const { return word_; }

 private:
  static std::intptr_t Register(void* owner, const std::type_info& type);
  std::intptr_t word_;
};
void* BoardHandlerOwnerAddress(std::intptr_t data, const std::type_info& type);
template <class T>
T* BoardHandlerOwnerOf(std::intptr_t data) {
  return static_cast<T*>(BoardHandlerOwnerAddress(data, typeid(T)));
}

// Mouse events handed to the handler.
inline constexpr std::uint32_t kBoardLButtonDown = 0x0201;
inline constexpr std::uint32_t kBoardLButtonUp = 0x0202;
inline constexpr std::uint32_t kBoardRButtonDown = 0x0204;
inline constexpr std::uint32_t kBoardRButtonUp = 0x0205;
inline constexpr std::uint32_t kBoardMouseMove = 0x0200;

// Drag modes.
inline constexpr int kDragNone = 0;
inline constexpr int kDragPan = 1;
inline constexpr int kDragZoom = 2;
inline constexpr int kDragRotate = 3;
inline constexpr int kDragPiece = 4;

int PieceKindToMarkCode(int piece);

class BoardView {
 public:
  // createWindow false: a view without a window (tools and tests).
  explicit BoardView(int roomId, bool createWindow = true);
  ~BoardView();
  BoardView(const BoardView&) = delete;
  BoardView& operator=(const BoardView&) = delete;

  // Lifetime, window and handler.
  void Destroy();
  void RecreateWindow();
  int RoomId() const { return roomId_; }
  BoardWindow* Window() const { return window_; }
  void SetParentWindow(QWidget* parent);
  void Show();
  void Hide();
  void Activate() { active_ = true; }
  void Deactivate() { active_ = false; }
  bool IsActive() const { return active_; }
  BoardEventHandler SetEventHandler(BoardEventHandler handler, std::intptr_t data);
  BoardEventHandler EventHandler() const { return handler_; }
  std::intptr_t EventHandlerData() const { return handlerData_; }
  void Refresh();
  BoardOptions* Options() { return &options_; }
  bool Blindfold() const { return blindfold_; }
  void SetBlindfold(bool on) { blindfold_ = on; }
  std::array<BoardSquare, 64>& Squares() { return squares_; }
  const std::array<BoardSquare, 64>& Squares() const { return squares_; }
  ArrowTable* Arrows() { return &arrows_; }
  const ArrowTable* Arrows() const { return &arrows_; }
  void SetSideToMove(int side) { sideToMove_ = static_cast<std::uint8_t>(side); }
  int SideToMove() const { return sideToMove_; }

  // Pieces and ghosts.
  int PieceAt(int square) const;
  int DisplayedPieceAt(int square) const;
  PieceFigure* PieceObjectAt(int square) const;
  void SetPiece(int piece, int square);
  void TransferPiece(int from, int to);
  void RemovePiece(int square);
  void SetGhost(int piece, int square);
  int GhostAt(int square) const;
  void RemoveGhost(int square);
  void SetGhostsFromText(int piece, std::string_view text);
  void RemoveAllGhosts();
  void ClearPieces();
  void SetPosition(const Board88* position);
  // Without a game's move (noGame) the move's flags are the given ones (a
  // castling rook's castling bit).
  void MovePiece(int piece, int from, int to, bool backwards, bool ghost, bool animate, int speed,
                 bool noGame, std::uint16_t flags = 0);
  void DropPieceObjects(bool release);
  void RebuildPieceObjects();

  // Highlights, marks and labels.
  void SetHighlight(int square, std::uint32_t mask);
  std::uint32_t HighlightAt(int square) const;
  void HighlightSquares(std::string_view text, std::uint32_t mask);
  void ClearHighlights();
  void ClearLastMoveHighlights();
  void ClearEmphasisHighlights();
  void ClearCoachHighlights();
  void SaveHighlights(std::uint32_t out[64]) const;
  void RestoreHighlights(const std::uint32_t masks[64]);
  void ShowLastMove(const MoveRecord* move, int colour, int mode);
  void SetMarkA(int square, std::int32_t value);
  void SetMarkB(int square, std::int32_t value);
  void SetMarkC(int square, std::int32_t value);
  std::int32_t MarkB(int square) const;
  // Colours the square's figure red or by its kind; off gives it back its
  // own colours. A square without a figure keeps nothing.
  void TintPieceRed(int square, bool on);
  void TintPieceByKind(int square, bool on);
  int PieceTint(int square) const;
  void SetSquareLabel(int square, std::string_view text);
  void ClearSquareLabels();
  bool LabelsPresent() const { return labelsPresent_; }
  // A picture centred over the board (a lesson page's); null takes it away.
  void ShowBitmap(const QImage* picture);
  const QImage& ShownBitmap() const { return shownBitmap_; }
  // While set, the board commands of lesson scripts are ignored; a tutorial
  // clears it when it shows a page position.
  bool ScriptBoardLocked() const { return scriptBoardLocked_; }
  void SetScriptBoardLocked(bool locked) { scriptBoardLocked_ = locked; }

  // Arrows.
  void AddArrow(BoardArrow arrow);
  void AddArrowFromCode(std::string_view code);
  void AddArrowsFromText(std::string_view text);
  void AddArrowsFromSquare(int from, std::string_view text, std::uint32_t style);
  int RemoveArrow(int style, int from, int to);
  void ClearArrows();
  void ClearTemporaryArrows();
  void GetArrows(ArrowTable* out) const;
  void SetArrows(const ArrowTable* table);

  // Coach overlays (coach_overlays.cpp): the teach-mode settings and the
  // overlays drawn from them. The arrows, highlights and ghosts come from the
  // annotator's lists (annotator_lists.h); every call recomputes them.
  int ApplyTeachModeCommand(int command);
  void ToggleTeachModeOpposite();
  void SetTeachMode(const TeachModeSettings& values);
  TeachModeSettings TeachMode() const { return options_.teachMode; }
  void SetSavedTeachMode(const TeachModeSettings& values) { options_.savedTeachMode = values; }
  TeachModeSettings SavedTeachMode() const { return options_.savedTeachMode; }
  bool IsTeachModeAllOff() const { return options_.teachModeAllOff != 0; }
  void SetTeachModeAllOff(bool on) { options_.teachModeAllOff = on ? 1 : 0; }
  // reserved: callers pass null or the position before the move; unused.
  void UpdateTeachModeOverlays(const Board88* position, const Board88* reserved, int clearFirst);
  void ShowTacticalMoves(int kind, const Board88* position, int colour);
  void ShowAllLegalMoves(const Board88* position, int colour);
  void ShowPieceMoves(int piece, int square, const Board88* position, int colour, int force);
  void ShowPawnStructure(int piecesCommand, const Board88* position, int colour);
  void ShowCoverage(int locationsCommand, const Board88* position, int colour);
  // The preview of a selected or lifted piece; piece 255 clears it.
  // reserved: callers pass the side to move or 0; unused.
  void ShowSelectionMoves(int piece, int square, const Board88* position, int reserved, int force);

  // Board set, view and camera.
  void SelectBoardSet(std::string_view displayName);
  // A change with a flat set on one side, played by a 3D board (borrowed for
  // the change when the flat board shows): true when that board now shows
  // the new set and stays.
  bool PlayFlatSetChange(const BoardSetInfo& set);
  void ReloadBoardSet();
  // While set, a 3D board keeps the previous set's objects for the change-over
  // when it loads the next set.
  void SetTransitionFlag(bool on) { transition_ = on; }
  bool TransitionFlag() const { return transition_; }
  const BoardSetInfo& BoardSet() const { return set_; }
  DisplayBoard* Display() const { return display_.get(); }
  void SetViewRect(const QRect* rect);
  QRect ViewRect() const;
  // The board's place as a layout keeps it: the flat board's top-left
  // corner in the view, for a 3D board too (see FlatBoardHalfSide).
  void GetBoardOffset(int& x, int& y) const;
  void SetBoardOffset(int x, int y);
  int BoardSize() const;
  void SetBoardSize(int size);
  int Tilt() const;
  void SetTilt(int milli);
  int Rotation() const;
  void SetRotation(int milli);
  void UpdateCamera(std::uint32_t flags);
  void Paint(QPainter& painter);
  bool HasAnimatedFigures() const;
  bool IsBoardShown() const { return boardShown_; }
  void SetBoardShown(bool shown) { boardShown_ = shown; }
  void SetHoverHighlight(bool on) { hoverHighlight_ = on; }
  bool HoverHighlight() const { return hoverHighlight_; }
  void SetHover(int file, int row) {
    hoverFile_ = static_cast<std::uint8_t>(file);
    hoverRow_ = static_cast<std::uint8_t>(row);
  }
  int HoverFile() const { return hoverFile_; }
  int HoverRow() const { return hoverRow_; }
  void SetPointerInside(bool inside) { pointerInside_ = inside; }
  bool PointerInside() const { return pointerInside_; }

  // The room's background drawn behind the board (null: none, as in the
  // lobby) with the wallpaper it came from, and the room area in the room
  // window's coordinates, where the background's top-left corner lies.
  void SetBackground(const QImage* image, int kind, const std::string& path,
                     const std::uint32_t gradient[2]);
  const QImage& Background() const { return background_; }
  int BackgroundKind() const { return backgroundKind_; }
  const std::string& BackgroundPath() const { return backgroundPath_; }
  void SetRoomArea(const QRect& area) { roomArea_ = area; }
  QRect RoomArea() const { return roomArea_; }
  // Set when the room was entered from the lobby.
  void SetComingFromLobby(bool on) { comingFromLobby_ = on; }
  bool ComingFromLobby() const { return comingFromLobby_; }
  // A camera key down or up, for the display's keyboard camera.
  void CameraKey(int key, bool down);
  // The wheel's steps (5 a notch, negative towards the user) waiting for the
  // display's camera step, which takes them.
  void SetWheel(int steps) {
    wheelPending_ = true;
    wheelSteps_ = steps;
  }
  bool WheelPending() const { return wheelPending_; }
  int WheelSteps() const { return wheelSteps_; }
  void ClearWheel() {
    wheelPending_ = false;
    wheelSteps_ = 0;
  }

  // The figures' reactions (animated sets): a figure lifted, all figures to
  // rest, the current move's capture, the game's result.
  void FigureLiftReaction(int square);
  // The animated 3D hand: a gesture, the hand drawn in place of the pointer
  // (while the pointer is over the board), and the gesture it plays.
  void AnimateHand(int action, int step, int square);
  void ShowMouseHand(bool on);
  bool MouseHandWanted() const { return handWanted_; }
  int HandMode() const;
  void FiguresToRest();
  void FiguresReactToLastMove();
  void FiguresReactToResult(int outcome, int whiteKind, int blackKind);

  // Drags and picking.
  bool BeginPanDrag(int x, int y);
  bool BeginZoomDrag(int x, int y);
  bool BeginRotateDrag(int x, int y);
  void BeginPieceDrag(int x, int y, int piece, int square);
  void ContinueDrag(int x, int y);
  void EndDrag();
  bool IsCameraDragging() const {
    return dragMode_ == kDragPan || dragMode_ == kDragZoom || dragMode_ == kDragRotate;
  }
  int DragMode() const { return dragMode_; }
  int HeldPiece() const { return heldPiece_; }
  int HeldPieceSquare() const { return heldSquare_; }
  void CancelPieceDrag();
  int SquareAtPoint(int x, int y, bool exact) const;
  int PickSquare(int x, int y, int* square);
  bool IsBeyondBoardCorner(int x, int y) const;
  void OnMouseMove(int x, int y);

  // The board window's cursor: set a cursor kind, the kind shown (0 without a
  // window), and the hand, open or grabbing, sized by the camera distance.
  void SetCursor(int kind);
  int CursorKind() const;
  void UpdateCursor(bool holding);

  // A flip request that arrives while a rotate drag runs is honoured once per gesture.
  bool TakeDragFlip();

 private:
  friend class BoardWindow;
  BoardSquare* Record(int square);
  const BoardSquare* Record(int square) const;
  void MarksDirty();
  // Half the side of the flat board this view would show at the display's
  // board size; needs a display.
  int FlatBoardHalfSide() const;
  // Clears every highlight but the emphasised squares and the hint move,
  // which belong to the variants, the lessons and the hint command.
  void ClearOverlayHighlights();

  int roomId_;
  BoardWindow* window_ = nullptr;
  BoardEventHandler handler_ = nullptr;
  std::intptr_t handlerData_ = 0;
  int dragMode_ = kDragNone;
  int lastDragX_ = 0;
  int lastDragY_ = 0;
  int heldPiece_ = 255;
  int heldSquare_ = 255;
  BoardOptions options_{};
  bool blindfold_ = false;
  BoardSetInfo set_;
  bool transition_ = false;
  QRect viewRect_;
  std::array<BoardSquare, 64> squares_{};
  bool labelsPresent_ = false;
  QImage shownBitmap_;
  bool scriptBoardLocked_ = false;
  ArrowTable arrows_{};
  std::uint8_t sideToMove_ = kWhite;
  std::unique_ptr<DisplayBoard> display_;
  bool active_ = true;
  bool savedAnswerPause_ = false;
  std::uint8_t hoverFile_ = 0;
  std::uint8_t hoverRow_ = 0;
  bool boardShown_ = true;
  bool hoverHighlight_ = true;
  bool pointerInside_ = false;
  // The 3D hand stands in for the pointer unless a modal mode turned it off.
  bool handWanted_ = true;
  bool wheelPending_ = false;
  int wheelSteps_ = 0;
  bool flippedThisDrag_ = false;
  QImage background_;
  int backgroundKind_ = 0;
  std::string backgroundPath_;
  std::uint32_t backgroundGradient_[2] = {0xFFFFFF, 0x000000};
  QRect roomArea_;
  bool comingFromLobby_ = false;
};

// The coach panel's commands, which are also the values of the teach-mode
// fields (TeachModeSettings order: all legal moves, capture, pin, skewer,
// check, pieces, locations, hints, opposite).
inline constexpr int kCoachClearArrows = 5261;
inline constexpr int kCoachAllLegalMoves = 5262;
inline constexpr int kCoachPinMoves = 5263;
inline constexpr int kCoachSkewerMoves = 5264;
inline constexpr int kCoachCheckMoves = 5265;
inline constexpr int kCoachCaptureMoves = 5365;
inline constexpr int kCoachPiecesOff = 5267;
inline constexpr int kCoachIsolatedPawns = 5268;
inline constexpr int kCoachPassedPawns = 5269;
inline constexpr int kCoachLocationsOff = 5270;
inline constexpr int kCoachLegalMoves = 5271;
inline constexpr int kCoachDangerZones = 5272;
inline constexpr int kCoachSafeZones = 5273;
inline constexpr int kCoachBoardCoverage = 5274;
inline constexpr int kCoachHintsOff = 5275;
inline constexpr int kCoachOpeningMoves = 5276;
inline constexpr int kCoachForWhite = 5277;
inline constexpr int kCoachForBlack = 5278;

// The board view of the current room, or null.
BoardView* CurrentBoardView();
void SetCurrentBoardView(BoardView* view);

}  // namespace qv
