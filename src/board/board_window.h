// The board window: the child of the room window in which a room's board is
// drawn. It turns mouse and keyboard input into moves (drag and drop, two
// clicks, quick entry, typed moves), camera drags and flips, hands every move
// to the installed board event handler or to SubmitMove (a knight carried
// onto the Pocket window goes into the pocket), and keeps the board view in
// step with the game-event broadcast. Main thread only.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "app/cursor_kinds.h"
#include "chess/board.h"
#include "game/game_events.h"
#include "platform/hook_slots.h"

namespace qv {

class BoardView;
struct BoardEventPayload;
struct GameRecord;

// Mouse key flags as the handlers receive them.
inline constexpr int kKeyFlagLeft = 0x01;
inline constexpr int kKeyFlagRight = 0x02;
inline constexpr int kKeyFlagShift = 0x04;
inline constexpr int kKeyFlagControl = 0x08;
inline constexpr int kKeyFlagAlt = 0x20;

class BoardWindow : public QWidget {
  Q_OBJECT
 public:
  explicit BoardWindow(BoardView* view, QWidget* parent = nullptr);
  ~BoardWindow() override;

  BoardView* view() const { return view_; }
  void ForgetView() { view_ = nullptr; }

  // The handlers (also called by tests with synthetic points).
  void OnLButtonDown(int keyFlags, QPoint point);
  void OnLButtonUp(int keyFlags, QPoint point);
  void OnMouseMove(int keyFlags, QPoint point);
  void OnRButtonDown(int keyFlags, QPoint point);
  void OnRButtonUp(int keyFlags, QPoint point);
  int OnWheel(int delta, QPoint point);
  void OnChar(int character);
  int OnGameEvent(GameEvent code, GameRecord* game);
  int OnFlip(std::uintptr_t wParam);
  int OnCaptureLost();
  // A key (Windows virtual-key code) for the keyboard camera; answers 0.
  int OnKeyDown(int key);
  // The display or the room area changed (restart: a display change, the
  // board set is loaded again); answers 1.
  int OnLayoutChanged(bool restart);
  // The program was activated or deactivated: on deactivation a voice still
  // speaking is skipped to its end and the board takes the focus; answers 0.
  int OnAppActivate(bool active);
  // While the room places the board window its place is the layout's own and
  // is not written back to slot 4.
  void SetPlacing(bool placing) { placing_ = placing; }
  // The window's cursor kind (the cursor manager's kinds) and the kind shown.
  void SetCursorKind(int kind);
  int CursorKind() const { return cursorKind_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void PutBack(int piece, int from);
  void PreviewHeldPiece(GameRecord* game, int held, int to);
  bool HasMouseCapture() const { return captured_; }
  void Capture();
  void ReleaseCapture();
  void KeepPlace();
  void ShowBookMarks(int square, bool on);
  bool PutKnightIntoPocket(GameRecord* game, int from, QPoint point);
  void AskPromotionPiece(GameRecord* game, MoveRecord& move);
  void MarkPocketKnight();

  BoardView* view_;
  bool captured_ = false;
  bool placing_ = false;
  int cursorKind_ = kCursorArrow;
  QPoint liftPoint_;  // where the held piece was pressed
  GameEventSubscription gameEvents_;
};

BoardWindow* CreateBoardWindow(BoardView* view);
void DestroyBoardWindow(BoardWindow* window);
int SendBoardEvent(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                   std::intptr_t lParam);
// The same with the event's payload (WM_QV_BOARDMOVE, WM_QV_GAMECHANGED).
int SendBoardEventWith(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                       std::intptr_t lParam, const BoardEventPayload& payload);
// Clears a partly typed move (called whenever a status text is shown).
void ClearPendingTypedMove();
// The move-entry state (tests).
struct MoveEntryState {
  bool twoClickPending = false;
  bool selfRelease = false;
  std::string typedText;
  bool typedPending = false;
};
MoveEntryState& TheMoveEntryState();

// Plays a move (or, backwards, takes it back) on the current board view:
// the mover slides unless dropped, the castling rook follows, and every other
// square is brought in line with the position after the move.
void PlayMoveOnBoardView(const MoveRecord& move, const Board88& position, int colour, bool dropped,
                         bool backwards);

// Where the board window shows its texts (status line 0); empty: nowhere.
void SetBoardStatusSink(void (*sink)(int line, const std::string& text));

// What the board window asks of the rooms above it before it takes a click as
// a quick-entry move; an empty entry answers false.
struct BoardWindowHooks {
  std::function<bool()> academyRoomBusy;  // the academy's lesson holds the board
  std::function<bool()> kidsRoomBusy;     // the kids room's activity holds the board
  // A new position or game state ends the analysis sandbox; empty: nothing.
  std::function<void()> leaveAnalysisSandbox;
  // A piece lifted (on) or put down (off) in the library room: the open
  // book's moves from the square (0: the square of the last call) are marked
  // on their target squares, or the marks cleared; empty: nothing.
  std::function<void(int square, bool on)> highlightBookMoveSquares;
  // A left-button press on the play room's board, with the game and the
  // piece byte of the pressed square (255: none): the tutorial recommender
  // looks at the piece; empty: nothing.
  std::function<void(GameRecord* game, int piece)> playRoomPieceLifted;
  // The side whose pocket the Pocket window shows (16 White, 32 Black, 0 none
  // yet); empty: no pocket takes a knight from the board.
  std::function<int()> pocketSide;
  // The number of moves of the open correspondence game already submitted;
  // empty: no correspondence game is open.
  std::function<int()> correspondenceMoveCount;
};
BoardWindowHooks& TheBoardWindowHooks();
void VisitSlots(const BoardWindowHooks& table, const SlotVisit& visit);

}  // namespace qv
