// The Captured Pieces tool window (window slot 9): the pieces each side has
// lost, in one of four styles that the button at the top right of the window
// cycles. In Crazyhouse it shows the pieces in hand instead, and in a LAN
// Crazyhouse game the player drops one by clicking its icon, then a square.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "app/command_ids.h"
#include "app/cursor_kinds.h"
#include "app/window_slot_ids.h"
#include "board/board_view.h"
#include "chess/board.h"
#include "game/game_events.h"

namespace qv {

struct GameRecord;

inline constexpr int kCapturedStyleCount = 4;

// The main window's menu bar, its accelerators and the navigation bar on or
// off together: a window that takes over the board for a drop switches them
// off until the drop ends or is cancelled.
void EnableMainInput(bool enable);
// The state EnableMainInput last set (true before any call).
bool MainInputEnabled();

// Counts per colour (0 White, 1 Black) and kind (0 king ... 5 pawn).
using PieceCounts = std::array<std::array<int, 6>, 2>;

// The material missing from a position against the full set (king 1, queen
// 1, rooks, bishops and knights 2, pawns 8); a kind beyond its full set was
// promoted, so its excess counts as pawns on the board. An empty board
// misses nothing.
void CapturedFromPosition(int out[2][6], const Board88& position);

// The pieces taken along the main line up to the game's cursor: counts per
// colour and kind, and each colour's pieces in the order they fell.
struct CapturedPieces {
  PieceCounts counts{};
  std::array<std::vector<int>, 2> order;  // kinds
};
CapturedPieces CapturedInGame(GameRecord* game);
// For each kind queen to pawn, the colour with fewer pieces on the board gets
// the difference, the other none.
PieceCounts MaterialBalance(const Board88& position);

// One icon of the window: the colour and kind drawn, where, and the number
// written under it (0: none).
struct CapturedIcon {
  int colour = 0;  // 0 White, 1 Black
  int kind = 0;
  QRect rect;
  int count = 0;
};
struct CapturedGeometry {
  QRect area;  // the part of the client area the pieces are laid out in
  QSize icon;
  int marginX = 0, marginY = 0, marginBottom = 0;
};
// The icons of a style for a game, White's in the top half when whiteOnTop.
// In Crazyhouse style 0 counts the pieces in hand: a colour's row shows the
// pieces of that colour that the other side holds.
std::vector<CapturedIcon> CapturedPiecesLayout(GameRecord* game, int style,
                                               const CapturedGeometry& geometry, bool whiteOnTop);

class CapturedPiecesWindow : public QWidget {
  Q_OBJECT

 public:
  explicit CapturedPiecesWindow(QWidget* parent = nullptr);
  ~CapturedPiecesWindow() override;

  void OnGameEvent(GameEvent code, GameRecord* game);
  // The style button: pressed, then released over it (the next style).
  QRect StyleButtonRect() const;
  void PressStyleButton();
  void ReleaseStyleButton(bool over);
  // A click in the client area (a drop is armed there); true when armed.
  bool ClickAt(QPoint point);
  // The armed piece dropped on a board square; false when refused (a drop in
  // check that does not answer it keeps the drop armed).
  bool DropOnSquare(int square);
  void Disarm();
  bool DropArmed() const { return armedPiece_ != 0; }
  int ArmedPiece() const { return armedPiece_; }
  int LocalSide() const { return localSide_; }
  CapturedGeometry Geometry() const;
  std::vector<CapturedIcon> Icons() const;

  // The board handler while a drop is armed.
  static int DropHandler(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                         std::intptr_t lParam, std::intptr_t data);

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  void ApplySkinSize();
  void SetUpDropState();
  bool WhiteOnTop() const;
  void OnBoardClick(int x, int y);

  bool buttonPressed_ = false;
  bool buttonTracking_ = false;
  bool gameOverForDrops_ = false;
  bool dropStateSet_ = false;
  int localSide_ = 0;
  int otherSide_ = 0;
  int armedPiece_ = 0;
  QRect armedRect_;
  int dropCursor_ = kCursorArrow;
  BoardView* view_ = nullptr;
  BoardEventHandler savedHandler_ = nullptr;
  std::intptr_t savedData_ = 0;
  int savedCursor_ = kCursorArrow;
  GameEventSubscription gameEvents_;
};

int ShowCapturedPiecesWindow(QWidget* parent);
int UnregisterCapturedPiecesWindow(QWidget* window);
CapturedPiecesWindow* TheCapturedPiecesWindow();

}  // namespace qv
