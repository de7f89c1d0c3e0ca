// The Pocket tool window (window slot 43) of the Pocket Knight variants in
// LAN games: the local player's pocket, with the knight's picture while the
// knight is in it. A click on the knight starts a drop on the board; a click
// on the window while the player carries the knight with the 3D hand puts it
// into the pocket.
#pragma once

#include <QWidget>
#include <cstdint>

#include "app/command_ids.h"
#include "app/cursor_kinds.h"
#include "app/window_slot_ids.h"
#include "board/board_view.h"
#include "game/game_events.h"

namespace qv {

struct GameRecord;

inline constexpr QSize kPocketWindowSize(102, 100);

class PocketWindow : public QWidget {
  Q_OBJECT

 public:
  explicit PocketWindow(QWidget* parent = nullptr);
  ~PocketWindow() override;

  void OnGameEvent(GameEvent code, GameRecord* game);
  // A click on the window (client coordinates); true when a drop started.
  bool ClickAt(QPoint point);
  // The knight dropped on a square: false when refused (the drop stays).
  bool DropOnSquare(int square);
  void CancelDrop();
  bool DropUnderWay() const;
  QRect KnightArea() const;
  int PocketSide() const { return pocketSide_; }

  static int BoardHandler(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                          std::intptr_t lParam, std::intptr_t data);

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  void EndDrop();

  int pocketSide_ = 0;
  int otherSide_ = 0;
  BoardView* view_ = nullptr;
  BoardEventHandler savedHandler_ = nullptr;
  std::intptr_t savedData_ = 0;
  int savedCursor_ = kCursorArrow;
  int dropCursor_ = kCursorArrow;
  GameEventSubscription gameEvents_;
};

int ShowPocketWindow(QWidget* parent);
int UnregisterPocketWindow(QWidget* window);
PocketWindow* ThePocketWindow();

}  // namespace qv
